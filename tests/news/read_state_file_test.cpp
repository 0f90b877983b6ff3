/*
 * Checks how one group line of NEWS.INI becomes a group entry and how that entry is written back
 * as a line. A table of short lines goes through `parseGroupLine`, has its entry and reports
 * compared, and then goes through `appendReadStateLine`. Separate tests take very long lines, an
 * overlong name and mixed line ends; where a text holds several lines, `nextLine` has to succeed
 * before `readGroupLine` reads each one. The last test starts from an entry built in memory and
 * goes the other way, from writer to reader and back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "news/article_set_runs.h"
#include "news/group_line_reader.h"
#include "news/line_source.h"
#include "news/read_state_writer.h"

namespace {

struct LineCase {
    // Becomes part of the GoogleTest name, so it must be unique in the table and hold letters,
    // digits and underscores only.
    const char* name;
    std::string line;
    bool subscribed;
    int32_t readTo; // -1: no read state
    // In the form `runs` gives: ascending, neighbours joined, so "3 4 5 9" is expected as "3-5 9".
    // Not looked at when `readTo` is negative.
    std::string unread;
    // Compared as a whole, so the exact texts, their number and their order count.
    std::vector<std::string> reports;
    std::string written; // without CR LF; empty: not written
};

class NewsIniLine : public ::testing::TestWithParam<LineCase> { };

// The null checks are ASSERTs because the lines after them go through the pointer; the other
// checks are EXPECTs, so one bad row shows its differences together.
TEST_P(NewsIniLine, ReadsReportsAndWritesBack)
{
    const LineCase& c = GetParam();
    std::vector<std::string> reports;
    auto entry = parseGroupLine(c.line, true, reports);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name(), "misc.test");
    EXPECT_EQ(entry->isSubscribed(), c.subscribed);
    if (c.readTo < 0) {
        EXPECT_EQ(entry->readState(), nullptr);
    } else {
        ASSERT_NE(entry->readState(), nullptr);
        EXPECT_EQ(entry->readState()->readTo, c.readTo);
        EXPECT_EQ(runs(entry->readState()->unread), c.unread);
    }
    EXPECT_EQ(reports, c.reports);
    std::string out;
    // The return value and the text are checked apart: an entry that is not written must return
    // false and also leave `out` empty.
    bool written = appendReadStateLine(out, *entry);
    EXPECT_EQ(written, !c.written.empty());
    EXPECT_EQ(out, c.written.empty() ? "" : c.written + "\r\n");
}

// Gives 4,000 ranges, 1-3, 11-13 up to 39991-39993. The gaps keep them from joining, and they are
// ascending and below readTo, so the writer should give back this very text.
std::string manyRanges()
{
    std::string line = "misc.test Y 100000";
    for (int i = 1; i < 40000; i += 10)
        line += " " + std::to_string(i) + "-" + std::to_string(i + 2);
    return line;
}

// A range may reach 32,000 past its first number: 1-32001 is taken, 1-40000 is reported. A bad
// range costs just itself, so "5-2 8" keeps 8, but a word that is no number is reported as 0-0 and
// ends the line, so "3 abc 5" keeps 3 alone. "5-" reads as 5-0. A readTo of 0 or below leaves no
// read state, and the ranges after it are dropped without a report. The binary row gives its
// length, 21, because the string would otherwise end at its NUL.
const LineCase lineCases[] = {
    { "Typical", "misc.test Y 500 490-495 498", true, 500, "490-495 498", {}, "misc.test Y 500 490-495 498" },
    { "NameOnlyIsSubscribed", "misc.test", true, -1, "", {}, "misc.test Y " },
    { "UnsubscribedWithoutStateNotWritten", "misc.test N", false, -1, "", {}, "" },
    { "UnsubscribedReadTo", "misc.test N 77", false, 77, "", {}, "misc.test N 77" },
    { "SubscribedTrailingBlank", "misc.test Y ", true, -1, "", {}, "misc.test Y " },
    { "ReadToZeroIgnoresRest", "misc.test Y 0 5-9", true, -1, "", {}, "misc.test Y " },
    { "NegativeReadToIgnoresRest", "misc.test Y -5 5-9", true, -1, "", {}, "misc.test Y " },
    { "OtherWordThanYIsNotSubscribed", "misc.test Nope 12", false, 12, "", {}, "misc.test N 12" },
    { "DefaultWhenNoLetter", "misc.test 40 3", true, 40, "3", {}, "misc.test Y 40 3" },
    { "SingleNumbersJoinIntoRuns", "misc.test Y 10 3 4 5 9", true, 10, "3-5 9", {}, "misc.test Y 10 3-5 9" },
    { "SameStartAndEnd", "misc.test Y 10 7-7", true, 10, "7", {}, "misc.test Y 10 7" },
    { "ReversedRange", "misc.test Y 100 5-2 8", true, 100, "8", { "misc.test: error in NEWS.INI (5-2) readto = 100" },
        "misc.test Y 100 8" },
    { "RangeFromZero", "misc.test Y 100 0-3", true, 100, "", { "misc.test: error in NEWS.INI (0-3) readto = 100" },
        "misc.test Y 100" },
    { "RangeTooWide", "misc.test Y 50000 1-40000 2", true, 50000, "2",
        { "misc.test: error in NEWS.INI (1-40000) readto = 50000" }, "misc.test Y 50000 2" },
    { "WidestRangeAccepted", "misc.test Y 40000 1-32001", true, 40000, "1-32001", {}, "misc.test Y 40000 1-32001" },
    { "OpenRange", "misc.test Y 9 5-", true, 9, "", { "misc.test: error in NEWS.INI (5-0) readto = 9" },
        "misc.test Y 9" },
    { "NegativeNumber", "misc.test Y 9 -4 6", true, 9, "6", { "misc.test: error in NEWS.INI (-4--4) readto = 9" },
        "misc.test Y 9 6" },
    { "WordThatIsNoNumber", "misc.test Y 9 3 abc 5", true, 9, "3", { "misc.test: error in NEWS.INI (0-0) readto = 9" },
        "misc.test Y 9 3" },
    { "BinaryBytes", std::string("misc.test Y 9 2 \x01\xff\x00 4", 21), true, 9, "2",
        { "misc.test: error in NEWS.INI (0-0) readto = 9" }, "misc.test Y 9 2" },
    { "LeadingZerosAndBlanksAroundDash", "misc.test Y 0500 000000000490 - 0495 498", true, 500, "490-495 498", {},
        "misc.test Y 500 490-495 498" },
    { "RangesAcrossBlocks", "misc.test Y 1000 250-260 300 200-210 511-513", true, 1000, "200-210 250-260 300 511-513",
        {}, "misc.test Y 1000 200-210 250-260 300 511-513" },
    { "ManyBlanks",
        "misc.test" + std::string(400, ' ') + "Y" + std::string(300, ' ') + "9" + std::string(300, ' ') + "4", true, 9,
        "4", {}, "misc.test Y 9 4" },
};

INSTANTIATE_TEST_SUITE_P(
    Lines, NewsIniLine, ::testing::ValuesIn(lineCases), [](const auto& info) { return std::string(info.param.name); });

TEST(NewsIniReader, LineOfThousandsOfRangesIsReadCompletely)
{
    std::string line = manyRanges();
    // Keeps the test meaningful: if `manyRanges` were shortened, this fails instead of the test
    // passing on an ordinary line.
    ASSERT_GT(line.size(), 20000u);
    std::vector<std::string> reports;
    auto entry = parseGroupLine(line, true, reports);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(entry->readState()->unread.lowest(), 1);
    // The end of the last range, 39991-39993; a line cut short would give a lower number.
    EXPECT_EQ(entry->readState()->unread.highest(), 39993);
    std::string out;
    appendReadStateLine(out, *entry);
    EXPECT_EQ(out, line + "\r\n");
}

// The 100,000 letters are one word that is no number, so they make one report. The reader must
// still leave the source where `nextLine` finds alt.next, not the rest of the garbage.
TEST(NewsIniReader, HugeLineOfGarbageIsOneReportAndTheNextLineIsRead)
{
    std::string text = "misc.test Y 9 " + std::string(100000, 'x') + "\r\nalt.next N 3 1\r\n";
    StringLineSource source(text);
    std::vector<std::string> reports;
    ASSERT_TRUE(source.nextLine());
    auto first = readGroupLine(source, true, reports);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reports.size(), 1u);
    ASSERT_TRUE(source.nextLine());
    auto second = readGroupLine(source, true, reports);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), "alt.next");
    EXPECT_TRUE(second->readState()->unread.contains(1));
    EXPECT_FALSE(source.nextLine());
}

// The 745 letters past the cut must be skipped, not read as the flag or a number: N and 5 still
// arrive.
TEST(NewsIniReader, NameLongerThanAnyBufferIsCut)
{
    std::string text = std::string(1000, 'g') + " N 5\n";
    std::vector<std::string> reports;
    auto entry = parseGroupLine(text, true, reports);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name(), std::string(255, 'g'));
    EXPECT_FALSE(entry->isSubscribed());
    EXPECT_EQ(entry->readState()->readTo, 5);
}

TEST(NewsIniReader, LineEndsOfEveryKindAndEmptyLines)
{
    // Ends lines with CR LF, LF, a lone CR and the end of the text. The empty line after a.one
    // must add no name, and a null entry is passed over by the loop.
    std::string text = "a.one Y 1\r\n\r\nb.two N 2\nc.three Y 3\rd.four Y 4";
    StringLineSource source(text);
    std::vector<std::string> names;
    std::vector<std::string> reports;
    while (source.nextLine())
        if (auto entry = readGroupLine(source, true, reports))
            names.emplace_back(entry->name());
    EXPECT_EQ(names, (std::vector<std::string> { "a.one", "b.two", "c.three", "d.four" }));
}
} // namespace

// 1-50000 is wider than the reader accepts in one range, so the writer has to cut it after 32001
// and go on at 32002. Written whole, it would be reported and lost at the next load.
TEST(NewsIniWriter, RunWiderThanTheReaderTakesIsSplitAndReadsBack)
{
    GroupEntry group("misc.test");
    group.setSubscribed(true);
    group.ensureReadState().readTo = 70000;
    group.readState()->unread.addRange(1, 50000); // a scan of a large group makes such runs
    group.readState()->unread.addRange(60000, 60000);
    std::string out;
    appendReadStateLine(out, group);
    EXPECT_EQ(out, "misc.test Y 70000 1-32001 32002-50000 60000\r\n");
    std::vector<std::string> reports;
    // `out` still has its CR LF here, so the parser must stop at the line end by itself.
    auto back = parseGroupLine(out, true, reports);
    EXPECT_TRUE(reports.empty());
    std::string again;
    appendReadStateLine(again, *back);
    // Writing what was read must give the same bytes, or the line would change from one save to
    // the next.
    EXPECT_EQ(again, out);
}
