#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <utility>
#include <vector>

// One file inside a ZIP: a catalogue file, or an entry of the ZIP last read.
struct FileRecord
{
    QString name;            // path inside the ZIP, backslash separators
    quint32 size = 0;        // uncompressed size; 0 for a folder entry
    quint32 crc = 0;         // CRC-32, or the NameHash for zero-CRC empty files and folders
    quint32 dosDateTime = 0; // DOS date << 16 | DOS time, local clock time
    quint32 flags = 0;       // verdict bits (audit) and reader bits
    QString expectedName;    // set by the audit when the file should carry another name
    qint32 otherEntryId = 0; // set by the audit: another game holding this content
};

// One catalogue entry, i.e. one ZIP the collection should contain.
struct GameRecord
{
    QString name;
    qint32 fileCount = 0;
    quint32 statusBits = 0; // bit 30: a file carries the marker date; bits 0-29: audit
    quint32 totalSize = 0;  // wraps modulo 2^32
    // Files by their 0-based index in the game block; indexes are dense, so a
    // vector keeps index order at a fraction of a tree's memory.
    std::vector<FileRecord> files;
};

struct GameShape
{
    qint32 fileCount = 0;
    quint32 totalSize = 0;
};

// Size in the high half, CRC-32 (or NameHash) in the low half; ordered as unsigned.
using ContentKey = quint64;

constexpr ContentKey makeContentKey(quint32 size, quint32 crc) { return (ContentKey(size) << 32) | crc; }

// The games that added one content key, in order. Nearly every key has a
// single game: it is kept in place, and only longer lists use the heap. A
// catalogue holds hundreds of thousands of these, so every byte counts.
class GameIdList
{
public:
    GameIdList() : m_one(0) {}
    GameIdList(const GameIdList &other) : m_one(0) { *this = other; }
    GameIdList(GameIdList &&other) noexcept : m_size(other.m_size), m_capacity(other.m_capacity), m_one(0)
    {
        if (other.onHeap())
            m_many = std::exchange(other.m_many, nullptr);
        else
            m_one = other.m_one;
        other.m_size = 0;
        other.m_capacity = 1;
    }
    GameIdList &operator=(const GameIdList &other)
    {
        if (this != &other) {
            clear();
            for (qint32 id : other)
                append(id);
        }
        return *this;
    }
    GameIdList &operator=(GameIdList &&other) noexcept
    {
        if (this != &other) {
            clear();
            std::swap(m_size, other.m_size);
            std::swap(m_capacity, other.m_capacity);
            if (onHeap())
                m_many = std::exchange(other.m_many, nullptr);
            else
                m_one = other.m_one;
        }
        return *this;
    }
    ~GameIdList() { clear(); }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    qint32 operator[](qsizetype i) const { return data()[i]; }
    qint32 front() const { return data()[0]; }
    qint32 back() const { return data()[m_size - 1]; }
    const qint32 *begin() const { return data(); }
    const qint32 *end() const { return data() + m_size; }

    void append(qint32 id)
    {
        if (m_size == m_capacity)
            grow();
        (onHeap() ? m_many : &m_one)[m_size++] = id;
    }
    void clear()
    {
        if (onHeap())
            delete[] m_many;
        m_one = 0;
        m_size = 0;
        m_capacity = 1;
    }

private:
    void grow(); // doubles the capacity
    bool onHeap() const { return m_capacity > 1; }
    const qint32 *data() const { return onHeap() ? m_many : &m_one; }

    qint32 m_size = 0;
    qint32 m_capacity = 1; // 1: the one id in place
    union
    {
        qint32 m_one;
        qint32 *m_many;
    };
};

struct ContentIndexEntry
{
    // How often a game other than the last one to add the key added it again.
    qint32 otherGameCount = 0;
    // Games in the order they added the key; otherGameCount + 1 elements.
    GameIdList gameIds;
};

struct DatHeader
{
    QString name;
    QString description;
    QString version;
    QString date;
    QString author;
    QString homepage;
    QString comment;
};

// Reader bit in FileRecord::flags: the DAT gave this file no date, so its
// dosDateTime is the no-date default. A fixdat in a format where dates are
// optional leaves the date out again. The audit's verdict bits use the low
// twelve bits; ZIP listings use 0x40, 0x4000 and 0x8000.
constexpr quint32 kUndatedFileFlag = 0x10000u;
// The flags a catalogue file keeps from its DAT; everything else is the audit's.
constexpr quint32 kReaderFileFlags = kUndatedFileFlag;

// What a DAT says of a file's content beyond its CRC: MD5 and SHA-1 as
// lower-case hexadecimal, each empty when the DAT does not give it.
struct FileHashes
{
    QByteArray md5;
    QByteArray sha1;

    bool isEmpty() const { return md5.isEmpty() && sha1.isEmpty(); }
    bool operator==(const FileHashes &) const = default;
};

// 1996-12-24 23:32:00: the collection's marker timestamp.
constexpr quint32 kMarkerDate = 0x2198BC00u;
constexpr quint32 kMarkerStatusBit = 0x40000000u;
