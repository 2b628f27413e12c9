#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class QIODevice;
class ZipDirectoryParser;
struct CentralRecord;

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

// Reads the directory of an open archive, local headers included, through a
// window of the file kept in memory: a directory of 65,535 entries costs a
// few large reads, not a seek and a read per entry. false when it is no ZIP.
bool readArchiveDirectory(QIODevice &archive, ZipDirectoryParser &directory);

// An entry that fails a check below, and why.
struct EntryFault
{
    QString name; // as the directory holds it, backslashes between folders
    QString reason;
};

// Reads every entry's data once, in directory order, from the archive whose
// directory records were read from: each must be stored or deflated, not
// encrypted, and decode to exactly its declared size with its declared CRC-32
// (nothing is inflated past the declared size). Entries whose data overlap
// are refused before anything is decoded, so the work stays bounded by the
// archive. nullopt when every entry passes.
std::optional<EntryFault> checkEntryData(QIODevice &archive, const std::vector<CentralRecord> &records);

// One entry of an old archive that a rewritten one is to hold, under a new name.
struct CarriedEntry
{
    qsizetype oldIndex = 0; // its place in the old directory
    QByteArray rawName;     // the name bytes it is to be stored with
    QString name;           // and how they read, backslashes between folders
};

// Compares a rewritten archive with the one it was made from, by directory
// position: it must hold exactly the carried entries in their order, each
// with the name given and, of its old entry, the flags, comment, method,
// CRC-32, sizes, DOS time and compressed bytes; the archive comment and any
// bytes before the archive (a self-extractor stub) must be the old ones.
// Extra fields are not compared. nullopt when nothing was lost or changed.
std::optional<EntryFault> compareCarriedEntries(QIODevice &oldArchive, const ZipDirectoryParser &oldDirectory,
                                                QIODevice &newArchive, const ZipDirectoryParser &newDirectory,
                                                const std::vector<CarriedEntry> &carried);
