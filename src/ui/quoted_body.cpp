#include "ui/quoted_body.h"

#include "framework/text_codec.h"
#include "message/article_text.h"
#include "ui/body_line_break.h"
#include "ui/compose_dialog.h"

namespace {

// The width of an article's lines with word wrap on: those are quoted as they
// stand, and only longer ones (word wrap off, a mail message's long lines)
// are wrapped.
constexpr int QuoteWidth = 80;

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

// ">" and the line's own quote marks: the pieces of a line quoted before keep
// its depth.
std::string continuationPrefix(const std::string& line)
{
    return ">" + line.substr(0, line.find_first_not_of('>'));
}

} // namespace

std::string quotedBody(const ArticleText& article, QuoteStyle style)
{
    std::string buffer;
    if (style == QuoteStyle::Quoted) {
        const ArticleHeaders& h = article.headers;
        addLine(buffer, "", "In article " + h.messageId + " " + h.from + " writes:", 2);
        for (const std::string& line : article.lines()) {
            const std::vector<std::string> pieces = quotePieces(line);
            for (size_t i = 0; i < pieces.size(); ++i)
                addLine(buffer, i == 0 ? ">" : continuationPrefix(line), pieces[i], 2);
        }
    } else {
        addLine(buffer, "", "--- Forwarded message follows ---", 0);
        for (const std::string& line : article.lines())
            addLine(buffer, "", line, 0);
    }
    return buffer;
}
