/*
 * Checks how foldHeaderLine splits a long header line into lines of at most 78 characters where
 * its blanks allow it. The table gives the exact pieces wanted, and its test also puts them
 * together again, because folding may neither drop nor add a character. The last test runs a long
 * Subject through encodeHeaderText, the folding and decodeHeaderText, and must get the same text
 * back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime/encoded_words.h"
#include "mime/header_folding.h"

namespace {

// Single blanks between the words and none at the ends, so the length is count * (word length + 1)
// - 1: 11 times "abcde" is 65.
std::string words(const std::string& word, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i ? " " : "") + word;
    return text;
}

struct FoldCase {
    const char* name;
    std::string line;
    std::vector<std::string> want;
};

class Folding : public ::testing::TestWithParam<FoldCase> { };

TEST_P(Folding, FoldsAtBlanksAndUnfoldsToTheSameLine)
{
    const FoldCase& c = GetParam();
    const std::vector<std::string> lines = foldHeaderLine(c.line);
    EXPECT_EQ(lines, c.want);
    std::string unfolded;
    for (size_t i = 0; i < lines.size(); ++i) {
        unfolded += lines[i];
        if (i > 0) {
            ASSERT_FALSE(lines[i].empty());
            // A line that starts without a blank or tab would be read as a new header field.
            EXPECT_TRUE(lines[i][0] == ' ' || lines[i][0] == '\t') << "line " << i << " continues the header";
            // Some mail software takes a line of blanks alone for the empty line that ends the
            // header.
            EXPECT_NE(lines[i].find_first_not_of(" \t"), std::string::npos) << "line " << i << " is blanks alone";
        }
    }
    // Plain joining is enough because the blank at a fold stays, as the first character of the
    // next line.
    EXPECT_EQ(unfolded, c.line) << "nothing cut, nothing added";
}

const std::string Words78 = "Subject: " + words("abcde", 11) + " abc"; // 9 + 65 + 4 = 78
const std::string Long = std::string(100, 'x');
// Five recipients with accented names, as the address encoder writes them.
const std::string Recipients = "To: =?UTF-8?B?SsO2cmcgTcO8bGxlcg==?= <user1@site.test>, "
                               "=?UTF-8?B?w4RubmUgU8O2ZGVyYmVyZw==?= <user2@site.test>, "
                               "=?UTF-8?B?RnLDqWTDqXJpYyBDaMOidGVs?= <user3@site.test>, "
                               "=?UTF-8?B?Sm9zw6kgTnXDsWV6?= <user4@site.test>, "
                               "=?UTF-8?B?w5ZzdGVyZ8OlcmQ=?= <user5@site.test>";

// The blank at a fold counts toward the next line. In SeveralFolds the first line is 10 + 63 = 73,
// and a ninth keyword would make 81; the second is 1 + 71 = 72, and a tenth would make 80; the
// last 8 of the 25 are left. In the tab row, 72 and the 9 characters of "\ttailtail" make 81, so
// the tab moves down. A line without a colon stays whole at any length: the last row has 149
// characters.
INSTANTIATE_TEST_SUITE_P(Rows, Folding,
    ::testing::Values(FoldCase { "AShortLineStaysWhole", "Subject: Lunch", { "Subject: Lunch" } },
        FoldCase { "SeventyEightCharactersStayOnOneLine", Words78, { Words78 } },
        FoldCase {
            "SeventyNineFoldAtTheLastBlankThatFits", Words78 + "d", { "Subject: " + words("abcde", 11), " abcd" } },
        FoldCase { "SeveralFolds", "Keywords: " + words("keyword", 25),
            { "Keywords: " + words("keyword", 8), " " + words("keyword", 9), " " + words("keyword", 8) } },
        FoldCase { "ATabIsAFoldPointAndStaysAtTheStartOfTheNextLine", "Summary: " + words("summary", 8) + "\ttailtail",
            { "Summary: " + words("summary", 8), "\ttailtail" } },
        // A word longer than a line goes out whole, on a line of its own.
        FoldCase { "AWordLongerThanALineIsKeptWhole", "Subject: short " + Long + " tail",
            { "Subject: short", " " + Long, " tail" } },
        FoldCase { "NoBlankNoFold", "References: <" + Long + "@test.lan>", { "References: <" + Long + "@test.lan>" } },
        // Never the name alone on the first line.
        FoldCase { "NoFoldBeforeTheFirstWord", "Subject: " + Long + " x", { "Subject: " + Long, " x" } },
        FoldCase { "NoFoldInTheBlanksAfterTheColon", "Subject:    " + Long, { "Subject:    " + Long } },
        FoldCase {
            "TrailingBlanksMakeNoLineOfTheirOwn", "Subject: " + Long + "      ", { "Subject: " + Long + "      " } },
        FoldCase { "ARunOfBlanksGoesToTheNextLine", Words78 + "   tail", { Words78, "   tail" } },
        // Every recipient whole; the folds go between the encoded words and
        // the addresses, never into one.
        FoldCase { "FiveAccentedRecipients", Recipients,
            { "To: =?UTF-8?B?SsO2cmcgTcO8bGxlcg==?= <user1@site.test>,",
                " =?UTF-8?B?w4RubmUgU8O2ZGVyYmVyZw==?= <user2@site.test>,",
                " =?UTF-8?B?RnLDqWTDqXJpYyBDaMOidGVs?= <user3@site.test>,",
                " =?UTF-8?B?Sm9zw6kgTnXDsWV6?= <user4@site.test>, =?UTF-8?B?w5ZzdGVyZ8OlcmQ=?=",
                " <user5@site.test>" } },
        FoldCase { "NoColonNoFold", words("word", 30), { words("word", 30) } }),
    [](const auto& info) { return std::string(info.param.name); });

// A Subject of 255 accented characters becomes many encoded words; folded,
// every line fits and no word is broken.
TEST(Folding, ALongEncodedSubjectFoldsBetweenItsWords)
{
    std::string subject;
    // 51 times 5 characters is 255, but 357 bytes in UTF-8, as ü and ß take two each. Base64 makes
    // 476 characters of them, so more than five lines are certain.
    for (int i = 0; i < 51; ++i)
        subject += "Grüße";
    const std::string line = "Subject: Re: " + encodeHeaderText(subject);
    const std::vector<std::string> lines = foldHeaderLine(line);
    ASSERT_GT(lines.size(), 5u);
    std::string unfolded;
    for (const std::string& piece : lines) {
        // The limit holds without exception here, unlike for the 100-character words above: an
        // encoded word has at most 75 characters (RFC 2047), which leaves room for the blank
        // before it.
        EXPECT_LE(piece.size(), FoldedLineLength) << piece;
        unfolded += piece;
    }
    EXPECT_EQ(unfolded, line);
    // 13 is the length of "Subject: Re: ". The blanks between neighbouring encoded words must
    // vanish in decoding, since the subject has none.
    EXPECT_EQ(decodeHeaderText(unfolded.substr(13)), subject);
}

} // namespace
