#include "news/group_entry_memory.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace {

constexpr size_t BlockSize = size_t(2) << 20;
constexpr size_t Alignment = 16;

// The start of every block. `live` is the entries not yet released plus a
// credit the block's thread holds while it still cuts from the block; the
// credit is paid back (less what was cut) when the thread moves on, so live
// reaches zero exactly when the last entry is gone and the thread is done.
struct alignas(Alignment) BlockHeader {
    std::atomic<int64_t> live;
};
constexpr int64_t Credit = int64_t(1) << 40;

std::atomic<size_t> g_mappedBlocks { 0 };

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UseBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UseBlocks = false;
#else
constexpr bool UseBlocks = true;
#endif
#else
constexpr bool UseBlocks = true;
#endif

BlockHeader* headerOf(void* memory)
{
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(memory) & ~uintptr_t(BlockSize - 1));
}

void unmap(BlockHeader* header)
{
    header->~BlockHeader();
    munmap(header, BlockSize);
    g_mappedBlocks.fetch_sub(1, std::memory_order_relaxed);
}

void drop(BlockHeader* header, int64_t count)
{
    if (header->live.fetch_sub(count, std::memory_order_acq_rel) == count)
        unmap(header);
}

// A block aligned to its size, so an entry finds its header by masking its
// address, and so the kernel can back it with one huge page.
BlockHeader* mapBlock()
{
    void* mapped = mmap(nullptr, 2 * BlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + BlockSize - 1) & ~uintptr_t(BlockSize - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (const uintptr_t tail = start + 2 * BlockSize - (aligned + BlockSize))
        munmap(reinterpret_cast<void*>(aligned + BlockSize), tail);
    void* block = reinterpret_cast<void*>(aligned);
    // Without huge pages (switched off, or none free) the block still works
    // with small ones.
    (void)madvise(block, BlockSize, MADV_HUGEPAGE);
    g_mappedBlocks.fetch_add(1, std::memory_order_relaxed);
    return new (block) BlockHeader { Credit };
}

// The block this thread cuts from.
class CurrentBlock {
public:
    ~CurrentBlock() { retire(); }

    void* allocate(size_t bytes)
    {
        bytes = (bytes + Alignment - 1) & ~(Alignment - 1);
        if (!m_header || BlockSize - m_used < bytes) {
            retire();
            m_header = mapBlock();
            if (!m_header)
                return nullptr;
            m_used = sizeof(BlockHeader);
        }
        void* memory = reinterpret_cast<char*>(m_header) + m_used;
        m_used += bytes;
        ++m_cut;
        return memory;
    }

private:
    void retire()
    {
        if (m_header)
            drop(m_header, Credit - m_cut);
        m_header = nullptr;
        m_cut = 0;
    }

    BlockHeader* m_header = nullptr;
    size_t m_used = 0;
    int64_t m_cut = 0;
};

} // namespace

namespace GroupEntryMemory {

Room allocate(size_t bytes)
{
    if (UseBlocks && bytes <= MaxBytes) {
        thread_local CurrentBlock current;
        if (void* memory = current.allocate(bytes))
            return { memory, true };
    }
    return { ::operator new(bytes), false };
}

void release(void* memory, bool inBlock)
{
    if (!memory)
        return;
    if (inBlock)
        drop(headerOf(memory), 1);
    else
        ::operator delete(memory);
}

bool usesBlocks()
{
    return UseBlocks;
}

size_t mappedBlocks()
{
    return g_mappedBlocks.load(std::memory_order_relaxed);
}

} // namespace GroupEntryMemory
