#include "catalogue/FileTablePool.h"

#include "catalogue/HugePages.h"

#include <atomic>

namespace {

// Blocks start on a huge page, so each holds whole ones the system can back.
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kBlockBytes = 2 * kHugePage;
// A table bigger than this is a heap block of its own: little of a block is
// then left unused at its end.
constexpr std::size_t kLargestCarved = kBlockBytes / 8;

thread_local FileTablePool *t_active = nullptr;

} // namespace

struct alignas(16) FileTablePool::Block
{
    std::atomic<std::size_t> references{1};
};

namespace {

// Before every table: the block it was cut from, none for a heap block.
// Sixteen bytes keep the table aligned as the heap would.
struct alignas(16) TableHeader
{
    FileTablePool::Block *block = nullptr;
};

constexpr std::size_t rounded(std::size_t bytes) { return (bytes + 15) & ~std::size_t(15); }

} // namespace

FileTablePool::~FileTablePool()
{
    if (m_block)
        unref(m_block);
}

FileTablePool::Use::Use(FileTablePool *pool) : m_previous(t_active) { t_active = pool; }

FileTablePool::Use::~Use() { t_active = m_previous; }

void *FileTablePool::allocate(std::size_t bytes)
{
    if (t_active && bytes <= kLargestCarved)
        return t_active->carve(bytes);
    auto *header = static_cast<TableHeader *>(::operator new(sizeof(TableHeader) + bytes));
    new (header) TableHeader();
    return header + 1;
}

void FileTablePool::release(void *table) noexcept
{
    TableHeader *const header = static_cast<TableHeader *>(table) - 1;
    if (header->block)
        unref(header->block);
    else
        ::operator delete(header);
}

void FileTablePool::unref(Block *block) noexcept
{
    if (block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        block->~Block();
        ::operator delete(block, std::align_val_t(kHugePage));
    }
}

void *FileTablePool::carve(std::size_t bytes)
{
    const std::size_t need = sizeof(TableHeader) + rounded(bytes);
    if (!m_block || kBlockBytes - m_used < need) {
        void *const raw = ::operator new(kBlockBytes, std::align_val_t(kHugePage));
        adviseHugePages(raw, kBlockBytes);
        // The new block starts with one reference: the pool's own.
        Block *const fresh = new (raw) Block();
        if (m_block)
            unref(m_block);
        m_block = fresh;
        m_used = sizeof(Block);
    }
    auto *header = new (reinterpret_cast<char *>(m_block) + m_used) TableHeader();
    header->block = m_block;
    m_block->references.fetch_add(1, std::memory_order_relaxed);
    m_used += need;
    return header + 1;
}
