#pragma once

#include "catalogue/CatalogueTypes.h"
#include "catalogue/ContentIndex.h"

#include <QString>

#include <functional>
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

    // Adds one file to the game being built (id gameCount) at fileIndex (>= 0;
    // a negative index is only counted and indexed). crcText is parsed as by
    // "%x"; a text that does not parse gives 0. Always returns true.
    bool insertCatalogueFile(const QString &name, quint32 size, QStringView crcText, quint32 dosDateTime,
                             qint32 fileIndex);
    // The same with the CRC already parsed (the DAT reader's fast path).
    bool insertCatalogueFile(const QString &name, quint32 size, quint32 crc, quint32 dosDateTime, qint32 fileIndex);

    // A whole DAT's files are added between these two: the content index is
    // then built with one sort instead of a million lookups. In between, the
    // index must not be read and sharedKeyCount lags; endBulkInsert brings
    // both up to date.
    void beginBulkInsert();
    void endBulkInsert();

    // Game by id; addressing an id without a record creates an empty one (and
    // every missing record below it, ids being dense). A negative id yields a
    // scratch record that is not part of the table.
    GameRecord &game(qint32 id);
    // nullptr when there is no record at id.
    const GameRecord *findGame(qint32 id) const;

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
    std::vector<GameRecord> m_games;
    ContentIndex m_contentIndex;
    GameRecord m_scratchGame;
};
