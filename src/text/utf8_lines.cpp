#include "text/utf8_lines.h"

#include "text/textutil.h" // MaxText

namespace {

bool continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Characters of s that fit `width` columns and 255 expanded bytes: the byte
// length of that front part.
size_t fittingBytes(std::string_view s, int width)
{
    const size_t limit = size_t(width > 0 ? width : 0);
    size_t column = 0, bytes = 0, i = 0;
    while (i < s.size()) {
        const size_t length = utf8SequenceLength(s, i);
        const size_t next = s[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
        const size_t expanded = s[i] == '\t' ? next - column : length;
        if (next > limit || bytes + expanded > MaxText)
            break;
        column = next;
        bytes += expanded;
        i += length;
    }
    return i;
}

// Tabs to blanks up to the next multiple of 8 columns, a column being one
// character (the byte-counting expandTabs would give "ä\t" a column too few).
std::string expandTabsByCharacter(std::string_view s)
{
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '\t') {
            const size_t next = (column / 8 + 1) * 8;
            out.append(next - column, ' ');
            column = next;
            ++i;
            continue;
        }
        const size_t length = utf8SequenceLength(s, i);
        out.append(s.substr(i, length));
        ++column;
        i += length;
    }
    return out;
}

} // namespace

size_t utf8SequenceLength(std::string_view s, size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    size_t length = 0;
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        length = 3;
    else if (c >= 0xF0 && c <= 0xF4)
        length = 4;
    if (length == 0 || i + length > s.size())
        return 1;
    const auto second = static_cast<unsigned char>(s[i + 1]);
    // Overlong forms, surrogates and values above U+10FFFF start no sequence.
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90)
        || (c == 0xF4 && second > 0x8F))
        return 1;
    for (size_t k = 1; k < length; ++k)
        if (!continuation(static_cast<unsigned char>(s[i + k])))
            return 1;
    return length;
}

std::string_view utf8Prefix(std::string_view s, size_t count)
{
    size_t i = 0;
    for (; i < s.size() && count > 0; --count)
        i += utf8SequenceLength(s, i);
    return s.substr(0, i);
}

std::string_view utf8Cut(std::string_view s, size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    size_t i = 0;
    while (i < s.size()) {
        const size_t length = utf8SequenceLength(s, i);
        if (i + length > maxBytes)
            break;
        i += length;
    }
    return s.substr(0, i);
}

std::string takeUtf8DisplayLine(std::string& s, int width)
{
    size_t length = fittingBytes(s, width);
    if (length == 0 && !s.empty())
        length = utf8SequenceLength(s, 0);
    std::string piece = expandTabsByCharacter(std::string_view(s).substr(0, length));
    s.erase(0, length);
    return piece;
}

std::string takeUtf8WrappedLine(std::string& s, int width)
{
    const size_t length = fittingBytes(s, width);
    if (length >= s.size())
        return takeUtf8DisplayLine(s, width);
    // A blank among the characters that fit, or the first one that does not.
    const size_t scanned = length + 1;
    size_t blank = std::string::npos;
    for (size_t i = 0; i < scanned; ++i)
        if (s[i] == ' ' || s[i] == '\t')
            blank = i;
    if (blank == std::string::npos)
        return takeUtf8DisplayLine(s, width);
    std::string piece = expandTabsByCharacter(std::string_view(s).substr(0, blank));
    s.erase(0, blank + 1);
    return piece;
}
