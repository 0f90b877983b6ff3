#pragma once
// The scan behind scanPlainRanges, built once for each instruction set by
// the file that includes it. Everything here has internal linkage and calls
// nothing with external linkage, so code built for a wider instruction set
// never stands in for the plain build's.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "news/byte_pair_search.h"
#include "news/plain_ranges.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// The value of eight digits (0..9 each, the first in the lowest byte):
// pairs, fours, then all eight, in three multiplications.
inline uint32_t eightDigits(uint64_t digits)
{
    digits = digits * 10 + (digits >> 8);
    constexpr uint64_t pairs = 0x000000FF000000FF;
    return uint32_t(
        ((digits & pairs) * (100 + (1000000ull << 32)) + ((digits >> 16) & pairs) * (1 + (10000ull << 32))) >> 32);
}

// The number of `length` (1..8) digits at p.
inline int32_t digitsValue(const char* p, size_t length)
{
    uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    return int32_t(eightDigits((chunk ^ 0x3030303030303030ull) << (64 - 8 * length)));
}

// Each number on its own, from a 64-bit word.
struct ScalarDigits {
    [[gnu::always_inline]] void convert(const char* p, size_t firstAt, size_t firstLength, size_t lastAt,
        size_t lastLength, int32_t& first, int32_t& last) const
    {
        first = digitsValue(p + firstAt, firstLength);
        last = lastAt == firstAt ? first : digitsValue(p + lastAt, lastLength);
    }
};

// The bits of the 64 bytes at p, one for each byte that is no digit;
// `count` (1..64) of them are looked at, the rest count as no digits. No
// load reaches further than 31 bytes past the `count` bytes.
struct PortableBytes {
    static uint64_t noDigits(const char* p, size_t count)
    {
        uint64_t bits = 0;
        for (size_t word = 0; word * 8 < count; ++word) {
            uint64_t chunk;
            std::memcpy(&chunk, p + 8 * word, 8);
            // A digit byte becomes 0..9, any other byte a value above 9,
            // whose top bit the sum sets (no carry leaves a byte).
            const uint64_t values = chunk ^ 0x3030303030303030ull;
            const uint64_t above9
                = (((values & 0x7F7F7F7F7F7F7F7Full) + 0x7676767676767676ull) | values) & 0x8080808080808080ull;
            bits |= (((above9 >> 7) * 0x0102040810204080ull) >> 56) << (8 * word);
        }
        return count < 64 ? bits | ~uint64_t(0) << count : bits;
    }
};

#if defined(__SSE2__)
// A byte is a digit when subtracting '0' leaves at most 9.
inline uint32_t digitBits16(const char* p)
{
    const __m128i values = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values)));
}

struct Sse2Bytes {
    static uint64_t noDigits(const char* p, size_t count)
    {
        uint64_t digits = 0;
        for (size_t chunk = 0; chunk * 16 < count; ++chunk)
            digits |= uint64_t(digitBits16(p + 16 * chunk)) << (16 * chunk);
        return count < 64 ? ~digits | ~uint64_t(0) << count : ~digits;
    }
};
#endif

#if defined(__AVX2__)
struct Avx2Bytes {
    static uint64_t noDigits(const char* p, size_t count)
    {
        auto digitBits32 = [](const char* at) {
            const __m256i values
                = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_set1_epi8('0'));
            return uint64_t(uint32_t(
                _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(9)), values))));
        };
        uint64_t digits = digitBits32(p);
        if (count > 32)
            digits |= digitBits32(p + 32) << 32;
        return count < 64 ? ~digits | ~uint64_t(0) << count : ~digits;
    }
};

// For each length of number (0..8): the shuffle that moves its digits to
// the end of the low half of a vector and clears the rest.
struct Shuffles {
    alignas(16) uint8_t low[9][16];
};
constexpr Shuffles makeShuffles()
{
    Shuffles s {};
    for (int length = 0; length <= 8; ++length)
        for (int i = 0; i < 16; ++i) {
            const int from = i - (8 - length);
            s.low[length][i] = i < 8 && from >= 0 ? uint8_t(from) : 0x80;
        }
    return s;
}
constexpr Shuffles shuffles = makeShuffles();

// Both numbers of a range at once: each moved to the end of the low half
// of a vector, the two halves joined (the first number in the low one),
// then pairs, fours and eights of digits by multiply-adds.
struct VectorDigits {
    // Made once for the scan: GCC would build the '0's again for every range.
    __m128i zeros = _mm_set1_epi8('0');
    VectorDigits() { __asm__("" : "+x"(zeros)); }

    [[gnu::always_inline]] void convert(const char* p, size_t firstAt, size_t firstLength, size_t lastAt,
        size_t lastLength, int32_t& first, int32_t& last) const
    {
        const __m128i low = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + firstAt)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.low[firstLength])));
        const __m128i high = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lastAt)),
            _mm_load_si128(reinterpret_cast<const __m128i*>(shuffles.low[lastLength])));
        // The bytes the shuffles cleared stay 0.
        const __m128i digits = _mm_subs_epu8(_mm_unpacklo_epi64(low, high), zeros);
        const __m128i pairs
            = _mm_maddubs_epi16(digits, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
        const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
        const __m128i eights
            = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1));
        first = _mm_cvtsi128_si32(eights);
        last = _mm_extract_epi32(eights, 1);
    }
};
#endif

// The first CR or LF of the `length` bytes at `p`, or `length`, a byte at a
// time.
inline size_t lineEndPortable(const char* p, size_t length)
{
    return firstOfPair(p, length, '\n', '\r');
}

// The same 16 bytes a step; the 15 bytes after the `length` may be loaded.
inline size_t lineEndSse2(const char* p, size_t length)
{
    return firstOfPairWithRoom(p, length, '\n', '\r');
}

#if defined(__AVX2__)
// The same 64 bytes a step, then 32; the 31 bytes after the `length` may be
// loaded. A byte is CR or LF when it equals the table entry its low four
// bits pick: LF and CR at their own places, 0xFF at every other, which no
// byte picking it equals (one with its top bit set picks 0), so one compare
// stands for two.
inline size_t lineEndAvx2(const char* p, size_t length)
{
    const __m256i table = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1));
    auto ends32 = [&](const char* at) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, bytes), bytes);
    };
    size_t at = 0;
    for (; at + 64 <= length; at += 64) {
        const __m256i low = ends32(p + at), high = ends32(p + at + 32);
        if (!_mm256_testz_si256(_mm256_or_si256(low, high), _mm256_or_si256(low, high))) {
            const uint64_t found
                = uint64_t(uint32_t(_mm256_movemask_epi8(low))) | uint64_t(uint32_t(_mm256_movemask_epi8(high))) << 32;
            return at + size_t(__builtin_ctzll(found));
        }
    }
    for (; at < length; at += 32) {
        const uint32_t found = uint32_t(_mm256_movemask_epi8(ends32(p + at)));
        if (found)
            return std::min(length, at + size_t(__builtin_ctz(found)));
    }
    return length;
}
#endif

// What scanPlainRanges does, with the bytes classified by `Bytes` and the
// numbers converted by `Digits`: the bytes are looked at 64 at a time as the
// scan goes, a bit for each byte that is no digit, and the ranges are taken
// from where their digits start and end. Where one number's end is found
// does not wait on the value of the one before, as it does in the walk.
template <typename Bytes, typename Digits>
PlainRangesScan scanPlainRangesBy(
    const char* p, const size_t left, const bool roomAfter, int32_t* firsts, int32_t* lasts)
{
    PlainRangesScan result;
    if constexpr (std::endian::native != std::endian::little)
        return result;
    // The bytes the scan sees: up to the line's end, whose character is no
    // digit, or else far enough before it that no load passes it. A number
    // that seems to end where they end is checked against the byte there,
    // which is the line's, so one that goes on is not taken.
    const size_t span = roomAfter ? left : left < 2 * PlainRangesReadAhead ? 0 : left - PlainRangesReadAhead;
    if (span == 0)
        return result;
    // The bytes that are no digit, in order, one bit of the mask at a time;
    // bits past the last byte seen are set, and past its block all are.
    size_t base = 0;
    uint64_t mask = Bytes::noDigits(p, span < 64 ? span : 64);
    auto nextNoDigit = [&]() -> size_t {
        while (mask == 0) {
            base += 64;
            if (base >= span)
                return span;
            mask = Bytes::noDigits(p + base, span - base < 64 ? span - base : 64);
        }
        const size_t at = base + size_t(__builtin_ctzll(mask));
        mask &= mask - 1;
        return at;
    };
    // A range is handed on once the next one is seen to start with a digit:
    // the walk skips every blank after a number and then takes a "-" as the
    // start of a range, so only that makes it certain.
    const Digits digits;
    size_t found = 0, certain = 0, at = 0, taken = 0;
    for (;;) {
        const size_t firstEnd = nextNoDigit();
        // No digit at `at`, or more than eight.
        if (firstEnd - at - 1 > 7)
            break;
        certain = found;
        taken = at;
        if (found == PlainRangesBatch) {
            result.more = true;
            break;
        }
        size_t lastAt = at, lastEnd = firstEnd;
        char after = p[firstEnd];
        if (after == '-') {
            lastAt = firstEnd + 1;
            lastEnd = nextNoDigit();
            if (lastEnd - lastAt - 1 > 7)
                break;
            after = p[lastEnd];
        }
        // Off the way of a range and its blank, which then takes no branch:
        // a range that ends with the line, which is certain.
        if (after != ' ') [[unlikely]] {
            if (lastEnd != left)
                break;
            digits.convert(p, at, firstEnd - at, lastAt, lastEnd - lastAt, firsts[found], lasts[found]);
            certain = found + 1;
            taken = left;
            break;
        }
        digits.convert(p, at, firstEnd - at, lastAt, lastEnd - lastAt, firsts[found], lasts[found]);
        ++found;
        at = lastEnd + 1;
    }
    result.count = certain;
    result.taken = taken;
    return result;
}

} // namespace
