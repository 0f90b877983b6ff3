#include "ui/quoted_body.h"

#include <algorithm>
#include <utility>

#include "framework/text_codec.h"
#include "message/article_text.h"
#include "mime/encoded_words.h"
#include "ui/body_line_break.h"
#include "ui/compose_dialog.h"

namespace {

// The width of an article's lines with word wrap on: those are quoted as they
// stand, and only longer ones (word wrap off, a mail message's long lines)
// are wrapped.
constexpr int QuoteWidth = 80;

constexpr std::string_view SignatureSeparator = "-- ";

void addLine(std::string& buffer, const std::string& prefix, const std::string& text, size_t reserve)
{
    const size_t limit = ComposeDialog::WorkBufferSize;
    if (buffer.size() + prefix.size() + text.size() + reserve < limit)
        buffer += text.empty() ? text : prefix + text;
    if (buffer.size() + 2 < limit)
        buffer += "\r\n";
}

// The line in pieces of at most QuoteWidth characters, broken as the body
// editor breaks a line, between whole characters, so that the pieces put
// together give the whole line. A line that fits is its one piece, as it was.
std::vector<std::string> quotePieces(const std::string& line)
{
    if (line.size() <= size_t(QuoteWidth))
        return { line };
    const QString text = displayText(line);
    std::vector<std::string> pieces;
    QStringView rest(text);
    while (const int at = lineBreakPosition(rest, QuoteWidth)) {
        pieces.push_back(bytesFromDisplay(rest.left(at).toString()));
        rest = rest.mid(at);
    }
    pieces.push_back(pieces.empty() ? line : bytesFromDisplay(rest.toString()));
    return pieces;
}

// A line quoted before gets one more mark, so the marks stay together
// (">> text"); any other line gets a mark and a blank ("> text").
std::string quotePrefix(const std::string& line)
{
    return line.rfind('>', 0) == 0 ? ">" : "> ";
}

// The pieces after the first keep the depth and the blank of the line's own
// quote marks.
std::string continuationPrefix(const std::string& line)
{
    const size_t marks = line.find_first_not_of('>');
    const std::string own = line.substr(0, marks);
    const bool blank = marks != std::string::npos && line[marks] == ' ';
    return own.empty() ? "> " : ">" + own + (blank ? " " : "");
}

// The body's lines without the signature: everything from the last line that
// is exactly "-- " on is the writer's signature, which a reply leaves out.
std::pair<int, int> quotedRange(const ArticleText& article)
{
    const int first = std::min(article.headerLines, article.count());
    int end = article.count();
    for (int i = end - 1; i >= first; --i) {
        if (article.line(i) == SignatureSeparator) {
            end = i;
            break;
        }
    }
    return { first, end };
}

} // namespace

std::string quotedBody(const ArticleText& article, QuoteStyle style)
{
    std::string buffer;
    if (style == QuoteStyle::Quoted) {
        const ArticleHeaders& h = article.headers;
        // The writer's name as readers see it, not as encoded words.
        addLine(buffer, "", "In article " + h.messageId + " " + decodeHeaderText(h.from) + " writes:", 2);
        const auto [first, end] = quotedRange(article);
        for (int at = first; at < end; ++at) {
            const std::string& line = article.line(at);
            const std::vector<std::string> pieces = quotePieces(line);
            for (size_t i = 0; i < pieces.size(); ++i)
                addLine(buffer, i == 0 ? quotePrefix(line) : continuationPrefix(line), pieces[i], 2);
        }
    } else {
        addLine(buffer, "", std::string(ForwardMarker), 0);
        for (const std::string& line : article.lines())
            addLine(buffer, "", line, 0);
    }
    return buffer;
}
