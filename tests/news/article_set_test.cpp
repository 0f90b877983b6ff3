/*
 * Checks ArticleSet, which keeps article numbers as bits in blocks of 256 and holds a block only
 * while it has a member. The tests add and remove numbers and ranges, then compare the members,
 * mostly as the text runs() makes of them, and the block count. The count matters because it is
 * limited: an addition that needs more blocks than are left must fail and leave the set unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "news/article_set.h"
#include "news/article_set_runs.h"

TEST(ArticleSet, EmptySetBounds)
{
    ArticleSet set;
    EXPECT_TRUE(set.isEmpty());
    // An empty set has its lowest above its highest, so bounds taken from it span no number.
    EXPECT_EQ(set.lowest(), INT32_MAX);
    EXPECT_EQ(set.highest(), 0);
    EXPECT_FALSE(set.contains(1));
    EXPECT_EQ(set.blockCount(), 0);
}

TEST(ArticleSet, MembersAcrossBlocks)
{
    ArticleSet set;
    // Added out of order, yet the runs below come out ascending, so a new block has to be put in
    // at its sorted place.
    for (int32_t n : { 300, 5, 255, 256, 2147483647, 1000000 })
        ASSERT_TRUE(set.add(n));
    EXPECT_EQ(set.lowest(), 5);
    EXPECT_EQ(set.highest(), 2147483647);
    EXPECT_TRUE(set.contains(255));
    EXPECT_TRUE(set.contains(256));
    EXPECT_FALSE(set.contains(257));
    EXPECT_FALSE(set.contains(4));
    // 5 and 255 share block 0; 256 and 300 block 1.
    EXPECT_EQ(set.blockCount(), 4);
    // 255 and 256 lie in different blocks but form one run: runs join across a block border.
    EXPECT_EQ(runs(set), "5 255-256 300 1000000 2147483647");
}

TEST(ArticleSet, LastBitReleasesTheBlock)
{
    ArticleSet set;
    set.add(512);
    set.add(513);
    set.add(10);
    EXPECT_EQ(set.blockCount(), 2);
    // 512 and 513 share block 2, so the block stays until the second of them is gone.
    set.remove(512);
    EXPECT_EQ(set.blockCount(), 2);
    set.remove(513);
    EXPECT_EQ(set.blockCount(), 1);
    EXPECT_EQ(set.highest(), 10);
    set.remove(10);
    EXPECT_TRUE(set.isEmpty());
    set.remove(77); // absent: nothing happens
    EXPECT_TRUE(set.isEmpty());
}

TEST(ArticleSet, RangesAndRemoveBelow)
{
    ArticleSet set;
    ASSERT_TRUE(set.addRange(250, 1030));
    // 250 lies in block 0 and 1030 in block 4 (1024 to 1279), which makes five.
    EXPECT_EQ(set.blockCount(), 5);
    EXPECT_EQ(runs(set), "250-1030");
    set.removeBelow(700);
    EXPECT_EQ(set.lowest(), 700);
    EXPECT_EQ(set.blockCount(), 3); // 700-767, 768-1023, 1024-1030
    // The argument itself is not removed, so clearing a set whose highest is 1030 takes 1031.
    set.removeBelow(1031);
    EXPECT_TRUE(set.isEmpty());
}

TEST(ArticleSet, FullCollectionRefusesNewBlocksAndKeepsTheSet)
{
    ArticleSet set;
    // Every block holds one number: 16,380 blocks is the limit.
    for (int32_t b = 1; b <= DefaultCollectionLimit; ++b)
        ASSERT_TRUE(set.add(b * 256));
    EXPECT_FALSE(set.add(DefaultCollectionLimit * 256 + 256));
    EXPECT_FALSE(set.contains(DefaultCollectionLimit * 256 + 256));
    EXPECT_TRUE(set.add(256 + 1)); // an existing block still takes numbers
    EXPECT_EQ(set.blockCount(), DefaultCollectionLimit);
    // A range that needs more blocks than are left is refused whole: the set
    // is as it was, and it is refused at once instead of running for ever.
    // Here the last block is there, the one after it is not.
    EXPECT_FALSE(set.addRange(DefaultCollectionLimit * 256 + 255, DefaultCollectionLimit * 256 + 256));
    EXPECT_EQ(set.blockCount(), DefaultCollectionLimit);
    EXPECT_EQ(set.highest(), DefaultCollectionLimit * 256);
    // 255 is the last number of a block that exists and could have been added alone; its absence
    // shows that the range is checked for room before its first bit is set.
    EXPECT_FALSE(set.contains(DefaultCollectionLimit * 256 + 255));
    ArticleSet other;
    ASSERT_TRUE(other.add(7));
    // The range spans over 7.8 million blocks, far past the limit.
    EXPECT_FALSE(other.addRange(1, 2000000000));
    EXPECT_EQ(runs(other), "7");
    EXPECT_EQ(other.blockCount(), 1);
}

namespace {

// addRange over and between blocks that exist: their bits stay, the missing
// blocks come in at their places, and the set stays sorted.
struct RangeCase {
    const char* name;
    std::vector<int32_t> members;
    int32_t first, last;
    std::string runs;
    int blocks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RangeCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RangeCase& c, std::ostream* out)
{
    *out << c.name;
}

class Ranges : public ::testing::TestWithParam<RangeCase> { };

TEST_P(Ranges, AddRangeKeepsWhatWasThere)
{
    const RangeCase& c = GetParam();
    ArticleSet set;
    for (int32_t n : c.members)
        ASSERT_TRUE(set.add(n));
    ASSERT_TRUE(set.addRange(c.first, c.last));
    EXPECT_EQ(runs(set), c.runs);
    EXPECT_EQ(set.blockCount(), c.blocks);
    for (int32_t n : c.members)
        EXPECT_TRUE(set.contains(n)) << n;
}

} // namespace

// The block counts follow from dividing by 256. In AcrossBlocksThatExist, 600 is in block 2 and
// 800000 in block 3125, so the range takes 3124 blocks; those of 5 and 1000000 make it 3126.
// UpToTheLargestNumber ends where adding one would overflow 32 bits, so a loop over the range
// can't rely on stepping past its end.
const RangeCase rangeCases[] = {
    { .name = "IntoEmpty", .members = {}, .first = 250, .last = 1030, .runs = "250-1030", .blocks = 5 },
    { .name = "InsideOneBlock", .members = { 3 }, .first = 10, .last = 20, .runs = "3 10-20", .blocks = 1 },
    { .name = "AfterTheLast", .members = { 3 }, .first = 300, .last = 900, .runs = "3 300-900", .blocks = 4 },
    { .name = "BeforeTheFirst", .members = { 100000 }, .first = 5, .last = 600, .runs = "5-600 100000", .blocks = 4 },
    { .name = "AcrossBlocksThatExist",
        .members = { 5, 700, 5000, 1000000 },
        .first = 600,
        .last = 800000,
        .runs = "5 600-800000 1000000",
        .blocks = 3126 },
    { .name = "EndingInsideABlockThatExists",
        .members = { 2, 1023, 1030 },
        .first = 300,
        .last = 1025,
        .runs = "2 300-1025 1030",
        .blocks = 5 },
    { .name = "AllBlocksExist",
        .members = { 1, 256, 512 },
        .first = 100,
        .last = 600,
        .runs = "1 100-600",
        .blocks = 3 },
    { .name = "UpToTheLargestNumber",
        .members = { 1 },
        .first = 2147483000,
        .last = 2147483647,
        .runs = "1 2147483000-2147483647",
        .blocks = 4 },
};
INSTANTIATE_TEST_SUITE_P(
    Cases, Ranges, ::testing::ValuesIn(rangeCases), [](const auto& info) { return std::string(info.param.name); });
