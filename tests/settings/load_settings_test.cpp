#include "platform/files/environment.h"
#include "platform/files/program_file.h"
#include "settings/load_settings.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Runs start-up with a program directory and a data directory in a TempDir.
class LoadSettings : public ::testing::Test {
protected:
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
    EXPECT_FALSE(s.netwareMode);
    EXPECT_EQ(s.newsreaderId, "Corvane for Windows [Version 1.0 Rev A]");
}

TEST_F(LoadSettings, LaterSourcesOverrideEarlierOnes)
{
    std::filesystem::create_directories(userDir);
    dir.write("data/corvane/NEWS.PRM",
        "nntp-host = file.host\r\n"
        "smtp-host = file.smtp\r\n"
        "pop-host = file.pop\r\n"
        "user = fileuser\r\n"
        "timeout = 30\r\n");
    start({ "NNTP-HOST=env.host", "POP-HOST=env.pop", "USER=loginname", "PATH=/usr/bin" },
        { "-smtp-host=Cmd.Smtp", "cmdhost", "ignored.host", "-debug", "-timeout=45" });
    EXPECT_EQ(s.nntpHost, "cmdhost"); // command line beats environment beats file
    EXPECT_EQ(s.smtpHost, "cmd.smtp");
    EXPECT_EQ(s.popHost, "env.pop"); // environment beats file
    EXPECT_EQ(s.user, "fileuser"); // USER of the environment is not a setting here
    EXPECT_EQ(s.timeout, 45);
    EXPECT_TRUE(s.trace);
}

TEST_F(LoadSettings, MaildirInTheFileMovesTheWrittenFileButNotTheReadState)
{
    std::filesystem::create_directories(userDir);
    dir.write("data/corvane/NEWS.PRM", "maildir = " + dir.file("other") + "\\\r\n");
    dir.write("data/corvane/NEWS.INI", "misc.test: 1-10\r\n");
    start({}, {});
    EXPECT_EQ(s.maildir, dir.file("other/"));
    EXPECT_EQ(s.newsPrmPath, dir.file("other/NEWS.PRM"));
    EXPECT_EQ(s.newsIniPath, userDir + "NEWS.INI");
    EXPECT_EQ(s.newsIniSavePath, userDir + "NEWS.INI");
}

TEST_F(LoadSettings, MaildirOptionChoosesWhereEverythingLives)
{
    std::filesystem::create_directories(dir.file("mine"));
    dir.write("mine/NEWS.PRM", "user = fromhere\r\n");
    dir.write("bin/NEWS.INI", "misc.test: 1-3\r\n");
    start({}, { "-maildir=" + dir.file("mine"), "news.test.lan" });
    EXPECT_EQ(s.maildir, dir.file("mine/"));
    EXPECT_EQ(s.user, "fromhere");
    EXPECT_EQ(s.nntpHost, "news.test.lan");
    // No NEWS.INI in the mail directory: the program directory's copy is read.
    EXPECT_EQ(s.newsIniPath, dir.file("bin/NEWS.INI"));
    EXPECT_EQ(s.newsIniSavePath, dir.file("mine/NEWS.INI"));
}

TEST_F(LoadSettings, ProtectComesFromTheCommandLineOrEnvironment)
{
    start({}, { "-protect" });
    EXPECT_TRUE(s.protect);
    Settings other;
    s = other;
    start({ "protect=" }, {}); // an empty environment value counts as absent...
    EXPECT_TRUE(s.protect); // ...but the string is still applied as a settings line
}

} // namespace
