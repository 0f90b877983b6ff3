// The keys of encrypted connections and of the logins, and where the stored
// news login may go.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "settings/news_server.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/tls_mode.h"
#include "support/temp_dir.h"

namespace {

TEST(TlsMode, ParsesTheThreeValuesAndNothingElse)
{
    struct Row {
        const char* value;
        TlsMode mode;
    };
    const Row rows[] = {
        { "off", TlsMode::Off },
        { "starttls", TlsMode::StartTls },
        { "tls", TlsMode::Implicit },
        { "STARTTLS", TlsMode::StartTls },
        { " Tls ", TlsMode::Implicit },
        // Anything else must not be taken for plain text.
        { "", TlsMode::Invalid },
        { "yes", TlsMode::Invalid },
        { "on", TlsMode::Invalid },
        { "ssl", TlsMode::Invalid },
        { "tls1.2", TlsMode::Invalid },
    };
    for (const Row& row : rows)
        EXPECT_EQ(parseTlsMode(row.value), row.mode) << '"' << row.value << '"';
}

TEST(TlsMode, AnAbsentKeyLetsThePortDecide)
{
    struct Row {
        TlsMode configured;
        uint16_t port;
        TlsMode inForce;
    };
    const Row rows[] = {
        { TlsMode::Unset, 563, TlsMode::Implicit },
        { TlsMode::Unset, 119, TlsMode::Off },
        { TlsMode::Unset, 564, TlsMode::Off },
        { TlsMode::Off, 563, TlsMode::Off },
        { TlsMode::StartTls, 563, TlsMode::StartTls },
        { TlsMode::Implicit, 119, TlsMode::Implicit },
    };
    for (const Row& row : rows)
        EXPECT_EQ(effectiveTlsMode(row.configured, row.port, NntpsPort), row.inForce) << row.port;
}

class TlsSettingsFile : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir.file("NEWS.PRM");
};

TEST_F(TlsSettingsFile, KeysSurviveARestartWithThePasswordScrambled)
{
    Settings s;
    s.nntpTls = TlsMode::StartTls;
    s.popTls = TlsMode::Implicit;
    s.smtpTls = TlsMode::Off;
    s.tlsCaFile = "/etc/corvane/ca.pem";
    s.smtpUsername = "mailer";
    s.smtpPassword = "\"sm tp\" pw";
    ASSERT_TRUE(saveSettings(s, path));
    const std::string file = dir.read("NEWS.PRM");
    EXPECT_EQ(file.find("sm tp"), std::string::npos);
    EXPECT_NE(file.find("smtp-username"), std::string::npos);
    Settings loaded;
    ASSERT_TRUE(loadSettingsFile(loaded, path, false));
    EXPECT_EQ(loaded.nntpTls, TlsMode::StartTls);
    EXPECT_EQ(loaded.popTls, TlsMode::Implicit);
    EXPECT_EQ(loaded.smtpTls, TlsMode::Off);
    EXPECT_EQ(loaded.tlsCaFile, s.tlsCaFile);
    EXPECT_EQ(loaded.smtpUsername, s.smtpUsername);
    EXPECT_EQ(loaded.smtpPassword, s.smtpPassword);
}

// A mode never set is not written, so the port goes on deciding; a value the
// program could not read stays in the file as the user wrote it.
TEST_F(TlsSettingsFile, UnsetAndUnreadableModesKeepTheFileAsItWas)
{
    dir.write("NEWS.PRM", "pop-tls = sometimes\r\n");
    Settings s;
    ASSERT_TRUE(loadSettingsFile(s, path, false));
    EXPECT_EQ(s.popTls, TlsMode::Invalid);
    EXPECT_EQ(s.nntpTls, TlsMode::Unset);
    ASSERT_TRUE(saveSettings(s, path));
    const std::string file = dir.read("NEWS.PRM");
    EXPECT_NE(file.find("pop-tls = sometimes\r\n"), std::string::npos);
    EXPECT_EQ(file.find("nntp-tls"), std::string::npos);
    EXPECT_EQ(file.find("smtp-tls"), std::string::npos);
    EXPECT_EQ(file.find("tls-ca-file"), std::string::npos);
}

// A setting cleared after it was saved takes its line out of the file: left
// there, the next start would read the old value back.
TEST_F(TlsSettingsFile, ClearedSettingsLoseTheirLines)
{
    struct Row {
        const char* key;
        void (*set)(Settings&);
        void (*clear)(Settings&);
    };
    const Row rows[] = {
        { "nntp-tls", [](Settings& s) { s.nntpTls = TlsMode::Implicit; },
            [](Settings& s) { s.nntpTls = TlsMode::Unset; } },
        { "pop-tls", [](Settings& s) { s.popTls = TlsMode::StartTls; },
            [](Settings& s) { s.popTls = TlsMode::Unset; } },
        { "smtp-tls", [](Settings& s) { s.smtpTls = TlsMode::Off; }, [](Settings& s) { s.smtpTls = TlsMode::Unset; } },
        { "tls-ca-file", [](Settings& s) { s.tlsCaFile = "/etc/ca.pem"; }, [](Settings& s) { s.tlsCaFile.clear(); } },
        { "smtp-username", [](Settings& s) { s.smtpUsername = "mailer"; },
            [](Settings& s) { s.smtpUsername.clear(); } },
        { "smtp-password", [](Settings& s) { s.smtpPassword = "old pw"; },
            [](Settings& s) { s.smtpPassword.clear(); } },
    };
    for (const Row& row : rows) {
        for (bool locked : { false, true }) {
            // A line of a key the program does not know stays where it is.
            dir.write("NEWS.PRM", "widget = 1\r\n");
            Settings saved;
            row.set(saved);
            ASSERT_TRUE(saveSettings(saved, path)) << row.key;
            ASSERT_NE(dir.read("NEWS.PRM").find(std::string(row.key) + " "), std::string::npos) << row.key;

            Settings s;
            ASSERT_TRUE(loadSettingsFile(s, path, false)) << row.key;
            if (locked)
                s.lockedKeys = { row.key };
            row.clear(s);
            ASSERT_TRUE(saveSettings(s, path)) << row.key;
            const std::string file = dir.read("NEWS.PRM");
            // A locked key's line is not the user's to take out.
            EXPECT_EQ(file.find(std::string(row.key) + " ") != std::string::npos, locked)
                << row.key << " locked " << locked;
            EXPECT_NE(file.find("widget = 1\r\n"), std::string::npos) << row.key;
        }
    }
}

} // namespace

namespace {

// The hosts the user allowed a password in clear: read in any case and with
// blanks or commas between them, written back one blank apart.
TEST_F(TlsSettingsFile, ClearLoginHostsSurviveARestart)
{
    dir.write("NEWS.PRM", "clear-login-hosts = News.Example.org, mail.example.org\r\n");
    Settings s;
    ASSERT_TRUE(loadSettingsFile(s, path, false));
    EXPECT_EQ(s.clearLoginHosts, (std::set<std::string> { "mail.example.org", "news.example.org" }));
    s.clearLoginHosts.insert("pop.example.org");
    ASSERT_TRUE(saveSettings(s, path));
    EXPECT_NE(dir.read("NEWS.PRM").find("clear-login-hosts   = mail.example.org news.example.org pop.example.org\r\n"),
        std::string::npos);
    Settings again;
    ASSERT_TRUE(loadSettingsFile(again, path, false));
    EXPECT_EQ(again.clearLoginHosts, s.clearLoginHosts);
    // None left: the line goes.
    again.clearLoginHosts.clear();
    ASSERT_TRUE(saveSettings(again, path));
    EXPECT_EQ(dir.read("NEWS.PRM").find("clear-login-hosts"), std::string::npos);
}

// The stored news login belongs to nntp-host; a link's server gets it only
// when it is that server.
TEST(NewsServer, TheStoredLoginGoesOnlyToTheStoredServer)
{
    struct Row {
        const char* stored;
        const char* link;
        const char* server;
        bool login;
    };
    const Row rows[] = {
        { "news.home.example", "", "news.home.example", true },
        { "news.home.example", "news.home.example", "news.home.example", true },
        { "news.home.example", "news.home.example:119", "news.home.example:119", true },
        { "News.Home.Example:119", "news.home.example", "news.home.example", true },
        { "news.home.example", "news.home.example:563", "news.home.example:563", false },
        { "news.home.example:1119", "news.home.example", "news.home.example", false },
        { "news.home.example", "evil.example", "evil.example", false },
        { "news.home.example", "news.home.example.evil.example", "news.home.example.evil.example", false },
        { "", "evil.example", "evil.example", false },
    };
    for (const Row& row : rows) {
        Settings s;
        s.nntpHost = row.stored;
        s.linkNntpHost = row.link;
        EXPECT_EQ(newsServerHost(s), row.server) << row.stored << " / " << row.link;
        EXPECT_EQ(storedNewsLoginApplies(s), row.login) << row.stored << " / " << row.link;
    }
}

} // namespace
