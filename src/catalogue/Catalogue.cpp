#include "catalogue/Catalogue.h"

#include "catalogue/NameHash.h"

void Catalogue::purgeCatalogue()
{
    // Swap with empty vectors so a reload does not hold two catalogues' worth of memory.
    std::vector<GameRecord>().swap(m_games);
    std::vector<GameShape>().swap(m_shapes);
    m_contentIndex.clear();
    gameCount = 0;
    fileCount = 0;
}

qint32 Catalogue::addGame(const QString &name, const std::vector<FileRecord> &files, quint32 statusBits)
{
    const auto id = qint32(gameCount);
    {
        // A DAT load that stopped at a faulty entry can leave a record behind
        // at this id; it is not part of the new game.
        GameRecord &fresh = game(id);
        fresh = GameRecord();
        fresh.name = name;
        fresh.files.reserve(files.size());
    }
    quint32 totalSize = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const FileRecord &file = files[i];
        insertCatalogueFile(file.name, file.size, file.crc, file.dosDateTime, qint32(i));
        totalSize += file.size;
    }
    GameRecord &added = game(id);
    added.fileCount = qint32(files.size());
    added.statusBits = statusBits;
    added.totalSize = totalSize;
    if (std::size_t(id) >= m_shapes.size())
        m_shapes.resize(std::size_t(id) + 1);
    m_shapes[std::size_t(id)] = {added.fileCount, totalSize};
    ++gameCount;
    return id;
}

bool Catalogue::insertCatalogueFile(const QString &name, quint32 size, quint32 crc, quint32 dosDateTime,
                                    qint32 fileIndex)
{
    const auto id = qint32(gameCount);
    // A folder entry carries no content of its own: it is keyed, like an empty
    // file, by its name.
    const bool folderEntry = crc == 0 && size != 0 && name.endsWith(u'\\');
    const quint32 effectiveSize = folderEntry ? 0 : size;
    if (crc == 0 && effectiveSize == 0)
        crc = NameHash(name);

    if (m_contentIndex.add(makeContentKey(effectiveSize, crc), id))
        ++sharedKeyCount;

    GameRecord &record = game(id);
    if (fileIndex >= 0) {
        const auto index = std::size_t(fileIndex);
        if (index >= record.files.size())
            record.files.resize(index + 1);
        FileRecord &file = record.files[index];
        file = FileRecord();
        file.name = name;
        file.size = effectiveSize;
        file.crc = crc;
        file.dosDateTime = dosDateTime;
    }
    ++fileCount;
    return true;
}

void Catalogue::beginBulkInsert() { m_contentIndex.beginBulk(); }

void Catalogue::endBulkInsert() { sharedKeyCount = qint32(sharedKeyCount + m_contentIndex.endBulk()); }

GameRecord &Catalogue::game(qint32 id)
{
    if (id < 0) {
        m_scratchGame = GameRecord();
        return m_scratchGame;
    }
    if (std::size_t(id) >= m_games.size())
        m_games.resize(std::size_t(id) + 1);
    return m_games[std::size_t(id)];
}

const GameRecord *Catalogue::findGame(qint32 id) const
{
    if (id < 0 || std::size_t(id) >= m_games.size())
        return nullptr;
    return &m_games[std::size_t(id)];
}

const ContentIndexEntry *Catalogue::findContent(ContentKey key) const { return m_contentIndex.find(key); }

void Catalogue::forEachContent(const std::function<void(ContentKey, const ContentIndexEntry &)> &visit) const
{
    m_contentIndex.forEachOrdered(visit);
}

qsizetype Catalogue::contentKeyCount() const { return m_contentIndex.size(); }
