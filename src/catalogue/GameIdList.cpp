/*
 * Moves a full list into a heap array of twice the capacity, freeing the old array if there is
 * one.
 */
#include "catalogue/GameIdList.h"

void GameIdList::grow()
{
    const auto capacity = std::size_t(m_capacity) * 2;
    auto *grown = new qint32[capacity];
    const qint32 *old = data();
    for (qint32 i = 0; i < m_size; ++i)
        grown[i] = old[i];
    if (onHeap())
        delete[] m_many;
    m_many = grown;
    m_capacity = qint32(capacity);
}
