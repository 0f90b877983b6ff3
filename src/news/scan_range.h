#pragma once
// Which article numbers a group scan asks for, in which order, and when it
// has enough. A group whose unread articles fit the list, all of them
// wanted, is asked for from its oldest unread article up, as it always was.
// When only the newest are wanted (the user said how many, or more are
// unread than the list holds) the ranges go from the group's last article
// down, so the list fills with the newest first and the scan stops once it
// has them; the unread articles below stay unread, or become read when the
// user said so.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "news/group_entry.h"

enum class ScanOrder { OldestFirst, NewestFirst };
enum class OlderArticles { KeepUnread, MarkRead };

// One request's numbers, from <= to.
struct NumberRange {
    int32_t from = 0, to = 0;
};

// The unread numbers from start to last: those above readTo and the members
// of the unread set at or below it.
int64_t unreadNumbers(const ReadState& state, int32_t start, int32_t last);

// How many of the newest unread articles the user wants, and what becomes of
// the older ones (news/scan_question.h asks).
struct ScanChoice {
    int64_t newest = INT64_MAX;
    OlderArticles older = OlderArticles::KeepUnread;
};

struct ScanPlan {
    ScanOrder order = ScanOrder::OldestFirst;
    // NewestFirst: the scan lists at most this many articles.
    int32_t wanted = 0;
    OlderArticles older = OlderArticles::KeepUnread;
    // More are unread than the list holds, and the user wanted them: the
    // older ones left out are reported.
    bool listFull = false;
};

// unreadNumbers: from the function above; unreadArticles: at most that, the
// articles the server says it has; listLimit: the most the list holds.
ScanPlan planScan(int64_t unreadNumbers, int64_t unreadArticles, const ScanChoice& choice, int32_t listLimit);

// The report of a scan that listed the newest `listed` unread articles of
// the group and left `leftOut` older ones out.
std::string scanLeftOutText(std::string_view group, int32_t listed, int64_t leftOut);

// One scan's way through the numbers from start to last: the requests in the
// plan's order, how many of each step's articles are listed, when to stop,
// and what the read state becomes. Steps of one size line up with steps of
// any size that divides it, so a refused overview step leaves the header
// batches on their boundaries.
class ScanPass {
public:
    ScanPass(int32_t start, int32_t last, const ScanPlan& plan);

    ScanOrder order() const { return m_plan.order; }
    // Nothing more to ask for: every range was given out, or the scan stopped.
    bool done() const { return m_low > m_high; }
    // The next request of at most `size` numbers; only while not done.
    NumberRange next(int32_t size);
    // The range and everything after it in the scan's order are asked for
    // again, in other steps: a refused overview request.
    void askAgainFrom(const NumberRange& range);

    // Of a step's `items` articles (unread ones of its range), how many are
    // listed: all of them oldest first, the newest that are still wanted
    // newest first. Newest first lists them from the newest down.
    size_t listedOf(size_t items) const;
    // An article was listed; newest first, the scan stops at the last one wanted.
    void listed(int32_t number);
    // The list took no more, at this article (full, or memory low): the scan
    // stops and the list ends there.
    void refused(int32_t number);
    // Every line of the step's range was read.
    void stepRead(const NumberRange& range);
    // Cancel: the scan stops after the step that was read last.
    void cancel(const NumberRange& range);

    bool listFull() const { return m_plan.listFull; }
    bool stopped() const { return m_stopped; }
    bool memoryLow() const { return m_memoryLow; }
    int32_t listedCount() const { return m_listed; }
    // Oldest first: what readTo becomes (the scan's last, or just below
    // where it stopped). Newest first: the lowest number looked at; every
    // number from there to the last was listed or is not on the server.
    int32_t last() const { return m_last; }
    int32_t coveredFrom() const { return m_coveredFrom; }
    // Newest first, the wanted articles all listed.
    bool quotaMet() const { return m_plan.order == ScanOrder::NewestFirst && m_listed >= m_plan.wanted; }

    // Newest first, after the scan: readTo becomes the group's last, the
    // unread numbers below what was looked at stay unread (MarkRead, with
    // every wanted article listed: become read), and those above it that
    // were not listed are read. False, with readTo as it was, when the
    // unread set could not take them.
    bool finishNewestFirst(ReadState& state, int32_t groupLast) const;

private:
    void stopHere()
    {
        m_stopped = true;
        m_low = m_high + 1;
    }

    ScanPlan m_plan;
    int64_t m_low, m_high; // the numbers not given out yet
    int32_t m_start;
    int32_t m_last;
    int32_t m_coveredFrom;
    int32_t m_listed = 0;
    bool m_stopped = false;
    bool m_memoryLow = false;
    bool m_cancelled = false;
};
