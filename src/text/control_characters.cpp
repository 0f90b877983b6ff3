/*
 * Classifies control characters by byte value; the blanking function and the header checks share
 * that one test.
 */
#include "text/control_characters.h"

#include <algorithm>

bool isControlCharacter(char c)
{
    // Where char is signed, a byte such as 0xE9 is negative and would count as below 32 without
    // the cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
}

std::string blankControlCharacters(std::string text)
{
    std::replace_if(text.begin(), text.end(), isControlCharacter, ' ');
    return text;
}

bool isOneLineHeaderValue(std::string_view value)
{
    return std::none_of(value.begin(), value.end(), [](char c) { return c != '\t' && isControlCharacter(c); });
}

std::string_view firstValueNotOneLine(std::initializer_list<NamedHeaderValue> values)
{
    for (const NamedHeaderValue& value : values)
        if (!isOneLineHeaderValue(value.value))
            return value.name;
    return {};
}
