// The blocks group entries are cut from: a block must stay mapped while any
// entry in it lives or its thread still cuts from it, and must go once
// neither holds. Entries are made on threads of their own so the blocks
// counted are theirs alone.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "news/group_entry.h"
#include "news/group_entry_memory.h"

namespace {

using Entries = std::vector<std::unique_ptr<GroupEntry>>;

std::string nameOf(int i)
{
    return "comp.test.entry" + std::to_string(i);
}

// Enough entries for several blocks, every other one with a read state.
Entries makeEntries(int count)
{
    Entries entries;
    for (int i = 0; i < count; ++i) {
        auto entry = i % 2 ? GroupEntry::withReadState(nameOf(i)) : GroupEntry::make(nameOf(i));
        if (entry->readState())
            entry->readState()->readTo = i;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Every entry still holds what it was made with: a block unmapped or two
// entries given overlapping room would show here (or crash).
void expectIntact(const Entries& entries)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i])
            continue;
        ASSERT_EQ(entries[i]->name(), nameOf(int(i))) << i;
        if (i % 2) {
            ASSERT_EQ(entries[i]->readState()->readTo, int(i)) << i;
        }
    }
}

constexpr int ManyEntries = 60000;

class GroupEntryMemoryTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!GroupEntryMemory::usesBlocks())
            GTEST_SKIP() << "this build makes every entry on the heap";
        m_before = GroupEntryMemory::mappedBlocks();
    }

    size_t blocksAdded() const { return GroupEntryMemory::mappedBlocks() - m_before; }

    size_t m_before = 0;
};

TEST_F(GroupEntryMemoryTest, BlocksOfAnEndedThreadStayUntilTheirLastEntryIsReleased)
{
    Entries entries;
    std::thread([&] { entries = makeEntries(ManyEntries); }).join();
    const size_t blocks = blocksAdded();
    ASSERT_GE(blocks, 2u) << "the entries should fill more than one block";
    expectIntact(entries);

    // Release all but the last entry of the list (in the last block), on
    // this thread: every earlier block goes, that one stays.
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        entries[i].reset();
    EXPECT_EQ(blocksAdded(), 1u);
    expectIntact(entries);
    entries.back().reset();
    EXPECT_EQ(blocksAdded(), 0u);
}

TEST_F(GroupEntryMemoryTest, TheBlockAThreadCutsFromStaysUntilTheThreadEnds)
{
    std::promise<Entries> made;
    std::promise<void> released;
    std::thread maker([&] {
        made.set_value(makeEntries(ManyEntries));
        released.get_future().wait();
        // Still this thread's block: a new entry goes into it.
        auto more = GroupEntry::make("after.release");
        ASSERT_EQ(more->name(), "after.release");
    });
    Entries entries = made.get_future().get();
    expectIntact(entries);
    entries.clear();
    EXPECT_EQ(blocksAdded(), 1u) << "only the thread's current block should be left";
    released.set_value();
    maker.join();
    EXPECT_EQ(blocksAdded(), 0u);
}

TEST_F(GroupEntryMemoryTest, EntriesMadeOnOneThreadAreReleasedOnAnother)
{
    Entries entries;
    std::thread([&] { entries = makeEntries(ManyEntries); }).join();
    std::thread([&] {
        expectIntact(entries);
        entries.clear();
    }).join();
    EXPECT_EQ(blocksAdded(), 0u);
}

} // namespace
