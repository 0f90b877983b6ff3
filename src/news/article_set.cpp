#include "news/article_set.h"

#include <algorithm>
#include <climits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

#if defined(__SSE2__)
// Four ranges that follow an open run whose last number is `previous`
// (lasts[-1]), checked and encoded together. Taken when each is no append
// of its own would refuse or join to the run before (first > previous + 1,
// 0 < first <= last, last - first at most `widest`) and each packed number
// fits in one byte (gap and length below 128): `pairs` then holds the four
// gap and length byte pairs, `blocks` the blocks they add.
struct FourRanges {
    bool taken = false;
    int blocks = 0;
    uint64_t pairs = 0;
};

inline FourRanges fourRanges(const int32_t* firsts, const int32_t* lasts, int32_t widest)
{
    FourRanges result;
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(firsts));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lasts));
    const __m128i previous = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lasts - 1));
    const __m128i zero = _mm_setzero_si128();
    const __m128i gap = _mm_sub_epi32(_mm_sub_epi32(first, previous), _mm_set1_epi32(2));
    const __m128i length = _mm_sub_epi32(last, first);
    // Outside these, one append after another decides (or packs wider).
    __m128i refused = _mm_or_si128(_mm_cmpgt_epi32(zero, gap), _mm_cmpgt_epi32(gap, _mm_set1_epi32(127)));
    refused = _mm_or_si128(refused, _mm_cmpgt_epi32(first, last));
    refused = _mm_or_si128(refused, _mm_cmpgt_epi32(length, _mm_set1_epi32(std::min(widest, int32_t(127)))));
    refused = _mm_or_si128(refused, _mm_cmpgt_epi32(_mm_set1_epi32(1), first));
    if (_mm_movemask_epi8(refused) != 0)
        return result;
    // Blocks from the first's to the last's, less one when the first's
    // block is the one the range before ended in.
    const __m128i firstBlock = _mm_srai_epi32(first, 8);
    const __m128i added = _mm_add_epi32(_mm_sub_epi32(_mm_srai_epi32(last, 8), firstBlock),
        _mm_add_epi32(_mm_set1_epi32(1), _mm_cmpeq_epi32(firstBlock, _mm_srai_epi32(previous, 8))));
    const __m128i sum = _mm_add_epi32(added, _mm_shuffle_epi32(added, _MM_SHUFFLE(1, 0, 3, 2)));
    result.blocks = _mm_cvtsi128_si32(_mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1))));
    // Each lane's gap in its low byte and length in the next, then the
    // lanes' low 16 bits side by side.
    const __m128i pairs = _mm_or_si128(gap, _mm_slli_epi32(length, 8));
    const __m128i packed = _mm_packs_epi32(pairs, pairs);
    result.pairs = uint64_t(_mm_cvtsi128_si64(packed));
    result.taken = true;
    return result;
}
#endif

} // namespace

size_t ArticleSet::PackedBuilder::appendEach(const int32_t* firsts, const int32_t* lasts, size_t count, int32_t widest)
{
    if (m_bytes.size() - m_used < 20 * (count + 1))
        reserveFor(count + 1);
    uint8_t* const start = m_bytes.data();
    uint8_t* p = start + m_used;
    bool open = m_open, written = m_written;
    int64_t runFirst = m_runFirst, runLast = m_runLast, writtenLast = m_writtenLast;
    int blocks = m_blocks;
    int32_t lastBlockSeen = m_lastBlock;
    // The open run's bytes already lie at p (written with the four ranges
    // it ended); they count once the next range closes the run as they are.
    bool openRunAtP = false;
    auto closeOpenRun = [&] {
        p = openRunAtP ? p + 2 : putRun(p, written, writtenLast, runFirst, runLast);
        written = true;
        writtenLast = runLast;
    };
    size_t taken = 0;
    while (taken < count) {
#if defined(__SSE2__)
        // The range before is one of these (taken > 0), so lasts[taken - 1]
        // is the open run's last.
        if (taken > 0 && count - taken >= 4) {
            const FourRanges four = fourRanges(firsts + taken, lasts + taken, widest);
            if (four.taken && blocks + four.blocks <= BlockLimit) {
                closeOpenRun();
                // The fourth range stays open; its pair waits at p.
                std::memcpy(p, &four.pairs, 8);
                p += 6;
                openRunAtP = true;
                writtenLast = lasts[taken + 2];
                runFirst = firsts[taken + 3];
                runLast = lasts[taken + 3];
                blocks += four.blocks;
                lastBlockSeen = lasts[taken + 3] >> 8;
                taken += 4;
                continue;
            }
        }
#endif
        const int32_t first = firsts[taken], last = lasts[taken];
        if (first <= 0 || last < first || int64_t(last) - first > widest || (open && first <= runLast))
            break;
        const int32_t firstBlock = first >> 8, lastBlock = last >> 8;
        const int missing = lastBlock - firstBlock + 1 - (open && lastBlockSeen == firstBlock ? 1 : 0);
        if (blocks + missing > BlockLimit)
            break;
        blocks += missing;
        lastBlockSeen = lastBlock;
        if (open && first == runLast + 1) {
            // The run grows: bytes written for it ahead no longer hold.
            runLast = last;
            openRunAtP = false;
            ++taken;
            continue;
        }
        if (open)
            closeOpenRun();
        openRunAtP = false;
        open = true;
        runFirst = first;
        runLast = last;
        ++taken;
    }
    m_used = size_t(p - start);
    m_open = open;
    m_written = written;
    m_runFirst = runFirst;
    m_runLast = runLast;
    m_writtenLast = writtenLast;
    m_blocks = blocks;
    m_lastBlock = lastBlockSeen;
    return taken;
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
