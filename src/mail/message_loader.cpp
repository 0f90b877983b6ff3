#include "mail/message_loader.h"

#include "mail/folder_format.h"
#include "text/textutil.h"

namespace {

struct HeaderName {
    std::string_view name;
    std::string ArticleHeaders::*value;
    bool shown;
};

// Tested in this order, each as the exact beginning of the line.
const HeaderName headerNames[] = {
    { "From", &ArticleHeaders::from, true },
    { "Date", &ArticleHeaders::date, true },
    { "Subject", &ArticleHeaders::subject, true },
    { "Keywords", &ArticleHeaders::keywords, true },
    { "Summary", &ArticleHeaders::summary, true },
    { "Reply-To", &ArticleHeaders::replyTo, true },
    { "Newsgroups", &ArticleHeaders::newsgroups, false },
    { "References", &ArticleHeaders::references, false },
    { "Distribution", &ArticleHeaders::distribution, false },
    { "Message-ID", &ArticleHeaders::messageId, false },
};

} // namespace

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
    for (const HeaderName& header : headerNames) {
        if (line.substr(0, header.name.size()) == header.name) {
            m_text.headers.*header.value = restAfterFirstWord(line);
            shown = header.shown;
            break;
        }
    }
    if (m_headers == Headers::Full || line.empty() || shown)
        m_text.addLine(line);
    if (line.empty())
        m_inBody = true;
    return !last;
}
