#include "mime/header_folding.h"

namespace {

bool isFoldBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The end of the first word at or after `at` (blanks before it skipped): a
// line holds at least that much before it may be folded again, so neither the
// name alone nor blanks alone make a line.
size_t afterFirstWord(std::string_view line, size_t at)
{
    while (at < line.size() && isFoldBlank(line[at]))
        ++at;
    while (at < line.size() && !isFoldBlank(line[at]))
        ++at;
    return at;
}

} // namespace

std::vector<std::string> foldHeaderLine(std::string_view line)
{
    // No fold goes behind the last word: the line after it would be blanks.
    size_t lastWordEnd = line.size();
    while (lastWordEnd > 0 && isFoldBlank(line[lastWordEnd - 1]))
        --lastWordEnd;
    const size_t colon = line.find(':');

    std::vector<std::string> lines;
    size_t start = 0;
    size_t from = colon == std::string_view::npos ? line.size() : afterFirstWord(line, colon + 1);
    while (line.size() - start > FoldedLineLength) {
        // The last blank that keeps this line within the length, else the
        // first one after it.
        size_t fold = std::string_view::npos;
        for (size_t at = from; at < lastWordEnd; ++at) {
            if (!isFoldBlank(line[at]))
                continue;
            if (at - start > FoldedLineLength && fold != std::string_view::npos)
                break;
            fold = at;
            if (at - start > FoldedLineLength)
                break;
        }
        if (fold == std::string_view::npos)
            break;
        lines.emplace_back(line.substr(start, fold - start));
        start = fold;
        from = afterFirstWord(line, start);
    }
    lines.emplace_back(line.substr(start));
    return lines;
}
