/*
 * Checks with fixed inputs whether a header value counts as one line, what a text becomes once its
 * control characters are blanked, and which named value in a list is refused first.
 */
#include "text/control_characters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ValueCase {
    const char* name;
    std::string value;
    bool oneLine;
    std::string blanked;
};

class Values : public ::testing::TestWithParam<ValueCase> { };

TEST_P(Values, OneLineOrNotAndBlanked)
{
    const ValueCase& c = GetParam();
    EXPECT_EQ(isOneLineHeaderValue(c.value), c.oneLine);
    EXPECT_EQ(blankControlCharacters(c.value), c.blanked);
}

// The two answers are independent: a tab passes as one line yet is still blanked. Blanking is one
// for one, so CR LF leaves two spaces. The NUL row states its length because a bare literal would
// end at the NUL.
const ValueCase valueCases[] = {
    { "Plain", "Re: lunch", true, "Re: lunch" },
    { "Empty", "", true, "" },
    { "EightBitIsNoControl", "K\xC3\xB6ln \x85", true, "K\xC3\xB6ln \x85" },
    { "TabStaysInAHeaderLine", "a\tb", true, "a b" },
    { "CrLf", "Lunch\r\n.\r\nPOST", false, "Lunch  .  POST" },
    { "LoneCr", "a\rb", false, "a b" },
    { "LoneLf", "a\nb", false, "a b" },
    { "Nul", std::string("a\0b", 3), false, "a b" },
    { "Escape", "a\x1B[2J", false, "a [2J" },
    { "Delete", "a\x7F", false, "a " },
};
INSTANTIATE_TEST_SUITE_P(
    Rows, Values, ::testing::ValuesIn(valueCases), [](const auto& info) { return std::string(info.param.name); });

TEST(FirstValueNotOneLine, NamesTheFirstRefusedValue)
{
    EXPECT_EQ(firstValueNotOneLine({ { "To", "a@b" }, { "Subject", "x" } }), "");
    // Cc is refused too, but the earlier Subject is the one named.
    EXPECT_EQ(firstValueNotOneLine({ { "To", "a@b" }, { "Subject", "x\r\n" }, { "Cc", "\n" } }), "Subject");
    EXPECT_EQ(firstValueNotOneLine({}), "");
}

} // namespace
