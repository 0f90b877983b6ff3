/*
 * Checks the line takers and cutters that count UTF-8 characters where the older functions count
 * bytes. takeAll runs a taker until its text is used up, and the table compares the resulting
 * lines. Further tests cover the limit of 255 bytes per line and require the same results as the
 * byte functions for ASCII text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/textutil.h"
#include "text/utf8_lines.h"

namespace {

using Lines = std::vector<std::string>;

enum class Take { Display, Wrapped };

// `text` is a copy that the takers shorten. The do loop gives an empty text one empty line, and it
// ends only because a taker removes at least one character per call, even at width 0.
Lines takeAll(std::string text, Take take, int width)
{
    Lines lines;
    do {
        lines.push_back(take == Take::Wrapped ? takeUtf8WrappedLine(text, width) : takeUtf8DisplayLine(text, width));
    } while (!text.empty());
    return lines;
}

struct LineCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    std::string text;
    Take take;
    int width;
    Lines want;
};

class Utf8Lines : public ::testing::TestWithParam<LineCase> { };

TEST_P(Utf8Lines, CountCharactersNotBytes)
{
    const LineCase& c = GetParam();
    EXPECT_EQ(takeAll(c.text, c.take, c.width), c.want);
}

// "Привет мир" is 10 characters but 19 bytes, so counting bytes would break it too early. In
// "ä\tb" the two-byte letter fills one column, the tab adds seven, and "b" is the ninth.
const LineCase lineCases[] = {
    { "CyrillicWrapsAtTenCharacters", "Привет мир и всё", Take::Wrapped, 10, { "Привет мир", "и всё" } },
    { "CyrillicCutAtFiveCharacters", "Привет", Take::Display, 5, { "Приве", "т" } },
    { "TabToEightColumns", "ä\tb", Take::Display, 9, { "ä       b" } },
    { "FourByteCharacterKeptWhole", "a😀b", Take::Display, 2, { "a😀", "b" } },
    // A byte that starts no sequence is one column and is never dropped.
    { "InvalidBytesOneColumnEach", "\xE9\xE9\xE9", Take::Display, 2, { "\xE9\xE9", "\xE9" } },
    { "CutSequenceIsBytes", "ab\xD0", Take::Display, 80, { "ab\xD0" } },
    { "NarrowWidthStillProgresses", "日本", Take::Wrapped, 0, { "日", "本" } },
};
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Lines, ::testing::ValuesIn(lineCases), [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8LinesByteLimit, TwoByteCharactersStopAt255Bytes)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "ж";
    // A width of 255 would let all 200 characters through, so the cut comes from the byte limit:
    // the 400 bytes split into 254 and 146.
    const Lines lines = takeAll(text, Take::Display, 255);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 254u); // 127 characters; the 128th would make 256 bytes
    EXPECT_EQ(lines[1].size(), 146u);
}

TEST(Utf8LinesAscii, SameAsTheByteFunctions)
{
    // For ASCII text the character-counting takers must take exactly what the
    // byte-counting ones take.
    const std::string texts[] = {
        "",
        "short",
        "a line with several words that goes past eighty columns so that it has to be wrapped somewhere",
        "tabs\tin\tthe\tmiddle\tof\ta\tline\tthat\tis\tlong\tenough\tto\twrap\tat\tsome\tpoint\tor\tother",
        std::string(600, 'x'),
        "   leading blanks and trailing   ",
    };
    for (const std::string& text : texts) {
        for (int width : { 0, 1, 8, 80, 255 }) {
            // Each function gets its own copy, because each removes what it takes.
            std::string a = text, b = text;
            std::string c = text, d = text;
            do {
                ASSERT_EQ(takeUtf8WrappedLine(a, width), takeWrappedLine(b, width)) << text << " at " << width;
            } while (!a.empty() && !b.empty());
            // The loop ends as soon as one copy is empty; this catches the case where the other
            // still has text.
            EXPECT_EQ(a, b);
            do {
                ASSERT_EQ(takeUtf8DisplayLine(c, width), takeDisplayLine(d, width)) << text << " at " << width;
            } while (!c.empty() && !d.empty());
            EXPECT_EQ(c, d);
        }
    }
}

TEST(Utf8Prefix, CountsCharacters)
{
    // Four characters here are five bytes, since "ö" takes two.
    EXPECT_EQ(utf8Prefix("Jörg Müller", 4), "Jörg");
    EXPECT_EQ(utf8Prefix("abc", 10), "abc");
    EXPECT_EQ(utf8Prefix("\xE9\xE9\xE9", 2), "\xE9\xE9");
    // utf8Cut limits bytes, not characters: "ö" needs the second and third byte, so a limit of 2
    // drops it whole.
    EXPECT_EQ(utf8Cut("aö", 2), "a");
    EXPECT_EQ(utf8Cut("aö", 3), "aö");
    // E9 would open a three-byte sequence, but "z" does not continue it, so the byte stands alone
    // and fits.
    EXPECT_EQ(utf8Cut("a\xE9z", 2), "a\xE9");
}

} // namespace
