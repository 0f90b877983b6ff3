/*
 * Tests MailStore on real folder files in a temporary directory, mostly by comparing the exact
 * bytes on disk and the item list in memory. The usual order of calls is init, loadFolders,
 * selectFolder and scanFolder; the item operations then work on the offsets the scan found. Append
 * and delete keep file and list in step themselves, whereas after a compress the tests scan again
 * before they use the items. The failure tests check that a refused or broken operation leaves the
 * file and the list as they were.
 */
#include "mail/mail_store.h"

#include "mail/folder_format.h"
#include "mime/attachments.h"

#include "mail_test_util.h"
#include "platform/collections/low_memory.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Three dates in rising order. The item list is sorted by date, so they decide the index at which
// a test finds a message.
const std::string Date1 = "Mon, 1 Jan 1996 10:00:00 GMT";
const std::string Date2 = "Tue, 2 Jan 1996 10:00:00 GMT";
const std::string Date3 = "Wed, 3 Jan 1996 10:00:00 GMT";

class MailStoreTest : public ::testing::Test {
protected:
    // Writes a folder file, lists the folders and selects and scans it.
    void openFolder(const std::string& contents, const std::string& name = "MAIL0001.MFL")
    {
        // Writing comes before loadFolders, which finds folders by listing the directory. Since
        // the check expects exactly one folder, a test using this helper must not have put a
        // second folder file there.
        dir.write(name, contents);
        store.init(dir.path());
        store.loadFolders();
        ASSERT_EQ(store.folders().count(), 1);
        store.selectFolder(0);
        ASSERT_TRUE(store.scanFolder());
    }
    // Reads the bytes on disk and not what the store holds in memory.
    std::string folderFile() const { return dir.read("MAIL0001.MFL"); }

    TempDir dir;
    MailStore store;
    ErrorLog errors;
};

// Builds a message the way the store writes it. With an empty header list the separator is
// followed directly by the empty line.
std::string message(
    const std::string& separator, std::initializer_list<std::string> header, std::initializer_list<std::string> body)
{
    std::string text = separator + "\r\n";
    for (const std::string& line : header)
        text += line + "\r\n";
    text += "\r\n";
    for (const std::string& line : body)
        text += line + "\r\n";
    return text;
}

TEST_F(MailStoreTest, FolderTitlesOrderAndLookup)
{
    dir.write("MAIL0001.MFL", crlfLines({ "/title Work" }));
    dir.write("MAIL0002.MFL", crlfLines({ "/title work", "From a " + Date1 }));
    // The extension is accepted in lower case, but the title key is not accepted with a capital:
    // the file is listed under its name instead of "Capital".
    dir.write("mail0003.mfl", crlfLines({ "/Title Capital" }));
    dir.write("MAIL0004.MFL", crlfLines({ "From a " + Date1, "", "body" }));
    dir.write("MAIL0005.MFL", "");
    dir.write("NOTES.TXT", crlfLines({ "/title Not a folder" }));
    store.init(dir.path());
    store.loadFolders();
    ASSERT_EQ(store.folders().count(), 5);
    // The first two titles are compared without case below, since equal titles may come in either
    // order.
    std::vector<std::string> titles;
    for (const auto& folder : store.folders())
        titles.push_back(folder->title);
    // "[" sorts after the letters, and mail0003 before MAIL0004; Work and work are equal.
    EXPECT_EQ(titles[2], "[mail0003.mfl]");
    EXPECT_EQ(titles[3], "[MAIL0004.MFL]");
    EXPECT_EQ(titles[4], "[MAIL0005.MFL]");
    EXPECT_EQ(compareTitles(titles[0], "WORK"), 0);
    EXPECT_EQ(compareTitles(titles[1], "WORK"), 0);
    // Of several equal titles the lookup returns the first index.
    EXPECT_EQ(store.findFolder("WORK"), 0);
    EXPECT_EQ(store.findFolder("[MAIL0003.MFL]"), 2);
    EXPECT_EQ(store.findFolder("Nothing"), -1);

    // A new folder goes before its equals.
    ASSERT_TRUE(store.createFolder("WORK"));
    // The position also decides what a lookup finds: the new folder now hides the two older ones
    // of the same title.
    EXPECT_EQ(store.folders().at(0)->title, "WORK");
    EXPECT_EQ(store.findFolder("work"), 0);
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MailStoreTest, CreateFolderWritesTitleLineAndCutsTitle)
{
    store.init(dir.path());
    // 20 characters more than a title may have. The cut applies to the list and to the title line
    // in the file alike, so the next listing gives the same title.
    std::string longTitle(100, 't');
    ASSERT_TRUE(store.createFolder(longTitle));
    const MailFolder& folder = *store.folders().at(0);
    EXPECT_EQ(folder.title, std::string(80, 't'));
    // "MAIL", four upper-case hexadecimal digits and ".MFL" make 12 characters. The digits are not
    // fixed, so the test checks their form.
    ASSERT_EQ(folder.fileName.size(), 12u);
    EXPECT_EQ(folder.fileName.substr(0, 4), "MAIL");
    EXPECT_EQ(folder.fileName.substr(8), ".MFL");
    EXPECT_EQ(folder.fileName.substr(4, 4).find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(dir.read(folder.fileName), "/title " + std::string(80, 't') + "\r\n");

    // The next listing finds it under its title.
    store.loadFolders();
    EXPECT_EQ(store.findFolder(std::string(80, 'T')), 0);

    // A mail directory that cannot be written: nothing created, nothing reported.
    store.init(dir.path() + "missing/");
    // init has dropped the folder listed before, so the count of 0 below means that nothing was
    // added.
    EXPECT_FALSE(store.createFolder("x"));
    EXPECT_EQ(store.folders().count(), 0);
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MailStoreTest, LongMailDirectoryIsUsedAsItStands)
{
    // Fills the path up to exactly 200 bytes: the temporary path, the letters and the closing
    // slash. The path already ends with a slash, so the letters form one directory name.
    const std::string longDir = dir.path() + std::string(200 - dir.path().size() - 1, 'm') + "/";
    ASSERT_EQ(longDir.size(), 200u);
    std::filesystem::create_directories(longDir);
    store.init(longDir);
    EXPECT_EQ(store.mailDir(), longDir);
    ASSERT_TRUE(store.createFolder("Long"));
    const MailFolder& folder = *store.folders().at(0);
    // The path is plain concatenation; the directory has to bring its own final slash.
    EXPECT_EQ(store.folderPath(folder), longDir + folder.fileName);
    EXPECT_TRUE(std::filesystem::exists(longDir + folder.fileName));
    store.loadFolders();
    EXPECT_EQ(store.findFolder("Long"), 0);
}

TEST_F(MailStoreTest, CreateFolderUnderLowMemoryKeepsTheFile)
{
    store.init(dir.path());
    // Makes the store see memory as low. The hook is global, so it is removed again right after
    // the call.
    setReserveInUseHook([] { return true; });
    // The file is written before the list entry is refused. The call reports failure, yet the
    // folder turns up at the next loadFolders.
    EXPECT_FALSE(store.createFolder("Lost"));
    setReserveInUseHook({});
    EXPECT_EQ(store.folders().count(), 0);
    EXPECT_EQ(errors.texts, std::vector<std::string> { "Low memory - unable to create folder" });
    store.loadFolders();
    EXPECT_EQ(store.findFolder("Lost"), 0);
}

TEST_F(MailStoreTest, DeleteFolder)
{
    dir.write("MAIL0001.MFL", crlfLines({ "/title A" }));
    dir.write("MAIL0002.MFL", crlfLines({ "/title B" }));
    store.init(dir.path());
    store.loadFolders();
    store.selectFolder(1);
    // An index past the end is refused and does not disturb the selection.
    EXPECT_FALSE(store.deleteFolder(2));
    EXPECT_EQ(store.currentFolder(), store.folders().at(1).get());
    ASSERT_TRUE(store.deleteFolder(0));
    // The deleted folder was not the selected one, yet the selection is cleared: B has moved from
    // index 1 to 0, and the caller has to select again.
    EXPECT_EQ(store.currentFolder(), nullptr);
    EXPECT_EQ(store.currentFolderIndex(), -1);
    ASSERT_EQ(store.folders().count(), 1);
    EXPECT_EQ(store.folders().at(0)->title, "B");
    EXPECT_EQ(dir.read("MAIL0001.MFL"), "");
    // A file already gone: the folder stays listed.
    ::unlink(dir.file("MAIL0002.MFL").c_str());
    // When the file cannot be removed, the entry is kept as well.
    EXPECT_FALSE(store.deleteFolder(0));
    EXPECT_EQ(store.folders().count(), 1);
}

struct ExpectedItem {
    std::string from, subject, date;
    // Byte position of the separator in the file; loading, deleting and copying start from it.
    int32_t offset;
};

struct ScanCase {
    const char* name;
    std::string contents;
    std::vector<ExpectedItem> items; // in index order
    // Messages marked as deleted are counted for the folder but get no item.
    int deleted;
};

std::vector<ScanCase> scanCases()
{
    const std::string m1 = message("From user1@site1 " + Date1,
        { "From: First Last <user1@site1>", "Subject: One", "Date: " + Date1 }, { "body 1", ">From here on" });
    const std::string m2 = message("From user2 " + Date2, { "Subject: Two" }, { "body 2" });
    const std::string title = crlfLines({ "/title Work" });
    // Has ordinary header lines, so that the stars in the separator are the one thing that keeps
    // it out of the list.
    const std::string deleted = message("From " + std::string(20, '*'), { "Subject: Gone", "Date: " + Date3 }, { "x" });
    // Offsets are computed from the sizes of the preceding parts, so they stay right when a sample
    // text changes. In the long-line row the 9 bytes of "Subject: " leave 255 - 9 = 246 letters,
    // and the "From tail" after 256 letters lies in the part that is skipped. Strings with zero
    // bytes give their length, as the literal would otherwise end there.
    return {
        { "no messages", title, {}, 0 },
        { "zero bytes", "", {}, 0 },
        { "two messages behind a title", title + m1 + m2,
            { { "First Last", "One", Date1, int32_t(title.size()) },
                { "user2", "Two", Date2, int32_t(title.size() + m1.size()) } },
            0 },
        { "no title line", m1, { { "First Last", "One", Date1, 0 } }, 0 },
        { "header without From, Subject, Date", message("From word " + Date2, { "X-Other: 1" }, { "b" }),
            { { "word", "", Date2, 0 } }, 0 },
        { "upper-case FROM: key", message("From w " + Date1, { "FROM: First Last <user1@site1>" }, { "b" }),
            { { "First Last", "", Date1, 0 } }, 0 },
        { "deleted message counted, not listed", title + m1 + deleted + m2,
            { { "First Last", "One", Date1, int32_t(title.size()) },
                { "user2", "Two", Date2, int32_t(title.size() + m1.size() + deleted.size()) } },
            1 },
        { "header followed directly by the next separator", crlfLines({ "From a " + Date1, "Subject: S1" }) + m2,
            { { "a", "S1", Date1, 0 },
                { "user2", "Two", Date2, int32_t(crlfLines({ "From a " + Date1, "Subject: S1" }).size()) } },
            0 },
        { "no final line end", "From a " + Date1 + "\r\nSubject: S\r\n\r\nlast line", { { "a", "S", Date1, 0 } }, 0 },
        { "cr-only line ends", "From a " + Date1 + "\rSubject: S\r\rb\rFrom b " + Date2 + "\r\rc\r",
            { { "a", "S", Date1, 0 }, { "b", "", Date2, int32_t(("From a " + Date1 + "\rSubject: S\r\rb\r").size()) } },
            0 },
        { "separator at the very end is no message", m1 + "From z " + Date3, { { "First Last", "One", Date1, 0 } }, 0 },
        { "a From line in a header starts a new message",
            crlfLines({ "From a " + Date1, "Subject: S", "From b " + Date2, "Subject: T", "", "body" }),
            { { "a", "S", Date1, 0 },
                { "b", "T", Date2, int32_t(crlfLines({ "From a " + Date1, "Subject: S" }).size()) } },
            0 },
        { "long lines are cut, their tails never separators",
            message(
                "From a " + Date1, { "Subject: " + std::string(300, 's') }, { std::string(256, 'x') + "From tail" }),
            { { "a", std::string(255 - 9, 's'), Date1, 0 } }, 0 },
        { "binary bytes",
            message("From a " + Date1, { std::string("Subject: \x01\xff\0z", 13) }, { std::string("\0\0", 2) }),
            { { "a", std::string("\x01\xff\0z", 4), Date1, 0 } }, 0 },
        { "lead-in before the first separator lists nothing", "junk\r\n" + m1, {}, 0 },
    };
}

TEST_F(MailStoreTest, ScanFolderTable)
{
    for (const ScanCase& c : scanCases()) {
        SCOPED_TRACE(c.name);
        dir.write("MAIL0001.MFL", c.contents);
        // init and loadFolders run again for each row, so no folder or item of the row before is
        // left.
        store.init(dir.path());
        store.loadFolders();
        store.selectFolder(0);
        // Also true for a folder that starts with foreign text; such a file gives an empty list
        // and not an error.
        ASSERT_TRUE(store.scanFolder());
        ASSERT_EQ(store.items().count(), int(c.items.size()));
        for (size_t i = 0; i < c.items.size(); ++i) {
            const MailItem& item = *store.items().at(int(i));
            EXPECT_EQ(item.from, c.items[i].from) << i;
            EXPECT_EQ(item.subject, c.items[i].subject) << i;
            EXPECT_EQ(item.date, c.items[i].date) << i;
            EXPECT_EQ(item.offset, c.items[i].offset) << i;
        }
        EXPECT_EQ(store.currentFolder()->deletedCount, c.deleted);
    }
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MailStoreTest, ScanFindsSeparatorsAcrossReadBlocks)
{
    // Messages of changing sizes, so separators and CR LF pairs fall on
    // every position of the 8192-byte read blocks.
    std::string contents = crlfLines({ "/title Big" });
    // Recorded before each message is appended, so every entry is the position of its separator.
    std::vector<int32_t> offsets;
    for (int i = 0; i < 300; ++i) {
        offsets.push_back(int32_t(contents.size()));
        // The body length goes up by 37 bytes per message and wraps at 1500, which keeps the block
        // borders moving. Every third message has an empty line in place of the quoted one.
        contents += crlfLines({ "From u" + std::to_string(i) + " " + Date1, "Subject: " + std::to_string(i), "",
            std::string(size_t(i * 37 % 1500), 'b'), i % 3 ? ">From the body" : "", "end" });
    }
    openFolder(contents);
    ASSERT_EQ(store.items().count(), 300);
    // Equal dates: reverse file order.
    for (int i = 0; i < 300; ++i) {
        // Message 0 of the file ends up last in the list, at 299.
        EXPECT_EQ(store.items().at(299 - i)->offset, offsets[size_t(i)]) << i;
        EXPECT_EQ(store.items().at(299 - i)->subject, std::to_string(i)) << i;
    }
}

TEST_F(MailStoreTest, ItemsInDateOrderEqualDatesInReverseFileOrder)
{
    // File order is c, a1, b, a2. By date the two messages of Date1 come first, the later one in
    // the file ahead of the other.
    openFolder(message("From c " + Date3, {}, {}) + message("From a1 " + Date1, {}, {})
        + message("From b " + Date2, {}, {}) + message("From a2 " + Date1, {}, {}));
    std::vector<std::string> from;
    for (const auto& item : store.items())
        from.push_back(item->from);
    EXPECT_EQ(from, (std::vector<std::string> { "a2", "a1", "b", "c" }));
    // Sender, subject and date are separated by tabs; an empty subject leaves two tabs next to
    // each other. The second argument limits the bytes, so 4 keeps "a2" and both tabs.
    EXPECT_EQ(store.itemLine(0, 255), "a2\t\t" + Date1);
    EXPECT_EQ(store.itemLine(0, 4), "a2\t\t");
    // The four items have the indexes 0 to 3. An index outside gives an empty line.
    EXPECT_EQ(store.itemLine(4, 80), "");
    EXPECT_EQ(store.itemLine(-1, 80), "");
}

TEST_F(MailStoreTest, ScanOverflowIsReportedOnce)
{
    // One date for all: each item goes before every one listed so far, which
    // put in place one by one moved the whole list for every message.
    std::string contents;
    // Two complete messages more than the list can hold. The report must still come once and not
    // once per message left out.
    for (int i = 0; i < ItemCollectionLimit + 2; ++i)
        contents += "From a " + Date1 + "\r\n\r\n";
    contents += "From a " + Date1 + "\r\n"; // trailing separator: no message
    openFolder(contents);
    ASSERT_EQ(store.items().count(), ItemCollectionLimit);
    // The first messages of the file are the ones listed, the last of them first.
    const int32_t step = int32_t(("From a " + Date1 + "\r\n\r\n").size());
    // All messages have the same size, so the offset is the number of messages before it times
    // that size. The last one that still fits has ItemCollectionLimit - 1 before it.
    EXPECT_EQ(store.items().at(0)->offset, (ItemCollectionLimit - 1) * step);
    EXPECT_EQ(store.items().at(ItemCollectionLimit - 1)->offset, 0);
    EXPECT_EQ(errors.texts, std::vector<std::string> { "Memory is low - unable to fully scan folder" });
    // The compress would drop what is not listed: it refuses and leaves the file.
    EXPECT_FALSE(store.compressFolder());
    EXPECT_EQ(folderFile(), contents);
}

TEST_F(MailStoreTest, LoadItemShortAndFullHeaders)
{
    // Two lines differ in the spelling of Message-ID; the second must not replace the value of the
    // first. The tab in the body tests the expansion to columns of eight.
    const std::string m1 = message("From user1@site1 " + Date1,
        { "From: First Last <user1@site1>", "To: someone", "Subject: One", "Message-ID: <1@site1>",
            "Message-Id: <lower@site1>", "Newsgroups: misc.test", "Reply-To: r@site1", "Date: " + Date1 },
        { "a\tb", ">From here on", "" });
    const std::string m2 = message("From user2 " + Date2, { "Subject: Two" }, { "body 2" });
    openFolder(crlfLines({ "/title Work" }) + m1 + m2);
    ASSERT_EQ(store.items().count(), 2);

    store.selectItem(0);
    ASSERT_TRUE(store.loadItem(false));
    // A reference to the store's own text, which the next loadItem replaces; the lines are
    // therefore copied before they are compared.
    const ArticleText& text = store.text();
    std::vector<std::string> lines(text.lines().begin(), text.lines().end());
    // Without full headers, To, Message-ID and Newsgroups are not shown, though their values are
    // still collected in headers. The separator itself is not part of the text. "a" fills one
    // column, so the tab becomes seven blanks.
    EXPECT_EQ(lines,
        (std::vector<std::string> { "From: First Last <user1@site1>", "Subject: One", "Reply-To: r@site1",
            "Date: " + Date1, "", "a       b", ">From here on", "" }));
    EXPECT_EQ(text.headers.from, "First Last <user1@site1>");
    EXPECT_EQ(text.headers.subject, "One");
    EXPECT_EQ(text.headers.messageId, "<1@site1>");
    EXPECT_EQ(text.headers.newsgroups, "misc.test");
    EXPECT_EQ(text.headers.replyTo, "r@site1");
    EXPECT_EQ(text.headers.date, Date1);

    ASSERT_TRUE(store.loadItem(true));
    // Eight header lines, then the empty line and three body lines.
    EXPECT_EQ(store.text().count(), 8 + 4);
    EXPECT_EQ(store.text().line(1), "To: someone");

    // The last message, up to the end of the file.
    store.selectItem(1);
    ASSERT_TRUE(store.loadItem(false));
    lines.assign(store.text().lines().begin(), store.text().lines().end());
    EXPECT_EQ(lines, (std::vector<std::string> { "Subject: Two", "", "body 2" }));
    // The value of the message loaded before must be gone, and the sender word of the separator
    // does not stand in for a From: line.
    EXPECT_EQ(store.text().headers.from, "");

    // Two items have the indexes 0 and 1. Selecting past them clears the selection, and loading
    // then fails.
    store.selectItem(2);
    EXPECT_EQ(store.currentItem(), nullptr);
    EXPECT_FALSE(store.loadItem(false));
}

TEST_F(MailStoreTest, LoadItemStopsAtTheNextSeparatorWithoutEmptyLine)
{
    // The first message has no empty line, so the loader is still in its header when the next
    // separator comes; it must stop there just as it does in a body.
    openFolder(crlfLines({ "From a " + Date1, "Subject: S1", "From b " + Date2, "Subject: S2", "", "body" }));
    store.selectItem(0);
    ASSERT_TRUE(store.loadItem(true));
    std::vector<std::string> lines(store.text().lines().begin(), store.text().lines().end());
    EXPECT_EQ(lines, std::vector<std::string> { "Subject: S1" });
    EXPECT_EQ(store.text().headers.from, "");
}

// A MIME message is shown decoded, its item line with its encoded words
// decoded, and its parts can be saved from the loaded text; the folder file
// and the item keep the bytes as they came.
TEST_F(MailStoreTest, MimeMessageIsShownDecodedAndTheFileKeptAsItCame)
{
    std::string longLine;
    for (int i = 0; i < 200; ++i)
        longLine += "\xC3\xBC"; // ü: 400 bytes in one line of the file
    const std::string m1 = message("From j@x " + Date1,
        { "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <j@x>", "Subject: =?UTF-8?B?R3LDvMOfZQ==?=", "MIME-Version: 1.0",
            "Content-Type: multipart/mixed; boundary=\"m\"" },
        { "--m", "Content-Type: text/plain; charset=utf-8", "Content-Transfer-Encoding: 8bit", "", longLine, "--m",
            "Content-Type: application/pdf; name=\"../r.pdf\"", "Content-Transfer-Encoding: base64", "", "JVBERi0xLjQK",
            "--m--" });
    // "=?x" is no complete encoded word and has to stay as it is.
    const std::string m2 = message("From b " + Date2, { "Subject: plain =?x" }, { "=?UTF-8?Q?not_decoded?=" });
    const std::string contents = crlfLines({ "/title Mime" }) + m1 + m2;
    openFolder(contents);
    ASSERT_EQ(store.items().count(), 2);
    EXPECT_EQ(store.itemLine(0, 255), "Jörg Müller\tGrüße\t" + Date1);
    // Cut to a byte count, never inside a character: "ö" would end at byte 3.
    EXPECT_EQ(store.itemLine(0, 2), "J");
    // Decoding happens when the line is built for display; the item keeps the encoded text.
    EXPECT_EQ(store.items().at(0)->subject, "=?UTF-8?B?R3LDvMOfZQ==?=");

    store.selectItem(0);
    ASSERT_TRUE(store.loadItem(false));
    std::vector<std::string> lines(store.text().lines().begin(), store.text().lines().end());
    // The 400 bytes go past the length of one line. The break comes at 254 and not 255, because
    // each letter takes two bytes and 255 would split one. The PDF part is replaced by a line with
    // its name, type and decoded size: 12 base64 characters give 9 bytes.
    EXPECT_EQ(lines,
        (std::vector<std::string> { "From: Jörg Müller <j@x>", "Subject: Grüße", "", longLine.substr(0, 254),
            longLine.substr(254), "", "[../r.pdf: application/pdf, 9 bytes]" }));
    // The parts are taken from the source kept with the loaded text, so no second read of the
    // folder is needed.
    const std::vector<MimeAttachment> parts = mimeAttachments(store.text().mimeSource);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].content, "%PDF-1.4\n");
    // The name in the message contains a directory step; the proposed name keeps the last part
    // alone.
    EXPECT_EQ(proposedFileName(parts[0].fileName, 1), "r.pdf");

    // A plain message keeps its lines; its body is not header text.
    store.selectItem(1);
    ASSERT_TRUE(store.loadItem(false));
    lines.assign(store.text().lines().begin(), store.text().lines().end());
    EXPECT_EQ(lines, (std::vector<std::string> { "Subject: plain =?x", "", "=?UTF-8?Q?not_decoded?=" }));
    // Empty for a message without MIME, so there are no parts to look for.
    EXPECT_EQ(store.text().mimeSource, "");
    EXPECT_EQ(folderFile(), contents);
}

TEST_F(MailStoreTest, DeleteItemRewritesOnlyTheSeparator)
{
    const std::string m1 = message("From user1@site1 Mon Jan 1 10:00:00 1996", { "Subject: One" }, { "b1" });
    const std::string m2 = message("From user2 " + Date2, { "Subject: Two" }, { "b2" });
    openFolder(m1 + m2);
    // Selects the second message before the first is deleted, to test that the selection follows
    // the item and not the index.
    store.selectItem(1);
    ASSERT_TRUE(store.deleteItem(0));
    // The separator has 40 bytes: the 5 of the key stay and 35 become stars. Since the length is
    // unchanged, the offsets of the messages behind it remain valid without a new scan.
    EXPECT_EQ(folderFile(), "From " + std::string(35, '*') + "\r\nSubject: One\r\n\r\nb1\r\n" + m2);
    ASSERT_EQ(store.items().count(), 1);
    EXPECT_EQ(store.items().at(0)->from, "user2");
    // The selected item moved up with the list.
    EXPECT_EQ(store.currentItemIndex(), 0);
    EXPECT_EQ(store.currentItem(), store.items().at(0).get());

    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.items().count(), 1);
    EXPECT_EQ(store.currentFolder()->deletedCount, 1);
    // One item is left, so index 1 is already past the end.
    EXPECT_FALSE(store.deleteItem(1));
    EXPECT_FALSE(store.deleteItem(-1));
}

TEST_F(MailStoreTest, DeleteMessageStoredWithoutSenderAndDate)
{
    // What a fetch of a message without any header leaves behind.
    openFolder(crlfLines({ "From  ", "", "bare body", "From b " + Date2, "", "b2" }));
    ASSERT_EQ(store.items().count(), 2);
    ASSERT_TRUE(store.deleteItem(0));
    // The separator is the key plus one blank, 6 bytes in all. That blank becomes the star, which
    // is the shortest mark there is.
    EXPECT_EQ(folderFile().substr(0, 8), "From *\r\n");
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 1);
    EXPECT_EQ(store.items().at(0)->from, "b");
    EXPECT_EQ(store.currentFolder()->deletedCount, 1);
}

// A deleted separator keeps its length and stops at its own line end, so the
// message behind it is untouched whatever line ends the file mixes.
TEST_F(MailStoreTest, DeleteItemStopsAtTheSeparatorsOwnLineEnd)
{
    struct Row {
        const char* name;
        std::string first; // the message deleted
        std::string second; // the message kept
        std::string deletedFirst;
    };
    // The stars cover "a", the blank and the date, hence the size of the date plus 2. The rows mix
    // line ends, so that searching for CR LF alone would run on into the next lines or even into
    // the second message.
    const std::vector<Row> rows = {
        { "lf only", "From a " + Date1 + "\nSubject: One\n\nb1\n", "From b " + Date2 + "\nSubject: Two\n\nb2\n",
            "From " + std::string(Date1.size() + 2, '*') + "\nSubject: One\n\nb1\n" },
        { "lf message before a crlf message", "From a " + Date1 + "\nSubject: One\n\nb1\n",
            message("From b " + Date2, { "Subject: Two" }, { "b2" }),
            "From " + std::string(Date1.size() + 2, '*') + "\nSubject: One\n\nb1\n" },
        { "lf separator, crlf header", "From a " + Date1 + "\nSubject: One\r\n\r\nb1\r\n",
            message("From b " + Date2, { "Subject: Two" }, { "b2" }),
            "From " + std::string(Date1.size() + 2, '*') + "\nSubject: One\r\n\r\nb1\r\n" },
        { "short lf message, then a lone cr", "From a\n\nx\n", "From b " + Date2 + "\rSubject: Two\r\rb2\r",
            "From *\n\nx\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        openFolder(row.first + row.second);
        ASSERT_EQ(store.items().count(), 2);
        // List order goes by date and not by place in the file, so the message to delete is found
        // by its offset 0.
        int first = store.items().at(0)->offset == 0 ? 0 : 1;
        ASSERT_TRUE(store.deleteItem(first));
        EXPECT_EQ(folderFile(), row.deletedFirst + row.second);
        ASSERT_TRUE(store.scanFolder());
        ASSERT_EQ(store.items().count(), 1);
        EXPECT_EQ(store.currentFolder()->deletedCount, 1);
        EXPECT_EQ(store.items().at(0)->subject, "Two");
        // The kept message has not moved, because the mark is as long as what it replaced.
        EXPECT_EQ(store.items().at(0)->offset, int32_t(row.first.size()));
        store.selectItem(0);
        ASSERT_TRUE(store.loadItem(true));
        std::vector<std::string> lines(store.text().lines().begin(), store.text().lines().end());
        EXPECT_EQ(lines, (std::vector<std::string> { "Subject: Two", "", "b2" }));
    }
}

// A sender whose name begins with stars (an alerting service, say) is a
// message like any other: listed, deletable only by the user, kept by a
// compress.
TEST_F(MailStoreTest, SenderWithLeadingStarsIsNoDeletedMessage)
{
    openFolder(crlfLines({ "/title Incoming Mail" }));
    dir.write("pop.tmp", crlfLines({ "From: ***Alerts*** <alerts@site1>", "Subject: Disk full", "", "body" }));
    FILE* source = std::fopen(dir.file("pop.tmp").c_str(), "rb");
    // The separator is built from the sender passed here, with a backslash before the stars; the
    // From: line of the file is stored separately below it.
    ASSERT_TRUE(store.appendFile(source, "***Alerts***", Date1));
    std::fclose(source);
    Collection<std::string> lines;
    for (const char* line : { "Subject: Archived", "", "article" })
        lines.add(std::string(line));
    // This message has no From: line, so its sender can come from the separator alone. An
    // unescaped "*" without a date would look exactly like the mark.
    ASSERT_TRUE(store.appendLines(lines, "*", Date2, store.currentFolder()));
    // Written by an earlier version: the sender word unescaped.
    const std::string older = message("From ***Old*** " + Date3, { "Subject: Older" }, { "b3" });
    dir.write("MAIL0001.MFL", folderFile() + older);

    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.currentFolder()->deletedCount, 0);
    ASSERT_EQ(store.items().count(), 3);
    EXPECT_EQ(store.items().at(0)->from, "***Alerts***");
    EXPECT_EQ(store.items().at(1)->from, "*");
    EXPECT_EQ(store.items().at(1)->subject, "Archived");
    EXPECT_EQ(store.items().at(2)->from, "***Old***");

    // A compress drops deleted messages, so a sender mistaken for the mark would lose its mail
    // here.
    ASSERT_TRUE(store.compressFolder());
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 3);
    EXPECT_EQ(store.currentFolder()->deletedCount, 0);

    // Deleting one still works, and only that one goes.
    ASSERT_TRUE(store.deleteItem(2));
    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.items().count(), 2);
    EXPECT_EQ(store.currentFolder()->deletedCount, 1);
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MailStoreTest, FailedDeleteKeepsListAndFileInStep)
{
    const std::string m1 = message("From a " + Date1, { "Subject: One" }, { "b1" });
    const std::string m2 = message("From b " + Date2, { "Subject: Two" }, { "b2" });
    openFolder(m1 + m2);

    // The file changed behind the store: the offset no longer points at a
    // separator, so nothing is written and the item stays.
    dir.write("MAIL0001.MFL", "X" + m1 + m2);
    EXPECT_FALSE(store.deleteItem(0));
    EXPECT_EQ(folderFile(), "X" + m1 + m2);
    EXPECT_EQ(store.items().count(), 2);

    // The file cannot be opened at all.
    ::unlink(dir.file("MAIL0001.MFL").c_str());
    // The list is not touched until the mark has been written.
    EXPECT_FALSE(store.deleteItem(1));
    ASSERT_EQ(store.items().count(), 2);
    EXPECT_EQ(store.items().at(1)->from, "b");
}

TEST_F(MailStoreTest, CompressKeepsListedMessagesInDateOrderAndABackup)
{
    const std::string m3 = message("From c " + Date3, { "Subject: Three" }, { "b3" });
    const std::string m1 = message("From a " + Date1, { "Subject: One" }, { "b1", ">From quoted" });
    const std::string m2 = message("From b " + Date2, { "Subject: Two" }, { "b2" });
    // The file order is 3, 1, 2, so the result shows that the compress sorts by date and does not
    // merely leave out the deleted message.
    const std::string before = crlfLines({ "/title Work" }) + m3 + m1 + m2;
    openFolder(before);
    ASSERT_TRUE(store.deleteItem(1)); // b, by date
    // Taken after the deletion: the backup must hold the file as it was just before the compress,
    // mark included.
    const std::string deletedFile = folderFile();
    struct stat old { };
    ASSERT_EQ(::stat(dir.file("MAIL0001.MFL").c_str(), &old), 0);

    ASSERT_TRUE(store.compressFolder());
    EXPECT_EQ(folderFile(), crlfLines({ "/title Work" }) + m1 + m3);
    EXPECT_EQ(dir.read("MAIL0001.MFB"), deletedFile);
    // The working file must not be left behind.
    EXPECT_EQ(dir.read("MAIL0001.$$$"), "");
    // The backup is the old file itself; the folder is a new file that took
    // its name in one rename.
    struct stat backup {
    }, folder {};
    ASSERT_EQ(::stat(dir.file("MAIL0001.MFB").c_str(), &backup), 0);
    ASSERT_EQ(::stat(dir.file("MAIL0001.MFL").c_str(), &folder), 0);
    // The inode number tells a rename from a copy: the backup has the number of the old file and
    // the folder a new one.
    EXPECT_EQ(backup.st_ino, old.st_ino);
    EXPECT_NE(folder.st_ino, old.st_ino);

    // The messages have moved in the file, so the list is read anew before an item is loaded.
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 2);
    EXPECT_EQ(store.currentFolder()->deletedCount, 0);
    store.selectItem(0);
    ASSERT_TRUE(store.loadItem(false));
    EXPECT_EQ(store.text().line(2), "b1");

    // A second compress replaces the backup.
    ASSERT_TRUE(store.compressFolder());
    // The backup now holds the result of the first compress; the deleted message is gone from it
    // for good.
    EXPECT_EQ(dir.read("MAIL0001.MFB"), crlfLines({ "/title Work" }) + m1 + m3);
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MailStoreTest, CompressRefusesWhatTheScanCannotList)
{
    // The capital keeps the first line from being a title, so it counts as foreign text and the
    // scan lists nothing. A compress writes what is listed and would therefore drop the message.
    const std::string contents = crlfLines({ "/Title Work", "From a " + Date1, "", "body" });
    openFolder(contents);
    EXPECT_EQ(store.items().count(), 0);
    EXPECT_FALSE(store.compressFolder());
    EXPECT_EQ(folderFile(), contents);
    EXPECT_EQ(dir.read("MAIL0001.MFB"), "");
}

TEST_F(MailStoreTest, CopyItemToAnotherFolder)
{
    const std::string m1 = message("From a " + Date1, { "Subject: One" }, { "b1", ">From quoted" });
    dir.write("MAIL0002.MFL", crlfLines({ "/title Other" }));
    dir.write("MAIL0001.MFL", crlfLines({ "/title Work" }) + m1 + message("From b " + Date2, {}, { "b2" }));
    store.init(dir.path());
    store.loadFolders();
    // Folders are sorted by title, so "Other" comes before "Work"; the index is looked up instead
    // of taken from the file number.
    store.selectFolder(store.findFolder("Work"));
    ASSERT_TRUE(store.scanFolder());
    const MailFolder& other = *store.folders().at(store.findFolder("Other"));
    ASSERT_TRUE(store.copyItemTo(0, other));
    // The copy is byte for byte: the line that was already quoted does not get a second mark.
    EXPECT_EQ(dir.read("MAIL0002.MFL"), crlfLines({ "/title Other" }) + m1);
    // A bad index must be noticed before anything is written to the target.
    EXPECT_FALSE(store.copyItemTo(5, other));
    EXPECT_EQ(dir.read("MAIL0002.MFL"), crlfLines({ "/title Other" }) + m1);
}

TEST_F(MailStoreTest, AppendFileStoresOneMessage)
{
    openFolder(crlfLines({ "/title Incoming Mail" }));
    // The header date differs from the one passed to appendFile, which shows that the separator
    // uses the argument while the header line is stored unchanged.
    dir.write("pop.tmp",
        crlfLines({ "From: First Last <user1@site1>", "Subject: Hello", "Date: " + Date2, "", "From the start", "body",
            std::string(300, 'L') }));
    FILE* source = std::fopen(dir.file("pop.tmp").c_str(), "rb");
    ASSERT_TRUE(store.appendFile(source, "First Last", "Mon, 1 Jan 1996 10:00:00 GMT"));
    std::fclose(source);
    EXPECT_EQ(folderFile(),
        crlfLines({ "/title Incoming Mail", "From First Mon, 1 Jan 1996 10:00:00 GMT", "From: First Last <user1@site1>",
            "Subject: Hello", "Date: " + Date2, "", ">From the start", "body", std::string(255, 'L') }));
    ASSERT_EQ(store.items().count(), 1);
    // Whole header lines until the next scan.
    EXPECT_EQ(store.items().at(0)->from, "From: First Last <user1@site1>");
    EXPECT_EQ(store.items().at(0)->subject, "Subject: Hello");
    EXPECT_EQ(store.items().at(0)->date, "Date: " + Date2);
    // The title line has 20 bytes and its line end 2, so the new separator starts at 22.
    EXPECT_EQ(store.items().at(0)->offset, 22);

    // The scan cuts off the header names and the address, which the freshly added item still
    // carried.
    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.items().at(0)->from, "First Last");
    EXPECT_EQ(store.items().at(0)->subject, "Hello");
}

TEST_F(MailStoreTest, AppendFileWithoutHeaderAndWithFromInHeader)
{
    openFolder(crlfLines({ "/title Incoming Mail" }));
    // No header at all: the message starts with its empty line.
    dir.write("pop.tmp", crlfLines({ "", "just a body" }));
    FILE* source = std::fopen(dir.file("pop.tmp").c_str(), "rb");
    ASSERT_TRUE(store.appendFile(source, "", Date1));
    std::fclose(source);
    // A "From " line in the header is quoted like one in the body, so it
    // cannot split the message.
    dir.write("pop.tmp", crlfLines({ "From someone else", "Subject: S", "", "b" }));
    source = std::fopen(dir.file("pop.tmp").c_str(), "rb");
    ASSERT_TRUE(store.appendFile(source, "x y", Date2));
    std::fclose(source);
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 2);
    // No From: line: the empty sender word leaves "From  date", whose first
    // word the scan takes for the sender.
    EXPECT_EQ(dir.read("MAIL0001.MFL").substr(22, 12), "From  Mon, 1");
    EXPECT_EQ(store.items().at(0)->from, "Mon,");
    EXPECT_EQ(store.items().at(1)->subject, "S");
    // The file has no From: line, so the sender is the first word of "x y" from the separator.
    EXPECT_EQ(store.items().at(1)->from, "x");
    store.selectItem(1);
    ASSERT_TRUE(store.loadItem(true));
    EXPECT_EQ(store.text().line(0), ">From someone else");
}

TEST_F(MailStoreTest, FailedAppendLeavesNoPartialMessage)
{
    // Holds one message already, so the test can see both the old bytes and the old item survive.
    const std::string before = crlfLines({ "/title Incoming Mail" }) + message("From a " + Date1, {}, { "kept" });
    openFolder(before);
    std::string big;
    for (int i = 0; i < 2000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    dir.write("pop.tmp", crlfLines({ "Subject: Big", "" }) + big);
    {
        // The 2000 lines take more than 20,000 bytes and just 5000 are allowed, so the write fails
        // in the middle of the message. The limit ends with this block.
        FileSizeLimit limit(before.size() + 5000);
        ASSERT_TRUE(limit.active());
        FILE* source = std::fopen(dir.file("pop.tmp").c_str(), "rb");
        EXPECT_FALSE(store.appendFile(source, "b", Date2));
        std::fclose(source);

        Collection<std::string> lines;
        lines.add(std::string("Subject: Archived"));
        lines.add(std::string());
        for (int i = 0; i < 2000; ++i)
            lines.add("article line " + std::to_string(i));
        // The second way of appending starts from the file the first one has restored, under the
        // same limit.
        EXPECT_FALSE(store.appendLines(lines, "c", Date3, store.currentFolder()));
    }
    EXPECT_EQ(folderFile(), before);
    EXPECT_EQ(store.items().count(), 1);

    // A source that cannot be read: the separator already written is taken back.
    FILE* directory = std::fopen(dir.path().c_str(), "rb");
    ASSERT_NE(directory, nullptr);
    EXPECT_FALSE(store.appendFile(directory, "d", Date3));
    std::fclose(directory);
    EXPECT_EQ(folderFile(), before);
}

// A folder whose last line has no line end (written by hand or by another
// program, or cut by a crash) gets one before the new separator, so the new
// message starts a line of its own; every way of appending does this.
TEST_F(MailStoreTest, AppendEndsAnUnfinishedLastLineFirst)
{
    struct Row {
        const char* name;
        std::string contents;
        std::string added; // what goes between the old contents and the new separator
        int listed; // messages the old contents hold
    };
    const std::string old = "From a " + Date1 + "\r\nSubject: Old\r\n\r\nlast line";
    // What is added depends on the last byte: nothing after an LF, a lone LF after a CR, and CR LF
    // after any other byte. A CR followed by LF then forms one line end and no empty line.
    const std::vector<Row> rows = {
        { "message without final line end", "/title Work\r\n" + old, "\r\n", 1 },
        { "title line without line end", "/title Work", "\r\n", 0 },
        { "lf line end", "/title Work\n" + old + "\n", "", 1 },
        { "lone cr line end", "/title Work\r" + old + "\r", "\n", 1 },
        // A write cut between CR and LF: a reader that ends lines at LF alone
        // must still see the new separator start a line.
        { "crlf cut after its cr", "/title Work\r\n" + old + "\r", "\n", 1 },
        { "crlf line end", "/title Work\r\n" + old + "\r\n", "", 1 },
    };
    // The three ways must produce these same bytes, so one expected text serves them all.
    const std::string added = message("From n " + Date2, { "Subject: New" }, { "new body" });
    enum class Way { File, Lines, Copy };
    for (Way way : { Way::File, Way::Lines, Way::Copy }) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name)
                + (way == Way::File         ? " / appendFile"
                        : way == Way::Lines ? " / appendLines"
                                            : " / copyItemTo"));
            dir.write("MAIL0001.MFL", row.contents);
            dir.write("MAIL0002.MFL", "/title Source\r\n" + added);
            store.init(dir.path());
            store.loadFolders();
            store.selectFolder(store.findFolder("Work"));
            ASSERT_GE(store.currentFolderIndex(), 0);
            // Stays valid while another folder is selected below, as the list is not loaded again
            // in between.
            MailFolder* work = store.currentFolder();
            if (way == Way::File) {
                dir.write("pop.tmp", crlfLines({ "Subject: New", "", "new body" }));
                FILE* source = std::fopen(dir.file("pop.tmp").c_str(), "rb");
                ASSERT_TRUE(store.appendFile(source, "n", Date2));
                std::fclose(source);
            } else if (way == Way::Lines) {
                Collection<std::string> lines;
                for (const char* line : { "Subject: New", "", "new body" })
                    lines.add(std::string(line));
                ASSERT_TRUE(store.appendLines(lines, "n", Date2, work));
            } else {
                // copyItemTo takes the item from the current folder, so Source is selected for the
                // copy and Work again afterwards for the checks.
                store.selectFolder(store.findFolder("Source"));
                ASSERT_TRUE(store.scanFolder());
                ASSERT_TRUE(store.copyItemTo(0, *work));
                store.selectFolder(store.findFolder("Work"));
            }
            EXPECT_EQ(folderFile(), row.contents + row.added + added);
            ASSERT_TRUE(store.scanFolder());
            ASSERT_EQ(store.items().count(), row.listed + 1);
            // The new message has the later date and therefore comes after the old ones, at the
            // index equal to their number.
            EXPECT_EQ(store.items().at(row.listed)->subject, "New");
            // The bytes added to end the last line belong to the old contents, so the separator
            // starts behind them.
            EXPECT_EQ(store.items().at(row.listed)->offset, int32_t(row.contents.size() + row.added.size()));
            EXPECT_EQ(store.currentFolder()->title, "Work");
            // The compress keeps the new message.
            ASSERT_TRUE(store.compressFolder());
            ASSERT_TRUE(store.scanFolder());
            EXPECT_EQ(store.items().count(), row.listed + 1);
        }
    }
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(MailStoreTest, AppendLinesToCurrentAndOtherFolder)
{
    dir.write("MAIL0002.MFL", crlfLines({ "/title Archive" }));
    dir.write("MAIL0001.MFL", crlfLines({ "/title Work" }));
    store.init(dir.path());
    store.loadFolders();
    store.selectFolder(store.findFolder("Work"));
    ASSERT_TRUE(store.scanFolder());
    Collection<std::string> lines;
    for (const char* line :
        { "From: Poster <p@site>", "Subject: News", "From fake header", "", "From the body", "end" })
        lines.add(std::string(line));

    ASSERT_TRUE(store.appendLines(lines, "Poster <p@site>", Date1, store.currentFolder()));
    // Appending to the current folder also adds the item, without a scan.
    ASSERT_EQ(store.items().count(), 1);
    EXPECT_EQ(store.items().at(0)->subject, "Subject: News");
    EXPECT_EQ(dir.read("MAIL0001.MFL"),
        crlfLines({ "/title Work", "From Poster " + Date1, "From: Poster <p@site>", "Subject: News",
            ">From fake header", "", ">From the body", "end" }));

    MailFolder* archive = store.folders().at(store.findFolder("Archive")).get();
    ASSERT_TRUE(store.appendLines(lines, "Poster", Date1, archive));
    // The other folder is not the one listed, so the item list stays as it was.
    EXPECT_EQ(store.items().count(), 1);
    // With no folder given there is nothing to store, and that counts as success.
    EXPECT_TRUE(store.appendLines(lines, "Poster", Date1, nullptr));
}

TEST_F(MailStoreTest, OperationsWithoutCurrentFolder)
{
    store.init(dir.path());
    // Without a current folder, scan and compress have nothing to do and succeed, while loading
    // and deleting fail because they need an item.
    EXPECT_TRUE(store.scanFolder());
    EXPECT_TRUE(store.compressFolder());
    EXPECT_FALSE(store.loadItem(false));
    EXPECT_FALSE(store.deleteItem(0));
    // The null source shows that the folder is checked before the file is used.
    EXPECT_TRUE(store.appendFile(nullptr, "a", "b"));
    store.selectFolder(3);
    EXPECT_EQ(store.currentFolderIndex(), -1);
    // A folder whose file vanished.
    dir.write("MAIL0001.MFL", "");
    store.loadFolders();
    store.selectFolder(0);
    ::unlink(dir.file("MAIL0001.MFL").c_str());
    // Here a folder is selected but its file is gone, which is a failure, unlike having no folder
    // at all.
    EXPECT_FALSE(store.scanFolder());
}

} // namespace
