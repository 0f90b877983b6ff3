#include "platform/collections/collection.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(Collection, OverflowMarkAtTheLimitKeepsTheCallersItem)
{
    Collection<std::unique_ptr<int>> items(0, 256);
    for (int i = 0; i < MaxCollectionSize; ++i)
        ASSERT_TRUE(items.add(std::make_unique<int>(i)));
    EXPECT_FALSE(items.takeOverflow());
    auto extra = std::make_unique<int>(-1);
    EXPECT_FALSE(items.add(std::move(extra)));
    ASSERT_NE(extra, nullptr); // not taken: still the caller's to release
    EXPECT_TRUE(items.takeOverflow());
    EXPECT_FALSE(items.takeOverflow()); // test and clear
    EXPECT_EQ(items.count(), MaxCollectionSize);
    EXPECT_EQ(*items.at(MaxCollectionSize - 1), MaxCollectionSize - 1);
}

TEST(Collection, GrowsInStepsAndShrinksOnClear)
{
    Collection<int> items(0, 256);
    EXPECT_EQ(items.capacity(), 0);
    items.add(1);
    EXPECT_EQ(items.capacity(), 256);
    for (int i = 0; i < 256; ++i)
        items.add(i);
    EXPECT_EQ(items.capacity(), 512);
    items.clear();
    EXPECT_EQ(items.count(), 0);
    EXPECT_EQ(items.capacity(), 256);
}

TEST(Collection, InsertTakeAndOrder)
{
    Collection<int> items;
    items.add(1);
    items.add(3);
    items.insertAt(1, 2);
    items.insertAt(0, 0);
    EXPECT_EQ(std::vector<int>(items.begin(), items.end()), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(items.takeAt(1), 1);
    EXPECT_EQ(std::vector<int>(items.begin(), items.end()), (std::vector<int> { 0, 2, 3 }));
}

TEST(CollectionDeathTest, IndexOutsideIsRunTimeError212)
{
    Collection<int> items;
    items.add(5);
    EXPECT_EXIT((void)items.at(1), ::testing::ExitedWithCode(212), "Collection out of range \\(1\\) - Please report");
    EXPECT_EXIT((void)items.at(-1), ::testing::ExitedWithCode(212), "Collection out of range \\(-1\\)");
}

TEST(SortedCollection, BinarySearchAndEqualKeys)
{
    auto key = [](const int& v) { return v / 10; };
    auto compare = [](const int& a, const int& b) { return a < b ? -1 : (a > b ? 1 : 0); };
    SortedCollection<int, int> unique(key, compare);
    EXPECT_TRUE(unique.insert(30));
    EXPECT_TRUE(unique.insert(10));
    EXPECT_FALSE(unique.insert(11)); // equal key, no duplicates
    EXPECT_EQ(unique.indexOfKey(3), 1);
    EXPECT_EQ(unique.indexOfKey(2), -1);
    int where = -1;
    EXPECT_FALSE(unique.search(2, where));
    EXPECT_EQ(where, 1);

    SortedCollection<int, int> equals(key, compare, 0, 256, true);
    equals.insert(10);
    equals.insert(20);
    equals.insert(21);
    equals.insert(22); // a new item goes before its equals
    EXPECT_EQ(std::vector<int>(equals.begin(), equals.end()), (std::vector<int> { 10, 22, 21, 20 }));
}

} // namespace
