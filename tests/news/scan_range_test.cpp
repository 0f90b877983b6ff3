// How a scan chooses its order and how many it lists, and how it counts the
// unread numbers it would ask for.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "news/scan_range.h"

namespace {

constexpr int32_t Limit = 100;

struct PlanRow {
    const char* name;
    int64_t numbers, articles;
    ScanChoice choice;
    ScanOrder order;
    int32_t wanted;
    OlderArticles older;
    bool listFull;
};

const PlanRow PlanRows[] = {
    { "EveryOneFits", 100, 90, {}, ScanOrder::OldestFirst, 0, OlderArticles::KeepUnread, false },
    { "AsManyAsAreUnreadIsEveryOne", 100, 90, { 90, OlderArticles::MarkRead }, ScanOrder::OldestFirst, 0,
        OlderArticles::KeepUnread, false },
    { "FewerThanUnread", 100, 90, { 89, OlderArticles::MarkRead }, ScanOrder::NewestFirst, 89, OlderArticles::MarkRead,
        false },
    { "NoneAskedForListsOne", 100, 90, { 0, OlderArticles::KeepUnread }, ScanOrder::NewestFirst, 1,
        OlderArticles::KeepUnread, false },
    // Gaps in the numbering: more numbers than the list holds, though the
    // articles would fit. The newest that fit, and nothing to report unless
    // the list does fill.
    { "MoreNumbersThanTheListHolds", 101, 90, {}, ScanOrder::NewestFirst, Limit, OlderArticles::KeepUnread, false },
    { "MoreUnreadThanTheListHolds", 500, 500, {}, ScanOrder::NewestFirst, Limit, OlderArticles::KeepUnread, true },
    // Older than what the user asked for is not older than what the list
    // could take: nothing is marked read.
    { "MoreAskedForThanTheListHolds", 500, 500, { 300, OlderArticles::MarkRead }, ScanOrder::NewestFirst, Limit,
        OlderArticles::KeepUnread, true },
    { "AsManyAsTheListHolds", 500, 500, { Limit, OlderArticles::MarkRead }, ScanOrder::NewestFirst, Limit,
        OlderArticles::MarkRead, false },
};

TEST(PlanScan, OrderCountAndTheOlderOnesFollowTheChoiceAndTheListLimit)
{
    for (const PlanRow& row : PlanRows) {
        SCOPED_TRACE(row.name);
        const ScanPlan plan = planScan(row.numbers, row.articles, row.choice, Limit);
        EXPECT_EQ(plan.order, row.order);
        if (plan.order == ScanOrder::NewestFirst) {
            EXPECT_EQ(plan.wanted, row.wanted);
            EXPECT_EQ(plan.older, row.older);
        }
        EXPECT_EQ(plan.listFull, row.listFull);
    }
}

TEST(UnreadNumbers, CountTheNumbersAboveReadToAndTheUnreadOnesAtOrBelowIt)
{
    struct Row {
        const char* name;
        int32_t readTo;
        std::initializer_list<std::pair<int32_t, int32_t>> unread;
        int32_t start, last;
        int64_t expected;
    } rows[] = {
        { "NothingRead", 0, {}, 1, 100000, 100000 },
        { "ReadToTheMiddle", 500, {}, 501, 1000, 500 },
        { "UnreadBelowReadTo", 500, { { 10, 19 }, { 400, 400 } }, 10, 1000, 511 },
        { "UnreadAboveReadToCountOnce", 500, { { 490, 520 } }, 490, 1000, 511 },
        { "EverythingRead", 1000, {}, 1001, 1000, 0 },
        { "ReadToAboveTheLast", 2000, { { 5, 5 } }, 5, 1000, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ReadState state;
        state.readTo = row.readTo;
        for (auto [first, last] : row.unread)
            ASSERT_TRUE(state.unread.addRange(first, last));
        EXPECT_EQ(unreadNumbers(state, row.start, row.last), row.expected);
    }
}

} // namespace
