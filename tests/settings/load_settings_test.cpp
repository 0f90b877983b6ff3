#include "platform/files/environment.h"
#include "platform/files/program_file.h"
#include "settings/load_settings.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Runs start-up with a program directory and a data directory in a TempDir.
class LoadSettings : public ::testing::Test {
protected:
    // The program file itself is not created, since only the directory part of its name is used.
    // userDir ends in a slash because the tests append file names to it directly, and it is left
    // for loadSettings to create.
    void SetUp() override
    {
        std::filesystem::create_directories(dir.file("bin"));
        setModuleFileName(dir.file("bin/corvane"));
        userDir = dir.file("data/corvane/");
    }
    void TearDown() override
    {
        setEnvironmentStrings({});
        setCommandLineArguments({});
    }
    // XDG_DATA_HOME is added to every environment so that the default data directory lies inside
    // the temporary one. The Settings object is not reset here; a test that needs defaults before
    // a second start assigns a new one first.
    void start(std::vector<std::string> environment, std::vector<std::string> arguments)
    {
        environment.push_back("XDG_DATA_HOME=" + dir.file("data"));
        setEnvironmentStrings(std::move(environment));
        setCommandLineArguments(std::move(arguments));
        loadSettings(s);
    }

    TempDir dir;
    std::string userDir;
    Settings s;
};

TEST_F(LoadSettings, FirstRunUsesDefaultsAndCreatesTheDataDirectory)
{
    start({}, {});
    EXPECT_EQ(s.programDir, dir.file("bin/"));
    EXPECT_EQ(s.maildir, userDir);
    EXPECT_TRUE(std::filesystem::is_directory(userDir));
    EXPECT_EQ(std::filesystem::status(userDir).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(s.newsPrmPath, userDir + "NEWS.PRM");
    EXPECT_EQ(s.newsIniPath, "");
    EXPECT_EQ(s.newsIniSavePath, userDir + "NEWS.INI");
    EXPECT_EQ(s.timeout, 600);
    EXPECT_EQ(s.titleFormat, 4);
    EXPECT_TRUE(s.batching);
    EXPECT_TRUE(s.overview);
    EXPECT_FALSE(s.netwareMode);
    EXPECT_EQ(s.newsreaderId, "Corvane for Linux [Version 1.0 Rev A]");
}

TEST_F(LoadSettings, LaterSourcesOverrideEarlierOnes)
{
    // The directory must exist before the file is written, as nothing has been loaded yet that
    // would create it.
    std::filesystem::create_directories(userDir);
    dir.write("data/corvane/NEWS.PRM",
        "nntp-host = file.host\r\n"
        "smtp-host = file.smtp\r\n"
        "pop-host = file.pop\r\n"
        "user = fileuser\r\n"
        "timeout = 30\r\n");
    // nntp-host goes from file.host to env.host to cmdhost. The first argument without a dash is
    // the host and the second such argument is dropped, while -debug turns on s.trace.
    start({ "nntp-host=env.host", "pop-host=env.pop", "USER=loginname", "PATH=/usr/bin" },
        { "-smtp-host=Cmd.Smtp", "cmdhost", "ignored.host", "-debug", "-timeout=45" });
    EXPECT_EQ(s.nntpHost, "cmdhost"); // command line beats environment beats file
    // Host names are turned to lower case, so Cmd.Smtp is stored as cmd.smtp.
    EXPECT_EQ(s.smtpHost, "cmd.smtp");
    EXPECT_EQ(s.popHost, "env.pop"); // environment beats file
    EXPECT_EQ(s.user, "fileuser"); // USER of the environment is the login name, not a setting
    EXPECT_EQ(s.timeout, 45);
    EXPECT_TRUE(s.trace);
}

TEST_F(LoadSettings, LinksOnTheCommandLineLeaveTheFirstOtherArgumentTheHost)
{
    struct Row {
        std::vector<std::string> arguments;
        const char* host;
        std::optional<StartLink::Kind> link;
        const char* group;
    };
    const Row rows[] = {
        { { "news:misc.test", "cmdhost" }, "cmdhost", StartLink::Kind::Group, "misc.test" },
        { { "cmdhost", "news:misc.test" }, "cmdhost", StartLink::Kind::Group, "misc.test" },
        // The link's server is for this run only, never the news host.
        { { "nntp://Links.Host:1119/alt.test" }, "", StartLink::Kind::Group, "alt.test" },
        { { "nntp://Links.Host:1119/alt.test", "cmdhost" }, "cmdhost", StartLink::Kind::Group, "alt.test" },
        // A malformed link is refused, and is no host either.
        { { "news:<a%0D%0AQUIT@b>" }, "", StartLink::Kind::Refused, "" },
        { { "nntp://host:port/misc.test", "cmdhost" }, "cmdhost", StartLink::Kind::Refused, "" },
        { { "cmdhost", "news://other.host/alt.test" }, "cmdhost", StartLink::Kind::Group, "alt.test" },
        { { "news:<a@b>", "news:misc.test" }, "", StartLink::Kind::Article, "" },
        { { "mailto:ann@example.org" }, "", StartLink::Kind::Mail, "" },
        { { "plainhost" }, "plainhost", std::nullopt, "" },
    };
    for (const Row& row : rows) {
        start({}, row.arguments);
        EXPECT_EQ(s.nntpHost, row.host) << row.arguments[0];
        ASSERT_EQ(s.startLink.has_value(), row.link.has_value()) << row.arguments[0];
        if (!s.startLink)
            continue;
        EXPECT_EQ(s.startLink->kind, *row.link) << row.arguments[0];
        EXPECT_EQ(s.startLink->group, row.group) << row.arguments[0];
    }
}

// What the program saves at exit after a start with a link is, byte for
// byte, what it saves after a start without one.
TEST_F(LoadSettings, ALinkNeverChangesTheSavedSettings)
{
    std::filesystem::create_directories(userDir);
    dir.write("data/corvane/NEWS.PRM",
        "nntp-host = news.home.example\r\nnntp-username = reader\r\nnntp-password = " + scramblePassword("s3cret")
            + "\r\n");
    start({}, {});
    ASSERT_EQ(s.nntpHost, "news.home.example");
    ASSERT_TRUE(saveSettings(s, s.newsPrmPath));
    const std::string saved = dir.read("data/corvane/NEWS.PRM");
    for (const char* link : { "nntp://evil.example:119/misc.test", "news://Evil.Example/misc.test",
             "news://evil.example/<a@b>", "news:misc.test", "mailto:eve@evil.example?subject=x" }) {
        start({}, { link });
        EXPECT_EQ(s.nntpHost, "news.home.example") << link;
        ASSERT_TRUE(saveSettings(s, s.newsPrmPath)) << link;
        EXPECT_EQ(dir.read("data/corvane/NEWS.PRM"), saved) << link;
    }
}

TEST_F(LoadSettings, MaildirInTheFileMovesTheWrittenFileButNotTheReadState)
{
    std::filesystem::create_directories(userDir);
    // The value ends in a backslash, which the loaded path has as a slash.
    dir.write("data/corvane/NEWS.PRM", "maildir = " + dir.file("other") + "\\\r\n");
    dir.write("data/corvane/NEWS.INI", "misc.test: 1-10\r\n");
    start({}, {});
    EXPECT_EQ(s.maildir, dir.file("other/"));
    // The settings are read from the data directory, and the maildir line found there changes
    // where they will be written. The read state stays in the directory where start-up began.
    EXPECT_EQ(s.newsPrmPath, dir.file("other/NEWS.PRM"));
    EXPECT_EQ(s.newsIniPath, userDir + "NEWS.INI");
    EXPECT_EQ(s.newsIniSavePath, userDir + "NEWS.INI");
}

TEST_F(LoadSettings, MaildirOptionChoosesWhereEverythingLives)
{
    std::filesystem::create_directories(dir.file("mine"));
    dir.write("mine/NEWS.PRM", "user = fromhere\r\n");
    dir.write("bin/NEWS.INI", "misc.test: 1-3\r\n");
    // The option is looked up before the settings file is opened, which is why user comes from
    // mine/NEWS.PRM. The directory is given without a final slash and gets one.
    start({}, { "-maildir=" + dir.file("mine"), "news.test.lan" });
    EXPECT_EQ(s.maildir, dir.file("mine/"));
    EXPECT_EQ(s.user, "fromhere");
    EXPECT_EQ(s.nntpHost, "news.test.lan");
    // No NEWS.INI in the mail directory: the program directory's copy is read.
    EXPECT_EQ(s.newsIniPath, dir.file("bin/NEWS.INI"));
    // Reading and saving differ here: the list comes from the program directory, but the next save
    // goes to the mail directory.
    EXPECT_EQ(s.newsIniSavePath, dir.file("mine/NEWS.INI"));
}

// Upper-case environment names belong to other programs (MAILDIR of a mail
// program, USER, DEBUG): only a name written as a settings key is one.
TEST_F(LoadSettings, OnlyLowerCaseEnvironmentNamesAreSettings)
{
    const std::string other = dir.file("other/");
    // A name has to match the key in full, so a leading blank or one capital, as in nntp-Host, is
    // enough to leave the entry out.
    struct Row {
        std::string entry;
        bool applied;
    } rows[] = {
        { .entry = "MAILDIR=" + other, .applied = false },
        { .entry = "Maildir=" + other, .applied = false },
        { .entry = "maildir=" + other, .applied = true },
        { .entry = " maildir=" + other, .applied = false },
        { .entry = "USER=login", .applied = false },
        { .entry = "User=login", .applied = false },
        { .entry = "user=login", .applied = true },
        { .entry = "DEBUG=1", .applied = false },
        { .entry = "debug=1", .applied = true },
        { .entry = "TIMEOUT=30", .applied = false },
        { .entry = "timeout=30", .applied = true },
        { .entry = "DOMAIN=example.org", .applied = false },
        { .entry = "domain=example.org", .applied = true },
        { .entry = "NNTP-HOST=env.host", .applied = false },
        { .entry = "nntp-Host=env.host", .applied = false },
        { .entry = "nntp-host=env.host", .applied = true },
        { .entry = "PROTECT=1", .applied = false },
        { .entry = "protect=1", .applied = true },
    };
    for (const Row& row : rows) {
        // Without fresh defaults a value applied by the previous row could be counted as a change
        // made by this one.
        s = Settings();
        start({ row.entry }, {});
        // Each key in the table has its setting compared with the default here; a new row with
        // another key needs its own term.
        const bool changed = s.maildir != userDir || s.user != "" || s.trace || s.timeout != 600 || s.net.domain != ""
            || s.nntpHost != "" || s.protect;
        EXPECT_EQ(changed, row.applied) << row.entry;
        // The maildir option moves every file, the read state included.
        const std::string& home = row.entry == "maildir=" + other ? other : userDir;
        EXPECT_EQ(s.newsPrmPath, home + "NEWS.PRM") << row.entry;
        EXPECT_EQ(s.newsIniSavePath, home + "NEWS.INI") << row.entry;
    }
}

TEST_F(LoadSettings, OptionSearchTakesOnlyLowerCaseEnvironmentNames)
{
    // An empty value in the environment counts as not found, while an option given without a value
    // on the command line is found as an empty string.
    struct Row {
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
        std::optional<std::string> found;
    } rows[] = {
        { .environment = { "MAILDIR=/srv/mail" }, .arguments = {}, .found = std::nullopt },
        { .environment = { "Maildir=/srv/mail" }, .arguments = {}, .found = std::nullopt },
        { .environment = { "maildir=/srv/mail" }, .arguments = {}, .found = "/srv/mail" },
        { .environment = { "MAILDIR=/upper", "maildir=/lower" }, .arguments = {}, .found = "/lower" },
        { .environment = { "maildir=" }, .arguments = {}, .found = std::nullopt },
        // The command line is the user's own: any case.
        { .environment = { "maildir=/env" }, .arguments = { "-MailDir=/cmd" }, .found = "/cmd" },
        { .environment = {}, .arguments = { "-MAILDIR" }, .found = "" },
    };
    for (const Row& row : rows) {
        setEnvironmentStrings(row.environment);
        setCommandLineArguments(row.arguments);
        EXPECT_EQ(findOption("maildir"), row.found) << testing::PrintToString(row.environment);
    }
}

// The data directory is never cut: a long one must not turn into a
// different, shorter path (the parent directory, or a name cut in half).
TEST_F(LoadSettings, LongDataDirectoriesGiveExactPaths)
{
    for (size_t length : { size_t(95), size_t(200) }) {
        // long + padding + /corvane/ is the whole data directory.
        const std::string base = dir.file("long");
        // Keeps the unsigned subtraction below from wrapping round when the temporary path is
        // already long.
        ASSERT_LT(base.size() + 9, length);
        // The 9 is the length of /corvane/. With a base of 30 characters and a length of 95, 56
        // letters are added: 30 + 56 + 9 = 95.
        const std::string home = base + std::string(length - base.size() - 9, 'd');
        const std::string expected = home + "/corvane/";
        ASSERT_EQ(expected.size(), length);
        std::filesystem::create_directories(expected);
        // dir.write takes names relative to the temporary directory, so its path is cut off the
        // front.
        dir.write(expected.substr(dir.path().size()) + "NEWS.INI", "misc.test: 1-3\r\n");
        dir.write(expected.substr(dir.path().size()) + "NEWS.PRM", "user = long\r\n");

        s = Settings();
        // start() is not used because it would append its own XDG_DATA_HOME.
        setEnvironmentStrings({ "XDG_DATA_HOME=" + home });
        setCommandLineArguments({});
        loadSettings(s);
        EXPECT_EQ(s.maildir, expected);
        EXPECT_EQ(s.newsPrmPath, expected + "NEWS.PRM");
        EXPECT_EQ(s.newsIniPath, expected + "NEWS.INI");
        EXPECT_EQ(s.newsIniSavePath, expected + "NEWS.INI");
        EXPECT_EQ(s.user, "long"); // the file in that directory was read

        // The same directory named by the option, with a backslash at its end.
        s = Settings();
        // The final slash is exchanged for a backslash, so the expected path is the same as
        // before, character for character.
        start({}, { "-maildir=" + expected.substr(0, length - 1) + "\\" });
        EXPECT_EQ(s.maildir, expected);
        EXPECT_EQ(s.newsPrmPath, expected + "NEWS.PRM");
        EXPECT_EQ(s.newsIniPath, expected + "NEWS.INI");

        // Saving writes the file there and nowhere else.
        s.user = "saved";
        ASSERT_TRUE(saveSettings(s, s.newsPrmPath));
        EXPECT_NE(dir.read(expected.substr(dir.path().size()) + "NEWS.PRM").find("saved"), std::string::npos);
        std::filesystem::remove_all(home);
    }
    // The long directory is removed on each pass, so a directory created under a shortened name
    // would show up as a third entry.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2); // bin and data only
}

TEST_F(LoadSettings, ProtectComesFromTheCommandLineOrEnvironment)
{
    start({}, { "-protect" });
    EXPECT_TRUE(s.protect);
    Settings other;
    // Clears the flag set by the first start, so the second result can only come from the
    // environment.
    s = other;
    start({ "protect=" }, {}); // an empty environment value counts as absent...
    EXPECT_TRUE(s.protect); // ...but the string is still applied as a settings line
}

} // namespace
