/*
 * Hands out blocks from one 640 KB array and gives two views of the same bytes. GlobalDosAlloc
 * finds a free run of 16-byte paragraphs, files the block under a new selector and returns segment
 * and selector together. selectorPointer looks the selector up, while realModePointer computes the
 * address from segment and offset and consults no block table.
 */
#include "platform/netware/conventional_memory.h"

#include <array>
#include <map>
#include <memory>

namespace {

// 640 KB; the first 64 KB stand for DOS and resident programs and are never
// handed out.
constexpr size_t MemorySize = 0xA0000;
constexpr uint16_t FirstSegment = 0x1000;
constexpr uint16_t EndSegment = 0xA000;

struct Block {
    uint16_t segment;
    uint32_t paragraphs;
    size_t bytes;
};

struct Memory {
    std::unique_ptr<std::array<uint8_t, MemorySize>> bytes = std::make_unique<std::array<uint8_t, MemorySize>>();
    std::map<uint16_t, Block> bySelector;
    uint16_t nextSelector = 0x0107;
};

Memory& memory()
{
    static Memory instance;
    return instance;
}

// First fit over the segments between the blocks in use.
bool findFree(uint32_t paragraphs, uint16_t& segment)
{
    // bySelector is ordered by selector, but the scan needs the blocks in address order, so they
    // are sorted by segment here.
    std::map<uint16_t, uint32_t> used; // segment -> paragraphs
    for (const auto& [selector, block] : memory().bySelector)
        used[block.segment] = block.paragraphs;
    uint32_t candidate = FirstSegment;
    for (const auto& [start, length] : used) {
        // With a block of 0x10 paragraphs at 0x1000 the candidate moves to 0x1010; a next block at
        // 0x1020 then leaves a gap that fits up to 0x10 paragraphs.
        if (start >= candidate + paragraphs)
            break;
        candidate = start + length;
    }
    if (candidate + paragraphs > EndSegment)
        return false;
    segment = uint16_t(candidate);
    return true;
}

uint16_t freeSelector()
{
    Memory& m = memory();
    for (int tries = 0; tries < 0x2000; ++tries) {
        uint16_t selector = m.nextSelector;
        m.nextSelector = uint16_t(m.nextSelector + 8);
        // After 0xFFFF the 16-bit sum wraps to 0x0007 and is set back to 0x0107, so 0 is never
        // issued and can mean failure.
        if (m.nextSelector < 0x0107)
            m.nextSelector = 0x0107;
        if (!m.bySelector.count(selector))
            return selector;
    }
    return 0;
}

} // namespace

uint32_t GlobalDosAlloc(uint32_t bytes)
{
    if (bytes == 0 || bytes > 0x10000)
        return 0;
    // Rounds up: 17 bytes give (17 + 15) / 16 = 2 paragraphs, a block of 32 bytes.
    uint32_t paragraphs = (bytes + 15) / 16;
    uint16_t segment = 0;
    if (!findFree(paragraphs, segment))
        return 0;
    uint16_t selector = freeSelector();
    if (selector == 0)
        return 0;
    memory().bySelector[selector] = Block { segment, paragraphs, size_t(paragraphs) * 16 };
    return (uint32_t(segment) << 16) | selector;
}

uint16_t GlobalDosFree(uint16_t selector)
{
    return memory().bySelector.erase(selector) ? 0 : selector;
}

uint8_t* selectorPointer(uint16_t selector)
{
    auto it = memory().bySelector.find(selector);
    if (it == memory().bySelector.end())
        return nullptr;
    return memory().bytes->data() + size_t(it->second.segment) * 16;
}

size_t selectorSize(uint16_t selector)
{
    auto it = memory().bySelector.find(selector);
    return it == memory().bySelector.end() ? 0 : it->second.bytes;
}

uint8_t* realModePointer(uint16_t segment, uint16_t offset, size_t length)
{
    size_t linear = size_t(segment) * 16 + offset;
    // The first test keeps MemorySize - linear from wrapping below zero: 0xFFFF:0xFFFF gives
    // 0x10FFEF, which is past the end.
    if (linear > MemorySize || length > MemorySize - linear)
        return nullptr;
    return memory().bytes->data() + linear;
}
