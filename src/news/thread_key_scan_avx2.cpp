// The thread candidate scan for processors with AVX2, built with it on.
#include <immintrin.h>

#include "news/thread_key_scan.h"

namespace {

// Bit k set: item `at + k` of the four from `at` may match.
int candidatesOfFour(const uint64_t* pairs, const uint32_t* lengths, int at, __m256i key, __m256i keyLength)
{
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairs + at));
    const __m256i length = _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lengths + at)));
    const __m256i keyMissing = _mm256_andnot_si256(p, key); // the reply's pairs this item lacks
    const __m256i itemMissing = _mm256_andnot_si256(key, p); // this item's pairs the reply lacks
    // Lengths are at most a few hundred, so the signed compare is exact.
    const __m256i shorter = _mm256_cmpgt_epi64(keyLength, length);
    const __m256i missing = _mm256_blendv_epi8(keyMissing, itemMissing, shorter);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i candidate = _mm256_andnot_si256(_mm256_cmpeq_epi64(length, zero), _mm256_cmpeq_epi64(missing, zero));
    return _mm256_movemask_pd(_mm256_castsi256_pd(candidate));
}

} // namespace

int lastThreadCandidateAvx2(
    const uint64_t* pairs, const uint32_t* lengths, int end, uint64_t keyPairs, uint32_t keyLength)
{
    const __m256i key = _mm256_set1_epi64x(static_cast<long long>(keyPairs));
    const __m256i length = _mm256_set1_epi64x(keyLength);
    int i = end;
    for (; i >= 8; i -= 8) {
        const int high = candidatesOfFour(pairs, lengths, i - 4, key, length);
        const int low = candidatesOfFour(pairs, lengths, i - 8, key, length);
        if ((high | low) == 0)
            continue;
        if (high != 0)
            return i - 4 + (31 - __builtin_clz(unsigned(high)));
        return i - 8 + (31 - __builtin_clz(unsigned(low)));
    }
    for (--i; i >= 0; --i)
        if (mayMatch(pairs[i], lengths[i], keyPairs, keyLength))
            return i;
    return -1;
}
