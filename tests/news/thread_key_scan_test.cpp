// The thread search's candidate scan: the AVX2 scan names the same item as
// the portable one for every end, wherever the candidate sits in a block of
// four or eight, including the items before the first whole block.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "news/thread_key_scan.h"

namespace {

TEST(ThreadKeyScan, Avx2AndPortableNameTheSameCandidateForEveryEnd)
{
    if (!threadCandidateAvx2Available())
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(3);
    constexpr int Items = 61;
    const uint64_t key = 0x00F0'0F00'F00F'0FF0;
    const uint32_t keyLength = 20;
    // Candidates of both kinds (a longer item holding the key's pairs, a
    // shorter one whose pairs the key holds), items of length 0 that would
    // pass on their pairs, and items one pair short.
    for (int round = 0; round < 200; ++round) {
        std::vector<uint64_t> pairs(Items);
        std::vector<uint32_t> lengths(Items);
        for (int i = 0; i < Items; ++i) {
            switch (random() % 6) {
            case 0:
                pairs[size_t(i)] = key | (uint64_t(1) << (random() % 64));
                lengths[size_t(i)] = keyLength + random() % 3;
                break;
            case 1:
                pairs[size_t(i)] = key & ~(uint64_t(1) << 4);
                lengths[size_t(i)] = 1 + random() % (keyLength - 1);
                break;
            case 2:
                pairs[size_t(i)] = key;
                lengths[size_t(i)] = 0;
                break;
            case 3:
                pairs[size_t(i)] = key & ~(uint64_t(1) << 5);
                lengths[size_t(i)] = keyLength;
                break;
            default:
                pairs[size_t(i)] = (uint64_t(random()) << 32) | random();
                lengths[size_t(i)] = random() % 40;
            }
        }
        for (int end = 0; end <= Items; ++end) {
            const int portable = lastThreadCandidatePortable(pairs.data(), lengths.data(), end, key, keyLength);
            ASSERT_EQ(lastThreadCandidateAvx2(pairs.data(), lengths.data(), end, key, keyLength), portable)
                << "round " << round << ", end " << end;
        }
    }
}

} // namespace
