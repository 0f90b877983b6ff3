#include "news/article_set.h"

#include <climits>

namespace {

// Floor division, so the (unused) negative numbers still map consistently.
int32_t blockOf(int32_t n)
{
    return n >> 8;
}
int bitOf(int32_t n)
{
    return n & 255;
}

bool blockEmpty(const ArticleSet::Block& block)
{
    for (uint32_t word : block.bits)
        if (word)
            return false;
    return true;
}

} // namespace

ArticleSet::ArticleSet()
    : m_blocks(0, 4)
{
}

bool ArticleSet::findBlock(int32_t blockNumber, int& index) const
{
    int low = 0, high = m_blocks.count() - 1;
    // Numbers mostly arrive in ascending order: try the last block first.
    if (high >= 0) {
        int32_t last = m_blocks.at(high).number;
        if (last == blockNumber) {
            index = high;
            return true;
        }
        if (last < blockNumber) {
            index = high + 1;
            return false;
        }
    }
    while (low <= high) {
        int middle = (low + high) / 2;
        int32_t number = m_blocks.at(middle).number;
        if (number < blockNumber)
            low = middle + 1;
        else if (number > blockNumber)
            high = middle - 1;
        else {
            index = middle;
            return true;
        }
    }
    index = low;
    return false;
}

bool ArticleSet::add(int32_t n)
{
    int index = 0;
    int bit = bitOf(n);
    if (findBlock(blockOf(n), index)) {
        m_blocks.at(index).bits[bit / 32] |= 1u << (bit % 32);
        return true;
    }
    Block block;
    block.number = blockOf(n);
    block.bits[bit / 32] = 1u << (bit % 32);
    m_blocks.insertAt(index, std::move(block));
    return !m_blocks.takeOverflow();
}

bool ArticleSet::addRangeToBlocks(int32_t first, int32_t last)
{
    // Next most common: a range inside a new block after the last one.
    int32_t blockNumber = blockOf(first);
    if (first <= last && blockOf(last) == blockNumber) {
        int count = m_blocks.count();
        if (count == 0 || m_blocks.at(count - 1).number < blockNumber) {
            Block block;
            block.number = blockNumber;
            setBits(block, bitOf(first), bitOf(last));
            m_blocks.add(std::move(block));
            return !m_blocks.takeOverflow();
        }
    }
    int64_t n = first;
    while (n <= last) {
        int32_t blockNumber = blockOf(int32_t(n));
        int64_t blockEnd = int64_t(blockNumber) * 256 + 255;
        int64_t stop = blockEnd < last ? blockEnd : last;
        int index = 0;
        if (!findBlock(blockNumber, index)) {
            Block block;
            block.number = blockNumber;
            m_blocks.insertAt(index, std::move(block));
            if (m_blocks.takeOverflow())
                return false;
        }
        setBits(m_blocks.at(index), bitOf(int32_t(n)), bitOf(int32_t(stop)));
        n = stop + 1;
    }
    return true;
}

void ArticleSet::remove(int32_t n)
{
    int index = 0;
    if (!findBlock(blockOf(n), index))
        return;
    Block& block = m_blocks.at(index);
    int bit = bitOf(n);
    block.bits[bit / 32] &= ~(1u << (bit % 32));
    if (blockEmpty(block))
        m_blocks.removeAt(index);
}

void ArticleSet::removeBelow(int32_t n)
{
    while (!m_blocks.empty()) {
        Block& block = m_blocks.at(0);
        int64_t blockStart = int64_t(block.number) * 256;
        if (blockStart >= n)
            return;
        if (blockStart + 255 < n) {
            m_blocks.removeAt(0);
            continue;
        }
        for (int bit = 0; bit < int(n - blockStart); ++bit)
            block.bits[bit / 32] &= ~(1u << (bit % 32));
        if (blockEmpty(block))
            m_blocks.removeAt(0);
        return;
    }
}

bool ArticleSet::contains(int32_t n) const
{
    int index = 0;
    if (!findBlock(blockOf(n), index))
        return false;
    int bit = bitOf(n);
    return (m_blocks.at(index).bits[bit / 32] >> (bit % 32)) & 1u;
}

int32_t ArticleSet::lowest() const
{
    if (m_blocks.empty())
        return INT32_MAX;
    const Block& block = m_blocks.at(0);
    for (int word = 0; word < 8; ++word)
        if (block.bits[word])
            return int32_t(int64_t(block.number) * 256 + word * 32 + __builtin_ctz(block.bits[word]));
    return INT32_MAX; // not reached: blocks are never empty
}

int32_t ArticleSet::highest() const
{
    if (m_blocks.empty())
        return 0;
    const Block& block = m_blocks.at(m_blocks.count() - 1);
    for (int word = 7; word >= 0; --word)
        if (block.bits[word])
            return int32_t(int64_t(block.number) * 256 + word * 32 + 31 - __builtin_clz(block.bits[word]));
    return 0;
}

void ArticleSet::clear()
{
    m_blocks.clear();
}
