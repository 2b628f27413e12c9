#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/ContentIndex.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// The in-memory form of one loaded DAT: games by id, the content index, the
// DAT header and the counters. Ids are dense: 0 .. gameCount-1.
class Catalogue
{
public:
    // Empties the tables and zeroes gameCount and fileCount; datLoaded,
    // sharedKeyCount and header stay. The tables are emptied even when no DAT
    // was loaded before: games added by the scan must not survive into a load.
    void purgeCatalogue();

    // Adds one game as id gameCount: its name, its files in order (name, size,
    // CRC, time and the reader flags (kReaderFileFlags) are taken; verdict
    // fields start empty), the file count and
    // total size they give, and statusBits. The one way a game is made, by the
    // DAT reader and the scan's auto-add alike. Returns the new id.
    qint32 addGame(const QString &name, const std::vector<FileRecord> &files, quint32 statusBits);
    // addGame, moving the files out of files instead of copying them; files
    // is left empty with its room kept, for a reader to build the next game in.
    qint32 takeGame(const QString &name, std::vector<FileRecord> &files, quint32 statusBits);

    // Adds one file to the game being built (id gameCount) at fileIndex (>= 0;
    // a negative index is only counted and indexed). Always returns true.
    // addGame's step for each file; the content index is tested through it.
    bool insertCatalogueFile(const QString &name, quint32 size, quint32 crc, quint32 dosDateTime, qint32 fileIndex);

    // A whole DAT's files are added between these two: the content index is
    // then built with one sort instead of a million lookups. In between, the
    // index must not be read and sharedKeyCount lags; endBulkInsert brings
    // both up to date.
    void beginBulkInsert();
    void endBulkInsert();
    // Room for about this many games and files, so a load does not copy its
    // tables as they grow. A reader guesses from the file's size; a guess too
    // high costs address space only, one too low only the growth it saves.
    void reserve(qsizetype games, qsizetype files);
    // Holds a bulk insert for a scope, so the index is whole again on every way out.
    class BulkInsert
    {
    public:
        explicit BulkInsert(Catalogue &catalogue) : m_catalogue(catalogue) { m_catalogue.beginBulkInsert(); }
        ~BulkInsert() { m_catalogue.endBulkInsert(); }
        BulkInsert(const BulkInsert &) = delete;
        BulkInsert &operator=(const BulkInsert &) = delete;

    private:
        Catalogue &m_catalogue;
    };

    // Game by id; addressing an id without a record creates an empty one (and
    // every missing record below it, ids being dense). A negative id yields a
    // scratch record that is not part of the table.
    GameRecord &game(qint32 id);
    // nullptr when there is no record at id.
    const GameRecord *findGame(qint32 id) const;
    // A game's file count and total size (zeros when there is no record):
    // kept apart from the records, so matching, which asks for them of many
    // games per ZIP, reads a small array instead of scattered records.
    GameShape gameShape(qint32 id) const
    {
        if (id >= 0 && std::size_t(id) < m_shapes.size())
            return m_shapes[std::size_t(id)];
        const GameRecord *record = findGame(id);
        return record ? GameShape{record->fileCount, record->totalSize} : GameShape{};
    }

    // MD5/SHA-1 of a catalogue file, kept beside the games: most DATs give
    // none, and a FileRecord per file for millions of files has no room for
    // them. A DAT reader calls setFileHashes after addGame for a file whose
    // DAT line carries hashes. Values are hexadecimal (any case; 32 digits for
    // MD5, 40 for SHA-1); any other text is ignored, as is a call with no
    // valid value. fileHashes gives them back in lower case, empty when unknown.
    // Calls in (game, file) order append; others cost a move of the later rows.
    void setFileHashes(qint32 gameId, qint32 fileIndex, const FileHashes &hashes);
    FileHashes fileHashes(qint32 gameId, qint32 fileIndex) const;
    bool hasFileHashes() const { return !m_hashes.empty(); }

    // Exact-key lookup; nullptr when absent.
    const ContentIndexEntry *findContent(ContentKey key) const;
    // Visits the index in ascending key order. The visitor must not add files.
    void forEachContent(const std::function<void(ContentKey, const ContentIndexEntry &)> &visit) const;
    qsizetype contentKeyCount() const;

    quint32 gameCount = 0;
    qint32 fileCount = 0;
    qint32 sharedKeyCount = 0;
    bool datLoaded = false;
    QString datPath;
    DatHeader header;

private:
    // addGame's steps: the record at id gameCount emptied and named, each
    // file copied in and indexed (totalSize summing the sizes as given), the
    // counts set and the id taken.
    GameRecord &startGame(const QString &name, std::size_t fileCount);
    void appendFile(GameRecord &added, QString name, const FileRecord &source, quint32 &totalSize);
    qint32 finishGame(GameRecord &added, quint32 totalSize, quint32 statusBits);
    // Keys file (a folder entry by its name, like an empty file), adds it to
    // the content index under gameId and counts it.
    void indexFile(FileRecord &file, qint32 gameId);

    std::vector<GameRecord> m_games;
    std::vector<GameShape> m_shapes; // of the games addGame completed
    ContentIndex m_contentIndex;
    GameRecord m_scratchGame;
    // The games' file tables during a bulk insert; none at other times.
    std::unique_ptr<FileTablePool> m_filePool;

    // Raw digests, sorted by key (game id << 32 | file index).
    struct HashRow
    {
        quint64 key = 0;
        std::array<quint8, 16> md5{};
        std::array<quint8, 20> sha1{};
        bool hasMd5 = false;
        bool hasSha1 = false;
    };
    std::vector<HashRow> m_hashes;
};
