#include "mime/encoded_words.h"

#include <algorithm>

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

} // namespace

bool holdsEightBit(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) > 127)
            return true;
    return false;
}

std::string decodeHeaderText(std::string_view text)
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
