// The unread set against a frozen copy of it: after every operation of
// random and edge-case sequences both give the same answer and hold the same
// members in the same number of blocks.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "news/article_set.h"
#include "news/article_set_runs.h"
#include "reference_article_set.h"

namespace {

enum class Op { Add, AddRange, Remove, RemoveBelow, Clear, ClearKeepingRoom, Copy, Move, Pack };

struct Step {
    Op op;
    int32_t first = 0;
    int32_t last = 0;
};

// Applies the steps to both sets and compares them after each one.
void expectSameSets(const std::vector<Step>& steps, const std::string& label)
{
    ArticleSet set;
    ReferenceArticleSet reference;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        bool got = true, want = true;
        switch (step.op) {
        case Op::Add:
            got = set.add(step.first);
            want = reference.add(step.first);
            break;
        case Op::AddRange:
            got = set.addRange(step.first, step.last);
            want = reference.addRange(step.first, step.last);
            break;
        case Op::Remove:
            set.remove(step.first);
            reference.remove(step.first);
            break;
        case Op::RemoveBelow:
            set.removeBelow(step.first);
            reference.removeBelow(step.first);
            break;
        case Op::Clear:
            set.clear();
            reference.clear();
            break;
        case Op::ClearKeepingRoom:
            set.clearKeepingRoom();
            reference.clear();
            break;
        case Op::Copy: {
            ArticleSet copy = set;
            set = copy;
            break;
        }
        case Op::Move: {
            // Out to another set and back, each target first holding packed
            // runs of its own (48 bytes, as much as a set holds in itself),
            // so a move that kept the target's bytes would show.
            ArticleSet filler;
            for (int32_t n = 0; n < 24; ++n)
                filler.add(1000001 + 3 * n);
            ArticleSet moved(std::move(set));
            ArticleSet other;
            other.packFrom(filler);
            other = std::move(moved);
            set.packFrom(filler);
            set = std::move(other);
            break;
        }
        case Op::Pack: {
            // What an entry keeps of the reader's set; packing a packed set
            // and copying one keep it packed.
            ArticleSet packed;
            packed.packFrom(set);
            ArticleSet again;
            again.packFrom(packed);
            set = again;
            break;
        }
        }
        const std::string where = label + ", step " + std::to_string(i);
        ASSERT_EQ(got, want) << where;
        // Runs, block count and emptiness first: they leave a packed set
        // packed, so the next step meets it so.
        ASSERT_EQ(runs(set), referenceRuns(reference)) << where;
        ASSERT_EQ(set.blockCount(), reference.blockCount()) << where;
        ASSERT_EQ(set.isEmpty(), reference.isEmpty()) << where;
        if (i % 2 == 1)
            continue; // every other step, the set stays as it is for the next
        ASSERT_EQ(set.lowest(), reference.lowest()) << where;
        ASSERT_EQ(set.highest(), reference.highest()) << where;
        // The numbers at both ends of the step's range and just outside it,
        // as far as 32 bits reach.
        for (int64_t probe :
            { int64_t(step.first) - 1, int64_t(step.first), int64_t(step.last), int64_t(step.last) + 1 })
            if (probe >= INT32_MIN && probe <= INT32_MAX) {
                ASSERT_EQ(set.contains(int32_t(probe)), reference.contains(int32_t(probe)))
                    << where << ", probe " << probe;
            }
    }
}

constexpr int32_t Block = 256;
constexpr int32_t Limit = DefaultCollectionLimit;

struct SetCase {
    const char* name;
    std::vector<Step> steps;
};

class SetDiff : public ::testing::TestWithParam<SetCase> { };

TEST_P(SetDiff, SameAsFrozenSet)
{
    expectSameSets(GetParam().steps, GetParam().name);
}

const SetCase setCases[] = {
    { "EmptyAndReversedRanges",
        { { Op::AddRange, 10, 9 }, { Op::AddRange, 5, 5 }, { Op::AddRange, 300, 1 }, { Op::Remove, 5 } } },
    // One block short of full, then a range sharing the last block that
    // needs exactly the last free one, then one more block.
    { "RangeSharingTheLastBlockAtTheLimit",
        { { Op::AddRange, Block, Block* Limit - 1 }, { Op::AddRange, Block* Limit - 10, Block* Limit + 5 },
            { Op::AddRange, Block* Limit + 6, Block* Limit + 255 }, { Op::Add, Block*(Limit + 1) },
            { Op::AddRange, Block* Limit + 250, Block*(Limit + 1) + 1 } } },
    { "RangePastTheLimitChangesNothing",
        { { Op::AddRange, 1000, 2000 }, { Op::AddRange, 3000, 3000 + Block* Limit }, { Op::AddRange, 1500, 2500 } } },
    { "RangesBeforeAndAcrossExistingBlocks",
        { { Op::AddRange, 5000, 5100 }, { Op::AddRange, 100, 200 }, { Op::AddRange, 150, 6000 }, { Op::Add, 1 },
            { Op::AddRange, 7000, 7000 }, { Op::AddRange, 6500, 6600 }, { Op::RemoveBelow, 5050 } } },
    { "NegativeAndExtremeNumbers",
        { { Op::AddRange, -600, -1 }, { Op::Add, 2147483647 }, { Op::AddRange, 2147483000, 2147483647 },
            { Op::Add, -2147483647 - 1 }, { Op::RemoveBelow, -300 }, { Op::Remove, 2147483647 } } },
    { "ClearsAndCopies",
        { { Op::AddRange, 1, 3000 }, { Op::ClearKeepingRoom }, { Op::AddRange, 10, 20 }, { Op::Copy },
            { Op::AddRange, 5, 15 }, { Op::Clear }, { Op::Copy }, { Op::Add, 9 } } },
    // Each operation on a packed set: the first step after a pack sees the
    // set still packed (odd steps skip the reads that unpack it).
    { "PackedThenEachOperation",
        { { Op::AddRange, 3, 700 }, { Op::Pack }, { Op::Add, 900 }, { Op::Pack }, { Op::AddRange, 650, 660 },
            { Op::Pack }, { Op::AddRange, 701, 702 }, { Op::Pack }, { Op::AddRange, 1, 2 }, { Op::Pack },
            { Op::Remove, 900 }, { Op::Pack }, { Op::RemoveBelow, 300 }, { Op::Pack }, { Op::ClearKeepingRoom },
            { Op::Pack }, { Op::Add, 5 }, { Op::Pack }, { Op::Clear } } },
    // Runs far apart, wide and at the ends of the numbers, packed and read back.
    { "PackedExtremes",
        { { Op::AddRange, -2147483647 - 1, -2147483000 }, { Op::AddRange, 1, 1 }, { Op::AddRange, 3, 3 },
            { Op::AddRange, 2000000000, 2000300000 }, { Op::Add, 2147483647 }, { Op::Pack }, { Op::Copy }, { Op::Pack },
            { Op::AddRange, 2, 2 } } },
};

INSTANTIATE_TEST_SUITE_P(Sequences, SetDiff, ::testing::ValuesIn(setCases),
    [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

// Packed sets of 20 to 40 runs: their bytes lie on both sides of the room a
// set holds them in itself, each copied, moved and packed again on either
// side. The last run is one number, or 129 (two bytes of length).
TEST(SetDiff, PackedRunsAroundTheRoomInTheSet)
{
    for (int count = 20; count <= 40; ++count)
        for (int32_t lastWidth : { 0, 128 }) {
            std::vector<Step> steps;
            for (int32_t run = 0; run < count; ++run) {
                const int32_t first = 1 + 2 * run;
                steps.push_back({ Op::AddRange, first, run == count - 1 ? first + lastWidth : first });
            }
            for (Op op : { Op::Pack, Op::Copy, Op::Pack, Op::Move, Op::Pack, Op::Pack, Op::Copy, Op::Move })
                steps.push_back({ op });
            // Unpacked by a change, then packed and moved again.
            steps.push_back({ Op::Add, 2 });
            steps.push_back({ Op::Pack });
            steps.push_back({ Op::Move });
            steps.push_back({ Op::Remove, 2 });
            expectSameSets(steps, std::to_string(count) + " runs, last width " + std::to_string(lastWidth));
        }
}

// Mostly ascending ranges, as a read state and a scan make them, mixed with
// ranges anywhere, single numbers, removals, wide ranges that fill the set,
// clears and copies.
TEST(SetDiff, RandomSequences)
{
    std::mt19937 random(4711);
    for (int round = 0; round < 200 && !::testing::Test::HasFailure(); ++round) {
        std::vector<Step> steps;
        int32_t next = int32_t(random() % 1000);
        const int count = int(random() % 120);
        for (int i = 0; i < count; ++i) {
            const unsigned pick = random() % 20;
            const int32_t anywhere = int32_t(random() % 200000) - 1000;
            if (pick < 9) {
                const int32_t width = int32_t(random() % (random() % 8 == 0 ? 3 * Block : 40));
                next += int32_t(random() % 600);
                steps.push_back({ Op::AddRange, next, next + width });
                next += width;
            } else if (pick < 11) {
                steps.push_back({ Op::AddRange, anywhere, anywhere + int32_t(random() % 2000) });
            } else if (pick < 13) {
                steps.push_back({ Op::Add, anywhere });
            } else if (pick < 15) {
                steps.push_back({ Op::Remove, random() % 2 ? anywhere : next });
            } else if (pick == 15) {
                steps.push_back({ Op::RemoveBelow, anywhere });
            } else if (pick == 16) {
                steps.push_back({ Op::AddRange, anywhere, anywhere + int32_t(random() % (Block * Limit / 2)) });
            } else if (pick == 17) {
                steps.push_back({ random() % 2 ? Op::Clear : Op::ClearKeepingRoom });
            } else {
                steps.push_back({ random() % 2 ? Op::Copy : Op::Pack });
            }
        }
        expectSameSets(steps, "round " + std::to_string(round));
    }
}

} // namespace
