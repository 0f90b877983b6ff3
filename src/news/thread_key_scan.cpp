/*
 * Chooses between the AVX2 scan and the portable one; without CORVANE_THREAD_SCAN_AVX2 the AVX2
 * names are defined here as plain fallbacks.
 */
#include "news/thread_key_scan.h"

int lastThreadCandidatePortable(
    const uint64_t* pairs, const uint32_t* lengths, int end, uint64_t keyPairs, uint32_t keyLength)
{
    // With end 5 item 4 is judged first; with end 0 the loop is skipped and the result is -1.
    for (int i = end - 1; i >= 0; --i)
        if (mayMatch(pairs[i], lengths[i], keyPairs, keyLength))
            return i;
    return -1;
}

#if !defined(CORVANE_THREAD_SCAN_AVX2)
bool threadCandidateAvx2Available()
{
    return false;
}

int lastThreadCandidateAvx2(
    const uint64_t* pairs, const uint32_t* lengths, int end, uint64_t keyPairs, uint32_t keyLength)
{
    return lastThreadCandidatePortable(pairs, lengths, end, keyPairs, keyLength);
}
#else
bool threadCandidateAvx2Available()
{
    return __builtin_cpu_supports("avx2");
}
#endif

int lastThreadCandidate(const uint64_t* pairs, const uint32_t* lengths, int end, uint64_t keyPairs, uint32_t keyLength)
{
    // The processor is asked on the first call only; the static keeps the answer.
    static const bool avx2 = threadCandidateAvx2Available();
    if (avx2)
        return lastThreadCandidateAvx2(pairs, lengths, end, keyPairs, keyLength);
    return lastThreadCandidatePortable(pairs, lengths, end, keyPairs, keyLength);
}
