// Message IDs and References of the listed articles, for threads by References.
#include <algorithm>
#include <vector>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "news/group_scan.h"
#include "news/news_session.h"
#include "text/textutil.h"

namespace {

// XHDR of one header over [from, to]; each line whose number is listed sets
// that item's field. False when the reply or a line did not come (the
// connection is gone or silent); a refusal is no failure and is not
// reported: the fields stay empty and the subject rule threads those items.
bool readHeader(Connection& connection, const char* header, int32_t from, int32_t to,
    const std::vector<ArticleItem*>& byNumber, std::string ArticleItem::*field)
{
    const Reply reply
        = sendCommand(connection, std::string("XHDR ") + header + " " + numberText(from) + "-" + numberText(to));
    if (!replyIs(reply, 221))
        return !replyLost(reply);
    return forEachBlockLine(connection, [&](std::string& line) {
        const int32_t number = takeNumber(line);
        auto found = std::lower_bound(byNumber.begin(), byNumber.end(), number,
            [](const ArticleItem* item, int32_t n) { return item->number < n; });
        if (found != byNumber.end() && (*found)->number == number)
            (*found)->*field = line == "(none)" ? std::string() : line;
    });
}

} // namespace

bool GroupScan::fetchThreadHeaders()
{
    ArticleIndex& articles = m_session.articles();
    std::vector<ArticleItem*> byNumber;
    for (int i = 0; i < articles.count(); ++i)
        byNumber.push_back(&articles.at(i));
    std::sort(byNumber.begin(), byNumber.end(), [](auto* a, auto* b) { return a->number < b->number; });
    const int32_t from = byNumber.front()->number, to = byNumber.back()->number;
    Connection& connection = m_session.connection();
    return readHeader(connection, "MESSAGE-ID", from, to, byNumber, &ArticleItem::messageId)
        && readHeader(connection, "REFERENCES", from, to, byNumber, &ArticleItem::references);
}

void GroupScan::threadArticles(ThreadBy by)
{
    ArticleIndex& articles = m_session.articles();
    if (articles.empty())
        return;
    if (by == ThreadBy::References) {
        bool fetched = false;
        for (int i = 0; i < articles.count() && !fetched; ++i)
            fetched = !articles.at(i).messageId.empty();
        if (!fetched)
            fetchThreadHeaders();
        articles.threadByReferences();
    } else {
        articles.threadBySubject();
    }
    m_session.currentArticleMoved();
}
