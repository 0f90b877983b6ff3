#pragma once
// Base64 of any bytes, for the random messages and words of the MIME tests:
// written here so the tests do not lean on the library they check.
#include <algorithm>
#include <string>
#include <string_view>

// With `lines`, a line end after every 76 characters and at the end, as a
// message body carries it.
inline std::string base64Text(std::string_view bytes, bool lines = false)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        unsigned group = 0;
        const size_t count = std::min<size_t>(3, bytes.size() - i);
        for (size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (size_t k = 0; k < 4; ++k)
            out += k <= count ? letters[group >> (18 - 6 * k) & 63] : '=';
        if (lines && i % 57 == 54)
            out += '\n';
    }
    return lines ? out + "\n" : out;
}
