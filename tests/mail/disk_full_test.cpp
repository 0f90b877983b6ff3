// Every writer of the program on a disk that fills part-way through the write
// (a file size limit below what the new contents need): the writer reports the
// failure in its own way, the old file keeps every byte, and no ".$$$" twin is
// left. A fetch that cannot store a message does not delete it on the server.
#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "mail_test_util.h"
#include "news/news_fixture.h"
#include "settings/settings_file.h"
#include "support/file_size_limit.h"
#include "support/scripted_server.h"
#include "text/fileutil.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string Date = "Mon, 1 Jan 1996 10:00:00 GMT";

std::string folderMessage(int i, int lines)
{
    std::string text
        = "From sender" + std::to_string(i) + " " + Date + "\r\nSubject: message " + std::to_string(i) + "\r\n\r\n";
    for (int line = 0; line < lines; ++line)
        text += "line " + std::to_string(line) + " of message " + std::to_string(i) + "\r\n";
    return text;
}

std::string folderText(int messages)
{
    std::string text = "/title Incoming Mail\r\n";
    for (int i = 0; i < messages; ++i)
        text += folderMessage(i, 40);
    return text;
}

std::vector<std::string> twinsIn(const std::string& dir)
{
    std::vector<std::string> twins;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".$$$"))
            twins.push_back(name);
    }
    return twins;
}

class DiskFull : public NewsTest {
public:
    using NetTest::errors;
    using NewsTest::addGroup;
    using NewsTest::dir;

    // The store on MAIL0001.MFL, "Incoming Mail" selected and scanned.
    void openFolder()
    {
        store.init(dir.path());
        store.loadFolders();
        store.selectFolder(store.findFolder("Incoming Mail"));
        ASSERT_TRUE(store.scanFolder());
    }

    NewsSession session { connection };
    MailStore store;
};

struct DiskFullRow {
    const char* name;
    const char* file; // the file whose old bytes must survive
    // Lays out the old file and what the write needs; returns its old bytes.
    std::string (*prepare)(DiskFull& t);
    // The write itself, run under the limit; true when it reported success.
    bool (*write)(DiskFull& t);
    // The new contents go to a ".$$$" twin, which starts empty; else they
    // are appended to the old file.
    bool twin;
    // Bytes that may be written to the twin, or appended, before writes fail.
    size_t room;
    std::vector<std::string> errors; // what the error hook was given
};

void PrintTo(const DiskFullRow& row, std::ostream* out)
{
    *out << row.name;
}

const DiskFullRow diskFullRows[] = {
    { .name = "SettingsSave",
        .file = "NEWS.PRM",
        .prepare =
            [](DiskFull& t) {
                std::string old;
                for (int i = 0; i < 200; ++i)
                    old += "; comment line " + std::to_string(i) + " that every save keeps\r\n";
                old += "nntp-host = old.test.lan\r\n";
                t.dir.write("NEWS.PRM", old);
                settings().nntpHost = "a-much-longer-host-name.new.test.lan";
                return old;
            },
        .write = [](DiskFull& t) { return bool(saveSettings(settings(), t.dir.file("NEWS.PRM"))); },
        .twin = true,
        .room = 4096,
        // The caller tells the user ("Unable to save setup").
        .errors = {} },
    { .name = "ReadStateSave",
        .file = "NEWS.INI",
        .prepare =
            [](DiskFull& t) {
                const std::string old = "old.group Y 10 12-14\r\n";
                t.dir.write("NEWS.INI", old);
                for (int g = 0; g < 3000; ++g)
                    t.addGroup(t.session, "full.disk.group" + std::to_string(g), true, 1000 + g);
                return old;
            },
        .write =
            [](DiskFull& t) {
                t.session.saveReadState(t.dir.file("NEWS.INI"));
                return t.errors.empty(); // the error hook tells
            },
        .twin = true,
        .room = 4096,
        .errors = { "Error - Unable to save news groups." } },
    { .name = "KnownGroupsSave",
        .file = "NEWS.GRP",
        .prepare =
            [](DiskFull& t) {
                const std::string old = "940101\r\nold.known\r\n";
                t.dir.write("NEWS.GRP", old);
                for (int g = 0; g < 5000; ++g)
                    t.addGroup(t.session, "full.disk.known" + std::to_string(100000 + g), false);
                return old;
            },
        .write =
            [](DiskFull& t) {
                t.session.saveKnownGroups(t.dir.file("NEWS.GRP"));
                return t.errors.empty(); // the error hook tells
            },
        .twin = true,
        .room = 4096,
        .errors = { "Error - Unable to save news groups." } },
    { .name = "FolderCompress",
        .file = "MAIL0001.MFL",
        .prepare =
            [](DiskFull& t) {
                t.dir.write("MAIL0001.MFL", folderText(40));
                t.openFolder();
                for (int i = 0; i < 10; ++i)
                    EXPECT_TRUE(t.store.deleteItem(0));
                return t.dir.read("MAIL0001.MFL");
            },
        .write = [](DiskFull& t) { return t.store.compressFolder(); },
        // The compressed folder holds 30 of the 40 messages.
        .twin = true,
        .room = 20000,
        .errors = {} },
    { .name = "FolderAppend",
        .file = "MAIL0001.MFL",
        .prepare =
            [](DiskFull& t) {
                const std::string old = folderText(5);
                t.dir.write("MAIL0001.MFL", old);
                t.openFolder();
                std::string big = "Subject: Big\r\n\r\n";
                for (int i = 0; i < 2000; ++i)
                    big += "line " + std::to_string(i) + "\r\n";
                t.dir.write("pop.tmp", big);
                return old;
            },
        .write =
            [](DiskFull& t) {
                FILE* source = std::fopen(t.dir.file("pop.tmp").c_str(), "rb");
                if (!source)
                    return true; // shows as a wrong result
                const bool ok = t.store.appendFile(source, "big", Date);
                std::fclose(source);
                return ok;
            },
        // The folder may grow by a little, not by the whole message.
        .twin = false,
        .room = 2000,
        .errors = {} },
};

class DiskFullWrites : public DiskFull, public ::testing::WithParamInterface<DiskFullRow> { };

TEST_P(DiskFullWrites, ReportFailureKeepTheOldFileAndLeaveNoTwin)
{
    const DiskFullRow& row = GetParam();
    const std::string old = row.prepare(*this);
    bool reported = true;
    {
        FileSizeLimit limit(row.twin ? row.room : old.size() + row.room);
        ASSERT_TRUE(limit.active());
        reported = row.write(*this);
    }
    EXPECT_FALSE(reported) << "the write was reported as done";
    EXPECT_EQ(errors, row.errors);
    EXPECT_TRUE(dir.read(row.file) == old) << row.file << " is not the old file byte for byte";
    EXPECT_EQ(twinsIn(dir.path()), std::vector<std::string> {});
    // Without the limit the same write goes through: the rows do fill the disk.
    errors.clear();
    EXPECT_TRUE(row.write(*this));
    EXPECT_EQ(errors, std::vector<std::string> {});
    EXPECT_FALSE(dir.read(row.file) == old);
}

INSTANTIATE_TEST_SUITE_P(Writers, DiskFullWrites, ::testing::ValuesIn(diskFullRows),
    [](const ::testing::TestParamInfo<DiskFullRow>& info) { return std::string(info.param.name); });

// A POP3 message as the server sends it, ending ".".
std::string served(const std::string& subject, int lines)
{
    std::string script = "S: From: Sender <s@test.lan>\nS: Subject: " + subject + "\nS: Date: " + Date + "\nS: \n";
    for (int i = 0; i < lines; ++i)
        script += "S: line " + std::to_string(i) + " of " + subject + " ..............................\n";
    return script + "S: .\n";
}

// The second message fits pop.tmp but not the folder: it is neither counted
// nor deleted on the server (the script has no DELE 2, and the server records
// anything else the client sends), and the first, stored, is deleted as usual.
TEST_F(DiskFull, FetchDeletesNothingItCouldNotStore)
{
    const std::string old = folderText(10);
    dir.write("MAIL0001.MFL", old);
    store.init(dir.path());
    store.loadFolders();
    ScriptedServer server("S: +OK ready\nC: USER user1\nS: +OK\nC: PASS secret\nS: +OK\nC: STAT\nS: +OK 2 9000\n"
                          "C: RETR 1\nS: +OK\n"
        + served("fetched one", 5) + "C: DELE 1\nS: +OK\nC: RETR 2\nS: +OK\n" + served("fetched two", 120)
        + "C: QUIT\nS: +OK bye\n");
    settings().popHost = "127.0.0.1:" + std::to_string(server.port());
    settings().popUsername = "user1";
    settings().popPassword = "secret";
    resetFetchMailState();
    std::string result = "unset";
    {
        FileSizeLimit limit(old.size() + 1500);
        ASSERT_TRUE(limit.active());
        FetchMail(result, false, store);
    }
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(result, "") << "the window says \"Error retrieving mail\"";
    const std::string now = dir.read("MAIL0001.MFL");
    ASSERT_EQ(now.compare(0, old.size(), old), 0) << "the old messages are not intact";
    store.selectFolder(store.findFolder("Incoming Mail"));
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 11);
    int stored = 0;
    for (int i = 0; i < store.items().count(); ++i)
        stored += store.items().at(i)->subject == "fetched one" ? 1 : 0;
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(now.find("fetched two"), std::string::npos);
    EXPECT_EQ(twinsIn(dir.path()), std::vector<std::string> {});
}

} // namespace
