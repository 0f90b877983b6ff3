#pragma once
// Small text, number and address helpers shared by every part of the program.
// Texts are byte strings; a "blank" is the space character unless a function
// says tabs count too. None of these functions does I/O.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr size_t MaxText = 255;

// The first `limit` bytes of `s`.
std::string bounded(std::string_view s, size_t limit = MaxText);
// dest := first `limit` bytes of value.
void assignBounded(std::string& dest, std::string_view value, size_t limit);

// A header line that goes on the value before it: it begins with a blank or a tab.
bool continuationLine(std::string_view line);

std::string removeBlanks(std::string_view s); // removes blanks and tabs
std::string lowerCase(std::string_view s); // A-Z only
std::string upperCase(std::string_view s); // a-z only
std::string trimBlanks(std::string_view s); // leading and trailing blanks

std::string firstWord(std::string_view s);
std::string restAfterFirstWord(std::string_view s);
void splitFirstWord(std::string& word, std::string& s);
void splitAt(std::string& part, std::string& s, char ch);

// An optional "-", blanks, decimal digits and the blanks after them are
// taken from the start of s. No digits, or a value outside the 32-bit range,
// gives 0 (never a wrapped value).
int32_t takeNumber(std::string& s);
// As takeNumber, for a number a peer sent, where 0 is a value like any
// other: nullopt when there were no digits or the value does not fit.
std::optional<int32_t> takeCheckedNumber(std::string& s);
int32_t toNumber(std::string_view s);
std::string numberText(int32_t v);
std::string zeroPadded(int32_t v, int width);
// Upper-case hexadecimal, zero-padded to a fixed count of digits: the low 8,
// 16 or 32 bits of v.
std::string hexByte(uint32_t v);
std::string fourHexDigits(uint32_t v);
std::string eightHexDigits(uint32_t v);

std::string expandTabs(std::string_view s);
std::string takeDisplayLine(std::string& s, int width);
std::string takeWrappedLine(std::string& s, int width);

std::string ExtractAddress(std::string_view text);
std::string ExtractName(std::string_view text);
