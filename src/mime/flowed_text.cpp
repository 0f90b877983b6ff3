#include "mime/flowed_text.h"

#include <string_view>

namespace {

constexpr std::string_view SignatureSeparator = "-- ";

// How many '>' a line begins with.
size_t quoteDepth(std::string_view line)
{
    size_t depth = 0;
    while (depth < line.size() && line[depth] == '>')
        ++depth;
    return depth;
}

// Characters as the editor counts them, near enough: UTF-8 sequences.
size_t characterCount(std::string_view text)
{
    size_t count = 0;
    for (char byte : text)
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

// The length of the first word of a paragraph line: up to its first blank.
size_t firstWordLength(std::string_view text)
{
    return characterCount(text.substr(0, text.find(' ')));
}

// The text of a line after its quote marks and one blank that follows them.
std::string_view quotedText(std::string_view line, size_t depth)
{
    std::string_view text = line.substr(depth);
    if (!text.empty() && text[0] == ' ')
        text.remove_prefix(1);
    return text;
}

// Whether the editor broke `line` before `next`: the line ends in the blank
// it was broken at, and the next word would have taken it to the break
// length. Quoted lines flow only into lines of the same depth.
bool brokenByEditor(std::string_view line, std::string_view next)
{
    if (line.empty() || line.back() != ' ' || line == SignatureSeparator)
        return false;
    const size_t depth = quoteDepth(line);
    if (quoteDepth(next) != depth)
        return false;
    const std::string_view nextText = quotedText(next, depth);
    if (nextText.empty())
        return false;
    return characterCount(line) + firstWordLength(nextText) >= ComposedLineLength - 1;
}

std::string withoutTrailingBlanks(std::string_view line)
{
    size_t end = line.size();
    while (end > 0 && line[end - 1] == ' ')
        --end;
    return std::string(line.substr(0, end));
}

// A blank in front where a reader would otherwise take one away or read the
// line as a mailbox separator. A quoted line is left alone: the blank after
// its quote marks, where there is one, is the one a reader takes away.
std::string stuffed(std::string line)
{
    if (!line.empty() && (line[0] == ' ' || line.rfind("From ", 0) == 0))
        line.insert(0, 1, ' ');
    return line;
}

} // namespace

std::optional<std::vector<std::string>> flowedLines(const std::vector<std::string>& lines)
{
    if (lines.size() < 2)
        return std::nullopt;
    std::vector<std::string> out;
    out.reserve(lines.size());
    bool anyBroken = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const bool broken = i + 1 < lines.size() && brokenByEditor(line, lines[i + 1]);
        anyBroken = anyBroken || broken;
        if (broken || line == SignatureSeparator)
            out.push_back(stuffed(line));
        else
            out.push_back(stuffed(withoutTrailingBlanks(line)));
    }
    if (!anyBroken)
        return std::nullopt;
    return out;
}

std::vector<std::string> joinFlowedLines(const std::vector<std::string>& lines, bool delSp)
{
    std::vector<std::string> out;
    std::string paragraph;
    bool open = false;
    size_t openDepth = 0;
    auto finish = [&] {
        if (!open)
            return;
        out.push_back(openDepth > 0 ? std::string(openDepth, '>') + " " + paragraph : paragraph);
        paragraph.clear();
        open = false;
    };
    for (const std::string& line : lines) {
        const size_t depth = quoteDepth(line);
        std::string_view text = std::string_view(line).substr(depth);
        if (!text.empty() && text[0] == ' ')
            text.remove_prefix(1); // the stuffing blank
        // A paragraph ends at a change of depth and before the signature.
        if (open && (depth != openDepth || text == SignatureSeparator))
            finish();
        const bool flows = !text.empty() && text.back() == ' ' && text != SignatureSeparator;
        if (flows && delSp)
            text.remove_suffix(1);
        paragraph += text;
        open = true;
        openDepth = depth;
        if (!flows)
            finish();
    }
    finish();
    return out;
}
