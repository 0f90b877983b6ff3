#pragma once
// What an article or mail written by the user carries when its text is not
// pure ASCII: the header lines that declare UTF-8 text sent as 8-bit bytes.
// A pure-ASCII article or mail carries none of them.
#include <array>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::array<std::string_view, 3> Utf8TextHeaderLines = {
    "MIME-Version: 1.0",
    "Content-Type: text/plain; charset=UTF-8",
    "Content-Transfer-Encoding: 8bit",
};

// Readies body or signature lines to go out under those header lines: a
// line that is not valid UTF-8 (a Latin-1 signature file) is converted as
// the display reads it, so what is labelled UTF-8 is UTF-8 and reads as the
// user saw it. True when a line holds a byte above 127, that is, when the
// text needs the header lines.
bool makeOutgoingText(std::vector<std::string>& lines);
