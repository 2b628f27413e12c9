#pragma once

#include <QtGlobal>

#include <utility>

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
