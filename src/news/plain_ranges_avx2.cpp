// The byte scans of NEWS.INI lines for processors with AVX2, built with it
// (and BMI2) on.
#include "news/plain_ranges_scan.h"

PlainRangesScan scanPlainRangesAvx2(const char* p, size_t left, bool roomAfter, int32_t* firsts, int32_t* lasts)
{
    return scanPlainRangesBy<Avx2Bytes, VectorDigits>(p, left, roomAfter, firsts, lasts);
}

size_t findLineEndWithRoomAvx2(const char* p, size_t length)
{
    return lineEndAvx2(p, length);
}
