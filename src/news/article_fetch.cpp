// Fetching the current article into the session's ArticleText.
#include "message/article_headers.h"
#include "mime/encoded_words.h"
#include "mime/mime_body.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "platform/collections/low_memory.h"
#include "text/textutil.h"
#include "text/utf8_lines.h"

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

// The server's answer to ARTICLE for a message ID it does not have.
constexpr int32_t NoSuchArticle = 430;

// How much of a header line longer than 255 characters is kept for display.
constexpr size_t MaxHeaderTail = 4096;

// Header lines: wrapped at `width` columns, or stored whole (a header line
// longer than 255 characters continues on further display lines).
void addDisplayText(ArticleText& text, std::string line, Wrap wrap, int width)
{
    do {
        text.addLine(wrap == Wrap::On ? takeWrappedLine(line, width) : takeDisplayLine(line, int(MaxText)));
    } while (!line.empty());
}

// Decoded text is UTF-8: wrapped and cut by characters.
void addDecodedText(ArticleText& text, std::string line, Wrap wrap, int width, Rot13 rot13)
{
    do {
        std::string shown
            = wrap == Wrap::On ? takeUtf8WrappedLine(line, width) : takeUtf8DisplayLine(line, int(MaxText));
        if (rot13 == Rot13::On)
            rotate13(shown);
        text.addLine(shown);
    } while (!line.empty());
}

// Body text as it came: wrapped at `width` columns, or cut into display
// lines of 255 characters.
void addPlainText(ArticleText& text, std::string buffer, Wrap wrap, int width, Rot13 rot13)
{
    do {
        std::string shown = wrap == Wrap::On ? takeWrappedLine(buffer, width) : takeDisplayLine(buffer, int(MaxText));
        if (rot13 == Rot13::On)
            rotate13(shown);
        text.addLine(shown);
    } while (!buffer.empty());
}

// How much of one body line of a MIME article is kept for decoding.
constexpr size_t MaxMimeLine = 1 << 20;

constexpr size_t MaxMimeBody = MimeBodyLimitMegabytes << 20;

// True when the next body line would take what is kept past the limit. Only
// whole lines are kept, so no base64 or quoted-printable line is cut.
bool pastMimeLimit(size_t kept, size_t line)
{
    return kept + line + 1 > MaxMimeBody;
}

} // namespace

std::string articleOverLimitNotice()
{
    return "[The article is longer than " + numberText(int32_t(MimeBodyLimitMegabytes))
        + " MB: the rest was not fetched]";
}

NewsSession::Fetched NewsSession::fetchArticle(Wrap wrap, Headers headers, Rot13 rot13, int width)
{
    m_articleText.clear();
    if (!m_currentArticle)
        return Fetched::Failed;
    Reply reply = command("ARTICLE " + numberText(m_currentArticle->number));
    if (reportUnexpectedReply(reply, 220))
        return Fetched::Failed;
    return readArticle(wrap, headers, rot13, width) ? Fetched::Whole : Fetched::CutOff;
}

NewsSession::Lookup NewsSession::fetchArticleById(
    const std::string& messageId, Wrap wrap, Headers headers, Rot13 rot13, int width)
{
    m_articleText.clear();
    Reply reply = command("ARTICLE " + messageId);
    if (replyIs(reply, NoSuchArticle))
        return Lookup::Unknown;
    if (reportUnexpectedReply(reply, 220))
        return Lookup::Failed;
    // Cut off or not, what came is shown, with word of a cut.
    readArticle(wrap, headers, rot13, width);
    return Lookup::Shown;
}

void NewsSession::showCutOff()
{
    m_articleText.addLine("");
    m_articleText.addLine(ArticleCutOffNotice);
    clearProgress();
    showStatus(ArticleCutOffNotice);
}

bool NewsSession::readArticle(Wrap wrap, Headers headers, Rot13 rot13, int width)
{
    setProgress("Reading");

    ArticleHeaders& values = m_articleText.headers;
    // Header lines are traced, body lines are not.
    TextBlockReader block(m_connection, LineTrace::On);
    bool ended = false;
    std::string whole, line, tail;
    // The header as it came, for the MIME decoder of the body.
    std::string rawHeader;
    bool mime = false;
    // A shown header line with encoded words waits for its continuation
    // lines: an encoded text is often folded between two words.
    std::string encodedShown;
    std::string* foldedValue = nullptr; // the last header value taken
    auto showEncoded = [&] {
        if (!encodedShown.empty())
            addDecodedText(m_articleText, decodeHeaderText(encodedShown), wrap, width, Rot13::Off);
        encodedShown.clear();
    };
    for (;;) {
        // Stop at once when a line does not come: what came is shown, and
        // that the rest did not.
        const BlockRead read = block.readLine(whole, MaxText + MaxHeaderTail);
        if (read == BlockRead::Lost || read == BlockRead::TimedOut) {
            showEncoded();
            m_articleText.headerLines = m_articleText.count();
            showCutOff();
            return false;
        }
        stepProgress();
        if (read == BlockRead::End) {
            ended = true;
            break;
        }
        rawHeader += whole;
        rawHeader += '\n';
        mime = mime || isMimeHeaderLine(whole);
        // The first 255 characters are the header line; the rest of a longer
        // one is shown after it but never matched as a header of its own.
        line = expandTabs(whole.substr(0, MaxText));
        tail = whole.size() > MaxText ? whole.substr(MaxText) : std::string();
        if (line.empty())
            break;
        // A folded value (a long Subject, as sent, is folded between its
        // words) goes on in its continuation lines, up to what a value holds.
        if (!continuationLine(line))
            foldedValue = nullptr;
        else if (foldedValue)
            assignBounded(*foldedValue, *foldedValue + line, MaxText);
        if (!encodedShown.empty()) {
            if (continuationLine(line)) {
                encodedShown += line + tail;
                continue;
            }
            showEncoded();
        }
        if (headers == Headers::Full)
            addDisplayText(m_articleText, line + tail, wrap, width);
        if (const ArticleHeaderName* header = matchArticleHeader(line)) {
            values.*header->value = restAfterFirstWord(line);
            foldedValue = &(values.*header->value);
            if (headers == Headers::Short && header->shownInArticle) {
                if ((line + tail).find("=?") != std::string::npos)
                    encodedShown = line + tail;
                else
                    addDisplayText(m_articleText, line + tail, wrap, width);
            }
        }
    }
    showEncoded();
    // The empty line that ends the header belongs to it; an article that
    // ended in its header is header alone.
    m_articleText.headerLines = m_articleText.count() + (ended ? 0 : 1);

    if (!ended && mime) {
        m_articleText.addLine("");
        block.setTrace(LineTrace::Off);
        // The whole body first: the structure is known only at its end. It is
        // kept as it came, after the header, for saving the article's parts.
        std::string& source = m_articleText.mimeSource;
        source = std::move(rawHeader);
        const size_t bodyStart = source.size();
        std::string bodyLine;
        BlockRead read;
        bool overLimit = false;
        while ((read = block.readLine(bodyLine, MaxMimeLine)) == BlockRead::Line) {
            if (pastMimeLimit(source.size() - bodyStart, bodyLine.size())) {
                // The rest is not read: the connection is closed, so nothing
                // of it is taken for the next reply, and the next command
                // connects again.
                overLimit = true;
                m_connection.close();
                break;
            }
            source += bodyLine;
            source += '\n';
            stepProgress();
        }
        // First, where it is seen even when the text runs past its line limit.
        if (overLimit) {
            m_articleText.addLine(articleOverLimitNotice());
            m_articleText.addLine("");
        }
        if (auto decoded = mimeBodyLines(m_articleText.mimeSource)) {
            for (std::string& shown : *decoded)
                addDecodedText(m_articleText, std::move(shown), wrap, width, rot13);
        } else {
            // Not readable as MIME: the lines as they came.
            std::string_view rest = std::string_view(source).substr(bodyStart);
            while (!rest.empty()) {
                const size_t end = rest.find('\n');
                addPlainText(m_articleText, std::string(rest.substr(0, end)), wrap, width, rot13);
                rest.remove_prefix(end + 1);
            }
        }
        if (!overLimit && read != BlockRead::End) {
            // A body cut off keeps what was read, as for any article.
            showCutOff();
            return false;
        }
        ended = true;
    }

    if (!ended) {
        m_articleText.addLine("");
        block.setTrace(LineTrace::Off);
        TextPiece piece;
        while (!ended) {
            const BlockRead read = block.readPiece(piece, MaxText);
            if (read == BlockRead::End) {
                ended = true;
                break;
            }
            if (read != BlockRead::Line) {
                showCutOff();
                return false;
            }
            std::string buffer = std::move(piece.text);
            bool complete = piece.complete;
            for (;;) {
                std::string shown
                    = wrap == Wrap::On ? takeWrappedLine(buffer, width) : takeDisplayLine(buffer, int(MaxText));
                if (rot13 == Rot13::On)
                    rotate13(shown);
                m_articleText.addLine(shown);
                stepProgress();
                if (complete && buffer.empty())
                    break;
                if (!complete && buffer.size() < MaxText) {
                    if (block.readPiece(piece, MaxText - buffer.size()) != BlockRead::Line) {
                        // The start of the line that came is shown too.
                        if (!buffer.empty())
                            addPlainText(m_articleText, std::move(buffer), wrap, width, rot13);
                        showCutOff();
                        return false;
                    }
                    buffer += piece.text;
                    complete = piece.complete;
                }
            }
        }
    }
    clearProgress();
    if (m_articleText.takeOverflow() || reserveInUse())
        reportError("Low memory - unable to completely load article");
    return true;
}
