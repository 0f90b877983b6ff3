#include "mail/message_loader.h"

#include "mail/folder_format.h"
#include "news/article_headers.h"
#include "text/textutil.h"

MessageLoader::MessageLoader(ArticleText& text, Headers headers)
    : m_text(text)
    , m_headers(headers)
{
}

bool MessageLoader::feed(std::string_view line, bool last)
{
    // The next message's separator ends this one, in the header as in the
    // body.
    if (isSeparator(line))
        return false;
    if (!m_inBody)
        return headerLine(line, last);
    m_text.addLine(expandTabs(line));
    return !last;
}

bool MessageLoader::headerLine(std::string_view line, bool last)
{
    bool shown = false;
    if (const ArticleHeaderName* header = matchArticleHeader(line)) {
        m_text.headers.*header->value = restAfterFirstWord(line);
        shown = header->shownInMessage;
    }
    if (m_headers == Headers::Full || line.empty() || shown)
        m_text.addLine(line);
    if (line.empty())
        m_inBody = true;
    return !last;
}
