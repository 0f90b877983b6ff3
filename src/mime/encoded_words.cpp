#include "mime/encoded_words.h"

#include <algorithm>
#include <array>

#include <glib.h>
#include <gmime/gmime.h>

#include "mime/gmime_library.h"
#include "text/utf8_lines.h"

namespace {

// "=?UTF-8?B?" + base64 + "?=" stays within 75 characters when the base64
// text is at most 60 characters long, that is 45 bytes of text.
constexpr size_t MaxWordBytes = 45;

std::string encodedWord(std::string_view bytes)
{
    gchar* base64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string word = "=?UTF-8?B?";
    word += base64;
    word += "?=";
    g_free(base64);
    return word;
}

// GMime joins adjacent encoded words of one charset by decoding their joined
// payloads, which loses everything after a base64 word that ends in "="
// padding ("=?UTF-8?B?SsO2cmc=?= =?UTF-8?B?SsO2cmc=?=" reads as one "Jörg").
// Rewriting each B word as the Q word of the same bytes keeps the joining
// (and GMime's charset handling) and loses nothing.
std::string base64WordsAsQ(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string result;
    size_t copied = 0, at = 0;
    while ((at = text.find("=?", at)) != std::string_view::npos) {
        const size_t charsetEnd = text.find('?', at + 2);
        if (charsetEnd == std::string_view::npos)
            break;
        const bool base64 = charsetEnd + 2 < text.size() && (text[charsetEnd + 1] == 'B' || text[charsetEnd + 1] == 'b')
            && text[charsetEnd + 2] == '?';
        const size_t payload = charsetEnd + 3;
        const size_t end = base64 ? text.find("?=", payload) : std::string_view::npos;
        const std::string_view charset = text.substr(at + 2, charsetEnd - at - 2);
        if (end == std::string_view::npos || charset.empty() || charset.find(' ') != std::string_view::npos) {
            at += 2;
            continue;
        }
        const std::string data(text.substr(payload, end - payload));
        if (data.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=")
            != std::string::npos) {
            at += 2;
            continue;
        }
        gsize length = 0;
        guchar* bytes = g_base64_decode(data.c_str(), &length);
        result.append(text.substr(copied, at - copied));
        result += "=?";
        result.append(charset);
        result += "?Q?";
        for (gsize i = 0; i < length; ++i) {
            result += '=';
            result += hex[bytes[i] >> 4];
            result += hex[bytes[i] & 15];
        }
        result += "?=";
        g_free(bytes);
        copied = at = end + 2;
    }
    result.append(text.substr(copied));
    return result;
}

// The quick path for what most subjects and names hold: whole words of
// UTF-8, US-ASCII or ISO-8859-1 between blanks, and ASCII text around them.
// It gives what GMime gives for such text, about ten times faster (a group's
// article list decodes every line). Anything else (another charset, a word
// inside other text, 8-bit bytes outside words, damaged words, line ends)
// is nothing, and GMime decodes it.
enum class WordCharset { Utf8, Ascii, Latin1 };

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// `upper` is written in upper case.
bool sameNoCase(std::string_view text, std::string_view upper)
{
    if (text.size() != upper.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (asciiUpper(text[i]) != upper[i])
            return false;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Each byte's base64 value, -1 for a byte that is not a base64 letter.
constexpr std::array<signed char, 256> Base64Values = [] {
    std::array<signed char, 256> values {};
    values.fill(-1);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(letters[i])] = static_cast<signed char>(i);
    return values;
}();

int base64Value(char c)
{
    return Base64Values[static_cast<unsigned char>(c)];
}

// The bytes of one whole encoded word, or false when the token is not one
// the quick path takes.
bool decodeWord(std::string_view token, WordCharset& charset, std::string& bytes)
{
    if (token.size() < 8 || token.substr(0, 2) != "=?" || token.substr(token.size() - 2) != "?=")
        return false;
    const std::string_view inner = token.substr(2, token.size() - 4);
    const size_t first = inner.find('?');
    if (first == std::string_view::npos || first + 2 >= inner.size() || inner[first + 2] != '?')
        return false;
    const std::string_view name = inner.substr(0, first);
    const char encoding = asciiUpper(inner[first + 1]);
    const std::string_view payload = inner.substr(first + 3);
    if (payload.empty() || payload.find('?') != std::string_view::npos)
        return false;
    if (sameNoCase(name, "UTF-8"))
        charset = WordCharset::Utf8;
    else if (sameNoCase(name, "US-ASCII"))
        charset = WordCharset::Ascii;
    else if (sameNoCase(name, "ISO-8859-1"))
        charset = WordCharset::Latin1;
    else
        return false;
    // Written through a pointer into room made first: a word is decoded for
    // every line of a group's article list.
    const size_t start = bytes.size();
    bytes.resize(start + payload.size());
    char* out = bytes.data() + start;
    if (encoding == 'Q') {
        for (size_t i = 0; i < payload.size(); ++i) {
            const char c = payload[i];
            if (c == '_') {
                *out++ = ' ';
            } else if (c == '=') {
                const int high = i + 2 < payload.size() ? hexValue(payload[i + 1]) : -1;
                const int low = high >= 0 ? hexValue(payload[i + 2]) : -1;
                if (low < 0)
                    return false;
                *out++ = char(high * 16 + low);
                i += 2;
            } else if (c > ' ' && c < 127) {
                *out++ = c;
            } else {
                return false;
            }
        }
        bytes.resize(size_t(out - bytes.data()));
        return true;
    }
    if (encoding != 'B' || payload.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < payload.size(); i += 4) {
        int values[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = payload[i + size_t(k)];
            if (c == '=' && i + 4 == payload.size() && k >= 2) {
                values[k] = 0;
                ++padding;
                continue;
            }
            if (padding > 0 || (values[k] = base64Value(c)) < 0)
                return false;
        }
        const unsigned group = unsigned(values[0] << 18 | values[1] << 12 | values[2] << 6 | values[3]);
        *out++ = char(group >> 16);
        if (padding < 2)
            *out++ = char(group >> 8 & 0xFF);
        if (padding < 1)
            *out++ = char(group & 0xFF);
    }
    bytes.resize(size_t(out - bytes.data()));
    return true;
}

// The joined bytes of adjacent words of one charset, as UTF-8.
bool appendAsUtf8(std::string& out, WordCharset charset, std::string_view bytes)
{
    switch (charset) {
    case WordCharset::Utf8:
        if (!g_utf8_validate(bytes.data(), gssize(bytes.size()), nullptr))
            return false;
        out += bytes;
        return true;
    case WordCharset::Ascii:
        if (holdsEightBit(bytes))
            return false;
        out += bytes;
        return true;
    case WordCharset::Latin1: {
        const size_t start = out.size();
        out.resize(start + 2 * bytes.size());
        char* to = out.data() + start;
        for (char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 128) {
                *to++ = c;
            } else if (byte < 0xA0) {
                return false; // C1 controls: left to the library's tables
            } else {
                *to++ = char(0xC0 | byte >> 6);
                *to++ = char(0x80 | (byte & 0x3F));
            }
        }
        out.resize(size_t(to - out.data()));
        return true;
    }
    }
    return false;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Fills `out` (emptied first); false when the text is not one the quick
// path takes, with `out` in any state.
bool decodeCommonWords(std::string_view text, std::string& out)
{
    // Scratch space kept from call to call (the program is single-threaded):
    // no allocation for most texts.
    static std::string pending, bytes;
    out.clear();
    out.reserve(text.size());
    WordCharset pendingCharset = WordCharset::Ascii;
    bool havePending = false;
    std::string_view blanks;
    size_t at = 0;
    while (at < text.size()) {
        size_t blankEnd = at;
        while (blankEnd < text.size() && isBlank(text[blankEnd]))
            ++blankEnd;
        blanks = text.substr(at, blankEnd - at);
        if (blankEnd == text.size())
            break;
        size_t tokenEnd = blankEnd;
        while (tokenEnd < text.size() && !isBlank(text[tokenEnd]))
            ++tokenEnd;
        const std::string_view token = text.substr(blankEnd, tokenEnd - blankEnd);
        at = tokenEnd;
        bytes.clear();
        WordCharset charset = WordCharset::Ascii;
        const std::string_view before = blanks;
        blanks = {};
        if (decodeWord(token, charset, bytes)) {
            // Blanks between two encoded words are not text.
            if (havePending && charset == pendingCharset) {
                pending += bytes;
                continue;
            }
            if (havePending && !appendAsUtf8(out, pendingCharset, pending))
                return false;
            if (!havePending)
                out += before;
            pending.swap(bytes);
            pendingCharset = charset;
            havePending = true;
            continue;
        }
        for (size_t i = 0; i < token.size(); ++i) {
            const auto byte = static_cast<unsigned char>(token[i]);
            if (byte > 127 || byte < 32 || (token[i] == '=' && i + 1 < token.size() && token[i + 1] == '?'))
                return false;
        }
        if (havePending && !appendAsUtf8(out, pendingCharset, pending))
            return false;
        havePending = false;
        out += before;
        out += token;
    }
    if (havePending && !appendAsUtf8(out, pendingCharset, pending))
        return false;
    out += blanks;
    return true;
}

} // namespace

bool holdsEightBit(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) > 127)
            return true;
    return false;
}

std::string decodeHeaderTextInFull(std::string_view text)
{
    if (text.find("=?") == std::string_view::npos)
        return std::string(text);
    ensureGMime();
    // GMime reads a C string: anything after a NUL byte is not header text.
    const std::string value = base64WordsAsQ(text.substr(0, text.find('\0')));
    char* decoded = g_mime_utils_header_decode_text(nullptr, value.c_str());
    if (!decoded)
        return std::string(text);
    std::string result(decoded);
    g_free(decoded);
    return result;
}

std::string decodeHeaderText(std::string_view text)
{
    if (text.find("=?") == std::string_view::npos)
        return std::string(text);
    std::string quick;
    if (decodeCommonWords(text, quick))
        return quick;
    return decodeHeaderTextInFull(text);
}

std::string encodeHeaderText(std::string_view text)
{
    size_t first = text.size(), last = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) > 127) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first == text.size())
        return std::string(text);
    const size_t previousBlank = text.rfind(' ', first);
    const size_t start = previousBlank == std::string_view::npos ? 0 : previousBlank + 1;
    const size_t nextBlank = text.find(' ', last);
    const size_t end = nextBlank == std::string_view::npos ? text.size() : nextBlank;

    std::string result(text.substr(0, start));
    std::string_view middle = text.substr(start, end - start);
    bool firstWord = true;
    while (!middle.empty()) {
        const std::string_view piece = utf8Cut(middle, MaxWordBytes);
        // A single byte is taken when no whole character fits, so this ends.
        const size_t taken = piece.empty() ? 1 : piece.size();
        if (!firstWord)
            result += ' ';
        result += encodedWord(middle.substr(0, taken));
        middle.remove_prefix(taken);
        firstWord = false;
    }
    result += text.substr(end);
    return result;
}
