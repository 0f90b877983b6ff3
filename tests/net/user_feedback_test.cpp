/*
 * Checks how progress, busy and error messages reach the hooks that display them, and the tick
 * clock that paces the progress counts. The Feedback tests read what arrived in `statuses` or in a
 * hook's own list, while the TickClock tests call the deadline functions directly. Where exact
 * ticks matter, a ManualClock is created before the first step or clock reading, and time then
 * moves only through advance().
 */
#include <gtest/gtest.h>

#include "platform/clock/tick_clock.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"

namespace {

using Feedback = NetTest;

TEST_F(Feedback, ProgressShowsCountsAtMostEveryNineTicks)
{
    ManualClock clock;
    setProgress("Reading");
    for (int i = 0; i < 1000; ++i)
        stepProgress();
    // The first step puts the deadline nine ticks ahead, so 1000 steps within one tick leave just
    // the caption.
    EXPECT_EQ(statuses, (std::vector<std::string> { "Reading" }));
    clock.advance(8);
    stepProgress();
    EXPECT_EQ(statuses.size(), 1u);
    clock.advance(1);
    stepProgress();
    // Nine ticks after the first step the count is due, and it includes the steps that showed
    // nothing: 1000 + 1 + 1.
    EXPECT_EQ(statuses.back(), "Reading 1002");
    clock.advance(3);
    for (int i = 0; i < 10; ++i)
        stepProgress();
    EXPECT_EQ(statuses.size(), 2u);
    clock.advance(6);
    stepProgress();
    // 3 + 6 ticks since the last count shown, so the next is due: 1002 + 10 + 1 = 1013.
    EXPECT_EQ(statuses.back(), "Reading 1013");
    EXPECT_EQ(progressCount(), 1013);
    clearProgress();
    EXPECT_EQ(statuses.back(), "");
    EXPECT_EQ(progressCount(), 0);
}

TEST_F(Feedback, ProgressStepsTakenManyAtOnceCountInFull)
{
    ManualClock clock;
    setProgress("Reading");
    stepProgressBy(64);
    clock.advance(9);
    stepProgressBy(64);
    EXPECT_EQ(statuses.back(), "Reading 128");
    stepProgress();
    stepProgressBy(7);
    // The clock stands still after "Reading 128", so the last eight steps are checked through the
    // counter: 128 + 1 + 7.
    EXPECT_EQ(progressCount(), 136);
}

TEST_F(Feedback, ProgressDeadlineStartsAtTheFirstStep)
{
    ManualClock clock;
    setProgress("Scanning");
    clock.advance(100); // time before the first step does not count
    stepProgress();
    // A deadline running from setProgress would be long past here, and this step would show a
    // count.
    EXPECT_EQ(statuses, (std::vector<std::string> { "Scanning" }));
}

TEST_F(Feedback, BusyResetsAbortAndAbortHookAnswers)
{
    std::vector<std::string> calls;
    setBusyHooks([&](const std::string& caption,
                     bool abortable) { calls.push_back("show " + caption + (abortable ? " abortable" : "")); },
        [&] { calls.push_back("hide"); });
    EXPECT_FALSE(abortQuery());
    // A request left over from earlier work; showBusy must drop it, or the new work would look
    // cancelled from the start.
    AbortRequested = true;
    showBusy("Scanning group", true);
    EXPECT_FALSE(AbortRequested);
    setAbortHook([] { return AbortRequested; });
    AbortRequested = true; // Cancel pressed
    EXPECT_TRUE(abortQuery());
    hideBusy();
    EXPECT_TRUE(AbortRequested); // stays set until the next showBusy
    EXPECT_EQ(calls, (std::vector<std::string> { "show Scanning group abortable", "hide" }));
}

TEST(FeedbackDefaults, ErrorGoesToStatusHookWhenNoErrorHook)
{
    std::vector<std::string> statuses;
    setStatusHook([&](const std::string& t) { statuses.push_back(t); });
    setErrorHook({});
    reportError("411 no such group");
    // The hook refers to the local vector, so it is removed before that vector goes away.
    setStatusHook({});
    EXPECT_EQ(statuses, (std::vector<std::string> { "411 no such group" }));
}

TEST(TickClock, DeadlinesUseTheTimerRate)
{
    ManualClock clock;
    const Ticks now = tickCount();
    EXPECT_EQ(deadlineAfterSeconds(1) - now, 18);
    // The rate is slightly above 18 ticks a second: 18 exactly would give 540 here and 10800 for
    // 600 seconds.
    EXPECT_EQ(deadlineAfterSeconds(30) - now, 546);
    EXPECT_EQ(deadlineAfterSeconds(600) - now, 10924);
    const Ticks d = deadlineAfterTicks(9);
    EXPECT_EQ(ticksLeft(d), 9);
    clock.advance(8);
    EXPECT_FALSE(expired(d));
    clock.advance(1);
    EXPECT_TRUE(expired(d));
}

TEST(TickClock, RealClockIsMonotonicAndNearTheTimerRate)
{
    const Ticks a = tickCount();
    const Ticks b = tickCount();
    EXPECT_LE(a, b);
    EXPECT_FALSE(expired(deadlineAfterSeconds(1)));
    EXPECT_TRUE(expired(deadlineAfterTicks(0)));
}

// The progress count reads the coarse clock: never ahead of the exact one,
// and behind it by less than a tick, on the same time line.
TEST(TickClock, CoarseClockLagsTheExactOneByLessThanATick)
{
    for (int i = 0; i < 1000; ++i) {
        const Ticks before = tickCount();
        const Ticks coarse = coarseTickCount();
        const Ticks after = tickCount();
        ASSERT_LE(coarse, after);
        // Ticks are whole numbers, so a lag of a fraction can still fall across a boundary and
        // read one lower.
        ASSERT_GE(coarse, before - 1);
    }
    ManualClock clock;
    const Ticks start = coarseTickCount();
    EXPECT_EQ(start, tickCount());
    clock.advance(5);
    EXPECT_EQ(coarseTickCount(), start + 5);
}

} // namespace
