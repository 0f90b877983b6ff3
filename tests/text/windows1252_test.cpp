/*
 * Checks that text of unknown encoding comes out as UTF-8: valid UTF-8 sequences pass unchanged,
 * and every other byte is read as one Windows-1252 character. The single-character mapping behind
 * the second case is also tested directly.
 */
#include "text/windows1252.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ReadCase {
    const char* name;
    std::string bytes;
    std::string utf8;
};

class Reads : public ::testing::TestWithParam<ReadCase> { };

TEST_P(Reads, AsTheDisplayReadsThem)
{
    EXPECT_EQ(utf8AsRead(GetParam().bytes), GetParam().utf8);
}

// Literals are split before an "e" because a hex escape would swallow it as another digit. In the
// surrogate row the three bytes are read singly: ED and A0 become U+00ED and U+00A0, and 80
// becomes the euro sign.
const ReadCase readCases[] = {
    { "AsciiUnchanged", "plain \x7F text", "plain \x7F text" },
    { "Utf8Unchanged",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC \xF0\x9F\x98\x80",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC \xF0\x9F\x98\x80" },
    { "Latin1",
        "Gr\xFC\xDF"
        "e aus K\xF6ln",
        "Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln" },
    { "Windows1252Range", "\x80 \x85 \x93x\x94 \x9F", "\xE2\x82\xAC \xE2\x80\xA6 \xE2\x80\x9Cx\xE2\x80\x9D \xC5\xB8" },
    { "UnassignedStandForThemselves", "\x81\x9D", "\xC2\x81\xC2\x9D" },
    // Each byte that starts no valid sequence is read alone; valid ones
    // beside it stay.
    { "MixedLine", "\xC3\xA9 \xE9", "\xC3\xA9 \xC3\xA9" },
    { "CutSequence", "a\xC3", "a\xC3\x83" },
    { "Surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC" },
    { "Overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF" },
};
// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, Reads, ::testing::ValuesIn(readCases), [](const auto& info) { return std::string(info.param.name); });

TEST(Windows1252Character, HighCodesAndLatin1)
{
    EXPECT_EQ(windows1252Character(0x80), U'\u20AC');
    EXPECT_EQ(windows1252Character(0x9F), U'\u0178');
    // 8D has no assigned character and maps to its own code, as do the codes tested from A0 up.
    EXPECT_EQ(windows1252Character(0x8D), U'\u008D');
    EXPECT_EQ(windows1252Character(0xA0), U'\u00A0');
    EXPECT_EQ(windows1252Character(0xFF), U'\u00FF');
}

} // namespace
