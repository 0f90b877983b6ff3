/*
 * Exercises start-up and saving when a NetWare shell is present, and contrasts this with ordinary
 * mode in several tests. Each test lays out files under the fixture's directory, picks a shell or
 * a plain environment, calls loadSettings and then inspects the settings or the bytes saveSettings
 * wrote. In NetWare mode the program directory's NEWS.PRM is shared: its values win and its keys
 * are locked, while the user's own file lives in the mail directory. The shell, environment and
 * arguments must be in place before loadSettings, which reads them.
 */
#include "platform/files/host_path.h"
#include "settings/load_settings.h"
#include "settings/settings_file.h"
#include "settings/user_keys.h"
#include "text/fileutil.h"

#include "netware/netware_fixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

// Keeps file order and duplicates, so comparing the result with a vector checks the order of the
// written lines and that nothing extra was written.
std::vector<std::string> keysOf(const std::string& file)
{
    std::vector<std::string> keys;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);)
        keys.push_back(splitSettingLine(line).key);
    return keys;
}

// The added property is where the full name comes from; the login name is already in
// LoggedInShell.
const std::string FullNameShell = std::string(LoggedInShell) + "property IDENTIFICATION 1 text John Smith\n";

TEST_F(NetWareTest, StarTakesTheNetWareNames)
{
    dir.write("sys/MAIL/1A2F3/NEWS.PRM", "user = *\r\nfullname = *\r\n");
    useShell(FullNameShell);
    loadSettings(s);
    EXPECT_EQ(s.user, "jsmith");
    EXPECT_EQ(s.fullname, "John Smith");

    // Outside NetWare mode the names are empty.
    std::filesystem::create_directories(dir.file("data/corvane"));
    dir.write("data/corvane/NEWS.PRM", "user = *\r\nfullname = *\r\n");
    // The settings object is reused, so the empty names below also show that the star replaces the
    // jsmith and John Smith of the first load.
    useEnvironment({});
    loadSettings(s);
    EXPECT_FALSE(s.netwareMode);
    EXPECT_EQ(s.user, "");
    EXPECT_EQ(s.fullname, "");
}

TEST_F(NetWareTest, EmptyUserTakesTheLoginNameAfterEverySource)
{
    // No settings file is written in this test, so no source names a user and the login name fills
    // the gap. With -user=mary below there is no gap, and the login name must not replace it.
    useShell(FullNameShell);
    loadSettings(s);
    EXPECT_EQ(s.user, "jsmith");
    EXPECT_EQ(s.fullname, ""); // only "*" takes the full name

    setCommandLineArguments({ "-user=mary" });
    loadSettings(s);
    EXPECT_EQ(s.user, "mary");
}

TEST_F(NetWareTest, SharedSettingsFileLocksItsKeys)
{
    const std::string shared = "nntp-host = news.shared.lan\r\n"
                               "organization = Shared Org\r\n"
                               "future-key = kept\r\n";
    dir.write("bin/NEWS.PRM", shared);
    dir.write("sys/MAIL/1A2F3/NEWS.PRM",
        "nntp-host           = mine.lan\r\n"
        "organization        = Mine\r\n");
    // Each shared key gets rivals: nntp-host in the user's file and on the command line,
    // organization in the file and the environment. The smtp-host option has no shared line, so it
    // takes effect.
    useShell(LoggedInShell, { "organization=From the environment" });
    setCommandLineArguments({ "news.argument.lan", "-smtp-host=mail.mine.lan" });
    loadSettings(s);

    EXPECT_EQ(s.nntpHost, "news.shared.lan"); // over the file, the environment and the command line
    EXPECT_EQ(s.organization, "Shared Org");
    EXPECT_EQ(s.smtpHost, "mail.mine.lan");
    EXPECT_TRUE(isLocked(s, "nntp-host"));
    EXPECT_TRUE(isLocked(s, "organization"));
    EXPECT_TRUE(isLocked(s, "future-key"));
    EXPECT_FALSE(isLocked(s, "smtp-host"));
    EXPECT_FALSE(isLocked(s, "user"));

    // In memory nntp-host is now news.shared.lan, but a locked key's line must keep the user's old
    // text, mine.lan. Writing the value in force would copy the shared settings into the user's
    // file.
    ASSERT_TRUE(saveSettings(s, s.newsPrmPath));
    std::string written = dir.read("sys/MAIL/1A2F3/NEWS.PRM");
    EXPECT_NE(written.find("nntp-host           = mine.lan\r\n"), std::string::npos); // left as it was
    EXPECT_NE(written.find("organization        = Mine\r\n"), std::string::npos);
    EXPECT_EQ(written.find("shared"), std::string::npos);
    EXPECT_EQ(written.find("future-key"), std::string::npos);
    EXPECT_NE(written.find("smtp-host           = mail.mine.lan\r\n"), std::string::npos);
    EXPECT_EQ(dir.read("bin/NEWS.PRM"), shared);

    // Outside NetWare mode the program directory's file is not a shared one.
    useEnvironment({});
    // Locks belong to one load: those left in the reused object by the NetWare start must be gone.
    loadSettings(s);
    EXPECT_FALSE(s.netwareMode);
    EXPECT_TRUE(s.lockedKeys.empty());
    EXPECT_NE(s.nntpHost, "news.shared.lan");
}

TEST_F(NetWareTest, SharedSettingsFileIsNeverWrittenEvenWhenMaildirPointsThere)
{
    const std::string shared = "nntp-host = news.shared.lan\r\n";
    dir.write("bin/NEWS.PRM", shared);
    const struct {
        const char* name;
        std::string maildir;
    } cases[] = {
        { "host path", dir.file("bin") },
        { "volume path", "PROG:" },
    };
    for (const auto& c : cases) {
        // Maps volume PROG: to the bin directory, so both cases name the same shared file in
        // different spellings. Comparing the path text alone would miss the second.
        useShell(std::string(LoggedInShell) + "volume PROG " + dir.file("bin") + "\n");
        // The organization is not in the shared file, so it is an unlocked change that a save let
        // through would write there.
        setCommandLineArguments({ "-maildir=" + c.maildir, "-organization=Mine" });
        loadSettings(s);
        ASSERT_TRUE(s.netwareMode) << c.name;
        EXPECT_FALSE(saveSettings(s, s.newsPrmPath)) << c.name;
        EXPECT_EQ(dir.read("bin/NEWS.PRM"), shared) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir.file("bin/NEWS.$$$"))) << c.name;
    }
    // In ordinary mode the program directory's NEWS.PRM is the user's own.
    useEnvironment({}, { "-maildir=" + dir.file("bin"), "-organization=Mine" });
    loadSettings(s);
    EXPECT_TRUE(saveSettings(s, s.newsPrmPath));
    EXPECT_NE(dir.read("bin/NEWS.PRM").find("Mine"), std::string::npos);
}

TEST_F(NetWareTest, UserKeysLimitASaveToTheEightKeys)
{
    useShell(LoggedInShell);
    setCommandLineArguments({ "news.test.lan", "-organization=Mine" });
    loadSettings(s);
    s.popUsername = "jsmith";
    {
        // The limit lasts as long as this object, so the save has to happen inside the braces;
        // afterwards userKeys is empty again.
        UserKeysScope scope(s);
        // The eight, and where the user's POP password is kept: a marker
        // stands in for its line, and the keyring switch is the user's.
        EXPECT_EQ(s.userKeys,
            (std::set<std::string> { "options", "title-format", "viewer-font", "viewer-colour", "win-posn",
                "pop-username", "pop-password", "pop-readonly", "pop-password-store", "keyring" }));
        // No shared file sets nntp-host here; it counts as locked only because it is outside the
        // user's keys.
        EXPECT_TRUE(isLocked(s, "nntp-host"));
        EXPECT_FALSE(isLocked(s, "pop-username"));
        ASSERT_TRUE(saveSettings(s, s.newsPrmPath));
    }
    EXPECT_TRUE(s.userKeys.empty());
    // The host and organization from the command line are left out. The password store and keyring
    // keys are permitted, yet no line is written for them here.
    EXPECT_EQ(keysOf(dir.read("sys/MAIL/1A2F3/NEWS.PRM")),
        (std::vector<std::string> { "options", "title-format", "viewer-font", "viewer-colour", "win-posn",
            "pop-username", "pop-password", "pop-readonly" }));

    // Outside NetWare mode the scope leaves every key writable.
    Settings ordinary;
    {
        UserKeysScope scope(ordinary);
        // An empty set means no limit, not that nothing may be saved.
        EXPECT_TRUE(ordinary.userKeys.empty());
        EXPECT_FALSE(isLocked(ordinary, "nntp-host"));
    }
}

// Start to exit in NetWare mode: every per-user file is found in, and written
// to, the user's mail directory on volume SYS:.
TEST_F(NetWareTest, StartToExitUsesTheMappedMailDirectory)
{
    dir.write("bin/NEWS.PRM", "smtp-host = mail.shared.lan\r\n");
    dir.write("sys/MAIL/1A2F3/NEWS.PRM",
        "; my settings\r\n"
        "nntp-host = news.test.lan\r\n"
        "pop-username = js\r\n"
        "title-format = 2\r\n");
    dir.write("sys/MAIL/1A2F3/NEWS.INI", "misc.test 1-10\r\n");
    // A decoy: the user's own NEWS.INI must be chosen over the program directory's.
    dir.write("bin/NEWS.INI", "other 1\r\n");
    useShell(FullNameShell);
    loadSettings(s);

    ASSERT_TRUE(s.netwareMode);
    EXPECT_EQ(s.maildir, "SYS:MAIL/1A2F3/");
    EXPECT_EQ(s.newsPrmPath, "SYS:MAIL/1A2F3/NEWS.PRM");
    EXPECT_EQ(s.newsIniPath, "SYS:MAIL/1A2F3/NEWS.INI");
    EXPECT_EQ(s.newsIniSavePath, "SYS:MAIL/1A2F3/NEWS.INI");
    EXPECT_EQ(s.nntpHost, "news.test.lan");
    EXPECT_EQ(s.smtpHost, "mail.shared.lan");
    EXPECT_EQ(s.popUsername, "js");
    EXPECT_EQ(s.titleFormat, 2);
    EXPECT_EQ(s.user, "jsmith");

    // A mail folder written by the program lands beside them.
    FILE* folder = openFile(s.maildir + "INCOMING.MFL", "wb");
    ASSERT_NE(folder, nullptr);
    std::fputs("folder\r\n", folder);
    std::fclose(folder);
    // The file was opened by its SYS: path and is read here by its host path, so the match proves
    // the volume mapping.
    EXPECT_EQ(dir.read("sys/MAIL/1A2F3/INCOMING.MFL"), "folder\r\n");
    EXPECT_TRUE(fileExists(s.maildir + "INCOMING.MFL"));

    // The user changes what they may, and leaves the program.
    s.titleFormat = 3;
    s.popPassword = "secret";
    // Not one of the user's keys, so this change must not reach the file.
    s.nntpHost = "changed.lan";
    {
        UserKeysScope scope(s);
        ASSERT_TRUE(saveSettings(s, s.newsPrmPath));
    }
    std::string written = dir.read("sys/MAIL/1A2F3/NEWS.PRM");
    // Searching backwards from position 0 tests for a prefix. The remark and the nntp-host line
    // keep their exact text, while the two permitted keys are rewritten in place with names padded
    // to 20 columns, title-format going from 2 to 3.
    EXPECT_EQ(written.rfind("; my settings\r\nnntp-host = news.test.lan\r\npop-username        = js\r\n"
                            "title-format        = 3\r\n",
                  0),
        0u);
    EXPECT_NE(written.find("pop-password        = "), std::string::npos);
    EXPECT_EQ(written.find("smtp-host"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("sys/MAIL/1A2F3/NEWS.$$$")));
    EXPECT_EQ(dir.read("bin/NEWS.PRM"), "smtp-host = mail.shared.lan\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("bin/NEWS.$$$")));

    // The next start reads back what was written.
    Settings next;
    // Loading into a fresh object ensures the values come from the files and not from the earlier
    // run, whose nntpHost is still changed.lan.
    loadSettings(next);
    EXPECT_EQ(next.titleFormat, 3);
    EXPECT_EQ(next.popPassword, "secret");
    EXPECT_EQ(next.nntpHost, "news.test.lan");
}

} // namespace
