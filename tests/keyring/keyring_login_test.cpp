// A start whose NEWS.PRM leaves the passwords to the keyring logs in to the
// stack's news server (AUTHINFO) and to its POP server. Runs under
// with_keyring.sh, whose throwaway XDG_DATA_HOME holds this start's files.
#include "keyring/secret_service_store.h"
#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "net/connection.h"
#include "news/news_session.h"
#include "platform/files/environment.h"
#include "settings/load_settings.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/net_fixture.h"
#include "support/stack.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Drives a whole start against live servers. m_store is both the store the test fills and the one
// installed for the program, so a password put in by the test body is there for the login to find.
class KeyringLogin : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        CORVANE_REQUIRE_STACK();
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        setCommandLineArguments({});
        setPasswordStore(&m_store);
    }
    void TearDown() override
    {
        // m_store is destroyed with the fixture, after TearDown, so the installed pointer is reset
        // here or it would dangle.
        setPasswordStore(nullptr);
        NetTest::TearDown();
    }

    SecretServiceStore m_store;
};

TEST_F(KeyringLogin, AStartWithThePasswordsInTheKeyringLogsIn)
{
    const std::string nntpHost = stackValue("CORVANE_NNTP_AUTH_HOST");
    const std::string popHost = stackValue("CORVANE_POP_HOST");
    // Protocol, server and user together form the key, so host and user name must be the same
    // strings that go into NEWS.PRM below; a lookup differing in one of them finds nothing.
    ASSERT_TRUE(m_store.store({ "nntp", nntpHost, stackValue("CORVANE_NNTP_USER") }, stackValue("CORVANE_NNTP_PASS")));
    ASSERT_TRUE(m_store.store({ "pop3", popHost, stackValue("CORVANE_POP_USER") }, stackValue("CORVANE_POP_PASS")));

    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr) << "run under tests/support/with_keyring.sh";
    const std::string dataDir = std::string(dataHome) + "/corvane/";
    std::filesystem::create_directories(dataDir);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // loadSettings reads it. It names the keyring as password store and holds no password.
    std::ofstream(dataDir + "NEWS.PRM", std::ios::binary)
        << "nntp-host = " << nntpHost << "\r\nnntp-username = " << stackValue("CORVANE_NNTP_USER")
        << "\r\nnntp-password-store = keyring\r\npop-host = " << popHost
        << "\r\npop-username = " << stackValue("CORVANE_POP_USER")
        << "\r\npop-password-store = keyring\r\npop-readonly = 1\r\ntimeout = 30\r\n";
    std::ofstream(dataDir + "MAIL0001.MFL", std::ios::binary) << "/title Incoming Mail\r\n";

    Settings& s = settings();
    loadSettings(s);
    // Stops the test if another NEWS.PRM was picked up, since the logins below would then prove
    // nothing about the file written here.
    ASSERT_EQ(s.newsPrmPath, dataDir + "NEWS.PRM");

    Connection connection;
    NewsSession session(connection);
    const NewsSession::OpenResult opened = session.open();
    EXPECT_TRUE(opened.ok) << opened.text;
    session.close();

    // Read-only: the shared mailbox keeps what it holds.
    MailStore store;
    store.init(s.maildir);
    store.loadFolders();
    std::string result;
    FetchMail(result, true, store);
    // Any text passes: an empty mailbox gives "You have no mail.", while a refused login leaves
    // the result empty.
    EXPECT_FALSE(result.empty()) << "the POP login failed";
    // The message is built only when the check fails, so front() is not reached on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
