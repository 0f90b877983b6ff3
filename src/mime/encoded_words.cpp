#include "mime/encoded_words.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <glib.h>
#include <gmime/gmime.h>

#include "mime/gmime_library.h"
#include "mime/hex_digits.h"
#include "text/control_characters.h"
#include "text/utf8_lines.h"
#include "text/windows1252.h"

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
// It gives what GMime gives for such text, many times faster (a group's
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

// Each byte's base64 value, -1 for a byte that is not a base64 letter.
constexpr std::array<signed char, 256> Base64Values = [] {
    std::array<signed char, 256> values {};
    values.fill(-1);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(letters[i])] = static_cast<signed char>(i);
    return values;
}();

int valueIn(const std::array<signed char, 256>& values, char c)
{
    return values[static_cast<unsigned char>(c)];
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One whole encoded word the quick path takes: its charset, its encoding
// letter in upper case and its payload.
struct Word {
    WordCharset charset;
    char encoding;
    std::string_view payload;
};

// The encoded word at `at` (which starts with "=?"), read up to its closing
// "?=", which must end the text or be followed by a blank; `at` is moved past
// it. False for anything else: the text then holds "=?" that the quick path
// does not take.
bool parseWord(const char*& at, const char* end, Word& word)
{
    // No name the quick path takes is longer than ten letters.
    const char* const name = at + 2;
    const char* nameEnd = name;
    while (nameEnd < end && *nameEnd != '?' && nameEnd - name <= 10)
        ++nameEnd;
    if (end - nameEnd < 5 || *nameEnd != '?' || nameEnd[2] != '?')
        return false;
    const std::string_view charset(name, size_t(nameEnd - name));
    if (sameNoCase(charset, "UTF-8"))
        word.charset = WordCharset::Utf8;
    else if (sameNoCase(charset, "US-ASCII"))
        word.charset = WordCharset::Ascii;
    else if (sameNoCase(charset, "ISO-8859-1"))
        word.charset = WordCharset::Latin1;
    else
        return false;
    word.encoding = asciiUpper(nameEnd[1]);
    const char* const payload = nameEnd + 3;
    const char* const payloadEnd = static_cast<const char*>(std::memchr(payload, '?', size_t(end - payload)));
    if (!payloadEnd || payloadEnd == payload || end - payloadEnd < 2 || payloadEnd[1] != '='
        || (payloadEnd + 2 < end && !isBlank(payloadEnd[2])) || (word.encoding != 'Q' && word.encoding != 'B'))
        return false;
    word.payload = std::string_view(payload, size_t(payloadEnd - payload));
    at = payloadEnd + 2;
    return true;
}

// One decoded byte written as UTF-8. Latin-1 and ASCII are converted byte by
// byte, which is what converting the joined bytes of adjacent words gives;
// UTF-8 is checked as a whole run when the run ends.
template <WordCharset Charset>
bool emit(char*& to, unsigned char byte)
{
    // The library's text ends at a NUL.
    if (byte == 0)
        return false;
    if (Charset == WordCharset::Utf8 || byte < 128) {
        *to++ = char(byte);
        return true;
    }
    if (Charset == WordCharset::Ascii || byte < 0xA0)
        return false; // C1 controls: left to the library's tables
    *to++ = char(0xC0 | byte >> 6);
    *to++ = char(0x80 | (byte & 0x3F));
    return true;
}

template <WordCharset Charset>
bool decodeQ(std::string_view payload, char*& to)
{
    for (size_t i = 0; i < payload.size(); ++i) {
        const char c = payload[i];
        if (c == '_') {
            *to++ = ' ';
        } else if (c == '=') {
            const int high = i + 2 < payload.size() ? hexDigitValue(payload[i + 1]) : -1;
            const int low = high >= 0 ? hexDigitValue(payload[i + 2]) : -1;
            if (low < 0 || !emit<Charset>(to, static_cast<unsigned char>(high * 16 + low)))
                return false;
            i += 2;
        } else if (c > ' ' && c < 127) {
            *to++ = c;
        } else {
            return false;
        }
    }
    return true;
}

template <WordCharset Charset>
bool decodeB(std::string_view payload, char*& to)
{
    if (payload.size() % 4 != 0)
        return false;
    const char* in = payload.data();
    const char* const last = in + payload.size() - 4;
    for (; in <= last; in += 4) {
        // "=" pads only the last group, in its last one or two places.
        const int padding = in < last || in[3] != '=' ? 0 : in[2] == '=' ? 2 : 1;
        const int a = valueIn(Base64Values, in[0]), b = valueIn(Base64Values, in[1]);
        const int c = padding < 2 ? valueIn(Base64Values, in[2]) : 0;
        const int d = padding < 1 ? valueIn(Base64Values, in[3]) : 0;
        if ((a | b | c | d) < 0)
            return false;
        const unsigned group = unsigned(a << 18 | b << 12 | c << 6 | d);
        if (!emit<Charset>(to, static_cast<unsigned char>(group >> 16)))
            return false;
        if (padding < 2 && !emit<Charset>(to, static_cast<unsigned char>(group >> 8 & 0xFF)))
            return false;
        if (padding < 1 && !emit<Charset>(to, static_cast<unsigned char>(group & 0xFF)))
            return false;
    }
    return true;
}

template <WordCharset Charset>
bool decodePayloadAs(const Word& word, char*& to)
{
    return word.encoding == 'Q' ? decodeQ<Charset>(word.payload, to) : decodeB<Charset>(word.payload, to);
}

bool decodePayload(const Word& word, char*& to)
{
    switch (word.charset) {
    case WordCharset::Utf8:
        return decodePayloadAs<WordCharset::Utf8>(word, to);
    case WordCharset::Ascii:
        return decodePayloadAs<WordCharset::Ascii>(word, to);
    case WordCharset::Latin1:
        return decodePayloadAs<WordCharset::Latin1>(word, to);
    }
    return false;
}

// Fills `out`; false when the text is not one the quick path takes, with
// `out` in any state. One pass, written through a pointer into room made
// first: no decoded text is larger than twice the encoded one (a Latin-1
// byte becomes two, every other byte at most one).
bool decodeCommonWords(std::string_view text, std::string& out)
{
    out.resize(2 * text.size());
    char* const start = out.data();
    char* to = start;
    // The bytes of the last encoded words, when they were UTF-8: checked
    // together, as a character may be split between adjacent words.
    const char* utf8Run = nullptr;
    auto endRun = [&] {
        if (!utf8Run)
            return true;
        const bool valid = g_utf8_validate(utf8Run, to - utf8Run, nullptr);
        utf8Run = nullptr;
        return valid;
    };
    bool afterWord = false;
    WordCharset lastCharset = WordCharset::Ascii;
    const char* at = text.data();
    const char* const end = at + text.size();
    while (true) {
        const char* const blanks = at;
        while (at < end && isBlank(*at))
            ++at;
        const std::string_view before(blanks, size_t(at - blanks));
        if (at == end) {
            if (!endRun())
                return false;
            to = std::copy(before.begin(), before.end(), to);
            break;
        }
        if (at[0] == '=' && at + 1 < end && at[1] == '?') {
            Word word;
            if (!parseWord(at, end, word))
                return false;
            // Blanks between two encoded words are not text; adjacent words
            // of one charset are one text.
            if (!afterWord || word.charset != lastCharset) {
                if (!endRun())
                    return false;
                if (!afterWord)
                    to = std::copy(before.begin(), before.end(), to);
                if (word.charset == WordCharset::Utf8)
                    utf8Run = to;
            }
            if (!decodePayload(word, to))
                return false;
            lastCharset = word.charset;
            afterWord = true;
            continue;
        }
        // Plain text: printable ASCII, and no word begins inside it.
        const char* const token = at;
        for (; at < end && !isBlank(*at); ++at) {
            const auto byte = static_cast<unsigned char>(*at);
            if (byte > 127 || byte < 32 || (byte == '=' && at + 1 < end && at[1] == '?'))
                return false;
        }
        if (!endRun())
            return false;
        afterWord = false;
        to = std::copy(before.begin(), before.end(), to);
        to = std::copy(token, at, to);
    }
    out.resize(size_t(to - start));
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
        return blankControlCharacters(std::string(text));
    ensureGMime();
    // GMime reads a C string: anything after a NUL byte is not header text.
    const std::string value = base64WordsAsQ(text.substr(0, text.find('\0')));
    char* decoded = g_mime_utils_header_decode_text(nullptr, value.c_str());
    if (!decoded)
        return blankControlCharacters(std::string(text));
    std::string result(decoded);
    g_free(decoded);
    return blankControlCharacters(std::move(result));
}

std::string decodeHeaderText(std::string_view text)
{
    if (text.find("=?") == std::string_view::npos)
        return blankControlCharacters(std::string(text));
    std::string quick;
    if (decodeCommonWords(text, quick))
        return blankControlCharacters(std::move(quick));
    return decodeHeaderTextInFull(text);
}

std::string encodeHeaderText(std::string_view given)
{
    // The words are labelled UTF-8: text that is not (a Latin-1 full name in
    // the settings) is converted as the display reads it first.
    const std::string converted = holdsEightBit(given) ? utf8AsRead(given) : std::string();
    const std::string_view text = converted.empty() ? given : std::string_view(converted);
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
