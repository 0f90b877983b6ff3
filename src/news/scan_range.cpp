/*
 * Turns unread counts and the user's choice into a plan, walks the article numbers by that plan
 * and folds the outcome into the read state. The count from unreadNumbers goes into planScan,
 * whose plan a ScanPass is built with. Each range from next is answered by listed, refused,
 * stepRead or cancel, which move the bounds of what was covered. Stopping empties the range still
 * to be given out, so done turns true. Newest first, finishNewestFirst comes last, since it relies
 * on the final m_coveredFrom.
 */
#include "news/scan_range.h"

#include <algorithm>

// With readTo 100, start 90, last 120 and 85-92 and 95 in the set, 20 numbers lie above readTo and
// 90-92 and 95 add 4, giving 24.
int64_t unreadNumbers(const ReadState& state, int32_t start, int32_t last)
{
    if (start > last)
        return 0;
    const int32_t readTo = std::max(state.readTo, int32_t(start - 1));
    int64_t unread = readTo < last ? int64_t(last) - readTo : 0;
    const int32_t setTo = std::min(readTo, last);
    state.unread.forEachRun([&](int32_t first, int32_t runLast) {
        const int32_t from = std::max(first, start), to = std::min(runLast, setTo);
        if (from <= to)
            unread += int64_t(to) - from + 1;
    });
    return unread;
}

ScanPlan planScan(int64_t unreadNumbers, int64_t unreadArticles, const ScanChoice& choice, int32_t listLimit)
{
    ScanPlan plan;
    const bool everyOne = choice.newest >= unreadArticles;
    // Both counts matter: 300 articles spread over 5000 unread numbers with a limit of 1000 are
    // still scanned newest first, though listFull stays false.
    if (everyOne && unreadNumbers <= listLimit)
        return plan;
    plan.order = ScanOrder::NewestFirst;
    plan.listFull = choice.newest > listLimit && unreadArticles > listLimit;
    plan.wanted = int32_t(std::clamp<int64_t>(choice.newest, 1, listLimit));
    // The user's "older" are those below the newest they asked for; when the
    // list cannot hold that many, what it leaves out stays unread.
    plan.older = everyOne || plan.listFull ? OlderArticles::KeepUnread : choice.older;
    return plan;
}

// m_coveredFrom starts just past last, meaning nothing covered yet.
ScanPass::ScanPass(int32_t start, int32_t last, const ScanPlan& plan)
    : m_plan(plan)
    , m_low(start)
    , m_high(last)
    , m_start(start)
    , m_last(last)
    , m_coveredFrom(int32_t(int64_t(last) + 1 > INT32_MAX ? INT32_MAX : last + 1))
{
}

// For 1-250 in steps of 100, oldest first gives 1-100, 101-200, 201-250; newest first gives
// 151-250, 51-150, 1-50. The bounds are 64-bit, so stepping past INT32_MAX cannot overflow.
NumberRange ScanPass::next(int32_t size)
{
    NumberRange range;
    if (m_plan.order == ScanOrder::OldestFirst) {
        range = { int32_t(m_low), int32_t(m_high - m_low + 1 > size ? m_low + size - 1 : m_high) };
        m_low = int64_t(range.to) + 1;
    } else {
        range = { int32_t(m_high - m_low + 1 > size ? m_high - size + 1 : m_low), int32_t(m_high) };
        m_high = int64_t(range.from) - 1;
    }
    return range;
}

void ScanPass::askAgainFrom(const NumberRange& range)
{
    if (m_plan.order == ScanOrder::OldestFirst)
        m_low = range.from;
    else
        m_high = range.to;
}

size_t ScanPass::listedOf(size_t items) const
{
    if (m_plan.order == ScanOrder::OldestFirst)
        return items;
    return std::min(items, size_t(std::max(0, m_plan.wanted - m_listed)));
}

void ScanPass::listed(int32_t number)
{
    ++m_listed;
    if (m_plan.order == ScanOrder::NewestFirst) {
        m_coveredFrom = std::min(m_coveredFrom, number);
        if (quotaMet())
            stopHere();
    }
}

// The refused article itself must stay unread, so the bound stops one short of it on either side.
void ScanPass::refused(int32_t number)
{
    m_memoryLow = true;
    if (m_plan.order == ScanOrder::OldestFirst)
        m_last = number - 1;
    else
        m_coveredFrom = std::min(m_coveredFrom, int32_t(number + 1));
    stopHere();
}

void ScanPass::stepRead(const NumberRange& range)
{
    // A step that ended the scan covers only down to where it stopped.
    if (m_plan.order == ScanOrder::NewestFirst && !m_stopped)
        m_coveredFrom = std::min(m_coveredFrom, range.from);
}

void ScanPass::cancel(const NumberRange& range)
{
    m_cancelled = true;
    if (m_plan.order == ScanOrder::OldestFirst)
        m_last = std::min(m_last, range.to);
    stopHere();
}

// The numbers below the covered part are unread only because they lie above readTo, so they must
// enter the set before readTo rises. With readTo 100, start 101, m_coveredFrom 451 and groupLast
// 500, 101-450 are added first.
bool ScanPass::finishNewestFirst(ReadState& state, int32_t groupLast) const
{
    const bool markOlder = m_plan.older == OlderArticles::MarkRead && quotaMet() && !m_cancelled && !m_memoryLow;
    if (markOlder) {
        state.unread.removeBelow(m_coveredFrom);
    } else {
        const int32_t keepFrom = std::max(m_start, int32_t(state.readTo + 1)), keepTo = m_coveredFrom - 1;
        if (keepFrom <= keepTo && !state.unread.addRange(keepFrom, keepTo))
            return false;
    }
    state.readTo = groupLast;
    return true;
}

std::string scanLeftOutText(std::string_view group, int32_t listed, int64_t leftOut)
{
    return std::string(group) + ": the list holds the newest " + std::to_string(listed) + " unread articles; "
        + std::to_string(leftOut) + " older ones were left out and stay unread";
}
