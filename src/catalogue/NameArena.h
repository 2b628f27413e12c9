#pragma once

#include <QString>

// Names for a catalogue, written into shared blocks instead of one heap block
// each: a DAT of a million files otherwise spends most of its load in the
// allocator and in first touches of fresh memory.
//
// Each name is an ordinary QString that refers into its block and holds a
// reference on it, so it outlives the arena (and the catalogue) like any
// QString, and a block is freed with its last name. A name is changed the
// way any shared QString is: copied out first while its block is shared, in
// place once it alone holds the block (the space around it belonged to names
// that are gone).
class NameArena
{
public:
    NameArena() = default;
    NameArena(const NameArena &) = delete;
    NameArena &operator=(const NameArena &) = delete;

    // Room for a name of at most maxChars characters, valid until take().
    char16_t *room(qsizetype maxChars);
    // The first chars characters of the room as a name; at least one.
    QString take(qsizetype chars);

private:
    // 8 MiB, of which at least three whole huge pages: a name longer than a
    // quarter block gets a block of its own size, so little space is left
    // unused at a block's end. Only the pages written take memory.
    static constexpr qsizetype kBlockChars = 4 * 1024 * 1024;

    QArrayDataPointer<char16_t> m_block; // the block being filled; holds one reference
    qsizetype m_used = 0;
};
