/*
 * Chooses which build of the two byte scans runs. The plain functions take the widest one compiled
 * in, asking the processor only about AVX2; the With functions take the kind their caller names
 * and use the portable code when that kind was not compiled in. Arguments are handed on unchanged,
 * so the limits on reading past the line hold for each kind.
 */
#include "news/plain_ranges.h"

#include "news/plain_ranges_scan.h"

#if defined(CORVANE_PLAIN_RANGES_AVX2)
// In plain_ranges_avx2.cpp, built for AVX2.
PlainRangesScan scanPlainRangesAvx2(const char* p, size_t left, bool roomAfter, int32_t* firsts, int32_t* lasts);
size_t findLineEndWithRoomAvx2(const char* p, size_t length);
#endif

bool plainRangesKindAvailable(PlainRangesKind kind)
{
    switch (kind) {
    case PlainRangesKind::Portable:
        return true;
    case PlainRangesKind::Sse2:
#if defined(__SSE2__)
        // A build with SSE2 on already needs such a processor, so there is nothing to ask at run
        // time.
        return true;
#else
        return false;
#endif
    case PlainRangesKind::Avx2:
#if defined(CORVANE_PLAIN_RANGES_AVX2)
        // Both are asked for because the AVX2 file is built with BMI2 on as well.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
#else
        return false;
#endif
    }
    return false;
}

PlainRangesScan scanPlainRangesWith(
    PlainRangesKind kind, const char* p, size_t left, bool roomAfter, int32_t* firsts, int32_t* lasts)
{
    // The processor is not asked here: a caller that names Avx2 checks plainRangesKindAvailable
    // first.
    switch (kind) {
    case PlainRangesKind::Avx2:
#if defined(CORVANE_PLAIN_RANGES_AVX2)
        return scanPlainRangesAvx2(p, left, roomAfter, firsts, lasts);
#else
        // Leaves the switch, so a missing Avx2 build ends in the portable scan, not in the Sse2
        // case below.
        break;
#endif
    case PlainRangesKind::Sse2:
#if defined(__SSE2__)
        return scanPlainRangesBy<Sse2Bytes, ScalarDigits>(p, left, roomAfter, firsts, lasts);
#else
        break;
#endif
    case PlainRangesKind::Portable:
        break;
    }
    return scanPlainRangesBy<PortableBytes, ScalarDigits>(p, left, roomAfter, firsts, lasts);
}

PlainRangesScan scanPlainRanges(const char* p, size_t left, bool roomAfter, int32_t* firsts, int32_t* lasts)
{
#if defined(CORVANE_PLAIN_RANGES_AVX2)
    // The processor is asked on the first call only; later calls just test the stored answer.
    static const bool avx2 = plainRangesKindAvailable(PlainRangesKind::Avx2);
    if (avx2)
        return scanPlainRangesAvx2(p, left, roomAfter, firsts, lasts);
#endif
#if defined(__SSE2__)
    return scanPlainRangesBy<Sse2Bytes, ScalarDigits>(p, left, roomAfter, firsts, lasts);
#else
    return scanPlainRangesBy<PortableBytes, ScalarDigits>(p, left, roomAfter, firsts, lasts);
#endif
}

size_t findLineEndWithRoomWith(PlainRangesKind kind, const char* p, size_t length)
{
    switch (kind) {
    case PlainRangesKind::Avx2:
#if defined(CORVANE_PLAIN_RANGES_AVX2)
        return findLineEndWithRoomAvx2(p, length);
#else
        break;
#endif
    case PlainRangesKind::Sse2:
#if defined(__SSE2__)
        // May load up to 15 bytes past `length`, within the PlainRangesReadAhead bytes the caller
        // vouches for.
        return lineEndSse2(p, length);
#else
        break;
#endif
    case PlainRangesKind::Portable:
        break;
    }
    return lineEndPortable(p, length);
}

size_t findLineEndWithRoom(const char* p, size_t length)
{
#if defined(CORVANE_PLAIN_RANGES_AVX2)
    static const bool avx2 = plainRangesKindAvailable(PlainRangesKind::Avx2);
    if (avx2)
        return findLineEndWithRoomAvx2(p, length);
#endif
#if defined(__SSE2__)
    return lineEndSse2(p, length);
#else
    return lineEndPortable(p, length);
#endif
}
