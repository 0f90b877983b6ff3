/*
 * Text helpers: cutting and trimming, numbers to and from text, tab expansion and line wrapping,
 * and picking the address or name out of a mail header value. The functions that take or split
 * something remove it from the front of the caller's string, so that string is the only position
 * kept between calls. Letters, digits and blanks are tested as plain ASCII, so the locale has no
 * influence. The wrapping functions share fittingLength and expandTabs, which must agree on tab
 * stops of eight columns.
 */
#include "text/textutil.h"

#include <charconv>
#include <cstring>

std::string bounded(std::string_view s, size_t limit)
{
    // substr stops at the end of the text, so a limit beyond it, npos included, keeps everything.
    return std::string(s.substr(0, limit));
}

void assignBounded(std::string& dest, std::string_view value, size_t limit)
{
    dest.assign(value.substr(0, limit));
}

bool continuationLine(std::string_view line)
{
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

std::string removeBlanks(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != ' ' && c != '\t')
            out += c;
    return out;
}

std::string lowerCase(std::string_view s)
{
    std::string out(s);
    // Bytes outside A-Z are left as they are, so UTF-8 text is not damaged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

std::string upperCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string trimBlanks(std::string_view s)
{
    // Only spaces are trimmed; tabs stay, unlike in removeBlanks.
    size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    size_t last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

namespace {

// Start and end of the first word: leading blanks skipped, the word ends at
// the next blank (tabs belong to the word).
void firstWordBounds(std::string_view s, size_t& start, size_t& end)
{
    start = 0;
    while (start < s.size() && s[start] == ' ')
        ++start;
    end = start;
    while (end < s.size() && s[end] != ' ')
        ++end;
}

} // namespace

std::string firstWord(std::string_view s)
{
    size_t start, end;
    firstWordBounds(s, start, end);
    return std::string(s.substr(start, end - start));
}

std::string restAfterFirstWord(std::string_view s)
{
    size_t start, end;
    firstWordBounds(s, start, end);
    while (end < s.size() && s[end] == ' ')
        ++end;
    return std::string(s.substr(end));
}

void splitFirstWord(std::string& word, std::string& s)
{
    std::string rest = restAfterFirstWord(s);
    word = firstWord(s);
    // s is replaced last because both halves are read from it.
    s = std::move(rest);
}

// The separator goes to neither side: "a,b" gives "a" and leaves "b". Without a separator the
// whole text becomes the part and s ends empty, so "a" and "a," give the same result.
void splitAt(std::string& part, std::string& s, char ch)
{
    size_t at = s.find(ch);
    if (at == std::string::npos) {
        part = s;
        s.clear();
        return;
    }
    part = s.substr(0, at);
    s.erase(0, at + 1);
}

// Takes a number and the blanks after it from the front of s. For "- 12 abc" the sign is read, the
// blank skipped and 12 collected, which returns -12 and leaves "abc". A minus counts only as the
// very first character, and a plus is not accepted.
std::optional<int32_t> takeCheckedNumber(std::string& s)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == '-') {
        negative = true;
        ++i;
    }
    while (i < s.size() && s[i] == ' ')
        ++i;
    const size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    const bool digits = i > start;
    uint32_t magnitude = 0;
    // A run of digits too long for 32 bits is out of range, however long.
    const bool fits = digits && std::from_chars(s.data() + start, s.data() + i, magnitude).ec == std::errc();
    if (digits)
        while (i < s.size() && s[i] == ' ')
            ++i;
    // The characters are removed before the range is checked, so after a number that is too large
    // the caller still stands at the next field.
    s.erase(0, i);
    const uint32_t limit = negative ? 0x80000000u : 0x7FFFFFFFu;
    if (!fits || magnitude > limit)
        return std::nullopt;
    // Negating as unsigned reaches -2147483648, whose magnitude has no positive int32_t.
    return int32_t(negative ? 0u - magnitude : magnitude);
}

int32_t takeNumber(std::string& s)
{
    // A missing or out-of-range number also reads as 0; takeCheckedNumber tells these from a real
    // zero.
    return takeCheckedNumber(s).value_or(0);
}

// Reads the whole text as one number, decimal or, after "$", hexadecimal. Any character left over
// makes the result 0, a trailing blank included, so "12 " gives 0 while " 12" gives 12.
int32_t toNumber(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        ++i;
    }
    // A sign or "$" with no digits after it ends here.
    if (i == s.size())
        return 0;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * (hex ? 16u : 10u) + uint64_t(digit);
        // Hexadecimal fills all 32 bits ($FFFFFFFF is -1); decimal must fit
        // the signed range.
        uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
        // Testing after each digit keeps value within 32 bits, so the next multiplication cannot
        // overflow the 64-bit variable, however long the text is.
        if (value > limit)
            return 0;
    }
    uint32_t bits = uint32_t(value);
    return int32_t(negative ? 0u - bits : bits);
}

std::string numberText(int32_t v)
{
    return std::to_string(v);
}

// The width includes the minus sign: -5 at width 3 pads "5" to two digits and gives "-05". A
// number longer than the width is not cut.
std::string zeroPadded(int32_t v, int width)
{
    bool negative = v < 0;
    // Negated as unsigned, since the lowest int32_t has no positive counterpart.
    uint32_t magnitude = negative ? 0u - uint32_t(v) : uint32_t(v);
    std::string digits = std::to_string(magnitude);
    int want = negative ? width - 1 : width;
    if (int(digits.size()) < want)
        digits.insert(0, size_t(want - int(digits.size())), '0');
    return negative ? "-" + digits : digits;
}

namespace {

std::string hexDigits(uint32_t v, int count)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out(size_t(count), '0');
    // Filled from the right, the lowest four bits first. Bits beyond count digits are dropped, so
    // 0x1FF as two digits gives "FF".
    for (int i = count - 1; i >= 0; --i) {
        out[size_t(i)] = digits[v & 0xF];
        v >>= 4;
    }
    return out;
}

} // namespace

std::string hexByte(uint32_t v)
{
    return hexDigits(v, 2);
}
std::string fourHexDigits(uint32_t v)
{
    return hexDigits(v, 4);
}
std::string eightHexDigits(uint32_t v)
{
    return hexDigits(v, 8);
}

std::string expandTabs(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (out.size() >= MaxText)
            break;
        if (c == '\t') {
            // The next multiple of eight: after 3 characters it is 8, which adds five blanks. At 8
            // it is 16, so a tab always adds at least one.
            size_t next = (out.size() / 8 + 1) * 8;
            out.append(next - out.size(), ' ');
        } else {
            out += c;
        }
    }
    // A tab just below the limit can carry the text past it.
    if (out.size() > MaxText)
        out.resize(MaxText);
    return out;
}

namespace {

// Number of leading characters of `s` that fit in `width` columns.
size_t fittingLength(std::string_view s, int width)
{
    size_t column = 0, i = 0;
    for (; i < s.size(); ++i) {
        size_t next = s[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
        // A negative width counts as 0; converted directly to size_t it would become huge and
        // everything would fit.
        if (next > size_t(width > 0 ? width : 0))
            break;
        column = next;
    }
    return i;
}

} // namespace

std::string takeDisplayLine(std::string& s, int width)
{
    size_t length = fittingLength(s, width);
    // Always make progress, so a caller looping until s is empty cannot hang
    // on a width too narrow for the first character.
    if (length == 0 && !s.empty())
        length = 1;
    std::string piece = expandTabs(std::string_view(s).substr(0, length));
    s.erase(0, length);
    return piece;
}

// Breaks at the last blank that leaves the line within width. For "hello world" at width 8, eight
// characters fit, the last blank among the nine scanned is at 5, and the call returns "hello" and
// leaves "world".
std::string takeWrappedLine(std::string& s, int width)
{
    size_t length = fittingLength(s, width);
    if (length >= s.size())
        return takeDisplayLine(s, width);
    // Scanned: the characters that fit and the first one that does not.
    size_t scanned = length + 1;
    size_t blank = std::string::npos;
    for (size_t i = 0; i < scanned; ++i)
        if (s[i] == ' ' || s[i] == '\t')
            blank = i;
    // A word longer than the width is cut at the width, or after one character if none fits, so
    // that s always shrinks.
    if (blank == std::string::npos) {
        if (length == 0)
            length = 1;
        std::string piece = expandTabs(std::string_view(s).substr(0, length));
        s.erase(0, length);
        return piece;
    }
    std::string piece = expandTabs(std::string_view(s).substr(0, blank));
    // The blank at the break goes too. If it was the first character the piece is empty, but s is
    // still shorter.
    s.erase(0, blank + 1);
    return piece;
}

namespace {

// A range within a text; start stays npos when nothing was found.
struct Span {
    size_t start = std::string::npos;
    size_t end = 0; // one past the closing character, or the text's end
    bool closed = false;
};

// The last parenthesised comment opened at the outer level, nested
// parentheses counted; an unclosed one runs to the end of the text.
Span lastComment(std::string_view s)
{
    Span last;
    int depth = 0;
    size_t open = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '(') {
            if (depth == 0)
                open = i;
            // A ")" with no open parenthesis is ignored, so depth never falls below zero.
            ++depth;
        } else if (s[i] == ')' && depth > 0) {
            if (--depth == 0) {
                last.start = open;
                last.end = i + 1;
                last.closed = true;
            }
        }
    }
    // An unclosed comment replaces a closed one before it: "a (b) (c" gives "(c".
    if (depth > 0) {
        last.start = open;
        last.end = s.size();
        last.closed = false;
    }
    return last;
}

// From the last '<' to the last '>' (inclusive), or to the end of the text
// when no '>' follows it.
Span angleBracketPart(std::string_view s)
{
    Span part;
    size_t lt = s.rfind('<');
    if (lt == std::string_view::npos)
        return part;
    size_t gt = s.rfind('>');
    part.start = lt;
    // A ">" that stands before the last "<" does not close it.
    part.closed = gt != std::string_view::npos && gt > lt;
    part.end = part.closed ? gt + 1 : s.size();
    return part;
}

} // namespace

// Handles both "Reader <a@b>" and "a@b (Reader)". The comment is removed first, so angle brackets
// inside it are not taken for the address. Without brackets, all the remaining text is returned.
std::string ExtractAddress(std::string_view text)
{
    std::string s(text);
    Span comment = lastComment(s);
    if (comment.start != std::string::npos)
        s.erase(comment.start, comment.end - comment.start);
    Span angle = angleBracketPart(s);
    if (angle.start != std::string::npos) {
        // A closed span ends one past its ">", which is left out here; an unclosed one has no
        // bracket to drop.
        size_t innerEnd = angle.closed ? angle.end - 1 : angle.end;
        s = s.substr(angle.start + 1, innerEnd - angle.start - 1);
    }
    return trimBlanks(s);
}

// Removes the address part, then prefers the text inside the last comment: "Reader <a@b>" and "a@b
// (Reader)" both give "Reader". With neither form present the trimmed text itself is returned.
std::string ExtractName(std::string_view text)
{
    std::string s(text);
    Span angle = angleBracketPart(s);
    // If the bracketed part is the whole text it is kept, so "<a@b>" returns itself instead of an
    // empty name.
    if (angle.start != std::string::npos && angle.end - angle.start < s.size())
        s.erase(angle.start, angle.end - angle.start);
    Span comment = lastComment(s);
    if (comment.start != std::string::npos) {
        size_t innerStart = comment.start + 1;
        size_t innerEnd = comment.closed ? comment.end - 1 : comment.end;
        // An empty "()" leaves the text as it is.
        if (innerEnd > innerStart)
            s = s.substr(innerStart, innerEnd - innerStart);
    }
    return trimBlanks(s);
}
