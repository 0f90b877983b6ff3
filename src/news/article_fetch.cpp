// Fetching the current article into the session's ArticleText.
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "news/text_lines.h"
#include "platform/collections/low_memory.h"
#include "settings/textutil.h"

namespace {

void rotate13(std::string& text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char('a' + (c - 'a' + 13) % 26);
        else if (c >= 'A' && c <= 'Z')
            c = char('A' + (c - 'A' + 13) % 26);
    }
}

bool startsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// Header lines: wrapped at `width` columns, or stored whole (a header line
// longer than 255 characters continues on further display lines).
void addDisplayText(ArticleText& text, std::string line, Wrap wrap, int width)
{
    do {
        text.addLine(wrap == Wrap::On ? takeWrappedLine(line, width) : takeDisplayLine(line, int(MaxText)));
    } while (!line.empty());
}

} // namespace

void NewsSession::fetchArticle(Wrap wrap, Headers headers, Rot13 rot13, int width)
{
    m_articleText.clear();
    if (!m_currentArticle)
        return;
    std::string reply = command("ARTICLE " + numberText(m_currentArticle->number));
    if (checkReply(reply, 220))
        return;
    setProgress("Reading");

    ArticleHeaders& values = m_articleText.headers;
    struct Name {
        const char* name;
        std::string ArticleHeaders::*value;
        bool shortView;
    };
    static const Name names[] = {
        { "From", &ArticleHeaders::from, true },
        { "Date", &ArticleHeaders::date, true },
        { "Subject", &ArticleHeaders::subject, true },
        { "Keywords", &ArticleHeaders::keywords, true },
        { "Summary", &ArticleHeaders::summary, true },
        { "Newsgroups", &ArticleHeaders::newsgroups, false },
        { "References", &ArticleHeaders::references, false },
        { "Distribution", &ArticleHeaders::distribution, false },
        { "Message-ID", &ArticleHeaders::messageId, false },
        { "Reply-To", &ArticleHeaders::replyTo, false },
    };

    bool ended = false;
    std::string line, tail;
    for (;;) {
        // Stop at once when a line does not come; the progress display stays.
        if (!readWholeTextLine(m_connection, line, &tail))
            return;
        stepProgress();
        line = expandTabs(line);
        if (line == ".") {
            ended = true;
            break;
        }
        if (line.empty())
            break;
        if (startsWith(line, ".."))
            line.erase(0, 1);
        if (headers == Headers::Full)
            addDisplayText(m_articleText, line + tail, wrap, width);
        for (const Name& name : names) {
            if (!startsWith(line, name.name))
                continue;
            values.*name.value = restAfterFirstWord(line);
            if (headers == Headers::Short && name.shortView)
                addDisplayText(m_articleText, line + tail, wrap, width);
            break;
        }
    }

    if (!ended) {
        m_articleText.addLine("");
        while (!ended) {
            std::string buffer;
            bool complete = false;
            if (!m_connection.readLine(buffer, 255, complete))
                return;
            if (buffer == ".") {
                ended = true;
                break;
            }
            if (startsWith(buffer, ".."))
                buffer.erase(0, 1);
            for (;;) {
                std::string piece
                    = wrap == Wrap::On ? takeWrappedLine(buffer, width) : takeDisplayLine(buffer, int(MaxText));
                if (rot13 == Rot13::On)
                    rotate13(piece);
                m_articleText.addLine(piece);
                stepProgress();
                if (complete && buffer.empty())
                    break;
                if (!complete && buffer.size() < MaxText) {
                    std::string more;
                    if (!m_connection.readLine(more, uint8_t(MaxText - buffer.size()), complete))
                        return;
                    buffer += more;
                    // A line of exactly 255 characters: its end came alone
                    // and makes no display line of its own.
                    if (complete && buffer.empty())
                        break;
                }
            }
        }
    }
    clearProgress();
    if (m_articleText.takeOverflow() || reserveInUse())
        reportError("Low memory - unable to completely load article");
}
