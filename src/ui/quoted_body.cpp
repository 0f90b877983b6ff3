/*
 * Builds the starting body by appending an introduction and then each article line to one string,
 * with addLine checking the space left every time.
 */
#include "ui/quoted_body.h"

#include "news/article_text.h"
#include "ui/compose_dialog.h"

namespace {

void addLine(std::string& buffer, const std::string& prefix, const std::string& text, size_t reserve)
{
    const size_t limit = ComposeDialog::WorkBufferSize;
    // A line that does not fit is dropped whole, yet its line end is still tried below, and a
    // shorter later line may still go in.
    if (buffer.size() + text.size() + reserve < limit)
        buffer += text.empty() ? text : prefix + text;
    if (buffer.size() + 2 < limit)
        buffer += "\r\n";
}

} // namespace

std::string quotedBody(const ArticleText& article, QuoteStyle style)
{
    std::string buffer;
    if (style == QuoteStyle::Quoted) {
        const ArticleHeaders& h = article.headers;
        addLine(buffer, "", "In article " + h.messageId + " " + h.from + " writes:", 2);
        for (const std::string& line : article.lines())
            addLine(buffer, ">", line, 2);
    } else {
        addLine(buffer, "", "--- Forwarded message follows ---", 0);
        for (const std::string& line : article.lines())
            addLine(buffer, "", line, 0);
    }
    return buffer;
}
