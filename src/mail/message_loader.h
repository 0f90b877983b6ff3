#pragma once
// Turns the stored lines of one message, after its separator, into what the
// viewer shows: the display lines and the header values of an ArticleText.
// No I/O: the caller reads the lines and feeds them until feed says the
// message has ended.
//
// The header ends at an empty line, the next separator or the end of the
// file; the body at the next separator or the end of the file. A separator is
// never taken into the text.
#include <string_view>

#include "news/article_text.h"
#include "news/news_session.h"

class MessageLoader {
public:
    // `text` is filled as lines come; the loader does not clear it first.
    // Headers::Short shows only the header lines a reader needs (From, Date,
    // Subject, Keywords, Summary, Reply-To); Headers::Full shows them all.
    MessageLoader(ArticleText& text, Headers headers);

    // Feeds the next line, with whether the file ends after it. False once
    // the message has ended; the caller then feeds no more. The first line
    // comes right after the separator and is fed even at the end of the file
    // (as the empty line a read there gives).
    bool feed(std::string_view line, bool last);

private:
    bool headerLine(std::string_view line, bool last);

    ArticleText& m_text;
    Headers m_headers;
    bool m_inBody = false;
};
