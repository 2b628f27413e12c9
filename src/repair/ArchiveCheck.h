#pragma once

#include <QString>

#include <optional>
#include <vector>

// One entry an archive just written is meant to hold.
struct ExpectedEntry
{
    QString name; // backslashes between folders
    quint32 crc = 0;
    quint64 size = 0;
};

// Where a written archive and what was meant to go into it part.
struct ArchiveMismatch
{
    QString name;
    quint32 crc = 0;
    bool unreadable = false; // the archive's directory could not be read at all
};

// Reads the directory of the archive at path afresh and pairs its entries with
// expected by exact name, CRC-32 and size, both ways: the first expected
// entry without a twin, else the first entry of the archive that nothing
// expected; nullopt when they agree entry for entry.
std::optional<ArchiveMismatch> compareArchive(const QString &path, const std::vector<ExpectedEntry> &expected);
