#include "platform/collections/collection.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Each kind of collection at its own bound: the first insertion past it is
// refused with the overflow mark, and what was built stays.
template <typename Items>
class CollectionAtItsLimit : public ::testing::Test {
};

using CollectionKinds = ::testing::Types<Collection<std::unique_ptr<int>>,
    Collection<std::unique_ptr<int>, ItemCollectionLimit>, Collection<std::unique_ptr<int>, GroupCollectionLimit>>;
TYPED_TEST_SUITE(CollectionAtItsLimit, CollectionKinds);

TYPED_TEST(CollectionAtItsLimit, OverflowMarkKeepsTheCallersItemAndTheEntries)
{
    TypeParam items(0, 256);
    const int limit = TypeParam::limit;
    for (int i = 0; i < limit; ++i)
        ASSERT_TRUE(items.add(std::make_unique<int>(i))) << i;
    EXPECT_FALSE(items.takeOverflow());
    EXPECT_GE(items.capacity(), limit);
    EXPECT_LE(items.capacity(), limit); // growth stops at the bound
    auto extra = std::make_unique<int>(-1);
    EXPECT_FALSE(items.add(std::move(extra)));
    ASSERT_NE(extra, nullptr); // not taken: still the caller's to release
    EXPECT_FALSE(items.insertAt(0, std::move(extra)));
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(items.takeOverflow());
    EXPECT_FALSE(items.takeOverflow()); // test and clear
    EXPECT_EQ(items.count(), limit);
    EXPECT_EQ(*items.at(0), 0);
    EXPECT_EQ(*items.at(limit - 1), limit - 1);
    // Room again once an entry has gone.
    items.removeAt(0);
    EXPECT_TRUE(items.add(std::make_unique<int>(limit)));
    EXPECT_FALSE(items.takeOverflow());
}

TEST(Collection, BoundsOfTheKinds)
{
    EXPECT_EQ(DefaultCollectionLimit, 16380);
    EXPECT_EQ(ItemCollectionLimit, 65536);
    EXPECT_EQ(GroupCollectionLimit, 1048576);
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

// Steps of 256 would copy a list of a million entries four thousand times:
// from twice the step on, a collection grows by half its size.
TEST(Collection, LargeCollectionGrowsByHalfItsSize)
{
    Collection<int, GroupCollectionLimit> items(0, 256);
    std::vector<int> capacities;
    for (int i = 0; i < 4096; ++i) {
        items.add(i);
        if (capacities.empty() || capacities.back() != items.capacity())
            capacities.push_back(items.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int> { 256, 512, 768, 1152, 1728, 2592, 3888, 5832 }));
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
