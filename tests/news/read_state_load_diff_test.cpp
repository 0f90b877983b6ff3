// The session's NEWS.INI load against a frozen copy of the load, its line
// reader and its unread set: the same groups in the same order, the same
// read state, the same subscribed list, the same reports, and a save that
// writes the same bytes, on adversarial and random files and on files cut
// at every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "news/line_source.h"
#include "news_fixture.h"
#include "read_state_describe.h"
#include "read_state_reference_load.h"

namespace {

class LoadDiff : public NewsTest {
protected:
    void expectSameLoad(const std::string& text, const std::string& label)
    {
        dir.write("NEWS.INI", text);
        const ReferenceLoad expected = referenceLoadReadState(dir.file("NEWS.INI"));
        std::string want;
        for (const auto& entry : expected.groups)
            want += describeEntry(*entry);
        want += "subscribed:";
        for (const std::string& name : expected.subscribed)
            want += " " + name;

        errors.clear();
        NewsSession session(connection);
        session.loadReadState(dir.file("NEWS.INI"));
        std::string got;
        for (const auto& entry : session.allGroups())
            got += describeEntry(*entry);
        got += "subscribed:";
        for (const GroupEntry* entry : session.subscribedGroups()) {
            got += ' ';
            got += entry->name();
        }
        EXPECT_EQ(got, want) << label;
        EXPECT_EQ(errors, expected.reports) << label;

        session.saveReadState(dir.file("SAVED.INI"));
        EXPECT_EQ(dir.read("SAVED.INI"), referenceSavedText(expected)) << label;
    }
};

std::string ranges(int count, int32_t start, int32_t step, int32_t width)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += " " + std::to_string(start + i * step) + "-" + std::to_string(start + i * step + width);
    return out;
}

// Ascending ranges, apart from each other, that take exactly `blocks`
// blocks, then: a range that shares the last block and needs one more, one
// that needs yet another, and one inside the block the first of them added.
std::string rangesToTheBlockLimit(int blocks)
{
    std::string out;
    int64_t block = 1, lastBlock = 0;
    for (int left = blocks; left > 0;) {
        const int take = std::min(left, 125);
        lastBlock = block + take - 1;
        out += " " + std::to_string(256 * block) + "-" + std::to_string(256 * lastBlock + 200);
        block += take + 1;
        left -= take;
    }
    const int64_t next = lastBlock + 1;
    return out + " " + std::to_string(256 * lastBlock + 210) + "-" + std::to_string(256 * next + 5) + " "
        + std::to_string(256 * (next + 1) + 7) + " " + std::to_string(256 * next + 100);
}

// Lines of 20 to 40 runs of single numbers (two bytes each when packed),
// the last one number or 129: their packed runs lie on both sides of the
// room a set holds them in itself.
std::string linesAroundTheRoomInTheSet()
{
    std::string out;
    for (int count = 20; count <= 40; ++count)
        for (int lastWidth : { 0, 128 }) {
            out += "r.runs" + std::to_string(count) + "w" + std::to_string(lastWidth) + " Y 900";
            for (int run = 0; run < count; ++run) {
                const int first = 1 + 2 * run;
                out += " " + std::to_string(first);
                if (run == count - 1 && lastWidth > 0)
                    out += "-" + std::to_string(first + lastWidth);
            }
            out += "\r\n";
        }
    return out;
}

struct LoadCase {
    const char* name;
    std::string text;
};

class LoadDiffCases : public LoadDiff, public ::testing::WithParamInterface<LoadCase> { };

TEST_P(LoadDiffCases, SameAsFrozenLoad)
{
    expectSameLoad(GetParam().text, GetParam().name);
}

const LoadCase loadCases[] = {
    { "Empty", "" },
    { "OnlyLineEnds", "\r\n\n\r\r\n" },
    { "TypicalUnsortedWithDuplicates",
        "misc.test Y 500 490-495 498\r\nalt.quiet N\r\ncomp.lang.c N 77\r\nmisc.test N 3 1-2\r\n"
        "alt.quiet Y 9\r\nnews.answers Y 100 5-2 7\r\nzz.last\r\n" },
    // Numbers past 32 bits wrap; readTo that wraps to 0 or below gives no read state.
    { "HugeNumbers",
        "a.wrap Y 99999999999 4294967299-4294967300 2147483600-2147483647 2147483647\r\n"
        "b.zero Y 4294967296 1-2\r\nc.negative Y 2147483648 5\r\nd.digits Y 7 "
            + std::string(300, '9') + "-" + std::string(40, '1') + " 3\r\n" },
    // Ranges that overlap, come out of order, fall before and between the
    // blocks already there, and join across blocks.
    { "OverlappingAndUnordered",
        "g.one Y 100000 5-300 100-200 250-700 1-2 600-900 3 20000-20010 1000-1100 512-767 256 255 "
        "30000-30001 10000-19999 9000-31000\r\n"
        "g.two Y 9000 8000 7000 6000 5000 4000-4100 3000 2000-2255 1000 1-8999\r\n" },
    // A range may span 32,000 numbers, not one more; joined runs wider than
    // that are written back as several ranges.
    { "SpanLimit",
        "s.limit Y 900000 1-32001 1-32002 40000-72000 100000-132001 200000-232000 232001-264001 264002-300000\r\n" },
    { "BadRangesAndText",
        "b.bad Y 100 9-3 0-4 -5 x 1-2\r\nb.dash Y 100 5- 6--3 -- 7 - 8 -9-\r\nb.word Y 100 3 abc 4\r\n"
        "b.yes Yes 5 1\r\nb.no No 5 1\r\nb.n N\r\nb.y Y\r\n  b.lead   Y   10   2 -  4   \r\nb.tab\tY 5 1\r\n" },
    { "NulsAndHighBytes",
        std::string("n.one Y 100 3\0 5-6\r\nn\0two Y 4 1\r\n\xff\xfe Y 9 8\r\nn.three Y 100 2\x80 4\r\n", 57) },
    { "LineEndsMixed", "e.cr Y 5 1\re.lf Y 6 2\n\ne.crlf Y 7 3\r\r\ne.lfcr Y 8 4\n\re.end Y 9 5" },
    { "NoFinalLineEnd", "a.b Y 500 490-495\r\nc.d Y 9 3-4" },
    { "CrAtEnd", "a.b Y 500 490-495\r" },
    { "LongName", std::string(400, 'n') + " Y 9 1-2\r\n" + std::string(255, 'n') + " N 3\r\n" },
    // Longer than the file source's buffer: the line goes piece by piece.
    { "LineLongerThanBuffer", "l.long Y 900000" + ranges(9000, 1000, 7, 2) + "\r\nl.next Y 5 1\r\n" },
    { "LongLineAtEnd", "l.first Y 5 1\r\nl.long Y 900000" + ranges(9000, 1000, 7, 2) },
    // More blocks than a set holds: one report, later ranges into blocks
    // already there still count, new blocks do not.
    { "SetBecomesFull",
        "f.full Y 2147483000" + ranges(140, 1, 32001, 32000) + " 5-9 4480141-4480200 300-400\r\nf.after Y 10 1-3\r\n" },
    { "AscendingToOneBlockShortOfTheLimit", "f.edge Y 2147483000" + rangesToTheBlockLimit(16379) + "\r\n" },
    { "AscendingToTheLimit", "f.edge Y 2147483000" + rangesToTheBlockLimit(16380) + "\r\n" },
    // The same limit met among ranges in the form a save writes, with more
    // of them after it: ranges that need no new block still count.
    { "PlainRangesPastTheLimit",
        "f.edge Y 2147483000" + rangesToTheBlockLimit(16378) + ranges(12, 256 * 30000, 300, 2)
            + "\r\nf.more Y 2147483000" + rangesToTheBlockLimit(16379) + ranges(12, 256 * 30000, 300, 2)
            + "\r\nf.full Y 2147483000" + rangesToTheBlockLimit(16380) + ranges(12, 256 * 30000, 300, 2) + "\r\n" },
    // Ranges that join the one before into one run, in and across blocks.
    { "AdjacentPlainRanges",
        "j.join Y 900000 10-20 21-30 31-31 32-40 50-60 61-61 62-70 100 101 102 200-255 256-511 512 513-700 900-910 "
        "1000 1001-1002 1003 1004 1005-1006 2000-2001 3000\r\n" },
    { "PackedRunsAroundTheRoomInTheSet", linesAroundTheRoomInTheSet() },
    { "FullSetTwiceOnALine",
        "f.full Y 2147483000" + ranges(70, 1, 64000, 32000) + ranges(70, 32001, 64000, 31998) + "\r\n" },
};

INSTANTIATE_TEST_SUITE_P(Files, LoadDiffCases, ::testing::ValuesIn(loadCases),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// Random files from the pieces NEWS.INI lines are made of and bytes that are
// none of them; some lines are long enough to cross the file's buffer.
std::string randomFile(std::mt19937& random)
{
    static const char* const pieces[] = { " ", "  ", "-", "0", "7", "12", "255", "256", "4096", "32001", "99999",
        "2147483647", "4294967296", "Y", "N", "x", "\t", "\r", "\n", "\r\n", "a.b", "comp.os" };
    constexpr unsigned pieceCount = sizeof pieces / sizeof pieces[0];
    std::string text;
    const int lines = int(random() % 60);
    for (int line = 0; line < lines; ++line) {
        text += "group" + std::to_string(random() % 40)
            + (random() % 3        ? " Y "
                    : random() % 2 ? " N "
                                   : " ")
            + std::to_string(random() % 20000);
        const int words = int(random() % (random() % 10 == 0 ? 2500 : 30));
        for (int w = 0; w < words; ++w) {
            const unsigned pick = random() % (pieceCount + 4);
            if (pick < pieceCount)
                text += pieces[pick];
            else if (pick == pieceCount)
                text += '\0';
            else {
                const int32_t first = int32_t(random() % 40000);
                const int32_t width = random() % 4 == 0 ? int32_t(random() % 33000) : int32_t(random() % 700);
                text += " " + std::to_string(first) + "-" + std::to_string(first + width);
            }
        }
        const unsigned end = random() % 5;
        text += end == 0 ? "\n" : end == 1 ? "\r" : end == 2 ? "" : "\r\n";
    }
    return text;
}

TEST_F(LoadDiff, RandomFiles)
{
    std::mt19937 random(1701);
    for (int round = 0; round < 300 && !HasFailure(); ++round)
        expectSameLoad(randomFile(random), "round " + std::to_string(round));
}

// A file of every kind of line, cut after each of its bytes: every cut
// leaves a last line that ends anywhere, in a name, a number or a line end.
TEST_F(LoadDiff, FileCutAtEveryByte)
{
    std::string text;
    for (const LoadCase& c : loadCases)
        if (c.text.size() < 2000)
            text += c.text + "\r\n";
    for (size_t size = 0; size <= text.size() && !HasFailure(); ++size)
        expectSameLoad(text.substr(0, size), "cut at " + std::to_string(size));
}

// Cuts around the end of the file source's first buffer, where a line, its
// CR and its LF come apart.
TEST_F(LoadDiff, FileCutAroundTheBufferEnd)
{
    constexpr size_t BufferEnd = FileLineSource::BufferSize;
    std::string text;
    for (int g = 0; text.size() < BufferEnd + 700; ++g)
        text += "b.group" + std::to_string(g) + " Y 9000" + ranges(g % 7, 100 + g, 97, g % 5) + (g % 3 ? "\r\n" : "\r");
    for (size_t size = BufferEnd - 84; size <= BufferEnd + 116 && !HasFailure(); ++size)
        expectSameLoad(text.substr(0, size), "cut at " + std::to_string(size));
}

// The low-memory stop lands on the same group, whichever group it is.
TEST_F(LoadDiff, LowMemoryStopsAtTheSameGroup)
{
    const std::string text = "c.three Y 3 1\r\na.one Y 1\r\nb.two N 2 1-2\r\na.one N 7\r\nd.four Y 4\r\n";
    for (int after = 1; after <= 4 && !HasFailure(); ++after) {
        int calls = 0;
        setReserveInUseHook([&calls, after] { return ++calls >= after; });
        dir.write("NEWS.INI", text);
        const ReferenceLoad expected = referenceLoadReadState(dir.file("NEWS.INI"));
        calls = 0;
        errors.clear();
        NewsSession session(connection);
        session.loadReadState(dir.file("NEWS.INI"));
        setReserveInUseHook({});
        std::string got, want;
        for (const auto& entry : session.allGroups())
            got += describeEntry(*entry);
        for (const auto& entry : expected.groups)
            want += describeEntry(*entry);
        EXPECT_EQ(got, want) << "reserve gone after " << after;
        EXPECT_EQ(errors, expected.reports) << "reserve gone after " << after;
        EXPECT_EQ(errors.back(), "Memory is low - too many groups");
    }
}

} // namespace
