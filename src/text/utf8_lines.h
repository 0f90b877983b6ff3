#pragma once
// Display lines of decoded text, which is UTF-8: a column is one character,
// not one byte, and a line is never cut inside a character. Bytes that start
// no valid UTF-8 sequence count as one character each (the window side shows
// them as Windows-1252). Tabs count to the next multiple of 8 columns and are
// expanded to blanks in the taken line; a taken line never holds more than
// 255 bytes. For ASCII text both take exactly what takeDisplayLine and
// takeWrappedLine take.
#include <cstddef>
#include <string>
#include <string_view>

// Bytes of the valid UTF-8 sequence that starts at s[i], or 1 when none does.
size_t utf8SequenceLength(std::string_view s, size_t i);

// The first `count` characters of s (all of it when it is shorter).
std::string_view utf8Prefix(std::string_view s, size_t count);

// s cut to at most `maxBytes` bytes, backing off to the start of a character
// that would otherwise be split.
std::string_view utf8Cut(std::string_view s, size_t maxBytes);

// The longest front part of s that fits `width` columns (at least one
// character, so a loop until s is empty always ends), removed from s.
std::string takeUtf8DisplayLine(std::string& s, int width);

// As takeUtf8DisplayLine, but when the text goes on it is broken after the
// last blank or tab that fits; that blank is dropped.
std::string takeUtf8WrappedLine(std::string& s, int width);
