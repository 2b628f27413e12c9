/*
 * Keeps an in-memory catalogue of games, their files, a content index and optional per-file
 * MD5/SHA-1 hashes. A game is added in three steps: startGame claims and resets the slot at
 * gameCount and drops stray hashes, appendFile copies each file and indexes it by size and CRC,
 * and finishGame records the counts and shape and only then advances gameCount. Bulk loads sit
 * between beginBulkInsert and endBulkInsert, which hold a file-table pool and let the content
 * index batch its inserts. Hashes live in one vector sorted by a key that packs game id and file
 * index, searched by binary search.
 */
#include "catalogue/Catalogue.h"

#include "archive/NameHash.h"
#include "catalogue/HugePages.h"

#include <algorithm>

namespace {

// Game id in the high 32 bits and file index in the low 32, so key order is game order, then file
// order; game 2, file 5 gives 0x0000000200000005.
quint64 hashKey(qint32 gameId, qint32 fileIndex) { return (quint64(quint32(gameId)) << 32) | quint32(fileIndex); }

// Fills out from hex text of exactly its length in digits; false (out
// untouched) for any other text.
template <std::size_t N>
bool fromHex(const QByteArray &hex, std::array<quint8, N> &out)
{
    // Two digits per byte: N = 16 takes exactly 32 characters, no prefix or spaces.
    if (hex.size() != qsizetype(2 * N))
        return false;
    std::array<quint8, N> bytes{};
    for (std::size_t i = 0; i < 2 * N; ++i) {
        const char c = hex[qsizetype(i)];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        // Each digit goes into the low nibble of its byte, so "a5" gives 0x0a and then 0xa5.
        bytes[i / 2] = quint8((bytes[i / 2] << 4) | digit);
    }
    // Copied only once every digit has parsed, so a bad character halfway through leaves out as it
    // was.
    out = bytes;
    return true;
}

template <std::size_t N>
QByteArray toHex(const std::array<quint8, N> &bytes)
{
    // fromRawData wraps the array without copying; toHex builds a new lowercase array, so the
    // result does not depend on bytes outliving the call.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(bytes.data()), qsizetype(N)).toHex();
}

} // namespace

void Catalogue::purgeCatalogue()
{
    // Swap with empty vectors so a reload does not hold two catalogues' worth of memory.
    std::vector<GameRecord>().swap(m_games);
    std::vector<GameShape>().swap(m_shapes);
    m_contentIndex.clear();
    std::vector<HashRow>().swap(m_hashes);
    gameCount = 0;
    fileCount = 0;
}

qint32 Catalogue::addGame(const QString &name, const std::vector<FileRecord> &files, quint32 statusBits)
{
    // Copies the names; takeGame below moves them out of the caller's records instead.
    GameRecord &added = startGame(name, files.size());
    quint32 totalSize = 0;
    for (const FileRecord &source : files)
        appendFile(added, source.name, source, totalSize);
    return finishGame(added, totalSize, statusBits);
}

qint32 Catalogue::takeGame(const QString &name, std::vector<FileRecord> &files, quint32 statusBits)
{
    GameRecord &added = startGame(name, files.size());
    quint32 totalSize = 0;
    for (FileRecord &source : files)
        appendFile(added, std::move(source.name), source, totalSize);
    // The caller's records now hold moved-from names, so the vector is emptied rather than left
    // half-valid.
    files.clear();
    return finishGame(added, totalSize, statusBits);
}

GameRecord &Catalogue::startGame(const QString &name, std::size_t fileCount)
{
    // A new game always takes id gameCount; game() grows m_games to reach it.
    const auto id = qint32(gameCount);
    // A DAT load that stopped at a faulty entry can leave a record behind
    // at this id; it is not part of the new game.
    GameRecord &added = game(id);
    added = GameRecord();
    added.name = name;
    // Hashes left by such a faulty entry are not this game's either.
    const quint64 firstKey = quint64(id) << 32;
    // Every row of this id or a higher one has a key of at least firstKey, and the vector is
    // sorted, so all of them sit at the back; for id 3, firstKey is 0x300000000.
    while (!m_hashes.empty() && m_hashes.back().key >= firstKey)
        m_hashes.pop_back();
    // Exactly as many records as files: a catalogue holds millions of them.
    const FileTablePool::Use pool(m_filePool.get());
    added.files.reserve(fileCount);
    return added;
}

void Catalogue::appendFile(GameRecord &added, QString name, const FileRecord &source, quint32 &totalSize)
{
    FileRecord &file = added.files.emplace_back();
    file.name = std::move(name);
    file.size = source.size;
    file.crc = source.crc;
    file.dosDateTime = source.dosDateTime;
    // Only the bits in kReaderFileFlags are kept from the source flags.
    file.flags = source.flags & kReaderFileFlags;
    // The size as the DAT gave it, also where the index keys a folder as empty.
    totalSize += source.size;
    // indexFile may still rewrite this file's size and CRC; totalSize has already taken the size
    // as given.
    indexFile(file, qint32(gameCount));
}

qint32 Catalogue::finishGame(GameRecord &added, quint32 totalSize, quint32 statusBits)
{
    const auto id = qint32(gameCount);
    added.fileCount = qint32(added.files.size());
    added.statusBits = statusBits;
    added.totalSize = totalSize;
    // Grows the shapes when the reservation did not reach this id.
    if (std::size_t(id) >= m_shapes.size())
        m_shapes.resize(std::size_t(id) + 1);
    m_shapes[std::size_t(id)] = {added.fileCount, totalSize};
    ++gameCount;
    return id;
}

void Catalogue::indexFile(FileRecord &file, qint32 gameId)
{
    // A folder entry carries no content of its own: it is keyed, like an empty
    // file, by its name.
    if (file.crc == 0 && file.size != 0 && file.name.endsWith(u'\\'))
        file.size = 0;
    if (file.crc == 0 && file.size == 0)
        file.crc = NameHash(file.name);
    if (m_contentIndex.add(makeContentKey(file.size, file.crc), gameId))
        ++sharedKeyCount;
    ++fileCount;
}

bool Catalogue::insertCatalogueFile(const QString &name, quint32 size, quint32 crc, quint32 dosDateTime,
                                    qint32 fileIndex)
{
    // Indexes against the current gameCount without advancing it; a negative fileIndex indexes the
    // file but stores no record.
    const auto id = qint32(gameCount);
    FileRecord file;
    file.name = name;
    file.size = size;
    file.crc = crc;
    file.dosDateTime = dosDateTime;
    indexFile(file, id);
    GameRecord &record = game(id);
    if (fileIndex >= 0) {
        const auto index = std::size_t(fileIndex);
        if (index >= record.files.size())
            record.files.resize(index + 1);
        record.files[index] = std::move(file);
    }
    return true;
}

void Catalogue::beginBulkInsert()
{
    m_contentIndex.beginBulk();
    m_filePool = std::make_unique<FileTablePool>();
}

void Catalogue::reserve(qsizetype games, qsizetype files)
{
    m_games.reserve(std::size_t(qMax<qsizetype>(games, 0)));
    // Advises huge pages on the whole reserved game storage, which the reserve above fixes in
    // place for that many games.
    adviseHugePages(m_games.data(), m_games.capacity() * sizeof(GameRecord));
    m_shapes.reserve(std::size_t(qMax<qsizetype>(games, 0)));
    m_contentIndex.reserveBulk(std::size_t(qMax<qsizetype>(files, 0)));
}

void Catalogue::endBulkInsert()
{
    // The tables keep their blocks; only the one being filled is let go.
    m_filePool.reset();
    // The count endBulk returns is added to the keys already counted during the load.
    sharedKeyCount = qint32(sharedKeyCount + m_contentIndex.endBulk());
}

GameRecord &Catalogue::game(qint32 id)
{
    if (id < 0) {
        // Negative ids share one scratch record, reset on each such call, so nothing written to it
        // is kept.
        m_scratchGame = GameRecord();
        return m_scratchGame;
    }
    // Write access grows the vector; findGame is the read-only lookup that never grows it.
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

void Catalogue::setFileHashes(qint32 gameId, qint32 fileIndex, const FileHashes &hashes)
{
    if (gameId < 0 || fileIndex < 0)
        return;
    HashRow row;
    row.key = hashKey(gameId, fileIndex);
    row.hasMd5 = fromHex(hashes.md5, row.md5);
    row.hasSha1 = fromHex(hashes.sha1, row.sha1);
    // When neither hash parses, nothing is stored and any row already at this key stays.
    if (!row.hasMd5 && !row.hasSha1)
        return;
    // Rows added in key order just append; otherwise a binary search keeps the vector sorted,
    // replacing a row with the same key.
    if (m_hashes.empty() || m_hashes.back().key < row.key) {
        m_hashes.push_back(row);
        return;
    }
    const auto at = std::lower_bound(m_hashes.begin(), m_hashes.end(), row.key,
                                     [](const HashRow &r, quint64 key) { return r.key < key; });
    if (at != m_hashes.end() && at->key == row.key)
        *at = row;
    else
        m_hashes.insert(at, row);
}

FileHashes Catalogue::fileHashes(qint32 gameId, qint32 fileIndex) const
{
    if (gameId < 0 || fileIndex < 0)
        return {};
    const quint64 key = hashKey(gameId, fileIndex);
    const auto at =
        std::lower_bound(m_hashes.begin(), m_hashes.end(), key, [](const HashRow &r, quint64 k) { return r.key < k; });
    // An absent row gives empty hashes, as do negative ids above.
    if (at == m_hashes.end() || at->key != key)
        return {};
    FileHashes hashes;
    if (at->hasMd5)
        hashes.md5 = toHex(at->md5);
    if (at->hasSha1)
        hashes.sha1 = toHex(at->sha1);
    return hashes;
}
