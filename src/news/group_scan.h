#pragma once
// The scan of the current group: the unread articles listed from the
// server's overview or from XHDR batches, and the headers that thread them
// by References.
//
// The articles go into the session's article index; what the server offers
// for the scan is found out once per connection. The session that owns this
// part outlives it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "news/article_index.h"
#include "news/overview.h"
#include "news/scan_range.h"
#include "news/scan_scoring.h"

class NewsSession;
class ScanStep;
struct ReadState;

class GroupScan {
public:
    explicit GroupScan(NewsSession& session);
    GroupScan(const GroupScan&) = delete;
    GroupScan& operator=(const GroupScan&) = delete;

    void scanGroup();
    // Arranges the listed articles by References (fetching message IDs and
    // References of the listed range with XHDR first, once per scan) or by
    // subject again. A server that refuses those XHDR commands leaves every
    // article to the subject rule. The current article stays current, at its
    // new index.
    void threadArticles(ThreadBy by);
    // Scores the listed articles again after the score file changed (a rule
    // was added); the current article stays current unless it was killed.
    // False when the server did not answer a header the rules need.
    bool rescoreArticles();
    // The listed article's values for a new score rule. False when the
    // server did not answer (reported) or the index is outside the list.
    bool scoreTarget(int index, ScoreTarget& target);
    // Another connection may lead to another server: the next scan asks
    // again what it offers.
    void forgetServerOffer() { m_overviewOffer = OverviewOffer::Unknown; }

private:
    bool fetchThreadHeaders();
    // The header batch of `range`: its articles listed as the pass says.
    // False when a reply or line never came (reported).
    bool scanBatch(const NumberRange& range, ScanPass& pass);
    // True when the article is to be listed: above readTo or in the unread set.
    static bool isUnreadInScan(const ReadState& state, int32_t number);
    // Lists the step's articles that the pass wants and adds each to the
    // unread set; on overflow or a reserve in use releases the article and
    // tells the pass, which stops. onListed gets each listed item.
    void listStep(ScanStep& step, ScanPass& pass, const std::function<void(ArticleItem*)>& onListed = {});
    // Asks the server once per connection whether the scan can take its
    // values from the overview. False when a reply never came (reported).
    bool probeOverview();
    // Lists the pass's ranges from the overview, in steps, each request
    // written before the reply ahead of it is read. False when a reply or
    // line never came (reported). A refused request gives its range and the
    // rest back to the pass for the header batches.
    bool scanOverview(ScanPass& pass);

    NewsSession& m_session;
    // What the server of this connection offers for the scan; found out by
    // the first scan after open.
    enum class OverviewOffer : uint8_t { Unknown, Over, Xover, None };
    OverviewOffer m_overviewOffer = OverviewOffer::Unknown;
    OverviewFormat m_overviewFormat;
    ScanScoring m_scoring;
};
