// The group scan by XHDR batches, and the part that holds the scan.
#include <algorithm>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net/user_feedback.h"
#include "news/group_scan.h"
#include "news/news_session.h"
#include "news/scan_reply.h"
#include "news/scan_step.h"
#include "platform/collections/low_memory.h"
#include "settings/settings.h"
#include "text/textutil.h"

namespace {

const char* const HeaderWords[5] = { "XHDR SUBJECT ", "XHDR FROM ", "XHDR LINES ", "XHDR DATE ", "XHDR XREF " };

// Adds an unread number, reporting a set that could not take it.
void addUnread(ReadState& state, int32_t n)
{
    if (!state.unread.add(n))
        reportError("Memory low - unable to complete operation");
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
    ReadState& state = current->ensureReadState();
    state.unread.removeBelow(group.first);
    if (int64_t(state.readTo) < int64_t(group.first) - 1)
        state.readTo = group.first - 1;
    if (state.readTo > group.last)
        state.readTo = group.last;
    int32_t start = state.unread.isEmpty() ? state.readTo + 1 : std::min(state.readTo, state.unread.lowest());
    int32_t last = group.last;
    if (group.count <= 0 || start > last)
        return;

    setProgress("Scanning");
    bool memoryLow = false;
    int64_t from = start;
    // The overview gives the same values in far fewer exchanges; a server
    // that refuses it hands the rest of the range to the header batches.
    if (settings().overview) {
        if (!probeOverview() || !scanOverview(from, last, memoryLow))
            return;
    }
    for (; from <= last; from += 10) {
        int32_t to = int32_t(from + 9 < last ? from + 9 : last);
        // A line that cannot be read ends the scan at once; what was listed stays.
        if (!scanBatch(int32_t(from), to, last, memoryLow))
            return;
        if (abortQuery())
            last = std::min(last, to);
    }
    clearProgress();
    if (memoryLow)
        reportError("Memory is low - please read some articles first");
    state.readTo = last;
}

bool GroupScan::scanBatch(int32_t from, int32_t to, int32_t& last, bool& memoryLow)
{
    ReadState& state = *m_session.currentGroup()->readState();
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

    ArticleItem* batch[10];
    int batchCount = 0;
    // reportUnexpectedReply has reported a reply that never came: that one report is
    // all, the scan stops and readTo stays.
    const bool empty = noArticlesInRange(reply);
    bool refused = !empty && reportUnexpectedReply(reply, 221);
    if (refused && replyNeverCame(reply))
        return false;
    if (!refused && !empty) {
        ScanStep step(from, to);
        // In ascending order, as the other headers' lines are matched; what
        // came before a line was lost stays listed.
        auto listStep = [&] {
            for (std::unique_ptr<ArticleItem>& item : step.takeInOrder()) {
                if (memoryLow)
                    break;
                ArticleItem* listed = listArticle(state, item, last, memoryLow);
                if (listed && batchCount < 10)
                    batch[batchCount++] = listed;
            }
        };
        const bool ended = forEachBlockLine(m_session.connection(), [&](std::string& line) {
            stepProgress();
            int32_t number = takeNumber(line);
            // Only numbers of the batch asked for are answers, each once.
            if (memoryLow || !step.wants(number) || !isUnreadInScan(state, number))
                return;
            auto item = std::make_unique<ArticleItem>();
            item->number = number;
            item->subject = line;
            step.take(std::move(item));
        });
        listStep();
        if (!ended)
            return blockLineLost();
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

ArticleItem* GroupScan::listArticle(
    ReadState& state, std::unique_ptr<ArticleItem>& item, int32_t& last, bool& memoryLow)
{
    const int32_t number = item->number;
    ArticleIndex& articles = m_session.articles();
    ArticleItem* listed = articles.insert(item);
    if (!listed) {
        articles.takeOverflow();
        memoryLow = true;
        last = number - 1;
        return nullptr;
    }
    if (reserveInUse()) {
        articles.removeItem(listed);
        memoryLow = true;
        last = number - 1;
        return nullptr;
    }
    addUnread(state, number);
    return listed;
}
