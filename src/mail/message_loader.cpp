#include "mail/message_loader.h"

#include "mail/folder_format.h"
#include "message/article_headers.h"
#include "mime/encoded_words.h"
#include "mime/mime_body.h"
#include "text/textutil.h"
#include "text/utf8_lines.h"

namespace {

// Decoded text is UTF-8: a line longer than a display line goes on in the
// next one, cut between characters, so no decoded text is lost.
void addDecodedLine(ArticleText& text, std::string line)
{
    // Runs once even for an empty line, so blank lines of a decoded body are kept.
    do {
        text.addLine(takeUtf8DisplayLine(line, int(MaxText)));
    } while (!line.empty());
}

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
    if (isSeparator(line)) {
        finish();
        return false;
    }
    if (!m_inBody) {
        const bool more = headerLine(line, last);
        if (!more)
            finish();
        return more;
    }
    if (m_mime) {
        m_source += line;
        m_source += '\n';
    } else {
        m_text.addLine(expandTabs(bounded(line, MaxText)));
    }
    if (last)
        finish();
    return !last;
}

bool MessageLoader::headerLine(std::string_view line, bool last)
{
    m_source += line;
    m_source += '\n';
    m_mime = m_mime || isMimeHeaderLine(line);
    if (!m_waitingHeader.empty()) {
        if (continuationLine(line)) {
            m_waitingHeader += line;
            return !last;
        }
        showWaitingHeader();
    }
    const std::string stored = bounded(line, MaxText);
    // A folded value (a long Subject, as sent, is folded between its words)
    // goes on in its continuation lines, up to what a value holds.
    if (!continuationLine(line))
        m_foldedValue = nullptr;
    else if (m_foldedValue)
        assignBounded(*m_foldedValue, *m_foldedValue + std::string(line), MaxText);
    bool shown = false;
    if (const ArticleHeaderName* header = matchArticleHeader(stored)) {
        m_text.headers.*header->value = restAfterFirstWord(stored);
        m_foldedValue = &(m_text.headers.*header->value);
        shown = header->shownInMessage;
    }
    if (m_headers == Headers::Short && shown && line.find("=?") != std::string_view::npos)
        m_waitingHeader = line;
    else if (m_headers == Headers::Full || line.empty() || shown)
        m_text.addLine(stored);
    if (line.empty()) {
        m_inBody = true;
        m_headerSize = m_source.size();
        m_text.headerLines = m_text.count();
    }
    return !last;
}

void MessageLoader::showWaitingHeader()
{
    if (!m_waitingHeader.empty())
        addDecodedLine(m_text, decodeHeaderText(m_waitingHeader));
    m_waitingHeader.clear();
}

void MessageLoader::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    showWaitingHeader();
    // A message that ended in its header is header alone.
    if (!m_inBody)
        m_text.headerLines = m_text.count();
    if (!m_mime || !m_inBody)
        return;
    if (auto decoded = mimeBodyLines(m_source)) {
        for (std::string& line : *decoded)
            addDecodedLine(m_text, std::move(line));
    } else {
        // Not readable as MIME: the body lines as they came.
        std::string_view body = std::string_view(m_source).substr(m_headerSize);
        while (!body.empty()) {
            const size_t end = body.find('\n');
            m_text.addLine(expandTabs(bounded(body.substr(0, end), MaxText)));
            body.remove_prefix(end + 1);
        }
    }
    m_text.mimeSource = std::move(m_source);
}
