#pragma once
// A sparse set of positive article numbers: blocks of 256 numbers, each a
// 32-bit block number and a 256-bit map (36 bytes), kept sorted by block
// number. A block exists only while one of its bits is set.
//
// A set read from NEWS.INI is mostly only written back: it is kept packed,
// as its runs in a few bytes each, until anything but its runs, its block
// count or its emptiness is asked for; then the blocks are rebuilt from the
// runs. Both forms hold the same members in the same number of blocks.
// The runs of a set of about twenty ranges are held in the set itself, with
// no allocation of their own; longer ones go to the heap.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/collections/collection.h"

class ArticleSet {
public:
    struct Block {
        int32_t number = 0;
        uint32_t bits[8] = {};
    };

    ArticleSet();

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
            Block& block = m_blocks.back();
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
    bool isEmpty() const { return m_blocks.empty() && m_packed.empty(); }
    int32_t lowest() const; // 2147483647 when empty
    int32_t highest() const; // 0 when empty
    void clear();
    // Empties the set but keeps the room its blocks had, for a set that is
    // filled again and again. A copy of a set holds only the blocks in use.
    void clearKeepingRoom()
    {
        m_blocks.clear();
        m_packed.release();
    }
    // Makes this set the packed form of `from` (see above).
    void packFrom(const ArticleSet& from);

    // Builds a packed set straight from ranges that come in ascending
    // order, with no blocks on the way; a range whose blocks would pass the
    // limit is refused and changes nothing, as addRange does. Kept from set
    // to set, it keeps its room.
    class PackedBuilder {
    public:
        void clear();
        // True when `first` lies above every member so far, so that
        // append may take a range from it.
        bool follows(int32_t first) const { return !m_open || first > m_runLast; }
        // addRange for a range that follows (first <= last).
        bool append(int32_t first, int32_t last)
        {
            const int32_t firstBlock = first >> 8, lastBlock = last >> 8;
            const bool shared = m_open && m_lastBlock == firstBlock;
            const int64_t missing = int64_t(lastBlock) - firstBlock + 1 - (shared ? 1 : 0);
            if (m_blocks + missing > BlockLimit)
                return false;
            m_blocks += int(missing);
            m_lastBlock = lastBlock;
            // A range right after the open run joins it: runs are maximal.
            if (m_open && first == m_runLast + 1) {
                m_runLast = last;
                return true;
            }
            if (m_open)
                closeRun();
            m_open = true;
            m_runFirst = first;
            m_runLast = last;
            return true;
        }
        // append for the ranges firsts[i]..lasts[i] in turn, as long as each
        // is one append takes and accepts: 0 < first <= last, last - first at
        // most `widest`, following the ones before and within the block
        // limit. Returns how many were taken; the rest is left to the caller.
        // The same as one append after another, with the builder's state
        // kept out of memory on the way, and four ranges at a time where
        // each packs into a byte per number.
        size_t appendEach(const int32_t* firsts, const int32_t* lasts, size_t count, int32_t widest);
        // Adds what was built to `set`, which is empty, range by range.
        void replayInto(ArticleSet& set);
        // Makes `set` the packed form of what was built.
        void finishInto(ArticleSet& set);

    private:
        void closeRun()
        {
            // Two numbers of at most ten bytes each.
            if (m_bytes.size() - m_used < 20)
                grow();
            uint8_t* p = putRun(m_bytes.data() + m_used, m_written, m_writtenLast, m_runFirst, m_runLast);
            m_used = size_t(p - m_bytes.data());
            m_written = true;
            m_writtenLast = m_runLast;
        }
        // A closed run: its gap to the run written before (the first run
        // its first number, zigzagged), then its length.
        static uint8_t* putRun(uint8_t* p, bool written, int64_t writtenLast, int64_t runFirst, int64_t runLast)
        {
            p = putNumber(p,
                written ? uint64_t(runFirst - writtenLast - 2) : (uint64_t(runFirst) << 1) ^ uint64_t(runFirst >> 63));
            return putNumber(p, uint64_t(runLast - runFirst));
        }
        static uint8_t* putNumber(uint8_t* p, uint64_t value)
        {
            while (value >= 0x80) {
                *p++ = uint8_t(value | 0x80);
                value >>= 7;
            }
            *p++ = uint8_t(value);
            return p;
        }
        void grow();
        // Room for `runs` more closed runs.
        void reserveFor(size_t runs);

        // The runs closed so far are the first m_used bytes; the vector's
        // size is the room, which only grows.
        std::vector<uint8_t> m_bytes;
        size_t m_used = 0;
        bool m_open = false; // a run is open: anything was added
        bool m_written = false; // a run was closed
        int64_t m_runFirst = 0, m_runLast = 0, m_writtenLast = 0;
        int m_blocks = 0;
        int32_t m_lastBlock = 0;
    };

    int blockCount() const { return m_packed.empty() ? int(m_blocks.size()) : m_packed.blocks(); }

    // Calls run(first, last) for every maximal run of consecutive members in
    // ascending order.
    template <typename Run>
    void forEachRun(Run&& run) const;

private:
    // The bytes of the packed runs and the blocks they take: in place up to
    // LocalBytes, else in one heap array of just their size.
    class PackedRuns {
    public:
        // As big as the room fits without making a group's entry (with a
        // name of up to 24 characters) take a larger heap chunk.
        static constexpr size_t LocalBytes = 48;

        PackedRuns() = default;
        PackedRuns(const PackedRuns& other) { assign(other.data(), other.size(), other.m_blocks); }
        PackedRuns(PackedRuns&& other) noexcept { take(other); }
        PackedRuns& operator=(const PackedRuns& other)
        {
            if (this != &other)
                assign(other.data(), other.size(), other.m_blocks);
            return *this;
        }
        PackedRuns& operator=(PackedRuns&& other) noexcept
        {
            if (this != &other) {
                release();
                take(other);
            }
            return *this;
        }
        ~PackedRuns() { release(); }

        bool empty() const { return m_size == 0; }
        size_t size() const { return m_size; }
        int blocks() const { return m_blocks; }
        const uint8_t* data() const { return m_size > LocalBytes ? m_heap : m_local; }
        // The bytes must not be this object's own.
        void assign(const uint8_t* bytes, size_t size, int blocks)
        {
            release();
            if (size > LocalBytes) {
                m_heap = new uint8_t[size];
                std::memcpy(m_heap, bytes, size);
            } else if (size > 0) {
                std::memcpy(m_local, bytes, size);
            }
            m_size = uint32_t(size);
            m_blocks = blocks;
        }
        void release()
        {
            if (m_size > LocalBytes)
                delete[] m_heap;
            m_size = 0;
            m_blocks = 0;
        }

    private:
        void take(PackedRuns& other)
        {
            if (other.m_size > LocalBytes)
                m_heap = other.m_heap;
            else if (other.m_size > 0)
                std::memcpy(m_local, other.m_local, other.m_size);
            m_size = other.m_size;
            m_blocks = other.m_blocks;
            other.m_size = 0;
            other.m_blocks = 0;
        }

        union {
            uint8_t m_local[LocalBytes];
            uint8_t* m_heap;
        };
        uint32_t m_size = 0;
        int32_t m_blocks = 0;
    };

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
    // Sets the bits of `block` that first..last covers (the range meets it).
    static void fillFromRange(Block& block, int32_t first, int32_t last);
    bool addRangeToBlocks(int32_t first, int32_t last);
    // Rebuilds the blocks of a packed set; nothing for one that is not.
    void unpack() const
    {
        if (!m_packed.empty())
            unpackBlocks();
    }
    void unpackBlocks() const;
    // The packed runs: the first as its start (zigzag) and its length less
    // one, each further one as its distance from the one before (less the
    // one number between them) and its length less one, in LEB128.
    static uint64_t takeNumber(const uint8_t*& p)
    {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t byte = *p++;
            value |= uint64_t(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                return value;
        }
    }
    template <typename Run>
    static void forEachPackedRun(const uint8_t* p, const uint8_t* end, Run&& run);
    // addRangeToBlocks for a range that starts in or after the last block.
    bool appendRange(int32_t first, int32_t last);
    // Room for `more` further blocks, the capacity doubled when it must grow;
    // false when they would pass the collection's limit.
    bool makeRoom(int more);
    // Binary search by block number; true when found, `index` is then its
    // position, else the insertion point.
    bool findBlock(int32_t blockNumber, int& index) const;

    static constexpr int GrowBy = 4;
    // The blocks keep the collections' first bound: 16,380 blocks span four
    // million article numbers.
    static constexpr int BlockLimit = DefaultCollectionLimit;

    // Sorted by block number; every index used is one the set found itself.
    // Mutable, as are the packed runs: reading a packed set unpacks it.
    mutable std::vector<Block> m_blocks;
    mutable PackedRuns m_packed; // empty unless packed
};

template <typename Run>
void ArticleSet::forEachPackedRun(const uint8_t* p, const uint8_t* end, Run&& run)
{
    int64_t last = 0;
    for (bool firstRun = true; p < end; firstRun = false) {
        const uint64_t start = takeNumber(p);
        const int64_t first = firstRun ? int64_t(start >> 1) ^ -int64_t(start & 1) : last + 2 + int64_t(start);
        last = first + int64_t(takeNumber(p));
        run(int32_t(first), int32_t(last));
    }
}

template <typename Run>
void ArticleSet::forEachRun(Run&& run) const
{
    if (!m_packed.empty()) {
        forEachPackedRun(m_packed.data(), m_packed.data() + m_packed.size(), run);
        return;
    }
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
