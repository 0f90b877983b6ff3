/*
 * Checks the text rules of a folder file's lines and the reader that cuts a file into such lines.
 * The rule tests pass strings straight to the format functions: titles, separators, body quoting,
 * the deletion mark and title order. Writing and reading are tested against each other: what
 * separatorLine builds goes through splitSeparator, and what markSeparatorDeleted changes goes
 * through isDeletedSeparator. The reader tests put bytes in a temporary file and compare text and
 * byte positions, because the positions later serve as seek targets.
 */
#include "mail/folder_format.h"
#include "mail/folder_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(FolderFormat, LineRules)
{
    // A title needs the exact lower-case key; a first line without it falls back to the file name
    // in brackets. Blanks after the key are dropped, while those at the end belong to the title.
    EXPECT_EQ(folderTitle("/title Work", "MAIL0001.MFL"), "Work");
    EXPECT_EQ(folderTitle("/title    Spaced out ", "MAIL0001.MFL"), "Spaced out ");
    EXPECT_EQ(folderTitle("/Title Work", "MAIL0001.MFL"), "[MAIL0001.MFL]");
    EXPECT_EQ(folderTitle("From user1@site1 Mon Jan 1 10:00:00 1996", "MAIL0001.MFL"), "[MAIL0001.MFL]");
    EXPECT_EQ(folderTitle("", "x.MFL"), "[x.MFL]");

    // The separator key is five bytes with its case and trailing blank, so a "From:" header or a
    // quoted ">From" does not start a message.
    EXPECT_TRUE(isSeparator("From a b"));
    EXPECT_FALSE(isSeparator("From: a"));
    EXPECT_FALSE(isSeparator("from a b"));
    EXPECT_FALSE(isSeparator(">From a"));

    // Just the first word of the sender goes in, so that the date can begin at the next blank.
    EXPECT_EQ(separatorLine("First Last <user1@site1>", "Mon, 1 Jan 1996 10:00:00 GMT"),
        "From First Mon, 1 Jan 1996 10:00:00 GMT");
    // An empty sender still leaves its blank: "From " plus "" plus " " plus "d" gives two blanks
    // in a row.
    EXPECT_EQ(separatorLine("", "d"), "From  d");
    EXPECT_EQ(separatorLine("a", std::string(300, 'x')).size(), 255u);

    EXPECT_EQ(quotedBodyLine("From here on"), ">From here on");
    // A line that is already quoted gets no second mark, so quoting twice gives the same text as
    // quoting once.
    EXPECT_EQ(quotedBodyLine(">From here on"), ">From here on");
    EXPECT_EQ(quotedBodyLine("Fromage"), "Fromage");
    // The mark counts towards the limit: 1 + 5 + 260 = 266 bytes are cut to 255.
    EXPECT_EQ(quotedBodyLine("From " + std::string(260, 'y')).size(), 255u);

    std::string from, date;
    splitSeparator("From user1@site1 Mon Jan  1 10:00:00 1996", from, date);
    EXPECT_EQ(from, "user1@site1");
    EXPECT_EQ(date, "Mon Jan  1 10:00:00 1996");
    // With the sender missing, the run of blanks is skipped and the first word of the date is
    // taken for the sender.
    splitSeparator("From  Mon, 1 Jan 1996", from, date);
    EXPECT_EQ(from, "Mon,");
}

TEST(FolderFormat, DeletedSeparatorKeepsItsLength)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::string marked;
        // Length of the separator without its line end, which is also what markSeparatorDeleted
        // returns. For the first row that is 5 bytes of key plus 35 stars.
        size_t length;
    };
    const std::vector<Row> rows = {
        { "crlf", "From user1@site1 Mon Jan 1 10:00:00 1996\r\nTo: x\r\n",
            "From " + std::string(35, '*') + "\r\nTo: x\r\n", 40 },
        { "lf only", "From ab cd\nrest", "From *****\nrest", 10 },
        { "no line end", "From abc", "From ***", 8 },
        { "cr only", "From abc\rX", "From ***\rX", 8 },
        // The separator ends at its own line end, whatever comes later.
        { "lf, then a cr lf line", "From ab cd\nTo: x\r\n", "From *****\nTo: x\r\n", 10 },
        { "lf, then a lone cr", "From a\nb\rc", "From *\nb\rc", 6 },
        { "cr lf, then lf lines", "From ab\r\nc\nd\n", "From **\r\nc\nd\n", 7 },
    };
    for (const Row& row : rows) {
        std::string bytes = row.bytes;
        // The mark is written into the string in place. The returned length is needed below to cut
        // out the separator before asking whether it is deleted.
        EXPECT_EQ(markSeparatorDeleted(bytes), row.length) << row.name;
        EXPECT_EQ(bytes, row.marked) << row.name;
        EXPECT_TRUE(isDeletedSeparator(bytes.substr(0, row.length))) << row.name;
    }
    // Short separators (no sender, no date) still read as deleted once marked.
    EXPECT_TRUE(isDeletedSeparator("From *"));
    EXPECT_TRUE(isDeletedSeparator("From **"));
    EXPECT_FALSE(isDeletedSeparator("From  "));
    // The mark needs at least one star after the key, and nothing but stars up to the end of the
    // line.
    EXPECT_FALSE(isDeletedSeparator("From "));
    EXPECT_FALSE(isDeletedSeparator("From ** "));
    EXPECT_FALSE(isDeletedSeparator("From user ***"));
    // Only the mark itself deletes: a sender that begins with stars does not.
    EXPECT_FALSE(isDeletedSeparator("From ***Alerts*** Mon, 1 Jan 1996 10:00:00 GMT"));
    EXPECT_FALSE(isDeletedSeparator("From *** Mon, 1 Jan 1996"));
    EXPECT_FALSE(isDeletedSeparator("From **** "));
}

// The sender word of a separator is written so that no sender can pose as the
// deletion mark, and read back as it was given.
TEST(FolderFormat, SenderWordsSurviveTheSeparator)
{
    struct Row {
        const char* name;
        std::string sender;
        std::string date;
        std::string separator; // empty: only the round trip is checked
        std::string readBack;
    };
    const std::string date = "Mon, 1 Jan 1996 10:00:00 GMT";
    // A word that begins with a star or a backslash gets one backslash in front, and reading takes
    // one off again. Later stars and backslashes need none, as they cannot make the whole rest of
    // the line stars. In the last row 5 bytes of key and the backslash leave 255 - 6 = 249 stars.
    const std::vector<Row> rows = {
        { "plain", "First Last", date, "From First " + date, "First" },
        { "stars around a name", "***Alerts***", date, "From \\***Alerts*** " + date, "***Alerts***" },
        { "one star", "*", date, "From \\* " + date, "*" },
        { "stars and no date", "***", "", "From \\*** ", "***" },
        { "a backslash of its own", "\\x", date, "From \\\\x " + date, "\\x" },
        { "backslash later in the word", "a\\b", date, "From a\\b " + date, "a\\b" },
        { "star later in the word", "a***", date, "From a*** " + date, "a***" },
        { "no sender", "", date, "From  " + date, "Mon," },
        { "stars to the length limit", std::string(300, '*'), "", "", std::string(249, '*') },
    };
    for (const Row& row : rows) {
        std::string separator = separatorLine(row.sender, row.date);
        if (!row.separator.empty()) {
            EXPECT_EQ(separator, row.separator) << row.name;
        }
        EXPECT_LE(separator.size(), 255u) << row.name;
        EXPECT_FALSE(isDeletedSeparator(separator)) << row.name;
        std::string from, readDate;
        splitSeparator(separator, from, readDate);
        EXPECT_EQ(from, row.readBack) << row.name;
        // Without a sender, "Mon," was read as the sender and is missing from the date, so that
        // row cannot match; the row cut at the length limit is left out too.
        if (!row.sender.empty() && row.sender.size() < 200) {
            EXPECT_EQ(readDate, row.date) << row.name;
        }
        // Once marked, every one of them reads as deleted.
        std::string marked = separator + "\r\n";
        size_t length = markSeparatorDeleted(marked);
        EXPECT_TRUE(isDeletedSeparator(marked.substr(0, length))) << row.name;
    }
    // Separators written before senders were escaped read as they always did.
    std::string from, readDate;
    splitSeparator("From ***Alerts*** " + date, from, readDate);
    EXPECT_EQ(from, "***Alerts***");
    EXPECT_EQ(readDate, date);
}

// Letters are folded to upper case, not lower. It matters for bytes between "Z" and "a", such as
// the "[" that begins the title of an untitled folder.
TEST(FolderFormat, TitlesCompareWithoutLetterCase)
{
    EXPECT_EQ(compareTitles("Work", "work"), 0);
    EXPECT_EQ(compareTitles("WORK", "wOrK"), 0);
    EXPECT_LT(compareTitles("Incoming Mail", "Work"), 0);
    EXPECT_LT(compareTitles("Work", "Workshop"), 0);
    EXPECT_GT(compareTitles("b", "A"), 0);
    // Only a-z are folded; other bytes compare as unsigned values.
    EXPECT_GT(compareTitles("\xe9", "E"), 0);
    EXPECT_GT(compareTitles("[", "a"), 0); // "[" follows "A" once "a" is folded
}

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
    std::vector<int64_t> positions; // offset of each line
};

std::vector<ReadCase> readCases()
{
    // Positions count the bytes of the file, not of the cut text: the 300-byte line gives 255
    // bytes, yet the next line starts at 300 + 2 = 302. The binary row passes its length of 8
    // because a plain literal would end at its zero byte.
    return {
        { "crlf", "a\r\nbb\r\n", { "a", "bb" }, { 0, 3 } },
        { "lf", "a\nbb\n", { "a", "bb" }, { 0, 2 } },
        { "cr only", "a\rbb\rc", { "a", "bb", "c" }, { 0, 2, 5 } },
        { "no final line end", "a\r\nlast", { "a", "last" }, { 0, 3 } },
        { "empty lines", "\r\n\r\nx", { "", "", "x" }, { 0, 2, 4 } },
        { "long line cut, tail skipped", std::string(300, 'x') + "\r\nFrom y\r\n", { std::string(255, 'x'), "From y" },
            { 0, 302 } },
        { "binary bytes", std::string("a\0b\x01\xff\r\nz", 8), { std::string("a\0b\x01\xff", 5), "z" }, { 0, 7 } },
        { "cr lf split by the block", std::string(15, 'q') + "\r\nnext", { std::string(15, 'q'), "next" }, { 0, 17 } },
    };
}

TEST(FolderReader, SplitsLinesAndKeepsPositions)
{
    // With 16-byte blocks, 15 letters put the CR last in one block and the LF first in the next;
    // taken as two line ends they would give an extra empty line. The large buffer holds each case
    // in one block.
    for (size_t bufferSize : { size_t(16), size_t(8192) }) {
        for (const ReadCase& c : readCases()) {
            FILE* file = tmpfile();
            ASSERT_NE(file, nullptr);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
            std::rewind(file);
            FolderReader reader(file, bufferSize);
            std::vector<std::string> lines;
            std::vector<int64_t> positions;
            std::string line;
            while (!reader.atEnd()) {
                // Taken before the read, since readLine moves the position on to the start of the
                // next line.
                positions.push_back(reader.position());
                ASSERT_TRUE(reader.readLine(line));
                lines.push_back(line);
            }
            EXPECT_EQ(lines, c.lines) << c.name << " buffer " << bufferSize;
            EXPECT_EQ(positions, c.positions) << c.name << " buffer " << bufferSize;
            EXPECT_EQ(reader.position(), int64_t(c.bytes.size())) << c.name;
            // A read at the end gives an empty line, as a text file does.
            EXPECT_TRUE(reader.readLine(line));
            EXPECT_EQ(line, "");
            // Seeking back to a line start gives that line again.
            ASSERT_TRUE(reader.seek(c.positions.back()));
            ASSERT_TRUE(reader.readLine(line));
            EXPECT_EQ(line, c.lines.back()) << c.name;
            std::fclose(file);
        }
    }
}

TEST(FolderReader, ZeroBytesIsAtEndAtOnce)
{
    FILE* file = tmpfile();
    FolderReader reader(file);
    EXPECT_TRUE(reader.atEnd());
    // Filled beforehand, to show that a read at the end clears the string rather than leaving the
    // old text in it.
    std::string line = "x";
    EXPECT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "");
    std::fclose(file);
}

} // namespace
