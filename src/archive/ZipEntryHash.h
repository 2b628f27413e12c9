#pragma once

#include "archive/EntryArchive.h"

#include <QString>
#include <QStringList>

#include <functional>

// SHA-1 values of the entries of one ZIP, hashed straight from the archive's
// stream (no scratch copy touches the disk), at the bounded cost of an
// EntryArchive: each entry found in constant time, an archive of overlapping
// data or an implausible ratio refused whole, no entry decoded past the size
// it declares.
class ZipEntryHasher
{
public:
    // Reads zipPath's directory. False when no entry can be hashed; refusal()
    // then says why.
    bool open(const QString &zipPath);
    const QString &refusal() const { return m_archive.refusal(); }
    // The entry names open() read (backslash separators), sorted.
    QStringList entryNames() const { return m_archive.names(); }

    // 40 lower-case hexadecimal digits; empty when the entry is missing, is a
    // folder, cannot be read whole (a CRC or size mismatch counts as
    // unreadable, and so does a method we cannot decode), or the archive was
    // refused. entryName may use backslashes or slashes; of a repeated name
    // the later entry is hashed, as the listing keeps it.
    QString sha1(const QString &entryName);

    // Told the bytes hashed so far and the total the archive declares, as
    // hashing goes on: long archives keep a progress window moving.
    std::function<void(quint64 done, quint64 total)> progress;

private:
    EntryArchive m_archive;
    quint64 m_done = 0;
};

// The SHA-1 of one entry, opening the archive for it.
QString HashZipEntrySha1(const QString &zipPath, const QString &entryName);
