#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "news/group_list.h"

TEST(GroupEntry, MarkingPastReadToLeavesTheGapUnread)
{
    GroupEntry group("misc.test");
    group.ensureReadState().readTo = 990;
    EXPECT_TRUE(group.markArticle(1000, true));
    const ReadState& state = *group.readState();
    EXPECT_EQ(state.readTo, 1000);
    EXPECT_TRUE(group.isArticleRead(1000));
    for (int32_t n = 991; n <= 999; ++n)
        EXPECT_FALSE(group.isArticleRead(n)) << n;
    EXPECT_TRUE(group.isArticleRead(990));
    EXPECT_TRUE(group.markArticle(995, true));
    EXPECT_TRUE(group.isArticleRead(995));
    EXPECT_TRUE(group.markArticle(990, false));
    EXPECT_FALSE(group.isArticleRead(990));
    EXPECT_EQ(state.readTo, 1000);
}

TEST(GroupEntry, FirstMarkCreatesTheReadStateAndFlagsAreIndependent)
{
    GroupEntry group("misc.test");
    EXPECT_EQ(group.readState(), nullptr);
    EXPECT_EQ(group.flags(), 0);
    group.setNew(true);
    group.setSubscribed(true);
    group.setNew(false);
    EXPECT_TRUE(group.isSubscribed());
    EXPECT_EQ(group.flags(), GroupEntry::Subscribed);
    EXPECT_TRUE(group.markArticle(3, true));
    ASSERT_NE(group.readState(), nullptr);
    EXPECT_EQ(group.readState()->readTo, 3);
    EXPECT_FALSE(group.isArticleRead(2));
}

// A dropped read state is gone; the next one starts empty, not with what the
// old one held. The same for an entry made with its state in its own
// allocation, which starts with an empty state.
namespace {

// The three ways an entry is made: the name lies in an array of its own, in
// the entry's allocation, or there behind a read state.
struct Maker {
    const char* label;
    bool withState;
    std::unique_ptr<GroupEntry> (*make)(std::string_view name);
};
const Maker Makers[] = {
    { "constructed", false, [](std::string_view name) { return std::make_unique<GroupEntry>(name); } },
    { "made", false, GroupEntry::make },
    { "made with a read state", true, GroupEntry::withReadState },
};

} // namespace

// Every length around the inline buffer of a string and the cut at 255,
// bytes of every value (a NUL among them): the name reads back as given,
// cut to 255, and a read state filled until its packed runs leave the set
// for the heap writes nothing over it.
TEST(GroupEntry, NameKeptWholeOrCutTo255WhateverMadeIt)
{
    const size_t lengths[] = { 0, 1, 15, 16, 22, 24, 25, 254, 255, 256, 300, 4096 };
    for (const Maker& maker : Makers) {
        for (size_t length : lengths) {
            SCOPED_TRACE(std::string(maker.label) + ", " + std::to_string(length) + " characters");
            std::string name(length, ' ');
            for (size_t i = 0; i < length; ++i)
                name[i] = char((i * 37 + 11) % 256);
            const std::string want = name.substr(0, 255);
            auto entry = maker.make(name);
            name.assign(name.size(), 'x'); // the entry holds a copy, not the caller's text
            EXPECT_EQ(entry->name(), want);
            EXPECT_EQ(entry->readState() != nullptr, maker.withState);
            ReadState& state = entry->ensureReadState();
            state.readTo = 1000000;
            // Packed runs grow in place up to the heap, then the blocks.
            ArticleSet ranges;
            for (int32_t n = 1; n <= 100; ++n) {
                ASSERT_TRUE(ranges.addRange(n * 1000, n * 1000 + 3));
                state.unread.packFrom(ranges);
                ASSERT_EQ(entry->name(), want) << "packed, range " << n;
            }
            state.unread = ranges;
            EXPECT_EQ(entry->name(), want);
            entry->dropReadState();
            EXPECT_EQ(entry->name(), want);
        }
    }
}

TEST(GroupEntry, DroppedReadStateStartsAgainEmpty)
{
    for (const Maker& maker : Makers) {
        const bool withState = maker.withState;
        SCOPED_TRACE(maker.label);
        auto group = maker.make("misc.test");
        EXPECT_EQ(group->name(), "misc.test");
        EXPECT_EQ(group->flags(), 0);
        if (withState) {
            ASSERT_NE(group->readState(), nullptr);
            EXPECT_EQ(group->readState()->readTo, 0);
            EXPECT_TRUE(group->readState()->unread.isEmpty());
        } else {
            EXPECT_EQ(group->readState(), nullptr);
        }
        EXPECT_TRUE(group->markArticle(5000, false));
        ASSERT_NE(group->readState(), nullptr);
        ASSERT_FALSE(group->readState()->unread.isEmpty());
        group->dropReadState();
        EXPECT_EQ(group->readState(), nullptr);
        const GroupEntry& constGroup = *group;
        EXPECT_EQ(constGroup.readState(), nullptr);
        ReadState& again = group->ensureReadState();
        EXPECT_EQ(again.readTo, 0);
        EXPECT_TRUE(again.unread.isEmpty());
        EXPECT_TRUE(group->isArticleRead(4000));
        EXPECT_EQ(group->readState(), &again);
        // Released whole with its state (the sanitizer build checks it).
        EXPECT_TRUE(group->markArticle(9000, false));
        group.reset();
    }
}

TEST(GroupList, SortedByteByByteAndNoDuplicates)
{
    GroupList list;
    for (const char* name : { "misc.test", "Misc.Test", "misc", "alt.b", "misc.test.x", "alt.a" }) {
        auto entry = std::make_unique<GroupEntry>(name);
        ASSERT_TRUE(list.insert(entry));
        EXPECT_EQ(entry, nullptr);
    }
    auto duplicate = std::make_unique<GroupEntry>("misc");
    EXPECT_FALSE(list.insert(duplicate));
    EXPECT_NE(duplicate, nullptr) << "the caller keeps a duplicate";
    std::vector<std::string> names;
    for (const auto& entry : list)
        names.emplace_back(entry->name());
    EXPECT_EQ(names, (std::vector<std::string> { "Misc.Test", "alt.a", "alt.b", "misc", "misc.test", "misc.test.x" }));
    EXPECT_EQ(list.indexOf("misc.test"), 4);
    EXPECT_EQ(list.find("misc.tes"), nullptr);

    GroupRefList refs;
    GroupEntry* misc = list.find("misc");
    ASSERT_TRUE(refs.insert(misc));
    refs.clear(); // refers only: the entry lives on
    EXPECT_EQ(list.find("misc")->name(), "misc");
}

TEST(GroupList, FullListSetsTheOverflowMark)
{
    GroupRefList list;
    std::vector<std::unique_ptr<GroupEntry>> owned;
    for (int i = 0; i < GroupCollectionLimit; ++i) {
        owned.push_back(std::make_unique<GroupEntry>("g" + std::to_string(10000000 + i)));
        GroupEntry* raw = owned.back().get();
        ASSERT_TRUE(list.insert(raw));
    }
    EXPECT_FALSE(list.takeOverflow());
    auto extra = std::make_unique<GroupEntry>("zzz");
    GroupEntry* raw = extra.get();
    EXPECT_FALSE(list.insert(raw));
    EXPECT_TRUE(list.takeOverflow());
    EXPECT_FALSE(list.takeOverflow());
    EXPECT_EQ(list.count(), GroupCollectionLimit);
}

TEST(GroupListDeathTest, IndexOutsideIsRuntimeError212)
{
    GroupList list;
    EXPECT_EXIT(list.at(3), ::testing::ExitedWithCode(212), "Collection out of range \\(3\\) - Please report");
}
