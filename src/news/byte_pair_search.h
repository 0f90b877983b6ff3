#pragma once
// The first of `length` bytes that is one of two values, or `length`: a byte
// at a time, or 16 bytes a step for bytes with room after them (the 15 bytes
// after the `length` may be loaded). A NEWS.INI line's words and lines are a
// few hundred bytes at most, too short for two library scans to pay for
// their calls.
//
// Internal linkage: the AVX2 build of the range scan includes this too, and
// its copy must never stand in for the plain build's.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

inline size_t firstOfPair(const char* p, size_t length, char one, char other)
{
    for (size_t at = 0; at < length; ++at)
        if (p[at] == one || p[at] == other)
            return at;
    return length;
}

inline size_t firstOfPairWithRoom(const char* p, size_t length, char one, char other)
{
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi8(one), others = _mm_set1_epi8(other);
    for (size_t at = 0; at < length; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const uint32_t found
            = uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, ones), _mm_cmpeq_epi8(bytes, others))));
        if (found)
            return std::min(length, at + size_t(__builtin_ctz(found)));
    }
    return length;
#else
    return firstOfPair(p, length, one, other);
#endif
}

} // namespace
