#pragma once
// Control characters in text that someone else chose (a decoded header being
// answered, a header value about to be sent): the one rule for what counts
// as one, and the guard that keeps a header value to one line. A control
// character is a byte below 32 or DEL; bytes above 127 are left alone, as
// they never end a line on the wire.
#include <initializer_list>
#include <string>
#include <string_view>

bool isControlCharacter(char c);

// The text with each control character (tabs, CR and LF included) replaced
// by a blank, so it stays one line of one field or list column.
std::string blankControlCharacters(std::string text);

// True when the value can stand in one header line: no CR, LF or other
// control character. A tab is blank space within a header line and passes.
bool isOneLineHeaderValue(std::string_view value);

struct NamedHeaderValue {
    std::string_view name; // as the user knows the field: "Subject", "full name"
    std::string_view value;
};

// The name of the first value that isOneLineHeaderValue refuses, or empty
// when every one passes. Posting and mailing check all their values with it
// before the first byte goes out, so a refused value never leaves half an
// article or mail behind.
std::string_view firstValueNotOneLine(std::initializer_list<NamedHeaderValue> values);
