#include "reference_article_set.h"

#include <algorithm>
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

bool blockEmpty(const ReferenceArticleSet::Block& block)
{
    for (uint32_t word : block.bits)
        if (word)
            return false;
    return true;
}

} // namespace

ReferenceArticleSet::ReferenceArticleSet()
    : m_blocks(0, GrowBy)
{
}

bool ReferenceArticleSet::findBlock(int32_t blockNumber, int& index) const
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

bool ReferenceArticleSet::makeRoom(int more)
{
    const int64_t needed = int64_t(m_blocks.count()) + more;
    if (needed > Blocks::limit)
        return false;
    if (needed <= m_blocks.capacity())
        return true;
    // Doubling keeps a set that grows block by block linear in its size; a
    // few blocks at a time would copy the whole set every few blocks.
    int64_t capacity = std::max<int64_t>({ needed, int64_t(m_blocks.capacity()) * 2, GrowBy });
    Blocks bigger(int(std::min<int64_t>(capacity, Blocks::limit)), GrowBy);
    for (Block& block : m_blocks)
        bigger.add(std::move(block));
    m_blocks = std::move(bigger);
    return true;
}

bool ReferenceArticleSet::add(int32_t n)
{
    int index = 0;
    int bit = bitOf(n);
    if (findBlock(blockOf(n), index)) {
        m_blocks.at(index).bits[bit / 32] |= 1u << (bit % 32);
        return true;
    }
    if (!makeRoom(1))
        return false;
    Block block;
    block.number = blockOf(n);
    block.bits[bit / 32] = 1u << (bit % 32);
    m_blocks.insertAt(index, std::move(block));
    return !m_blocks.takeOverflow();
}

bool ReferenceArticleSet::addRangeToBlocks(int32_t first, int32_t last)
{
    if (first > last)
        return true;
    const int32_t firstBlock = blockOf(first), lastBlock = blockOf(last);
    // The blocks of the set that lie in the range are low .. end - 1.
    int low = 0, end = 0;
    findBlock(firstBlock, low);
    if (findBlock(lastBlock, end))
        ++end;
    const int64_t missing = int64_t(lastBlock) - firstBlock + 1 - (end - low);
    // All or nothing: a range that does not fit leaves the set as it was.
    if (!makeRoom(int(std::min<int64_t>(missing, Blocks::limit + 1))))
        return false;
    auto fill = [first, last](Block& block) {
        const int64_t start = int64_t(block.number) * 256;
        setBits(block, first > start ? int(first - start) : 0, last < start + 255 ? int(last - start) : 255);
    };
    if (missing == 0) {
        for (int index = low; index < end; ++index)
            fill(m_blocks.at(index));
        return true;
    }
    if (low == m_blocks.count()) {
        // After every block of the set, as ranges mostly come: appended.
        for (int64_t number = firstBlock; number <= lastBlock; ++number) {
            Block block;
            block.number = int32_t(number);
            fill(block);
            m_blocks.add(std::move(block));
        }
        return !m_blocks.takeOverflow();
    }
    // New blocks among existing ones: one pass that builds the merged set,
    // instead of shifting the blocks behind each new one.
    Blocks merged(m_blocks.capacity(), GrowBy);
    for (int index = 0; index < low; ++index)
        merged.add(std::move(m_blocks.at(index)));
    int next = low;
    for (int64_t number = firstBlock; number <= lastBlock; ++number) {
        Block block;
        if (next < end && m_blocks.at(next).number == number)
            block = m_blocks.at(next++);
        else
            block.number = int32_t(number);
        fill(block);
        merged.add(std::move(block));
    }
    for (int index = end; index < m_blocks.count(); ++index)
        merged.add(std::move(m_blocks.at(index)));
    m_blocks = std::move(merged);
    return !m_blocks.takeOverflow();
}

void ReferenceArticleSet::remove(int32_t n)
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

void ReferenceArticleSet::removeBelow(int32_t n)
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

bool ReferenceArticleSet::contains(int32_t n) const
{
    int index = 0;
    if (!findBlock(blockOf(n), index))
        return false;
    int bit = bitOf(n);
    return (m_blocks.at(index).bits[bit / 32] >> (bit % 32)) & 1u;
}

int32_t ReferenceArticleSet::lowest() const
{
    if (m_blocks.empty())
        return INT32_MAX;
    const Block& block = m_blocks.at(0);
    for (int word = 0; word < 8; ++word)
        if (block.bits[word])
            return int32_t(int64_t(block.number) * 256 + word * 32 + __builtin_ctz(block.bits[word]));
    return INT32_MAX; // not reached: blocks are never empty
}

int32_t ReferenceArticleSet::highest() const
{
    if (m_blocks.empty())
        return 0;
    const Block& block = m_blocks.at(m_blocks.count() - 1);
    for (int word = 7; word >= 0; --word)
        if (block.bits[word])
            return int32_t(int64_t(block.number) * 256 + word * 32 + 31 - __builtin_clz(block.bits[word]));
    return 0;
}

void ReferenceArticleSet::clear()
{
    m_blocks.clear();
}
