// Full-disk trials: the driver runs one write of the program under
// RLIMIT_FSIZE (SIGXFSZ ignored), so every write past the limit fails the
// way it does on a full disk. The old file must stay byte for byte as it
// was, no ".$$$" twin may be left, and the operation must report failure.
#include "kill_trial.h"

#include "support/scripted_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

std::string folderMessage(int i, size_t bytes)
{
    std::string text = "From sender" + std::to_string(i) + " Mon, 1 Jan 1996 10:00:00 GMT\r\n";
    text += "From: Sender " + std::to_string(i) + " <s" + std::to_string(i) + "@test.lan>\r\n";
    text += "Subject: full disk message " + std::to_string(i) + "\r\nDate: Mon, 1 Jan 1996 10:00:00 GMT\r\n\r\n";
    for (int line = 0; text.size() < bytes; ++line)
        text += "message " + std::to_string(i) + " line " + std::to_string(line) + " of the full disk trial\r\n";
    return text;
}

std::string folderText(const std::string& title, int count, size_t bytes, int deleteEvery)
{
    std::string text = "/title " + title + "\r\n";
    for (int i = 0; i < count; ++i) {
        const std::string message = folderMessage(i, bytes);
        text += deleteEvery > 0 && i % deleteEvery == 0 ? deletedForm(message) : message;
    }
    return text;
}

std::string settingsText(const char* host)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "; comment line " + std::to_string(i) + " that every save of the file keeps\r\n";
    return text + "nntp-host = " + host + "\r\nuser = trial\r\nsite = test.lan\r\n";
}

std::string readStateText(int groups)
{
    std::string text;
    for (int g = 0; g < groups; ++g)
        text += "full.disk.group" + std::to_string(g) + " Y " + std::to_string(1000 + g) + " 10-20 30-40\r\n";
    return text;
}

std::string knownGroupsText(int date, int groups)
{
    std::string text = std::to_string(date) + "\r\n";
    for (int g = 0; g < groups; ++g)
        text += "full.disk.known" + std::to_string(100000 + g) + "\r\n";
    return text;
}

// One write under trial: `prepare` lays out the files under `dir` and
// returns the driver's arguments. The file size cap is the old file's size
// plus `headroom` (less than what the new contents need).
struct FullDiskRow {
    const char* name;
    const char* file; // the file whose old bytes must survive
    std::string (*oldText)();
    std::vector<std::string> (*prepare)(const TempDir& dir);
    long headroom;
};

void PrintTo(const FullDiskRow& row, std::ostream* out)
{
    *out << row.name;
}

// Left over temporary twins of the files in `dir`.
std::vector<std::string> twinsIn(const std::string& dir)
{
    std::vector<std::string> twins;
    for (const std::string& name : directoryNames(dir))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".$$$") == 0)
            twins.push_back(name);
    return twins;
}

const FullDiskRow fullDiskRows[] = {
    {
        .name = "SettingsSave",
        .file = "NEWS.PRM",
        .oldText = [] { return settingsText("old.test.lan"); },
        .prepare =
            [](const TempDir& dir) {
                dir.write("new.prm", settingsText("a-much-longer-host-name.new.test.lan"));
                return std::vector<std::string> { "settings", dir.path(), dir.file("new.prm"), dir.file("new.prm"),
                    "1" };
            },
        .headroom = 4,
    },
    {
        .name = "ReadStateSave",
        .file = "NEWS.INI",
        .oldText = [] { return readStateText(20); },
        .prepare =
            [](const TempDir& dir) {
                dir.write("new.ini", readStateText(3000));
                return std::vector<std::string> { "readstate", dir.path(), dir.file("new.ini"), dir.file("new.ini"),
                    "1" };
            },
        .headroom = 4096,
    },
    {
        .name = "KnownGroupsSave",
        .file = "NEWS.GRP",
        .oldText = [] { return knownGroupsText(940101, 20); },
        .prepare =
            [](const TempDir& dir) {
                dir.write("new.grp", knownGroupsText(960101, 5000));
                return std::vector<std::string> { "knowngroups", dir.path(), dir.file("new.grp"), dir.file("new.grp"),
                    "1" };
            },
        .headroom = 4096,
    },
    {
        .name = "FolderCompress",
        .file = "MAIL0B16.MFL",
        .oldText = [] { return folderText("Big", 200, 1500, 4); },
        .prepare =
            [](const TempDir& dir) {
                return std::vector<std::string> { "compress", dir.path(), "Big" };
            },
        // The compressed folder is about three quarters of the old one.
        .headroom = -200000,
    },
    {
        .name = "FolderAppend",
        .file = "MAIL1234.MFL",
        .oldText = [] { return folderText("Inbox", 20, 1500, 0); },
        .prepare =
            [](const TempDir& dir) {
                const std::string stored = folderMessage(100, 20000);
                ::mkdir(dir.file("src").c_str(), 0700);
                dir.write("src/0", stored.substr(stored.find("\r\n") + 2));
                return std::vector<std::string> { "append", dir.path(), "Inbox", dir.file("src") + "/", "1" };
            },
        // The folder may grow by a little, not by the whole message.
        .headroom = 2000,
    },
};

class FullDiskTrial : public ::testing::TestWithParam<FullDiskRow> {
protected:
    void TearDown() override { unsetenv("trial_fsize_limit"); }
    TempDir dir;
};

TEST_P(FullDiskTrial, OldFileIntactAndFailureReported)
{
    const FullDiskRow& row = GetParam();
    const std::string oldBytes = row.oldText();
    dir.write(row.file, oldBytes);
    const std::vector<std::string> args = row.prepare(dir);
    setenv("trial_fsize_limit", std::to_string(long(oldBytes.size()) + row.headroom).c_str(), 1);
    const DriverRun run = runDriver(args);
    EXPECT_FALSE(run.killed);
    EXPECT_NE(run.exitStatus, 0) << "the write was reported as done";
    EXPECT_NE(run.exitStatus, 3) << "the driver could not prepare the trial";
    EXPECT_NE(run.exitStatus, 4) << "the size limit was not set";
    EXPECT_TRUE(readWholeFile(dir.file(row.file)) == oldBytes) << row.file << " is not the old file byte for byte";
    EXPECT_EQ(twinsIn(dir.path()), std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(Writes, FullDiskTrial, ::testing::ValuesIn(fullDiskRows),
    [](const ::testing::TestParamInfo<FullDiskRow>& info) { return std::string(info.param.name); });

// A POP3 message body as the server sends it (dot-stuffed), ending ".".
std::string serverLines(const std::string& subject, int lines)
{
    std::string script
        = "S: From: Sender <s@test.lan>\nS: Subject: " + subject + "\nS: Date: Mon, 1 Jan 1996 10:00:00 GMT\nS: \n";
    for (int i = 0; i < lines; ++i)
        script += "S: line " + std::to_string(i) + " of " + subject + " ..............................\n";
    return script + "S: .\n";
}

// The second message fits the fetch's temporary file but not the folder:
// it must not be deleted on the server, and the fetch must not report
// success; the first one, stored, is deleted as usual.
TEST(FullDiskFetch, MessageNotStoredIsNotDeleted)
{
    TempDir dir;
    const std::string oldBytes = folderText("Incoming Mail", 10, 1500, 0);
    dir.write("MAIL0001.MFL", oldBytes);
    const std::string script = "S: +OK ready\nC: USER trial\nS: +OK\nC: PASS full-disk\nS: +OK\nC: STAT\n"
                               "S: +OK 2 9000\nC: RETR 1\nS: +OK\n"
        + serverLines("fetched one", 5) + "C: DELE 1\nS: +OK\nC: RETR 2\nS: +OK\n" + serverLines("fetched two", 120)
        + "C: QUIT\nS: +OK bye\n";
    ScriptedServer server(script);
    setenv("EXCELAN", dir.path().c_str(), 1);
    setenv("trial_pop_host", ("127.0.0.1:" + std::to_string(server.port())).c_str(), 1);
    setenv("trial_pop_user", "trial", 1);
    setenv("trial_pop_pass", "full-disk", 1);
    setenv("trial_fsize_limit", std::to_string(oldBytes.size() + 1500).c_str(), 1);
    const DriverRun run = runDriver({ "fetch", dir.path() });
    unsetenv("trial_fsize_limit");
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(run.exitStatus, 1) << "the fetch was reported as done";
    const std::string bytes = readWholeFile(dir.file("MAIL0001.MFL"));
    ASSERT_EQ(bytes.compare(0, oldBytes.size(), oldBytes), 0) << "the old messages are not intact";
    const FolderFile added = splitFolder("/title x\r\n" + bytes.substr(oldBytes.size()));
    ASSERT_EQ(added.messages.size(), 1u);
    EXPECT_NE(added.messages[0].text.find("Subject: fetched one\r\n"), std::string::npos);
    EXPECT_EQ(added.messages[0].text.find("fetched two"), std::string::npos);
    EXPECT_EQ(twinsIn(dir.path()), std::vector<std::string> {});
}

} // namespace
