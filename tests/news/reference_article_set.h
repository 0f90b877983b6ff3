#pragma once
// A frozen copy of the unread set as it was before its blocks moved into a
// plain vector and ranges after the last block got their own path: the
// reference the read-state tests hold the current set to.
#include <cstdint>
#include <string>

#include "platform/collections/collection.h"

class ReferenceArticleSet {
public:
    struct Block {
        int32_t number = 0;
        uint32_t bits[8] = {};
    };

    ReferenceArticleSet();

    // False when a new block could not be had (the collection is full); the
    // set is then unchanged. The caller reports it.
    bool add(int32_t n);
    // Adds first..last, all or nothing: false, with the set unchanged, when
    // the blocks the range needs cannot all be had. Linear in the size of the
    // set and the range.
    bool addRange(int32_t first, int32_t last)
    {
        // Read state comes in ascending ranges, mostly inside the last block:
        // that case costs no call.
        if (first <= last && (first >> 8) == (last >> 8) && !m_blocks.empty()) {
            Block& block = m_blocks.at(m_blocks.count() - 1);
            if (block.number == (first >> 8)) {
                setBits(block, first & 255, last & 255);
                return true;
            }
        }
        return addRangeToBlocks(first, last);
    }
    void remove(int32_t n);
    // Removes every member below n.
    void removeBelow(int32_t n);
    bool contains(int32_t n) const;
    bool isEmpty() const { return m_blocks.empty(); }
    int32_t lowest() const; // 2147483647 when empty
    int32_t highest() const; // 0 when empty
    void clear();

    int blockCount() const { return m_blocks.count(); }

    // Calls run(first, last) for every maximal run of consecutive members in
    // ascending order.
    template <typename Run>
    void forEachRun(Run&& run) const;

private:
    // Sets bits first..last (0..255, first <= last) of the block's map.
    static void setBits(Block& block, int first, int last)
    {
        int firstWord = first >> 5, lastWord = last >> 5;
        uint32_t fromFirst = ~0u << (first & 31);
        uint32_t toLast = ~0u >> (31 - (last & 31));
        if (firstWord == lastWord) {
            block.bits[firstWord] |= fromFirst & toLast;
            return;
        }
        block.bits[firstWord] |= fromFirst;
        for (int word = firstWord + 1; word < lastWord; ++word)
            block.bits[word] = ~0u;
        block.bits[lastWord] |= toLast;
    }
    bool addRangeToBlocks(int32_t first, int32_t last);
    // Room for `more` further blocks, the capacity doubled when it must grow;
    // false when they would pass the collection's limit.
    bool makeRoom(int more);
    // Binary search by block number; true when found, `index` is then its
    // position, else the insertion point.
    bool findBlock(int32_t blockNumber, int& index) const;

    static constexpr int GrowBy = 4;

    // The blocks keep the collections' first bound: 16,380 blocks span four
    // million article numbers.
    using Blocks = Collection<Block>;
    Blocks m_blocks;
};

template <typename Run>
void ReferenceArticleSet::forEachRun(Run&& run) const
{
    // A run of set bits inside a word is taken in one step; runs that go on
    // across words and blocks are joined.
    bool open = false;
    int64_t start = 0, previous = 0;
    for (const Block& block : m_blocks) {
        for (int word = 0; word < 8; ++word) {
            uint32_t bits = block.bits[word];
            int64_t base = int64_t(block.number) * 256 + word * 32;
            while (bits) {
                int low = __builtin_ctz(bits);
                uint32_t rest = ~(bits >> low);
                int end = rest ? low + __builtin_ctz(rest) : 32; // one past the run
                bits = end >= 32 ? 0 : bits & (~0u << end);
                int64_t first = base + low, last = base + end - 1;
                if (open && first == previous + 1) {
                    previous = last;
                    continue;
                }
                if (open)
                    run(int32_t(start), int32_t(previous));
                open = true;
                start = first;
                previous = last;
            }
        }
    }
    if (open)
        run(int32_t(start), int32_t(previous));
}

// The frozen set as text ("1-5 7 9-12"), as runs() gives the current one.
inline std::string referenceRuns(const ReferenceArticleSet& set)
{
    std::string out;
    set.forEachRun([&out](int32_t first, int32_t last) {
        out += (out.empty() ? "" : " ") + std::to_string(first);
        if (last != first)
            out += "-" + std::to_string(last);
    });
    return out;
}
