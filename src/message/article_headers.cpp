/*
 * Maps the start of a header line to the ArticleHeaders member that holds its value, through one
 * fixed table. The caller stores the value through the returned member pointer.
 */
#include "message/article_headers.h"

namespace {

const ArticleHeaderName headerNames[] = {
    { "From", &ArticleHeaders::from, true, true },
    { "Date", &ArticleHeaders::date, true, true },
    { "Subject", &ArticleHeaders::subject, true, true },
    { "Keywords", &ArticleHeaders::keywords, true, true },
    { "Summary", &ArticleHeaders::summary, true, true },
    { "Reply-To", &ArticleHeaders::replyTo, false, true },
    { "Newsgroups", &ArticleHeaders::newsgroups, false, false },
    { "References", &ArticleHeaders::references, false, false },
    { "Distribution", &ArticleHeaders::distribution, false, false },
    { "Message-ID", &ArticleHeaders::messageId, false, false },
    { "Followup-To", &ArticleHeaders::followupTo, false, false },
};

} // namespace

const ArticleHeaderName* matchArticleHeader(std::string_view line)
{
    // substr stops at the line's end, so a line shorter than the name, even an empty one, simply
    // fails to match. The pointer returned is into the static table and stays valid.
    for (const ArticleHeaderName& header : headerNames)
        if (line.substr(0, header.name.size()) == header.name)
            return &header;
    return nullptr;
}
