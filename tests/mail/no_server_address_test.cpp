// A server host that never resolves, or none at all, connects nowhere: not
// to address 0, which on this platform reaches whatever listens on the
// machine. Checked for all three clients, news, POP3 and SMTP, with a name
// server that knows no name and a listener on every address of the port the
// host text names.
#include <gtest/gtest.h>

#include <cstdlib>

#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "mail/send_mail.h"
#include "net/connection.h"
#include "news/news_session.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace {

// Every question is answered "no such name".
std::vector<std::vector<uint8_t>> noSuchName(const std::vector<uint8_t>& request)
{
    std::vector<uint8_t> answer = request;
    if (answer.size() < 12)
        return {};
    answer[2] = 0x81;
    answer[3] = 0x83;
    return { answer };
}

enum class Client { News, Pop, Smtp };

struct HostCase {
    const char* name = "";
    Client client = Client::News;
    // The host text is first a name that does not resolve with the
    // listener's port; with `thenEmpty` a second attempt has no host at all
    // (the port given before still holds).
    bool thenEmpty = false;
};

class NoServerAddress : public NetTest, public ::testing::WithParamInterface<HostCase> {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        setenv("EXCELAN", dir.path().c_str(), 1);
        resetFetchMailState();
        resetSendMailState();
        setNameServerPort(nameServer.port());
        Settings& s = settings();
        s.net.setNameServer(1, ScriptedServer::loopback());
        s.maildir = dir.path();
        s.user = "user0";
        s.site = "site0";
        s.popUsername = "user1";
        s.popPassword = "secret";
        // A client that did connect must not wait ten minutes for a greeting.
        s.timeout = 1;
        dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
        dir.write("body.txt", "body line\r\n");
        store.init(dir.path());
        store.loadFolders();
    }

    // One attempt of the client with host text `host`; true when it
    // succeeded (which it must not).
    bool attempt(Client client, const std::string& host)
    {
        Settings& s = settings();
        switch (client) {
        case Client::News: {
            s.nntpHost = host;
            // The session leaves the report to the window, which shows this.
            const NewsSession::OpenResult result = session.open();
            if (!result.ok)
                errors.push_back(result.failure);
            return result.ok;
        }
        case Client::Pop: {
            s.popHost = host;
            std::string result = "unset";
            FetchMail(result, false, store);
            return !result.empty();
        }
        case Client::Smtp:
            s.smtpHost = host;
            return SendMail("user1@site1", "subject", "", dir.file("body.txt"), false);
        }
        return true;
    }

    TempDir dir;
    MailStore store;
    ScriptedUdpServer nameServer { noSuchName };
    AnyAddressListener listener;
    Connection connection;
    NewsSession session { connection };
};

TEST_P(NoServerAddress, ConnectsNowhere)
{
    const HostCase& c = GetParam();
    const std::string host = "nowhere.invalid.:" + std::to_string(listener.port());
    EXPECT_FALSE(attempt(c.client, host));
    if (c.thenEmpty) {
        EXPECT_FALSE(attempt(c.client, ""));
    }
    EXPECT_FALSE(listener.attempted()) << "the client connected to address 0";
    EXPECT_FALSE(connection.isConnected());
    std::vector<std::string> want = { "Unable to locate " + host };
    if (c.client == Client::News) {
        want = { openFailureText(OpenFailure::NameNotFound, host, listener.port()) };
        if (c.thenEmpty)
            want.push_back(openFailureText(OpenFailure::NoHost, "", 0));
    }
    EXPECT_EQ(errors, want);
    session.close();
}

const HostCase hostCases[] = {
    { .name = "NewsUnresolvable", .client = Client::News },
    { .name = "NewsThenNoHost", .client = Client::News, .thenEmpty = true },
    { .name = "PopUnresolvable", .client = Client::Pop },
    { .name = "PopThenNoHost", .client = Client::Pop, .thenEmpty = true },
    { .name = "SmtpUnresolvable", .client = Client::Smtp },
    { .name = "SmtpThenNoHost", .client = Client::Smtp, .thenEmpty = true },
};
INSTANTIATE_TEST_SUITE_P(Clients, NoServerAddress, ::testing::ValuesIn(hostCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
