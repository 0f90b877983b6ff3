#pragma once
// What an article or mail written by the user carries when its text is not
// pure ASCII: the header lines that declare UTF-8 text sent as 8-bit bytes.
// A pure-ASCII article or mail carries none of them.
#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 3> Utf8TextHeaderLines = {
    "MIME-Version: 1.0",
    "Content-Type: text/plain; charset=UTF-8",
    "Content-Transfer-Encoding: 8bit",
};
