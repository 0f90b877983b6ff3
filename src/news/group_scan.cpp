// The group scan by XHDR batches, and the part that holds the scan.
#include <algorithm>
#include <functional>
#include <optional>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net/user_feedback.h"
#include "news/group_scan.h"
#include "news/news_session.h"
#include "news/scan_question.h"
#include "news/scan_range.h"
#include "news/scan_reply.h"
#include "news/scan_step.h"
#include "platform/collections/low_memory.h"
#include "settings/settings.h"
#include "text/textutil.h"

namespace {

// The order is fixed: the first word's reply creates the items, and the switch in scanBatch picks
// the field to fill by the position of the other four.
const char* const HeaderWords[5] = { "XHDR SUBJECT ", "XHDR FROM ", "XHDR LINES ", "XHDR DATE ", "XHDR XREF " };

// Adds an unread number, reporting a set that could not take it.
void addUnread(ReadState& state, int32_t n)
{
    if (!state.unread.add(n))
        reportError("Memory low - unable to complete operation");
}

// Numbers per header batch: the five requests of ten articles each.
constexpr int32_t HeaderBatch = 10;

// How the current group is to be scanned: asks the user first when it holds
// more unread articles than scan-ask-above. None: the user cancelled.
std::optional<ScanPlan> planFor(
    const NewsSession& session, const ReadState& state, const NewsSession::GroupReply& group, int32_t start)
{
    const int64_t numbers = unreadNumbers(state, start, group.last);
    const int64_t articles = std::min<int64_t>(numbers, group.count);
    ScanChoice choice;
    const int32_t askAbove = settings().scanAskAbove;
    if (askAbove > 0 && articles > askAbove) {
        std::optional<ScanChoice> answer
            = askScanQuestion({ std::string(session.currentGroup()->name()), articles, askAbove });
        if (!answer)
            return std::nullopt;
        choice = *answer;
    }
    return planScan(numbers, articles, choice, ArticleIndex::Limit);
}

// The read state and the list after a scan from the newest down.
void finishNewestFirst(
    NewsSession& session, ReadState& state, const NewsSession::GroupReply& group, int32_t start, const ScanPass& pass)
{
    // Listed from the newest down: arranged as a scan from the oldest up
    // would have listed them.
    session.articles().threadBySubject();
    const int64_t leftOut = std::min(unreadNumbers(state, start, pass.coveredFrom() - 1),
        std::max<int64_t>(int64_t(group.count) - pass.listedCount(), 0));
    if (!pass.finishNewestFirst(state, group.last)) {
        reportError("Memory low - unable to complete operation");
        return;
    }
    if (pass.memoryLow())
        reportError("Memory is low - please read some articles first");
    else if (pass.quotaMet() && pass.listFull() && leftOut > 0)
        reportError(scanLeftOutText(session.currentGroup()->name(), pass.listedCount(), leftOut));
}

} // namespace

GroupScan::GroupScan(NewsSession& session)
    : m_session(session)
{
}

void GroupScan::scanGroup()
{
    m_session.setModified(true);
    m_session.emptyArticles();
    GroupEntry* current = m_session.currentGroup();
    if (!current)
        return;
    NewsSession::GroupReply group = m_session.groupCommand(*current);
    if (!group.ok)
        return;
    m_scoring.begin(current->name());
    ReadState& state = current->ensureReadState();
    state.unread.removeBelow(group.first);
    if (int64_t(state.readTo) < int64_t(group.first) - 1)
        state.readTo = group.first - 1;
    if (state.readTo > group.last)
        state.readTo = group.last;
    int32_t start = state.unread.isEmpty() ? state.readTo + 1 : std::min(state.readTo, state.unread.lowest());
    if (group.count <= 0 || start > group.last)
        return;

    std::optional<ScanPlan> plan = planFor(m_session, state, group, start);
    if (!plan)
        return;
    ScanPass pass(start, group.last, *plan);
    setProgress("Scanning");
    // The overview gives the same values in far fewer exchanges; a server
    // that refuses it hands the rest of the range to the header batches.
    if (settings().overview) {
        if (!probeOverview() || !scanOverview(pass))
            return;
    }
    while (!pass.done()) {
        const NumberRange batch = pass.next(HeaderBatch);
        // A line that cannot be read ends the scan at once; what was listed stays.
        if (!scanBatch(batch, pass))
            return;
        pass.stepRead(batch);
        if (abortQuery())
            pass.cancel(batch);
    }
    clearProgress();
    if (pass.order() == ScanOrder::OldestFirst) {
        if (pass.memoryLow())
            reportError("Memory is low - please read some articles first");
        state.readTo = pass.last();
    } else {
        finishNewestFirst(m_session, state, group, start, pass);
    }
    // Scored once the listed articles and the read state are final, so that
    // what the score marks read stays read in either order.
    m_scoring.score(m_session.connection(), m_session.articles(), *current);
}

bool GroupScan::scoreTarget(int index, ScoreTarget& target)
{
    ArticleIndex& articles = m_session.articles();
    if (index < 0 || index >= articles.count())
        return false;
    return m_scoring.target(m_session.connection(), articles.at(index), target);
}

bool GroupScan::rescoreArticles()
{
    GroupEntry* current = m_session.currentGroup();
    if (!current)
        return true;
    const ArticleItem* article = m_session.currentArticle();
    const int32_t number = article ? article->number : 0;
    const bool answered = m_scoring.rescore(m_session.connection(), m_session.articles(), *current);
    m_session.currentArticleKept(number);
    return answered;
}

bool GroupScan::scanBatch(const NumberRange& batchRange, ScanPass& pass)
{
    ReadState& state = *m_session.currentGroup()->readState();
    const int32_t from = batchRange.from, to = batchRange.to;
    std::string range = numberText(from) + "-" + numberText(to);
    bool batched = settings().batching;
    Reply reply;
    if (batched) {
        std::vector<std::string> requests;
        for (int h = 0; h < 5; ++h)
            requests.push_back(HeaderWords[h] + range);
        reply = m_session.command(requests);
    } else {
        reply = m_session.command(HeaderWords[0] + range);
    }

    ArticleItem* batch[HeaderBatch];
    int batchCount = 0;
    // reportUnexpectedReply has reported a reply that never came: that one report is
    // all, the scan stops and readTo stays.
    const bool empty = noArticlesInRange(reply);
    bool refused = !empty && reportUnexpectedReply(reply, 221);
    if (refused && replyNeverCame(reply))
        return false;
    if (!refused && !empty) {
        ScanStep step(from, to);
        const bool ended = forEachBlockLine(m_session.connection(), [&](std::string& line) {
            stepProgress();
            int32_t number = takeNumber(line);
            // Only numbers of the batch asked for are answers, each once.
            if (pass.stopped() || !step.wants(number) || !isUnreadInScan(state, number))
                return;
            auto item = std::make_unique<ArticleItem>();
            item->number = number;
            item->subject = line;
            step.take(std::move(item));
        });
        // What came before a line was lost stays listed.
        listStep(step, pass, [&](ArticleItem* listed) {
            if (batchCount < HeaderBatch)
                batch[batchCount++] = listed;
        });
        if (!ended)
            return blockLineLost();
        // The other headers' lines are matched in ascending order; newest
        // first listed them descending.
        if (pass.order() == ScanOrder::NewestFirst)
            std::reverse(batch, batch + batchCount);
    }

    for (int h = 1; h < 5; ++h) {
        if (batched)
            readReply(m_session.connection(), reply);
        else
            reply = m_session.command(HeaderWords[h] + range);
        if (noArticlesInRange(reply))
            continue;
        if (reportUnexpectedReply(reply, 221)) {
            if (replyNeverCame(reply))
                return false;
            continue;
        }
        int next = 0;
        const bool ended = forEachBlockLine(m_session.connection(), [&](std::string& line) {
            int32_t number = takeNumber(line);
            if (number < from || number > to)
                return;
            // The lines come in ascending order and a server leaves out the
            // line of an article that lacks the header: items below this
            // number have no line here and keep that field empty.
            while (next < batchCount && batch[next]->number < number)
                ++next;
            if (next >= batchCount || number != batch[next]->number)
                return;
            ArticleItem& item = *batch[next++];
            switch (h) {
            case 1:
                m_scoring.noteFrom(item.number, line);
                item.author = ExtractName(line);
                break;
            case 2:
                item.lines = headerValue(line);
                break;
            case 3:
                item.date = headerValue(line);
                break;
            default:
                item.xref = headerValue(line);
                break;
            }
        });
        if (!ended)
            return blockLineLost();
    }
    return true;
}

bool GroupScan::isUnreadInScan(const ReadState& state, int32_t number)
{
    return number > state.readTo || state.unread.contains(number);
}

void GroupScan::listStep(ScanStep& step, ScanPass& pass, const std::function<void(ArticleItem*)>& onListed)
{
    ReadState& state = *m_session.currentGroup()->readState();
    ArticleIndex& articles = m_session.articles();
    std::vector<std::unique_ptr<ArticleItem>> items = step.takeInOrder();
    const size_t count = pass.listedOf(items.size());
    // Oldest first in ascending order, as the list shows them; newest first
    // from the newest down, so that where the scan stops everything above
    // is listed.
    for (size_t i = 0; i < count && !pass.stopped(); ++i) {
        std::unique_ptr<ArticleItem>& item
            = pass.order() == ScanOrder::OldestFirst ? items[i] : items[items.size() - 1 - i];
        const int32_t number = item->number;
        ArticleItem* listed = articles.insert(item);
        if (!listed) {
            articles.takeOverflow();
            pass.refused(number);
            return;
        }
        if (reserveInUse()) {
            articles.removeItem(listed);
            pass.refused(number);
            return;
        }
        addUnread(state, number);
        pass.listed(number);
        if (onListed)
            onListed(listed);
    }
}
