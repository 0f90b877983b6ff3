// Group scan, article index selection and marking, list line formatting.
#include <algorithm>

#include "mime/encoded_words.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "news/scan_reply.h"
#include "news/scan_step.h"
#include "platform/collections/low_memory.h"
#include "settings/settings.h"
#include "text/textutil.h"
#include "text/utf8_lines.h"

void NewsSession::emptyArticles()
{
    m_articles.clear();
    m_currentArticle = nullptr;
    m_currentArticleIndex = -1;
    m_articleText.clear();
}

void NewsSession::selectGroup(int index)
{
    if (index >= 0 && index < m_subscribedGroups.count()) {
        m_currentGroup = &m_subscribedGroups.at(index);
        m_currentGroupIndex = index;
    } else {
        m_currentGroup = nullptr;
        m_currentGroupIndex = -1;
    }
    emptyArticles();
}

void NewsSession::selectArticle(int index)
{
    if (index >= 0 && index < m_articles.count()) {
        m_currentArticle = &m_articles.at(index);
        m_currentArticleIndex = index;
    } else {
        m_currentArticle = nullptr;
        m_currentArticleIndex = -1;
    }
    m_articleText.clear();
}

int32_t NewsSession::articleNumber(int index) const
{
    if (index < 0 || index >= m_articles.count())
        return 0;
    return m_articles.at(index).number;
}

namespace {

constexpr char HighScoreMark = '*';

const char* const HeaderWords[5] = { "XHDR SUBJECT ", "XHDR FROM ", "XHDR LINES ", "XHDR DATE ", "XHDR XREF " };

} // namespace

void NewsSession::scanGroup()
{
    m_modified = true;
    emptyArticles();
    if (!m_currentGroup)
        return;
    GroupReply group = groupCommand(*m_currentGroup);
    if (!group.ok)
        return;
    m_scoring.begin(m_currentGroup->name());
    ReadState& state = m_currentGroup->ensureReadState();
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
    m_scoring.score(m_connection, m_articles, *m_currentGroup);
}

bool NewsSession::scoreTarget(int index, ScoreTarget& target)
{
    if (index < 0 || index >= m_articles.count())
        return false;
    return m_scoring.target(m_connection, m_articles.at(index), target);
}

bool NewsSession::rescoreArticles()
{
    if (!m_currentGroup)
        return true;
    const int32_t current = m_currentArticle ? m_currentArticle->number : 0;
    const bool answered = m_scoring.rescore(m_connection, m_articles, *m_currentGroup);
    m_currentArticle = nullptr;
    m_currentArticleIndex = -1;
    for (int i = 0; i < m_articles.count() && current; ++i) {
        if (m_articles.at(i).number == current) {
            m_currentArticle = &m_articles.at(i);
            m_currentArticleIndex = i;
        }
    }
    return answered;
}

bool NewsSession::scanBatch(int32_t from, int32_t to, int32_t& last, bool& memoryLow)
{
    ReadState& state = *m_currentGroup->readState();
    std::string range = numberText(from) + "-" + numberText(to);
    bool batched = settings().batching;
    std::string reply;
    if (batched) {
        std::vector<std::string> requests;
        for (int h = 0; h < 5; ++h)
            requests.push_back(HeaderWords[h] + range);
        reply = command(requests);
    } else {
        reply = command(HeaderWords[0] + range);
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
        const bool ended = forEachBlockLine(m_connection, [&](std::string& line) {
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
            readReply(m_connection, reply);
        else
            reply = command(HeaderWords[h] + range);
        if (noArticlesInRange(reply))
            continue;
        if (reportUnexpectedReply(reply, 221)) {
            if (replyNeverCame(reply))
                return false;
            continue;
        }
        int next = 0;
        const bool ended = forEachBlockLine(m_connection, [&](std::string& line) {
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

bool NewsSession::isUnreadInScan(const ReadState& state, int32_t number)
{
    return number > state.readTo || state.unread.contains(number);
}

ArticleItem* NewsSession::listArticle(
    ReadState& state, std::unique_ptr<ArticleItem>& item, int32_t& last, bool& memoryLow)
{
    const int32_t number = item->number;
    ArticleItem* listed = m_articles.insert(item);
    if (!listed) {
        m_articles.takeOverflow();
        memoryLow = true;
        last = number - 1;
        return nullptr;
    }
    if (reserveInUse()) {
        m_articles.removeItem(listed);
        memoryLow = true;
        last = number - 1;
        return nullptr;
    }
    addUnread(state, number);
    return listed;
}

void NewsSession::markArticle(int index, bool read)
{
    m_modified = true;
    if (index < 0 || index >= m_articles.count() || !m_currentGroup)
        return;
    const ArticleItem& item = m_articles.at(index);
    markInGroup(*m_currentGroup, item.number, read);
    if (item.xref.empty())
        return;
    std::string words = restAfterFirstWord(item.xref);
    while (!words.empty()) {
        std::string word;
        splitFirstWord(word, words);
        if (word.empty())
            break;
        std::string name;
        splitAt(name, word, ':');
        int32_t number = toNumber(word);
        GroupEntry* group = m_allGroups.find(name);
        if (group && group->isSubscribed() && number > 0)
            markInGroup(*group, number, read);
    }
}

bool NewsSession::isArticleRead(int index)
{
    if (index < 0 || index >= m_articles.count() || !m_currentGroup)
        return false;
    return m_currentGroup->isArticleRead(m_articles.at(index).number);
}

std::string NewsSession::formatArticleLine(int index, int format, int maxLength, int authorWidth)
{
    if (!m_currentGroup || index < 0 || index >= m_articles.count())
        return {};
    const ArticleItem& item = m_articles.at(index);
    std::string line;
    line += isArticleRead(index) ? '\xBB' : ' ';
    // A high score marks the article where the blank after the read mark was.
    line += item.high ? HighScoreMark : ' ';
    // Encoded words are decoded for the line only; the item keeps the bytes
    // the server sent. Decoded text is UTF-8, cut by characters.
    const std::string subject = decodeHeaderText(item.subject);
    const std::string author = decodeHeaderText(item.author);
    auto authorPart = [&author](int width) { return std::string(utf8Prefix(author, size_t(width > 0 ? width : 0))); };
    switch (format) {
    case 1:
        line += numberText(item.number) + " " + subject;
        break;
    case 2:
        line += subject;
        if (!item.lines.empty())
            line += " (" + item.lines + " lines)";
        break;
    case 3:
        line += authorPart(authorWidth + 1) + "\t" + subject;
        break;
    case 4:
        line += authorPart(authorWidth - int(item.lines.size())) + "\t" + item.lines + "\t" + subject;
        break;
    default:
        break;
    }
    if (maxLength >= 0 && line.size() > size_t(maxLength))
        line = std::string(utf8Cut(line, size_t(maxLength)));
    return line;
}
