/*
 * Hands out names by writing them at the end of the current block, and starts a new block when the
 * room asked for does not fit.
 */
#include "catalogue/NameArena.h"

#include "catalogue/HugePages.h"

char16_t *NameArena::room(qsizetype maxChars)
{
    // One more for the terminating zero every QString keeps after its text.
    const qsizetype need = maxChars + 1;
    if (!m_block.d_ptr() || m_block.constAllocatedCapacity() - m_used < need) {
        // A name needing more than a quarter block (1,048,576 chars) gets an exact-sized block: a
        // need of 1,500,000 gets 1,500,000.
        const qsizetype capacity = need > kBlockChars / 4 ? need : kBlockChars;
        // Replacing m_block drops the arena's reference on the old block; the names taken from it
        // keep it alive.
        m_block = QArrayDataPointer<char16_t>(QTypedArrayData<char16_t>::allocate(capacity));
        adviseHugePages(m_block.data(), std::size_t(m_block.constAllocatedCapacity()) * sizeof(char16_t));
        m_used = 0;
    }
    return m_block.data() + m_used;
}

QString NameArena::take(qsizetype chars)
{
    Q_ASSERT(chars > 0 && m_block.d_ptr() && m_used + chars < m_block.constAllocatedCapacity());
    char16_t *const text = m_block.data() + m_used;
    text[chars] = u'\0';
    m_used += chars + 1;
    // Each name holds its own reference beside the arena's.
    m_block.d_ptr()->ref();
    return QString(QStringPrivate(m_block.d_ptr(), text, chars));
}
