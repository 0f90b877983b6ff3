// The overview format listing and the values taken from one overview line:
// each value must be the text the XHDR reply line of that header leaves, so
// both scans list the same items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/overview.h"

namespace {

// One field listing and what parsing it must give. The five positions are zero-based indexes into
// `entries`, with -1 for a field not found. They leave out the article number that opens an
// overview line, so index 0 is the text after the line's first tab.
struct FormatCase {
    const char* name;
    std::vector<std::string> entries;
    // In the rows below this is false just where at least one of the five positions is -1. Other
    // fields may be missing: "FirstOfTwiceListed" has no Message-ID, References or Bytes entry and
    // is still usable.
    bool usable;
    int subject, from, date, lines, xref;
};

class Formats : public ::testing::TestWithParam<FormatCase> { };

// The positions are compared for unusable listings too, so a parse that gave up at the first
// missing field would fail here: "NoLines" still expects `xref` at 6.
TEST_P(Formats, FindTheFieldsTheScanNeeds)
{
    const FormatCase& c = GetParam();
    const OverviewFormat format = parseOverviewFormat(c.entries);
    EXPECT_EQ(format.usable(), c.usable);
    EXPECT_EQ(format.subject, c.subject);
    EXPECT_EQ(format.from, c.from);
    EXPECT_EQ(format.date, c.date);
    EXPECT_EQ(format.lines, c.lines);
    EXPECT_EQ(format.xref, c.xref);
}

// Names match in any case and with blanks around them, and the line count is found as "Lines:" or
// ":lines". Xref counts only with its "full" mark: a bare "Xref:" at index 7 gives -1. Of a name
// listed twice the first wins, so Subject at 0 and 5 gives 0.
const FormatCase formatCases[] = {
    { .name = "InnLegacyNames",
        .entries = { "Subject:", "From:", "Date:", "Message-ID:", "References:", "Bytes:", "Lines:", "Xref:full" },
        .usable = true,
        .subject = 0,
        .from = 1,
        .date = 2,
        .lines = 6,
        .xref = 7 },
    { .name = "MetadataNames",
        .entries = { "Subject:", "From:", "Date:", "Message-ID:", "References:", ":bytes", ":lines", "Xref:full" },
        .usable = true,
        .subject = 0,
        .from = 1,
        .date = 2,
        .lines = 6,
        .xref = 7 },
    { .name = "AnyCaseAndBlanks",
        .entries = { " SUBJECT:", "from:", "DaTe:", "Message-ID:", "References:", ":BYTES", ":Lines ", "XREF: FULL" },
        .usable = true,
        .subject = 0,
        .from = 1,
        .date = 2,
        .lines = 6,
        .xref = 7 },
    { .name = "XrefNotFull",
        .entries = { "Subject:", "From:", "Date:", "Message-ID:", "References:", "Bytes:", "Lines:", "Xref:" },
        .usable = false,
        .subject = 0,
        .from = 1,
        .date = 2,
        .lines = 6,
        .xref = -1 },
    { .name = "NoXref",
        .entries = { "Subject:", "From:", "Date:", "Message-ID:", "References:", "Bytes:", "Lines:" },
        .usable = false,
        .subject = 0,
        .from = 1,
        .date = 2,
        .lines = 6,
        .xref = -1 },
    { .name = "NoLines",
        .entries = { "Subject:", "From:", "Date:", "Message-ID:", "References:", "Bytes:", "Xref:full" },
        .usable = false,
        .subject = 0,
        .from = 1,
        .date = 2,
        .lines = -1,
        .xref = 6 },
    { .name = "XrefAfterOtherFullFields",
        .entries = { "Subject:", "From:", "Date:", "Message-ID:", "References:", ":bytes", ":lines", "Newsgroups:full",
            "Xref:full" },
        .usable = true,
        .subject = 0,
        .from = 1,
        .date = 2,
        .lines = 6,
        .xref = 8 },
    { .name = "FirstOfTwiceListed",
        .entries = { "Subject:", "From:", "Date:", "Lines:", "Xref:full", "Subject:" },
        .usable = true,
        .subject = 0,
        .from = 1,
        .date = 2,
        .lines = 3,
        .xref = 4 },
    { .name = "Empty", .entries = {}, .usable = false, .subject = -1, .from = -1, .date = -1, .lines = -1, .xref = -1 },
};
// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores, or gtest refuses it.
INSTANTIATE_TEST_SUITE_P(
    Listings, Formats, ::testing::ValuesIn(formatCases), [](const auto& info) { return std::string(info.param.name); });

// The listing every `Lines` case is read with. Counting the number as column 0, it puts Subject in
// column 1, From in 2, Date in 3, Lines in 7 and Xref in 8. The row "InnLegacyNames" checks the
// same listing, so if that fails, look there first.
const OverviewFormat Inn = parseOverviewFormat(
    { "Subject:", "From:", "Date:", "Message-ID:", "References:", "Bytes:", "Lines:", "Xref:full" });

struct LineCase {
    const char* name;
    std::string line;
    // Filled by position in the rows: number, subject, from, lines, date, xref. Lines comes before
    // date here, though the overview line has them the other way round; both are text, so a swap
    // compiles.
    OverviewValues values;
};

class Lines : public ::testing::TestWithParam<LineCase> { };

TEST_P(Lines, GiveWhatTheHeaderRepliesWould)
{
    const LineCase& c = GetParam();
    const OverviewValues got = parseOverviewLine(c.line, Inn);
    EXPECT_EQ(got.number, c.values.number);
    EXPECT_EQ(got.subject, c.values.subject);
    EXPECT_EQ(got.from, c.values.from);
    EXPECT_EQ(got.lines, c.values.lines);
    EXPECT_EQ(got.date, c.values.date);
    EXPECT_EQ(got.xref, c.values.xref);
}

// Longer than the 255 characters a header line is read to, so that the cut shows. It must stay
// above `lineCases`, which is built from it at start-up in order of definition.
const std::string Long300(300, 's');

// An empty column still holds its place, and columns missing at the end give empty text. The cut
// counts the number and one blank: "1234567 " takes 8 of 255, leaving 247. It applies to a field,
// not the whole line, so 5000 characters of References leave Xref readable. A bad number gives 0
// while the other fields are still filled.
const LineCase lineCases[] = {
    { "AllFields",
        "12\tHello\tAnn <ann@example.test>\tTue, 01 Mar 1994 08:01:37 GMT\t<a@b>\t<r@b>\t415\t5\tXref: news.test.lan "
        "misc.test:12 alt.test:3",
        { 12, "Hello", "Ann <ann@example.test>", "5", "Tue, 01 Mar 1994 08:01:37 GMT",
            "news.test.lan misc.test:12 alt.test:3" } },
    { "EmptyFieldsStayEmpty", "7\t\t\t\t\t\t\t\t", { 7, "", "", "", "", "" } },
    { "MissingTrailingFields", "8\tOnly a subject\tBob", { 8, "Only a subject", "Bob", "", "", "" } },
    { "NumberOnly", "9", { 9, "", "", "", "", "" } },
    { "LinesNotNumericKeptAsText", "10\tS\tF\tD\tM\tR\t1\tmany\tXref: h g:10",
        { 10, "S", "F", "many", "D", "h g:10" } },
    { "NoneIsPassedOnForTheScanToJudge", "11\tS\tF\t(none)\tM\tR\t1\t(none)\tXref: h g:11",
        { 11, "S", "F", "(none)", "(none)", "h g:11" } },
    { "XrefNameAnyCaseAndItsBlanks", "13\tS\tF\tD\tM\tR\t1\t2\tXREF:   h g:13", { 13, "S", "F", "2", "D", "h g:13" } },
    { "XrefWithoutItsName", "14\tS\tF\tD\tM\tR\t1\t2\th g:14", { 14, "S", "F", "2", "D", "h g:14" } },
    { "XrefNameAlone", "15\tS\tF\tD\tM\tR\t1\t2\tXref:", { 15, "S", "F", "2", "D", "" } },
    { "LeadingBlanksSkippedAsAfterTheNumber", "16\t  spaced\t F\tD\tM\tR\t1\t2\tXref: h g:16",
        { 16, "spaced", "F", "2", "D", "h g:16" } },
    // XHDR SUBJECT's line "17 sss..." is read to 255 characters: the subject
    // keeps 255 - 3.
    { "LongSubjectCutAsAHeaderLine", "17\t" + Long300 + "\tF\tD\tM\tR\t1\t2\tXref: h g:17",
        { 17, std::string(252, 's'), "F", "2", "D", "h g:17" } },
    { "LongSubjectCutForALongerNumber", "1234567\t" + Long300 + "\tF",
        { 1234567, std::string(247, 's'), "F", "", "", "" } },
    { "LongReferencesDoNotHideXref", "18\tS\tF\tD\tM\t" + std::string(5000, 'r') + "\t1\t2\tXref: h g:18",
        { 18, "S", "F", "2", "D", "h g:18" } },
    { "NotANumber", "abc\tS\tF", { 0, "S", "F", "", "", "" } },
    // 2^32 + 100 once wrapped to article 100; out of range it is no number.
    { "NumberOutOfRange", "4294967396\tS\tF", { 0, "S", "F", "", "", "" } },
};
// A single row can be run by its full name, such as
// Cases/Lines.GiveWhatTheHeaderRepliesWould/AllFields.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lines, ::testing::ValuesIn(lineCases), [](const auto& info) { return std::string(info.param.name); });

// Here Subject moves from index 0 to 4, From from 1 to 3, Lines from 6 to 1 and Xref from 7 to 0,
// so positions fixed in the code would pick the wrong text.
TEST(OverviewLine, FieldsArePickedByTheListedPositions)
{
    // A server may list its fields in another order.
    const OverviewFormat format = parseOverviewFormat({ "Xref:full", "Lines:", "Date:", "From:", "Subject:" });
    // Stops the test at once, since without all the positions the values below would say nothing
    // about the picking.
    ASSERT_TRUE(format.usable());
    const OverviewValues got = parseOverviewLine("20\tXref: h g:20\t3\tD\tF\tS", format);
    EXPECT_EQ(got.number, 20);
    EXPECT_EQ(got.subject, "S");
    EXPECT_EQ(got.from, "F");
    EXPECT_EQ(got.date, "D");
    EXPECT_EQ(got.lines, "3");
    EXPECT_EQ(got.xref, "h g:20");
}

} // namespace
