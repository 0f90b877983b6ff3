/*
 * Table and example tests for the text helpers: reading and formatting numbers, splitting words,
 * changing case, expanding tabs, cutting display lines and picking address or name out of a sender
 * text. Many of the helpers take a string by reference, remove what they return from its front and
 * leave the rest for the next call. These tests therefore check both the result and the remainder.
 */
#include "text/textutil.h"

#include <gtest/gtest.h>

namespace {

TEST(TakeNumber, TakesSignedDecimalAndTrailingBlanks)
{
    struct Row {
        const char* text;
        int32_t value;
        const char* rest;
    } rows[] = {
        { "-12 abc", -12, "abc" }, { "42", 42, "" }, { "- 7x", -7, "x" }, { "  15  16", 15, "16" }, { "abc", 0, "abc" },
        { "-  abc", 0, "abc" }, // only the leading "-" and the blanks it passed go
        { "", 0, "" }, { "4294967297 x", 0, "x" }, // out of range: 0, never the wrapped 1
    };
    for (const Row& row : rows) {
        // takeNumber shortens its argument, so each row works on its own copy.
        std::string s = row.text;
        EXPECT_EQ(takeNumber(s), row.value) << row.text;
        EXPECT_EQ(s, row.rest) << row.text;
    }
}

// Numbers a server sends (a POP3 STAT count, a GROUP reply's numbers): a
// value that does not fit is told apart from 0, and never wraps.
TEST(TakeCheckedNumber, GivesNothingForNoDigitsOrAValueOutOfRange)
{
    // An out-of-range number is still removed with its blanks, so the next number in the line can
    // be read; text without digits stays as it was. The limit is on the value, not on the digit
    // count: 21 digits that amount to 7 are accepted.
    struct Row {
        const char* text;
        std::optional<int32_t> value;
        const char* rest;
    } rows[] = {
        { "0 1", 0, "1" },
        { "2147483647 1", INT32_MAX, "1" },
        { "2147483648 1", std::nullopt, "1" },
        { "-2147483648", INT32_MIN, "" },
        { "-2147483649", std::nullopt, "" },
        { "4294967296", std::nullopt, "" },
        { "99999999999999999999 1", std::nullopt, "1" },
        { "000000000000000000007 x", 7, "x" }, // leading zeros are not a big number
        { "messages", std::nullopt, "messages" },
        { "", std::nullopt, "" },
    };
    for (const Row& row : rows) {
        std::string s = row.text;
        EXPECT_EQ(takeCheckedNumber(s), row.value) << row.text;
        EXPECT_EQ(s, row.rest) << row.text;
    }
}

TEST(ToNumber, WholeValueMustBeANumber)
{
    // Leading blanks are allowed, but a trailing blank or letter makes the whole value 0, so a
    // failure looks the same as a real 0. Hex after $ may fill all 32 bits, so $FFFFFFFF is -1,
    // while decimal 2147483648 is out of range and gives 0.
    struct Row {
        const char* text;
        int32_t value;
    } rows[] = {
        { "42", 42 },
        { "42 ", 0 },
        { "  42", 42 },
        { "+42", 42 },
        { "-42", -42 },
        { "$1F", 31 },
        { "$1f", 31 },
        { "-$10", -16 },
        { "$FFFFFFFF", -1 },
        { "$", 0 },
        { "", 0 },
        { "-", 0 },
        { "12a", 0 },
        { "2147483647", 2147483647 },
        { "2147483648", 0 },
        { "-2147483648", INT32_MIN },
        { "99999999999", 0 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(toNumber(row.text), row.value) << '"' << row.text << '"';
}

TEST(NumberFormatting, DecimalPaddedAndHex)
{
    EXPECT_EQ(numberText(-305), "-305");
    // INT32_MIN has no positive int32_t counterpart, so formatting by negating first would
    // overflow.
    EXPECT_EQ(numberText(INT32_MIN), "-2147483648");
    // The sign counts towards the width: -5 in three places is "-05". The width is a minimum, so
    // longer numbers are not cut.
    EXPECT_EQ(zeroPadded(-5, 3), "-05");
    EXPECT_EQ(zeroPadded(7, 3), "007");
    EXPECT_EQ(zeroPadded(12345, 3), "12345");
    EXPECT_EQ(eightHexDigits(255), "000000FF");
    EXPECT_EQ(eightHexDigits(0x1A2F3), "0001A2F3");
    EXPECT_EQ(fourHexDigits(0xBEEF), "BEEF");
    EXPECT_EQ(hexByte(0x0A), "0A");
}

TEST(Words, FirstWordAndSplitting)
{
    EXPECT_EQ(firstWord("  alpha beta"), "alpha");
    EXPECT_EQ(firstWord("a\tb c"), "a\tb"); // tabs do not end a word
    // The whole run of blanks between the words goes, but blanks at the end of the rest stay.
    EXPECT_EQ(restAfterFirstWord("  alpha   beta gamma "), "beta gamma ");
    EXPECT_EQ(restAfterFirstWord("alpha"), "");

    std::string word, s = "211 3 100 102 misc.test";
    splitFirstWord(word, s);
    EXPECT_EQ(word, "211");
    EXPECT_EQ(s, "3 100 102 misc.test");

    std::string part, t = "news.test.lan:119";
    splitAt(part, t, ':');
    EXPECT_EQ(part, "news.test.lan");
    EXPECT_EQ(t, "119");
    // Without a separator the whole text becomes the part and the rest is empty.
    splitAt(part, t, ':');
    EXPECT_EQ(part, "119");
    EXPECT_EQ(t, "");
}

TEST(CaseAndBlanks, OnlyAsciiLettersChange)
{
    // The byte C4 is a capital letter in Latin-1 but stays, as only A to Z change.
    EXPECT_EQ(lowerCase("News.Test\xC4"), "news.test\xC4");
    EXPECT_EQ(upperCase("misc.test-1"), "MISC.TEST-1");
    EXPECT_EQ(removeBlanks(" a \tb  c\t"), "abc");
}

TEST(ExpandTabs, StopsEveryEightColumns)
{
    EXPECT_EQ(expandTabs("a\tb"), "a       b");
    EXPECT_EQ(expandTabs("\t"), "        ");
    // The tab stands at column 8, already a stop, so it fills a full eight columns to 16.
    EXPECT_EQ(expandTabs("12345678\tx"), "12345678        x");
    // 300 tabs would fill 2400 columns; the result is capped at 255 characters.
    EXPECT_EQ(expandTabs(std::string(300, '\t')).size(), 255u);
}

TEST(DisplayLines, TakeDisplayLineCutsAtWidth)
{
    std::string s = std::string(100, 'x');
    EXPECT_EQ(takeDisplayLine(s, 80), std::string(80, 'x'));
    EXPECT_EQ(s, std::string(20, 'x'));

    std::string tabbed = "ab\tcdefgh";
    // "ab" and six spaces fill eight columns and "c" is the ninth.
    EXPECT_EQ(takeDisplayLine(tabbed, 9), "ab      c"); // the tab moves to column 8
    EXPECT_EQ(tabbed, "defgh");

    // A width too narrow for the first character still makes progress.
    std::string narrow = "\tx";
    // The line may then exceed the width: eight columns for a width of 4.
    EXPECT_EQ(takeDisplayLine(narrow, 4), "        ");
    EXPECT_EQ(narrow, "x");
}

TEST(DisplayLines, TakeWrappedLineBreaksBeforeLastBlank)
{
    std::string text;
    while (text.size() < 100)
        text += "word ";
    text.resize(100);
    std::string s = text;
    std::string line = takeWrappedLine(s, 80);
    // The last blank within the first 81 characters is at index 79.
    EXPECT_EQ(line, text.substr(0, 79));
    EXPECT_EQ(s, text.substr(80));

    std::string fits = "short line";
    EXPECT_EQ(takeWrappedLine(fits, 80), "short line");
    EXPECT_EQ(fits, "");

    std::string noBlank = std::string(90, 'y');
    // With no blank to break at, the cut falls at the width and no character is dropped.
    EXPECT_EQ(takeWrappedLine(noBlank, 80), std::string(80, 'y'));
    EXPECT_EQ(noBlank, std::string(10, 'y'));

    // The blank may be the first character that does not fit.
    std::string edge = std::string(80, 'z') + " tail";
    EXPECT_EQ(takeWrappedLine(edge, 80), std::string(80, 'z'));
    EXPECT_EQ(edge, "tail");
}

TEST(SenderTexts, ExtractAddress)
{
    // Parenthesised comments are dropped, nested or unclosed ones too, and a part in angle
    // brackets wins over the text around it.
    struct Row {
        const char* text;
        const char* address;
    } rows[] = {
        { "joe@test.lan (Joe Bloggs)", "joe@test.lan" },
        { "Joe Bloggs <joe@test.lan>", "joe@test.lan" },
        { "joe@test.lan", "joe@test.lan" },
        { "(comment) Joe <joe@test.lan>", "joe@test.lan" },
        { "Joe <joe@test.lan> (comment (nested))", "joe@test.lan" },
        { "joe@test.lan (never closed", "joe@test.lan" },
        { "<joe@test.lan", "joe@test.lan" },
        { "  spaced@test.lan  ", "spaced@test.lan" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ExtractAddress(row.text), row.address) << row.text;
}

TEST(SenderTexts, ExtractName)
{
    // When no name is found, even with empty parentheses, the whole text comes back unchanged.
    // Only the outer parentheses are removed.
    struct Row {
        const char* text;
        const char* name;
    } rows[] = {
        { "Joe Bloggs <joe@test.lan>", "Joe Bloggs" },
        { "joe@test.lan (Joe Bloggs)", "Joe Bloggs" },
        { "joe@test.lan", "joe@test.lan" },
        { "<joe@test.lan>", "<joe@test.lan>" },
        { "joe@test.lan ()", "joe@test.lan ()" },
        { "joe@test.lan (Joe (the) Bloggs)", "Joe (the) Bloggs" },
        { "joe@test.lan (Joe", "Joe" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ExtractName(row.text), row.name) << row.text;
}

} // namespace
