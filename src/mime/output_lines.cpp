/*
 * Copies each line out of the text; a final LF adds no empty line: "a\r\n\r\nb\r\n" gives "a", ""
 * and "b".
 */
#include "mime/output_lines.h"

std::vector<std::string> outputLines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}
