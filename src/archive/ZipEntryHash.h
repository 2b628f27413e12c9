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

    // The entries open() read, one per central directory record, in
    // directory order; record i is checked by checkRecord(i).
    qsizetype recordCount() const { return qsizetype(m_parser.records().size()); }
    const CentralRecord &record(qsizetype index) const { return m_parser.records()[size_t(index)]; }

    // Decodes record index from its own local header (never looked up by
    // name, so a repeated name or a folder entry is checked as itself) and
    // compares the data with the record's CRC-32 and size. False when they
    // differ, the data cannot be decoded, or the archive was refused.
    bool checkRecord(qsizetype index);

    // Told the bytes hashed so far and the total the archive declares, as
    // hashing goes on: long archives keep a progress window moving.
    std::function<void(quint64 done, quint64 total)> progress;

private:
    bool refuse(const QString &reason);
    // How a record is found in libzip's directory: a lookup by name is for
    // callers that name an entry; a check of one record accepts only the
    // entry at the same index.
    enum class Lookup { ByName, SameRecordOnly };
    std::optional<quint64> libzipIndex(qsizetype record, const QString &name, Lookup lookup);
    // Decodes record whole, bounded by its declared size, handing each piece
    // to sink (when set); true when the data match the record's CRC-32 and
    // size. Stored and deflated entries are read here, from the records the
    // listing came from; libzip serves only the other methods.
    using Sink = std::function<void(const char *data, qint64 size)>;
    bool decode(qsizetype record, Lookup lookup, const Sink &sink);
    bool decodeDirect(const CentralRecord &record, const Sink &sink);
    bool decodeViaLibzip(qsizetype record, Lookup lookup, const Sink &sink);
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
