/*
 * Gathers display lines in a collection, tracks the widest length seen, and writes the lines out
 * to a file.
 */
#include "message/article_text.h"

#include <cstdio>

#include "platform/collections/low_memory.h"
#include "platform/files/host_path.h"
#include "text/textutil.h"

ArticleText::ArticleText()
    : m_lines(0, 256)
{
}

void ArticleText::clear()
{
    m_lines.clear();
    m_widest = 0;
    headers = ArticleHeaders {};
    headerLines = 0;
    mimeSource.clear();
}

void ArticleText::addLine(std::string_view text)
{
    // Measured before the cut and the reserve check: a 300-byte text gives 300 though 255 are
    // stored, and 70000 is held at 65535.
    if (text.size() > m_widest)
        m_widest = uint16_t(std::min<size_t>(text.size(), UINT16_MAX));
    if (reserveInUse())
        return;
    m_lines.add(bounded(text, MaxText));
}

bool ArticleText::writeLines(const std::string& fileName, bool append) const
{
    FILE* file = openFile(fileName, append ? "ab" : "wb");
    if (!file)
        return false;
    bool ok = true;
    for (const std::string& text : m_lines) {
        if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fputs("\r\n", file) == EOF) {
            ok = false;
            break;
        }
    }
    // Buffered output may fail only at the close, so its result counts too.
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}
