// The NEWS.INI line reader against a frozen copy of the piece-by-piece
// reader and its unread set: on the same texts, read from a string and from
// a file, every entry and every report must be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "news/group_line_reader.h"
#include "news/line_source.h"
#include "read_state_describe.h"
#include "read_state_reference_reader.h"

namespace {

// Everything a read leaves: one text per line read, then the reports. The
// current reader is used as the session uses it, one reader for all lines.
std::string describe(LineSource& source, bool current)
{
    std::string out;
    std::vector<std::string> reports;
    GroupLineReader reader;
    while (source.nextLine()) {
        if (current) {
            auto entry = reader.read(source, true, reports);
            out += entry ? describeEntry(*entry) : "-\n";
        } else {
            auto entry = referenceReadGroupLine(source, true, reports);
            out += entry ? describeEntry(*entry) : "-\n";
        }
    }
    for (const std::string& report : reports)
        out += "! " + report + "\n";
    return out;
}

std::string readFromFile(const std::string& text)
{
    FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (!file) // fmemopen refuses an empty buffer
        return "";
    FileLineSource source(file);
    std::string out = describe(source, true);
    std::fclose(file);
    return out;
}

void expectSameAsReference(const std::string& text)
{
    StringLineSource referenceSource(text);
    const std::string expected = describe(referenceSource, false);
    StringLineSource stringSource(text);
    EXPECT_EQ(describe(stringSource, true), expected) << "from a string: " << text.substr(0, 300);
    if (!text.empty()) {
        EXPECT_EQ(readFromFile(text), expected) << "from a file: " << text.substr(0, 300);
    }
}

std::string longLine(size_t ranges, const char* end)
{
    std::string line = "misc.long Y 900000";
    for (size_t i = 0; i < ranges; ++i)
        line += " " + std::to_string(1000 + i * 7) + "-" + std::to_string(1002 + i * 7);
    return line + end;
}

// Numbers of every length from 1 to 24 digits, as readTo and in ranges,
// ending at a blank, a dash and the line end: the digits are read several at
// a time where the bytes after them can be read.
std::string digitRuns()
{
    std::string text;
    for (size_t length = 1; length <= 24; ++length) {
        for (const char* digits : { "1234567890", "9999999999", "0000000001", "4294967295" }) {
            std::string number;
            while (number.size() < length)
                number += digits[number.size() % 10];
            text += "d.len Y " + number + " " + number + "-" + number + " 1-" + number + "\r\n";
            text += "d.end Y 9 " + number + "\n";
        }
    }
    return text;
}

// One form that is not a plain "n" or "n-m" with one blank before the next
// (two blanks, a blank before or after "-", two dashes, a trailing blank, a
// tab, a NUL, a high byte, a number of nine or ten digits, a third number
// joined by "-"), after a few plain
// ranges and at every distance from the line's end: plain ranges are read
// in one pass that stops eight bytes before the end of the line.
std::string oddFormsNearTheEnd()
{
    static const std::string forms[] = { "  ", " -", "- ", "--", " - ", "-", " ", "\t", std::string(1, '\0'), "\xb9",
        "x", "123456789", "1234567890", "99999999", "00000007", "-4-", "-4 -" };
    std::string text;
    for (const std::string& form : forms)
        for (const char* tail : { "", " 7", " 12-13", " 123456-123457", " 5 6 7 8" })
            for (size_t lead = 1; lead <= 8; ++lead)
                text += "o.form Y 9 1000-1001 2000-2002 " + std::string(lead, '3') + form + "3000" + tail + "\r\n";
    return text;
}

struct DiffCase {
    const char* name;
    std::string text;
};

class ReaderDiff : public ::testing::TestWithParam<DiffCase> { };

TEST_P(ReaderDiff, SameAsPieceReader)
{
    expectSameAsReference(GetParam().text);
}

const DiffCase diffCases[] = {
    { "Typical", "a.b Y 500 490-495 498\r\nc.d N 7\r\ne.f\r\n" },
    { "LastLineWithoutEnd", "a.b Y 500 490-495\r\nc.d Y 9 3-4" },
    { "CrAtEndOfText", "a.b Y 500 490-495\r" },
    { "BareCrAndLfEnds", "a.b Y 5 1\rc.d Y 6 2\n\ne.f Y 7 3\r\r\n" },
    { "BadRangesAndText", "a.b Y 100 9-3 0-4 -5 x 1-2\r\n" },
    { "SpacesInsideRanges", "a.b Y 100  3 - 9   12 -  14 - 20\r\n" },
    { "NulInsideLine", std::string("a.b Y 100 3\0 5-6\r\nc\0d Y 4\r\n", 27) },
    { "DigitsWrapAround", "a.b Y 99999999999 4294967299-4294967300\r\n" },
    { "WideRange", "a.b Y 900000 1-32001 1-32002\r\n" },
    { "LongNameCut", std::string(400, 'n') + " Y 9 1-2\r\n" },
    // Lines longer than the file source's buffer take the piece path there.
    { "LineLongerThanFileBuffer", longLine(7000, "\r\n") + "a.b Y 5 1\r\n" },
    { "LongLineAtEnd", "a.b Y 5 1\r\n" + longLine(7000, "") },
    { "SetBecomesFull", longLine(2100, "\r\n") },
    { "DigitRunsOfEveryLength", digitRuns() },
    { "DigitsBeforeDigitLikeBytes", "d.near Y 9 12/ 3: 45\x2f 6\x3a 7\xb0 8\xba 9\xff 10\x7f\r\n" },
    { "DigitLikeBytesInPlainRanges",
        "d.plain Y 9 100-101 200-202 300/ 400-401 500:-501 600-601 700-70\x3a 800-801 900-901 1000-1001 1100-1101\r\n"
        "d.high Y 9 100-101 200-202 3\xb0 400-401 500-50\xb9 600-601 700\xff 800-801 900-901 1000-1001\r\n" },
    { "OddFormsNearTheEnd", oddFormsNearTheEnd() },
};

INSTANTIATE_TEST_SUITE_P(Texts, ReaderDiff, ::testing::ValuesIn(diffCases),
    [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

// Random texts built from the pieces a NEWS.INI line is made of, and bytes
// that are none of them, with lines long enough to cross the buffers.
std::string randomText(std::mt19937& random)
{
    static const char* const pieces[] = { " ", "  ", "-", "0", "7", "12", "255", "256", "4096", "99999", "2147483647",
        "4294967296", "Y", "N", "x", "\r", "\n", "\r\n", "a.b", "comp.os" };
    std::string text;
    const int lines = int(random() % 40);
    for (int line = 0; line < lines; ++line) {
        text
            += "group" + std::to_string(random() % 50) + (random() % 2 ? " Y " : " ") + std::to_string(random() % 5000);
        const int words = int(random() % (random() % 8 == 0 ? 6000 : 30));
        for (int w = 0; w < words; ++w) {
            const unsigned pick = random() % 24;
            if (pick < 21)
                text += pick == 20 ? std::string(1, '\0') : std::string(pieces[pick]);
            else {
                const int32_t first = int32_t(random() % 6000);
                text += " " + std::to_string(first) + "-" + std::to_string(first + int32_t(random() % 700));
            }
        }
        const unsigned end = random() % 4;
        text += end == 0 ? "\r\n" : end == 1 ? "\n" : end == 2 ? "\r" : "";
    }
    return text;
}

// Lines mostly of plain ascending ranges, as a save writes them (some
// joining the one before into one run), with
// numbers of every length up to ten digits now and then, ranges out of order,
// wide and reversed ones, and once in a while a form that is not plain;
// some lines are long enough to be looked at in several rounds of 4096 bytes,
// so every kind of range also lies across a round's end.
std::string plainRangeLine(std::mt19937& random, size_t length)
{
    static const std::string odd[] = { "  ", " -", "- ", "--", " - ", "\t", std::string(1, '\0'), "\xb9", "x", "-1" };
    std::string line = "p.plain" + std::to_string(random() % 9) + " Y " + std::to_string(1 + random() % 99999999);
    int64_t previous = random() % 1000;
    auto anyNumber = [&random] {
        std::string digits;
        for (unsigned count = 1 + random() % 10; digits.size() < count;)
            digits += char('0' + random() % 10);
        return digits;
    };
    while (line.size() < length) {
        line += ' ';
        if (random() % 60 == 0)
            line += odd[random() % (sizeof odd / sizeof odd[0])];
        const unsigned kind = random() % 20;
        if (kind == 0) {
            line += anyNumber();
            if (random() % 2)
                line += "-" + anyNumber();
            continue;
        }
        const int64_t first = kind == 1 ? int64_t(random() % 100000)
            : kind < 6                  ? previous + 1
                                        : previous + 2 + int64_t(random() % 300);
        const int64_t last = kind == 2 ? first + int64_t(random() % 40000) - 5000 : first + int64_t(random() % 4);
        line += std::to_string(first);
        if (last != first)
            line += "-" + std::to_string(last);
        previous = std::max(previous, last);
        if (random() % 80 == 0)
            line += "-" + std::to_string(random() % 100);
    }
    return line;
}

TEST(ReaderDiff, PlainRangesWithOddFormsAnywhere)
{
    std::mt19937 random(4096);
    for (int round = 0; round < 240 && !::testing::Test::HasFailure(); ++round) {
        const size_t length = round % 3 == 0 ? 4000 + random() % 300
            : round % 3 == 1                 ? 8100 + random() % 300
                                             : 16 + random() % 300;
        std::string text;
        for (int line = 0; line < 3; ++line)
            text += plainRangeLine(random, length) + (line == 1 ? "\n" : "\r\n");
        expectSameAsReference(text);
    }
}

// A text may end anywhere within the 32 bytes after a line that the
// quick scan would load: lines of plain ranges followed by up to 40 bytes,
// the end of the text among them.
TEST(ReaderDiff, PlainRangesNearTheEndOfTheText)
{
    const std::string line = "p.near Y 99 " + longLine(12, "").substr(19);
    for (size_t after = 0; after <= 40 && !::testing::Test::HasFailure(); ++after)
        for (const char* end : { "\r\n", "\n", "\r" }) {
            expectSameAsReference(line + end + std::string(after, '7'));
            expectSameAsReference(line + " 1" + std::string(after % 9, '2') + end + "z Y " + std::string(after, '8'));
        }
}

TEST(ReaderDiff, SameAsPieceReaderOnRandomTexts)
{
    std::mt19937 random(17);
    for (int round = 0; round < 400; ++round) {
        expectSameAsReference(randomText(random));
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
