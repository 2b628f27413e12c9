#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

// Room for the file tables of a catalogue's games, cut out of large shared
// blocks while a DAT loads. A DAT of 200,000 games otherwise makes 200,000
// heap blocks, and the heap grows by small pages, each faulted in on its
// own: that, not the parsing, was most of a load's time.
//
// Each table holds a reference on its block, so a table outlives the pool
// (and the catalogue) like any heap block, and a block is freed with its last
// table. Outside a Use every table comes from the ordinary heap.
class FileTablePool
{
public:
    FileTablePool() = default;
    ~FileTablePool();
    FileTablePool(const FileTablePool &) = delete;
    FileTablePool &operator=(const FileTablePool &) = delete;

    // While alive, tables allocated on this thread come from pool (from the
    // heap when pool is null).
    class Use
    {
    public:
        explicit Use(FileTablePool *pool);
        ~Use();
        Use(const Use &) = delete;
        Use &operator=(const Use &) = delete;

    private:
        FileTablePool *m_previous;
    };

    static void *allocate(std::size_t bytes);
    static void release(void *table) noexcept;

    struct Block; // opaque: the reference count at a block's start

private:
    static void unref(Block *block) noexcept;
    void *carve(std::size_t bytes);

    Block *m_block = nullptr; // the block being filled; holds one reference
    std::size_t m_used = 0;
};

// The allocator of a game's file table. Every table frees the same way
// whichever pool (or the heap) gave it, so all allocators are equal.
template <typename T>
class FileTableAllocator
{
public:
    using value_type = T;
    using is_always_equal = std::true_type;

    FileTableAllocator() noexcept = default;
    template <typename U>
    FileTableAllocator(const FileTableAllocator<U> &) noexcept
    {
    }

    T *allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / 2 / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T *>(FileTablePool::allocate(n * sizeof(T)));
    }
    void deallocate(T *table, std::size_t) noexcept { FileTablePool::release(table); }

    template <typename U>
    bool operator==(const FileTableAllocator<U> &) const noexcept
    {
        return true;
    }
};
