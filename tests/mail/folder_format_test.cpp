#include "mail/folder_format.h"
#include "mail/folder_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

TEST(FolderFormat, LineRules)
{
    EXPECT_EQ(folderTitle("/title Work", "MAIL0001.MFL"), "Work");
    EXPECT_EQ(folderTitle("/title    Spaced out ", "MAIL0001.MFL"), "Spaced out ");
    EXPECT_EQ(folderTitle("/Title Work", "MAIL0001.MFL"), "[MAIL0001.MFL]");
    EXPECT_EQ(folderTitle("From user1@site1 Mon Jan 1 10:00:00 1996", "MAIL0001.MFL"), "[MAIL0001.MFL]");
    EXPECT_EQ(folderTitle("", "x.MFL"), "[x.MFL]");

    EXPECT_TRUE(isSeparator("From a b"));
    EXPECT_FALSE(isSeparator("From: a"));
    EXPECT_FALSE(isSeparator("from a b"));
    EXPECT_FALSE(isSeparator(">From a"));

    EXPECT_EQ(separatorLine("First Last <user1@site1>", "Mon, 1 Jan 1996 10:00:00 GMT"),
        "From First Mon, 1 Jan 1996 10:00:00 GMT");
    EXPECT_EQ(separatorLine("", "d"), "From  d");
    EXPECT_EQ(separatorLine("a", std::string(300, 'x')).size(), 255u);

    EXPECT_EQ(quotedBodyLine("From here on"), ">From here on");
    EXPECT_EQ(quotedBodyLine(">From here on"), ">From here on");
    EXPECT_EQ(quotedBodyLine("Fromage"), "Fromage");
    EXPECT_EQ(quotedBodyLine("From " + std::string(260, 'y')).size(), 255u);

    std::string from, date;
    splitSeparator("From user1@site1 Mon Jan  1 10:00:00 1996", from, date);
    EXPECT_EQ(from, "user1@site1");
    EXPECT_EQ(date, "Mon Jan  1 10:00:00 1996");
    splitSeparator("From  Mon, 1 Jan 1996", from, date);
    EXPECT_EQ(from, "Mon,");
}

TEST(FolderFormat, DeletedSeparatorKeepsItsLength)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::string marked;
        size_t length;
    };
    const std::vector<Row> rows = {
        { "crlf", "From user1@site1 Mon Jan 1 10:00:00 1996\r\nTo: x\r\n",
            "From " + std::string(35, '*') + "\r\nTo: x\r\n", 40 },
        { "lf only", "From ab cd\nrest", "From *****\nrest", 10 },
        { "no line end", "From abc", "From ***", 8 },
        { "cr only", "From abc\rX", "From ***\rX", 8 },
    };
    for (const Row& row : rows) {
        std::string bytes = row.bytes;
        EXPECT_EQ(markSeparatorDeleted(bytes), row.length) << row.name;
        EXPECT_EQ(bytes, row.marked) << row.name;
        EXPECT_TRUE(isDeletedSeparator(bytes.substr(0, row.length))) << row.name;
    }
    // Short separators (no sender, no date) still read as deleted once marked.
    EXPECT_TRUE(isDeletedSeparator("From *"));
    EXPECT_TRUE(isDeletedSeparator("From **"));
    EXPECT_FALSE(isDeletedSeparator("From  "));
    EXPECT_FALSE(isDeletedSeparator("From "));
    EXPECT_FALSE(isDeletedSeparator("From ** "));
    EXPECT_FALSE(isDeletedSeparator("From user ***"));
}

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
    std::string line = "x";
    EXPECT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "");
    std::fclose(file);
}

} // namespace
