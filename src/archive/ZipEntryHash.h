#pragma once

#include "archive/LibzipArchive.h"
#include "archive/ZipDirectoryParser.h"

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// SHA-1 values of the entries of one ZIP, hashed straight from the archive's
// stream (no scratch copy touches the disk), at a cost bounded by the archive:
// the directory is read once and indexed, so each entry is found in constant
// time; an archive whose entries' data overlap, or whose entries declare more
// content than kBudgetFloor + kBudgetRatio times the archive's size, is
// refused whole; and no entry is inflated past the size it declares.
class ZipEntryHasher
{
public:
    static constexpr quint64 kBudgetFloor = quint64(64) << 20;
    static constexpr quint64 kBudgetRatio = 100;

    // Reads zipPath's directory. False when no entry can be hashed; refusal()
    // then says why.
    bool open(const QString &zipPath);
    const QString &refusal() const { return m_refusal; }
    // The entry names open() read (backslash separators), sorted.
    QStringList entryNames() const;

    // 40 lower-case hexadecimal digits; empty when the entry is missing, is a
    // folder, cannot be read whole (a CRC or size mismatch counts as
    // unreadable), or the archive was refused. entryName may use backslashes
    // or slashes.
    QString sha1(const QString &entryName);

    // Told the bytes hashed so far and the total the archive declares, as
    // hashing goes on: long archives keep a progress window moving.
    std::function<void(quint64 done, quint64 total)> progress;

private:
    bool refuse(const QString &reason);
    std::optional<quint64> libzipIndex(qsizetype record, const QString &name);
    // Stored and deflated entries are read here, from the records the
    // listing came from; libzip serves only the other methods.
    QString sha1Direct(const CentralRecord &record);
    QString sha1ViaLibzip(qsizetype record, const QString &name);
    void count(quint64 bytes);

    QString m_path;
    QFile m_file;
    ZipDirectoryParser m_parser;
    LibzipArchive m_archive;
    bool m_libzipTried = false;
    QHash<QString, qsizetype> m_records;    // name with backslashes -> last record of that name
    QHash<QString, quint64> m_libzipByName; // filled only when the two directories disagree
    bool m_libzipIndexed = false;
    bool m_sameOrder = false;
    QString m_refusal;
    quint64 m_declared = 0;
    quint64 m_done = 0;
};

// The SHA-1 of one entry, opening the archive for it.
QString HashZipEntrySha1(const QString &zipPath, const QString &entryName);
