#pragma once
// The first step of the thread search: from an end backwards, the nearest
// item whose key could contain the reply's text or be contained in it, by
// the 64-bit sets of adjacent character pairs alone (a text can only contain
// another when it holds all of the other's pairs). The article index then
// compares the characters of that item only. Items are kept as two arrays,
// so the scan reads 12 bytes an item and, where the processor has AVX2,
// judges four items at a time.
#include <cstdint>

// The highest index below `end` whose pairs and length allow a match with
// the reply's (pairs, length), or -1. An item of length 0 matches nothing.
int lastThreadCandidate(const uint64_t* pairs, const uint32_t* lengths, int end, uint64_t keyPairs, uint32_t keyLength);

// The portable scan, which the AVX2 one must agree with (tests).
int lastThreadCandidatePortable(
    const uint64_t* pairs, const uint32_t* lengths, int end, uint64_t keyPairs, uint32_t keyLength);
// False where the AVX2 scan cannot run on this processor or build.
bool threadCandidateAvx2Available();
int lastThreadCandidateAvx2(
    const uint64_t* pairs, const uint32_t* lengths, int end, uint64_t keyPairs, uint32_t keyLength);

// One item, as both scans judge it.
inline bool mayMatch(uint64_t pairs, uint32_t length, uint64_t keyPairs, uint32_t keyLength)
{
    const uint64_t missing = length >= keyLength ? keyPairs & ~pairs : pairs & ~keyPairs;
    return length != 0 && missing == 0;
}
