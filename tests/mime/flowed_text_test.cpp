/*
 * Checks both directions of format=flowed text (RFC 3676): flowedLines prepares typed lines for
 * sending, and joinFlowedLines turns received lines back into paragraphs. A blank at the end of a
 * line says that the paragraph goes on in the next one, so many rows turn on which trailing blanks
 * stay. Each direction has its own table and parameterised test, and the last test feeds the
 * output of the first function to the second.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "mime/flowed_text.h"

namespace {

using Lines = std::vector<std::string>;

// `length` characters of words of four letters, ending in a blank: a line as
// the editor leaves it when the next word did not fit.
std::string brokenLine(size_t length)
{
    std::string line;
    while (line.size() + 5 <= length)
        line += "word ";
    // The remainder goes in front so that the blank stays last: 72 gives "xx" and 14 words. A
    // length below 5 gives x alone, with no blank at the end.
    line.insert(0, length - line.size(), 'x');
    return line;
}

struct FlowCase {
    const char* name;
    Lines lines;
    // std::nullopt means that no line flows and the text goes out as typed, trailing blanks
    // included.
    std::optional<Lines> want;
};

class Flowing : public ::testing::TestWithParam<FlowCase> { };

TEST_P(Flowing, FlowsOnlyWhatTheEditorBroke)
{
    const FlowCase& c = GetParam();
    EXPECT_EQ(flowedLines(c.lines), c.want);
}

// Stands above flowCases because that table copies it during static initialisation, which runs in
// order of definition.
const std::string Broken75 = brokenLine(75);

// The length of the next word decides: 75 + 8 for "abcdefgh" is 83 and flows, 75 + 3 for "abc" is
// 78 and does not. Once one line flows, a trailing blank has a meaning, so the other lines lose
// theirs, except the signature separator "-- ".
const FlowCase flowCases[] = {
    { "OneLineStaysAsTyped", { Broken75 }, std::nullopt },
    { "ShortLinesStayAsTyped", { "Hello, ", "", "see you" }, std::nullopt },
    // 75 characters and a next word of three: it would have fitted, so the
    // user broke the line there.
    { "LineTheNextWordFitsIsTheUsers", { Broken75, "abc def" }, std::nullopt },
    { "BrokenLineFlowsOthersLoseTrailingBlanks", { "Hi, ", "", Broken75, "abcdefgh and the rest ", "", "-- ", "Sig  " },
        Lines { "Hi,", "", Broken75, "abcdefgh and the rest", "", "-- ", "Sig" } },
    { "BlankFromAndQuoteMarksAtTheStart", { Broken75, "abcdefgh", " indented", "From here", ">quoted", "> From" },
        Lines { Broken75, "abcdefgh", "  indented", " From here", ">quoted", "> From" } },
    { "QuotedLineFlowsIntoItsOwnDepthOnly", { ">" + Broken75, ">abcdefgh", ">" + Broken75, ">>abcdefgh" },
        Lines { ">" + Broken75, ">abcdefgh", ">" + Broken75.substr(0, 74), ">>abcdefgh" } },
    { "NoBreakBeforeAnEmptyLine", { Broken75, "" }, std::nullopt },
};

INSTANTIATE_TEST_SUITE_P(Cases, Flowing, ::testing::ValuesIn(flowCases),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return std::string(info.param.name); });

struct JoinCase {
    const char* name;
    Lines lines;
    bool delSp;
    Lines want;
};

class Joining : public ::testing::TestWithParam<JoinCase> { };

TEST_P(Joining, JoinsEachParagraphIntoOneLine)
{
    const JoinCase& c = GetParam();
    EXPECT_EQ(joinFlowedLines(c.lines, c.delSp), c.want);
}

// A change of quote depth ends a paragraph even after a trailing blank: "> a " and ">b " join to
// "> a b ", and ">> c " starts a new one.
const JoinCase joinCases[] = {
    { "Paragraphs", { "one two ", "three ", "four", "", "five" }, false, { "one two three four", "", "five" } },
    { "DelSpTakesTheBlankAway", { "Donaudampf", "schiff ", "fahrt" }, true, { "Donaudampf", "schifffahrt" } },
    { "StuffingBlankRemoved", { "  indented", " From here" }, false, { " indented", "From here" } },
    { "QuotedParagraphsByDepth", { "> a ", ">b ", ">> c ", ">>d", "e" }, false, { "> a b ", ">> c d", "e" } },
    { "SignatureSeparatorStaysALine", { "text ", "-- ", "Sig" }, false, { "text ", "-- ", "Sig" } },
    { "LastLineFlowingAtTheEnd", { "end " }, false, { "end " } },
};

INSTANTIATE_TEST_SUITE_P(Cases, Joining, ::testing::ValuesIn(joinCases),
    [](const ::testing::TestParamInfo<JoinCase>& info) { return std::string(info.param.name); });

// What goes out flowed reads back as the paragraphs the user typed.
TEST(FlowedText, BrokenParagraphReadsBackWhole)
{
    // Both long lines flow: 75 + 8 before "abcdefgh", then 79 + 13 before "ijklmnopqrstu". The
    // blank before "Next" is doubled for sending and must come back single.
    const Lines typed { Broken75, "abcdefgh " + brokenLine(70), "ijklmnopqrstu end.", "", " Next, indented." };
    const std::optional<Lines> sent = flowedLines(typed);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(joinFlowedLines(*sent, false),
        (Lines { Broken75 + "abcdefgh " + brokenLine(70) + "ijklmnopqrstu end.", "", " Next, indented." }));
}

} // namespace
