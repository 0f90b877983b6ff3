// The group scan from the server's overview: one XOVER (or OVER) per step of
// a thousand numbers instead of five XHDR commands per ten, with the next
// request always written before the reply ahead of it is read, so the server
// never waits for the client. The items, their order and the read state are
// those of the header batches.
#include <algorithm>
#include <memory>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net/user_feedback.h"
#include "news/group_scan.h"
#include "news/news_session.h"
#include "news/overview.h"
#include "news/scan_reply.h"
#include "news/scan_step.h"
#include "text/textutil.h"

namespace {

// Numbers per overview request: a few hundred kilobytes of reply, so a
// request and its reply in flight keep the link busy.
constexpr int32_t OverviewStep = 1000;

// An overview line is longer than a header line: it holds every field, and
// References may run to thousands of characters before Xref.
constexpr size_t OverviewLineLimit = 65536;

// The first word of a capability line, upper-cased (labels are case-insensitive).
std::string capabilityLabel(const std::string& line)
{
    return upperCase(firstWord(line));
}

// A reply that never came is reported once (a cancelled one not: the user
// knows) and ends the scan.
bool neverCame(const Reply& reply)
{
    if (!replyNeverCame(reply))
        return false;
    if (reply.failure() != ReplyFailure::Cancelled)
        reportError(reply.text());
    return true;
}

// Reads a block whose lines are of no use. False when a line never came
// (reported).
bool passOverBlock(Connection& connection)
{
    return forEachBlockLine(connection, [](const std::string&) {}) || blockLineLost();
}

// Reads the reply to a request whose range is no longer wanted, so the
// connection stays in step. False when it never came (reported).
bool passOverReply(Connection& connection, Reply& reply)
{
    readReply(connection, reply);
    if (neverCame(reply))
        return false;
    return !replyIs(reply, 224) || passOverBlock(connection);
}

} // namespace

bool GroupScan::probeOverview()
{
    if (m_overviewOffer != OverviewOffer::Unknown)
        return true;
    Reply reply = m_session.command("CAPABILITIES");
    if (neverCame(reply))
        return false;
    // A server that lists its capabilities says whether it has OVER; one that
    // does not know CAPABILITIES may still answer XOVER.
    OverviewOffer offer = OverviewOffer::Xover;
    if (replyIs(reply, 101)) {
        offer = OverviewOffer::None;
        const bool ended = forEachBlockLine(m_session.connection(), [&offer](const std::string& line) {
            if (capabilityLabel(line) == "OVER")
                offer = OverviewOffer::Over;
        });
        if (!ended)
            return blockLineLost();
    }
    m_overviewOffer = OverviewOffer::None;
    if (offer == OverviewOffer::None)
        return true;
    reply = m_session.command("LIST OVERVIEW.FMT");
    if (neverCame(reply))
        return false;
    if (!replyIs(reply, 215))
        return true;
    OverviewFormat format;
    if (!forEachBlockLine(m_session.connection(), [&format](const std::string& line) { format.addEntry(line); }))
        return blockLineLost();
    m_overviewFormat = format;
    if (format.usable())
        m_overviewOffer = offer;
    return true;
}

bool GroupScan::scanOverview(ScanPass& pass)
{
    if (m_overviewOffer != OverviewOffer::Over && m_overviewOffer != OverviewOffer::Xover)
        return true;
    const std::string word = m_overviewOffer == OverviewOffer::Over ? "OVER " : "XOVER ";
    auto request
        = [&word](const NumberRange& range) { return word + numberText(range.from) + "-" + numberText(range.to); };

    ReadState& state = *m_session.currentGroup()->readState();
    NumberRange current = pass.next(OverviewStep);
    NumberRange ahead {};
    bool requestAhead = !pass.done();
    Reply reply;
    if (requestAhead) {
        ahead = pass.next(OverviewStep);
        reply = sendCommands(m_session.connection(), { request(current), request(ahead) });
    } else {
        reply = sendCommand(m_session.connection(), request(current));
    }

    for (;;) {
        if (neverCame(reply))
            return false;
        // A range that holds no articles (expired or cancelled ones) is
        // answered 423 by OVER: nothing to list, and the scan goes on.
        const bool empty = noArticlesInRange(reply);
        if (!empty && !replyIs(reply, 224)) {
            // Refused: the header batches go on from this range, now and in
            // later scans. A request written behind it is answered first.
            m_overviewOffer = OverviewOffer::None;
            if (requestAhead && !passOverReply(m_session.connection(), reply))
                return false;
            pass.askAgainFrom(current);
            return true;
        }
        ScanStep step(current.from, current.to);
        auto takeLine = [&](const std::string& line) {
            stepProgress();
            OverviewValues values = parseOverviewLine(line, m_overviewFormat);
            const int32_t number = values.number;
            // Only numbers of the range asked for are answers, each once.
            if (pass.stopped() || !step.wants(number) || !isUnreadInScan(state, number))
                return;
            m_scoring.noteOverview(number, line, m_overviewFormat);
            auto item = std::make_unique<ArticleItem>();
            item->number = number;
            item->subject = std::move(values.subject);
            item->author = ExtractName(values.from);
            item->lines = headerValue(values.lines);
            item->date = headerValue(values.date);
            item->xref = headerValue(values.xref);
            step.take(std::move(item));
        };
        const bool ended = empty || forEachBlockLine(m_session.connection(), takeLine, OverviewLineLimit);
        // What came before a line was lost stays listed.
        listStep(step, pass);
        if (!ended)
            return blockLineLost();
        pass.stepRead(current);
        if (abortQuery())
            pass.cancel(current);
        if (!requestAhead)
            return true;
        current = ahead;
        // Cancelled, or the list has what it wants: the range asked for
        // ahead is not wanted any more, but its reply is on its way.
        if (pass.stopped())
            return passOverReply(m_session.connection(), reply);
        requestAhead = !pass.done();
        if (requestAhead) {
            ahead = pass.next(OverviewStep);
            // Sends the next request; what comes back is the reply to the one before.
            reply = sendCommand(m_session.connection(), request(ahead));
        } else {
            readReply(m_session.connection(), reply);
        }
    }
}
