#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "news/article_set.h"
#include "news/article_set_runs.h"

namespace {

} // namespace

TEST(ArticleSet, EmptySetBounds)
{
    ArticleSet set;
    EXPECT_TRUE(set.isEmpty());
    EXPECT_EQ(set.lowest(), INT32_MAX);
    EXPECT_EQ(set.highest(), 0);
    EXPECT_FALSE(set.contains(1));
    EXPECT_EQ(set.blockCount(), 0);
}

TEST(ArticleSet, MembersAcrossBlocks)
{
    ArticleSet set;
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
    EXPECT_EQ(runs(set), "5 255-256 300 1000000 2147483647");
}

TEST(ArticleSet, LastBitReleasesTheBlock)
{
    ArticleSet set;
    set.add(512);
    set.add(513);
    set.add(10);
    EXPECT_EQ(set.blockCount(), 2);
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
    EXPECT_EQ(set.blockCount(), 5);
    EXPECT_EQ(runs(set), "250-1030");
    set.removeBelow(700);
    EXPECT_EQ(set.lowest(), 700);
    EXPECT_EQ(set.blockCount(), 3); // 700-767, 768-1023, 1024-1030
    set.removeBelow(1031);
    EXPECT_TRUE(set.isEmpty());
}

TEST(ArticleSet, FullCollectionRefusesNewBlocksAndKeepsTheSet)
{
    ArticleSet set;
    // Every block holds one number: 16,380 blocks is the limit.
    for (int32_t b = 1; b <= MaxCollectionSize; ++b)
        ASSERT_TRUE(set.add(b * 256));
    EXPECT_FALSE(set.add(MaxCollectionSize * 256 + 256));
    EXPECT_FALSE(set.contains(MaxCollectionSize * 256 + 256));
    EXPECT_TRUE(set.add(256 + 1)); // an existing block still takes numbers
    EXPECT_EQ(set.blockCount(), MaxCollectionSize);
    // A huge range stops at the limit instead of running for ever.
    ArticleSet other;
    EXPECT_FALSE(other.addRange(1, 2000000000));
    EXPECT_EQ(other.blockCount(), MaxCollectionSize);
    EXPECT_EQ(other.lowest(), 1);
}
