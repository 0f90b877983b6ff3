#include "news/article_set.h"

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

bool blockEmpty(const ArticleSet::Block& block)
{
    for (uint32_t word : block.bits)
        if (word)
            return false;
    return true;
}

} // namespace

ArticleSet::ArticleSet() = default;

bool ArticleSet::findBlock(int32_t blockNumber, int& index) const
{
    int low = 0, high = blockCount() - 1;
    // Numbers mostly arrive in ascending order: try the last block first.
    if (high >= 0) {
        int32_t last = m_blocks[size_t(high)].number;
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
        int32_t number = m_blocks[size_t(middle)].number;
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

bool ArticleSet::makeRoom(int more)
{
    const int64_t needed = int64_t(m_blocks.size()) + more;
    if (needed > BlockLimit)
        return false;
    if (needed <= int64_t(m_blocks.capacity()))
        return true;
    // Doubling keeps a set that grows block by block linear in its size; a
    // few blocks at a time would copy the whole set every few blocks.
    int64_t capacity = std::max<int64_t>({ needed, int64_t(m_blocks.capacity()) * 2, GrowBy });
    m_blocks.reserve(size_t(std::min<int64_t>(capacity, BlockLimit)));
    return true;
}

bool ArticleSet::add(int32_t n)
{
    unpack();
    int index = 0;
    int bit = bitOf(n);
    if (findBlock(blockOf(n), index)) {
        m_blocks[size_t(index)].bits[bit / 32] |= 1u << (bit % 32);
        return true;
    }
    if (!makeRoom(1))
        return false;
    Block& block = *m_blocks.emplace(m_blocks.begin() + index);
    block.number = blockOf(n);
    block.bits[bit / 32] = 1u << (bit % 32);
    return true;
}

void ArticleSet::fillFromRange(Block& block, int32_t first, int32_t last)
{
    const int64_t start = int64_t(block.number) * 256;
    setBits(block, first > start ? int(first - start) : 0, last < start + 255 ? int(last - start) : 255);
}

bool ArticleSet::appendRange(int32_t first, int32_t last)
{
    const int32_t firstBlock = blockOf(first), lastBlock = blockOf(last);
    const bool shared = !m_blocks.empty() && m_blocks.back().number == firstBlock;
    const int64_t missing = int64_t(lastBlock) - firstBlock + 1 - (shared ? 1 : 0);
    // All or nothing: a range that does not fit leaves the set as it was.
    if (!makeRoom(int(std::min<int64_t>(missing, BlockLimit + 1))))
        return false;
    if (shared)
        fillFromRange(m_blocks.back(), first, last);
    // Each new block is filled where it lies, not built aside and copied.
    for (int64_t number = int64_t(firstBlock) + (shared ? 1 : 0); number <= lastBlock; ++number) {
        Block& block = m_blocks.emplace_back();
        block.number = int32_t(number);
        fillFromRange(block, first, last);
    }
    return true;
}

bool ArticleSet::addRangeToBlocks(int32_t first, int32_t last)
{
    if (first > last)
        return true;
    unpack();
    const int32_t firstBlock = blockOf(first), lastBlock = blockOf(last);
    // In or after the last block, as ranges mostly come.
    if (m_blocks.empty() || m_blocks.back().number <= firstBlock)
        return appendRange(first, last);
    // The blocks of the set that lie in the range are low .. end - 1.
    int low = 0, end = 0;
    findBlock(firstBlock, low);
    if (findBlock(lastBlock, end))
        ++end;
    const int64_t missing = int64_t(lastBlock) - firstBlock + 1 - (end - low);
    if (!makeRoom(int(std::min<int64_t>(missing, BlockLimit + 1))))
        return false;
    if (missing == 0) {
        for (int index = low; index < end; ++index)
            fillFromRange(m_blocks[size_t(index)], first, last);
        return true;
    }
    // New blocks among existing ones: one pass that builds the merged set,
    // instead of shifting the blocks behind each new one.
    std::vector<Block> merged;
    merged.reserve(m_blocks.capacity());
    merged.insert(merged.end(), m_blocks.begin(), m_blocks.begin() + low);
    size_t next = size_t(low);
    for (int64_t number = firstBlock; number <= lastBlock; ++number) {
        if (next < size_t(end) && m_blocks[next].number == number)
            merged.push_back(m_blocks[next++]);
        else
            merged.emplace_back().number = int32_t(number);
        fillFromRange(merged.back(), first, last);
    }
    merged.insert(merged.end(), m_blocks.begin() + end, m_blocks.end());
    m_blocks = std::move(merged);
    return true;
}

void ArticleSet::remove(int32_t n)
{
    unpack();
    int index = 0;
    if (!findBlock(blockOf(n), index))
        return;
    Block& block = m_blocks[size_t(index)];
    int bit = bitOf(n);
    block.bits[bit / 32] &= ~(1u << (bit % 32));
    if (blockEmpty(block))
        m_blocks.erase(m_blocks.begin() + index);
}

void ArticleSet::removeBelow(int32_t n)
{
    unpack();
    while (!m_blocks.empty()) {
        Block& block = m_blocks.front();
        int64_t blockStart = int64_t(block.number) * 256;
        if (blockStart >= n)
            return;
        if (blockStart + 255 < n) {
            m_blocks.erase(m_blocks.begin());
            continue;
        }
        for (int bit = 0; bit < int(n - blockStart); ++bit)
            block.bits[bit / 32] &= ~(1u << (bit % 32));
        if (blockEmpty(block))
            m_blocks.erase(m_blocks.begin());
        return;
    }
}

bool ArticleSet::contains(int32_t n) const
{
    unpack();
    int index = 0;
    if (!findBlock(blockOf(n), index))
        return false;
    int bit = bitOf(n);
    return (m_blocks[size_t(index)].bits[bit / 32] >> (bit % 32)) & 1u;
}

int32_t ArticleSet::lowest() const
{
    unpack();
    if (m_blocks.empty())
        return INT32_MAX;
    const Block& block = m_blocks.front();
    for (int word = 0; word < 8; ++word)
        if (block.bits[word])
            return int32_t(int64_t(block.number) * 256 + word * 32 + __builtin_ctz(block.bits[word]));
    return INT32_MAX; // not reached: blocks are never empty
}

int32_t ArticleSet::highest() const
{
    unpack();
    if (m_blocks.empty())
        return 0;
    const Block& block = m_blocks.back();
    for (int word = 7; word >= 0; --word)
        if (block.bits[word])
            return int32_t(int64_t(block.number) * 256 + word * 32 + 31 - __builtin_clz(block.bits[word]));
    return 0;
}

void ArticleSet::clear()
{
    std::vector<Block>().swap(m_blocks);
    m_packed.release();
}

void ArticleSet::packFrom(const ArticleSet& from)
{
    if (&from == this)
        return;
    clear();
    if (from.isEmpty())
        return;
    if (!from.m_packed.empty()) {
        m_packed = from.m_packed;
        return;
    }
    // Written on the stack while they fit, so the runs take one allocation
    // of just their size.
    uint8_t local[2048];
    size_t used = 0;
    std::vector<uint8_t> spill;
    auto put = [&](uint64_t value) {
        if (used > sizeof local - 10) {
            spill.insert(spill.end(), local, local + used);
            used = 0;
        }
        while (value >= 0x80) {
            local[used++] = uint8_t(value | 0x80);
            value >>= 7;
        }
        local[used++] = uint8_t(value);
    };
    bool firstRun = true;
    int64_t previous = 0;
    from.forEachRun([&](int32_t first, int32_t last) {
        put(firstRun ? (uint64_t(int64_t(first)) << 1) ^ uint64_t(int64_t(first) >> 63)
                     : uint64_t(int64_t(first) - previous - 2));
        put(uint64_t(int64_t(last) - first));
        firstRun = false;
        previous = last;
    });
    if (spill.empty()) {
        m_packed.assign(local, used, from.blockCount());
        return;
    }
    spill.insert(spill.end(), local, local + used);
    m_packed.assign(spill.data(), spill.size(), from.blockCount());
}

void ArticleSet::unpackBlocks() const
{
    // The packed runs never took more blocks than the limit: they came
    // from a set that held them.
    m_blocks.reserve(size_t(m_packed.blocks()));
    forEachPackedRun(m_packed.data(), m_packed.data() + m_packed.size(), [this](int32_t first, int32_t last) {
        for (int64_t number = blockOf(first); number <= blockOf(last); ++number) {
            if (m_blocks.empty() || m_blocks.back().number != number)
                m_blocks.emplace_back().number = int32_t(number);
            fillFromRange(m_blocks.back(), first, last);
        }
    });
    m_packed.release();
}

void ArticleSet::PackedBuilder::clear()
{
    m_used = 0;
    m_open = m_written = false;
    m_blocks = 0;
}

void ArticleSet::PackedBuilder::grow()
{
    m_bytes.resize(std::max<size_t>(2 * m_bytes.size(), 256));
}

void ArticleSet::PackedBuilder::reserveFor(size_t runs)
{
    m_bytes.resize(std::max(m_used + 20 * runs, 2 * m_bytes.size()));
}

void ArticleSet::PackedBuilder::replayInto(ArticleSet& set)
{
    // Never refused: the set had room for all of it.
    forEachPackedRun(
        m_bytes.data(), m_bytes.data() + m_used, [&set](int32_t first, int32_t last) { set.addRange(first, last); });
    if (m_open)
        set.addRange(int32_t(m_runFirst), int32_t(m_runLast));
}

void ArticleSet::PackedBuilder::finishInto(ArticleSet& set)
{
    set.clear();
    if (!m_open)
        return;
    closeRun();
    set.m_packed.assign(m_bytes.data(), m_used, m_blocks);
}
