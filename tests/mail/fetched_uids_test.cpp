/*
 * Checks how lines of a UIDL listing are parsed, how an account key is built from user and host,
 * and how the list of fetched ids is kept on disk. Each line of that list is an account, a blank
 * and an id, so several accounts can share one file. The list tests call load first, since it sets
 * the path and account that the later calls work on, then compare the file's exact bytes.
 */
#include "mail/fetched_uids.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(FetchedUids, UidlLines)
{
    struct Row {
        const char* name;
        std::string line;
        bool valid;
        int32_t number;
        std::string uid;
    };
    // Blanks around the id are dropped, but one inside it refuses the line. The number is limited
    // by its digits, not its value: 1234567890 would fit an int32_t and is still refused.
    const std::vector<Row> rows = {
        { "plain", "1 whqtswO00WBw418f9t5JxYwZ", true, 1, "whqtswO00WBw418f9t5JxYwZ" },
        { "dovecot form", "12 000000017a6b3c2d", true, 12, "000000017a6b3c2d" },
        { "extra blanks", "3   abc  ", true, 3, "abc" },
        { "every printable character", "4 !~\"#", true, 4, "!~\"#" },
        { "70 characters", "5 " + std::string(70, 'x'), true, 5, std::string(70, 'x') },
        { "71 characters", "5 " + std::string(71, 'x'), false, 0, "" },
        { "no id", "6", false, 0, "" },
        { "blank but no id", "6 ", false, 0, "" },
        { "no number", "abc def", false, 0, "" },
        { "number glued to id", "7abc", false, 0, "" },
        { "blank inside the id", "8 ab cd", false, 0, "" },
        { "control byte in the id", "9 ab\x01", false, 0, "" },
        { "byte above ~", "9 ab\xe9", false, 0, "" },
        { "number too long", "1234567890 abc", false, 0, "" },
        { "empty", "", false, 0, "" },
        { "tab instead of blank", "1\tabc", false, 0, "" },
    };
    for (const Row& row : rows) {
        int32_t number = -1;
        std::string uid = "unset";
        EXPECT_EQ(parseUidlLine(row.line, number, uid), row.valid) << row.name;
        // For a refused line only the return value is checked; the 0 and "" in those rows are
        // fillers.
        if (row.valid) {
            EXPECT_EQ(number, row.number) << row.name;
            EXPECT_EQ(uid, row.uid) << row.name;
        }
    }
}

TEST(FetchedUids, AccountIsUserAndHostWithoutPort)
{
    EXPECT_EQ(popAccount("user1", "POP.Site1.example:995"), "user1@pop.site1.example");
    EXPECT_EQ(popAccount("user1", "pop.site1.example"), "user1@pop.site1.example");
    EXPECT_EQ(popAccount("me@site2", "127.0.0.1:110"), "me@site2@127.0.0.1");
}

TEST(FetchedUids, FileKeepsOtherAccountsAndForgetsWhatTheServerDropped)
{
    TempDir dir;
    const std::string path = dir.file(FetchedUidsName);
    FetchedUids uids;
    // No file yet: an empty list.
    ASSERT_TRUE(uids.load(path, "a b@host"));
    EXPECT_FALSE(uids.contains("x1"));

    // The account itself holds a blank, so "a b@host x1" must split at its last one. Bare LF ends
    // and an empty line are accepted too.
    dir.write(FetchedUidsName, "a b@host x1\r\nother@host x1\nother@host y2\r\na b@host x2\r\n\r\n");
    ASSERT_TRUE(uids.load(path, "a b@host"));
    EXPECT_TRUE(uids.contains("x1"));
    EXPECT_TRUE(uids.contains("x2"));
    EXPECT_FALSE(uids.contains("y2"));

    ASSERT_TRUE(uids.add("x3"));
    // A rewrite puts the other accounts' lines first and ends every line with CRLF.
    EXPECT_EQ(
        dir.read(FetchedUidsName), "other@host x1\r\nother@host y2\r\na b@host x1\r\na b@host x2\r\na b@host x3\r\n");
    // "new" is not in the list and must not be added: keepOnly only removes.
    ASSERT_TRUE(uids.keepOnly({ "x2", "x3", "new" }));
    EXPECT_FALSE(uids.contains("x1"));
    EXPECT_EQ(dir.read(FetchedUidsName), "other@host x1\r\nother@host y2\r\na b@host x2\r\na b@host x3\r\n");
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Nothing forgotten: the file is not touched (a read-only directory
    // would not stop the fetch).
    ::unlink(path.c_str());
    // Any rewrite would create the file again, so reading nothing back shows that none took place.
    EXPECT_TRUE(uids.keepOnly({ "x2", "x3" }));
    EXPECT_EQ(dir.read(FetchedUidsName), "");
}

TEST(FetchedUids, UnreadableOrUnwritableFileIsAFailure)
{
    TempDir dir;
    // A directory where the file should be cannot be read as a list.
    ASSERT_EQ(::mkdir(dir.file(FetchedUidsName).c_str(), 0700), 0);
    FetchedUids uids;
    EXPECT_FALSE(uids.load(dir.file(FetchedUidsName), "u@h"));

    // The twin cannot be created: the rewrite fails and the old file stays.
    TempDir other;
    other.write(FetchedUidsName, "u@h old\r\n");
    ASSERT_EQ(::mkdir(other.file("POPUIDL.$$$").c_str(), 0700), 0);
    ASSERT_TRUE(uids.load(other.file(FetchedUidsName), "u@h"));
    EXPECT_FALSE(uids.add("new"));
    EXPECT_EQ(other.read(FetchedUidsName), "u@h old\r\n");
}

} // namespace
