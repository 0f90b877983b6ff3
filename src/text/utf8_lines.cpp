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
        const auto c = static_cast<unsigned char>(s[i]);
        size_t length = 1, next = column + 1, expanded = 1;
        if (c == '\t') {
            next = (column / 8 + 1) * 8;
            expanded = next - column;
        } else if (c >= 0x80) {
            length = expanded = utf8SequenceLength(s, i);
        }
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
    if (s.find('\t') == std::string_view::npos)
        return std::string(s);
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

// Takes the first `length` bytes off s, tabs expanded.
std::string takeFront(std::string& s, size_t length)
{
    if (length >= s.size()) {
        std::string piece = expandTabsByCharacter(s);
        s.clear();
        return piece;
    }
    std::string piece = expandTabsByCharacter(std::string_view(s).substr(0, length));
    s.erase(0, length);
    return piece;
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
    return takeFront(s, length);
}

std::string takeUtf8WrappedLine(std::string& s, int width)
{
    size_t length = fittingBytes(s, width);
    if (length >= s.size())
        return takeFront(s, length);
    // A blank among the characters that fit, or the first one that does not.
    const size_t blank = s.find_last_of(" \t", length);
    if (blank == std::string::npos) {
        if (length == 0)
            length = utf8SequenceLength(s, 0);
        return takeFront(s, length);
    }
    std::string piece = takeFront(s, blank);
    s.erase(0, 1);
    return piece;
}
