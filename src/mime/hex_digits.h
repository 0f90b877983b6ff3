#pragma once
// Hexadecimal digits as quoted-printable and Q-encoded words write them, in
// either case. Internal to mime/.
#include <array>

// Each byte's value as a hexadecimal digit, -1 for any other byte.
inline constexpr std::array<signed char, 256> HexDigitValues = [] {
    std::array<signed char, 256> values {};
    values.fill(-1);
    for (int i = 0; i < 10; ++i)
        values['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        values['A' + i] = static_cast<signed char>(10 + i);
        values['a' + i] = static_cast<signed char>(10 + i);
    }
    return values;
}();

inline int hexDigitValue(char c)
{
    return HexDigitValues[static_cast<unsigned char>(c)];
}
