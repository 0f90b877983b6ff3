// The session's reading position: the current group, its article list and
// the current article, and the lines the list shows.
#include "mime/encoded_words.h"
#include "news/news_session.h"
#include "text/textutil.h"
#include "text/utf8_lines.h"

namespace {

constexpr char HighScoreMark = '*';

} // namespace

// The current article points into m_articles, so pointer, index and text are dropped together with
// the list.
void NewsSession::emptyArticles()
{
    m_articles.clear();
    m_currentArticle = nullptr;
    m_currentArticleIndex = -1;
    m_articleText.clear();
}

// An index out of range, such as -1, selects no group. The articles are emptied either way, even
// when the same group is chosen again.
void NewsSession::selectGroup(int index)
{
    if (index >= 0 && index < subscribedGroups().count()) {
        m_currentGroup = &subscribedGroups().at(index);
        m_currentGroupIndex = index;
    } else {
        m_currentGroup = nullptr;
        m_currentGroupIndex = -1;
    }
    emptyArticles();
}

// The loaded text belongs to the article being left, so it is cleared even when the index selects
// none.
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

// 0 stands for no such article, and currentArticleKept takes it as nothing to look for.
int32_t NewsSession::articleNumber(int index) const
{
    if (index < 0 || index >= m_articles.count())
        return 0;
    return m_articles.at(index).number;
}

// Unlike selectGroup(-1), this keeps the article list and the current article.
void NewsSession::leaveCurrentGroup()
{
    m_currentGroup = nullptr;
    m_currentGroupIndex = -1;
}

// For a subscribed list whose order changed: the pointer still holds, and only the position is
// looked up again, by name.
void NewsSession::currentGroupMoved()
{
    if (m_currentGroup)
        m_currentGroupIndex = subscribedGroups().indexOf(m_currentGroup->name());
}

// Finds the article by its address, so it relies on the items keeping their place in memory. If
// the article is not in the list, the index is -1 and the pointer stays as it was.
void NewsSession::currentArticleMoved()
{
    m_currentArticleIndex = -1;
    for (int i = 0; i < m_articles.count(); ++i)
        if (&m_articles.at(i) == m_currentArticle)
            m_currentArticleIndex = int16_t(i);
}

// Finds the article by its number instead of its address, so it also works when the items were
// replaced; the old pointer is dropped without being read.
void NewsSession::currentArticleKept(int32_t number)
{
    m_currentArticle = nullptr;
    m_currentArticleIndex = -1;
    for (int i = 0; i < m_articles.count() && number; ++i) {
        if (m_articles.at(i).number == number) {
            m_currentArticle = &m_articles.at(i);
            m_currentArticleIndex = i;
        }
    }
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
    // A negative width cast to size_t would be huge, so it counts as 0.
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
        // The author gives up the room the line count takes: authorWidth 20 and a count of "123"
        // leave 17 characters.
        line += authorPart(authorWidth - int(item.lines.size())) + "\t" + item.lines + "\t" + subject;
        break;
    default:
        break;
    }
    // A negative maxLength means no limit.
    if (maxLength >= 0 && line.size() > size_t(maxLength))
        line = std::string(utf8Cut(line, size_t(maxLength)));
    return line;
}
