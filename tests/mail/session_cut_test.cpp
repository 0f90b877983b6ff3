// A server that goes away after its reply has started, for every exchange
// that reads a text block or awaits a final reply: it closes the connection,
// or falls silent past the time-out. Each case says what is kept, what the
// user is told (error hook, status line) and that the connection is closed
// at the end, so a late answer can never pose as the next reply. Cuts inside
// a line, where the block reader's framing is at stake, are the matter of
// tests/net/text_block_callers_test.cpp.
#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "mail/send_mail.h"
#include "mail_test_util.h"
#include "news/news_fixture.h"
#include "platform/clock/dos_clock.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"
#include "text/fileutil.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

namespace {

enum class Cut { Close, Silence };
enum class Exchange { Article, List, NewGroups, Retr, SmtpData };

struct CutRow {
    const char* name;
    Exchange exchange;
    std::string script; // the conversation up to the cut
    bool result; // what the operation returns (a fetch: a non-empty result)
    std::vector<std::string> kept; // article lines, known groups, folder subjects
    std::vector<std::string> errors; // what the error hook was given
    // The last status text: the progress display a cut read leaves standing
    // ("Reading 3" or "Reading" alike), or exactly this text when exact.
    std::string lastStatus;
    bool statusExact = false;
    std::optional<std::string> file = std::nullopt; // NEWS.GRP or POST.LOG afterwards
};

void PrintTo(const CutRow& row, std::ostream* out)
{
    *out << row.name;
}

const std::string Greeting = "S: 200 news.test.lan ready (posting ok)\nC: MODE READER\nS: 200 news.test.lan ready\n"
    + CapabilitiesWithoutCompress;
const std::string PopLogin = "S: +OK POP3 ready\nC: USER user1\nS: +OK\nC: PASS secret\nS: +OK Logged in.\n";
const std::string SmtpEnvelope = "S: 220 mail.test.lan ESMTP\nC: HELO 127.0.0.1\nS: 250 mail.test.lan\n"
                                 "C: MAIL FROM: <user0@site0>\nS: 250 Ok\nC: RCPT TO:<user1@site1>\nS: 250 Ok\n"
                                 "C: DATA\nS: 354 go ahead\n";
// What the client sends after DATA with the clock fixed at 1 Jan 1996 10:00
// UTC: 36,000 seconds at 1,193,180 / 65,536 ticks a second are 655,433
// ticks, 000A0049 in the message identifier.
const std::vector<std::string> MailText = { "To: user1@site1", "From: user0@site0", "Subject: Cut",
    "Date: Mon, 1 Jan 1996 10:00:00 +0000", "Message-ID: <user0.1.000A0049@site0>", "", "body line", "." };

std::string clientLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += "C: " + line + "\n";
    return out;
}

const CutRow cutRows[] = {
    // The text so far stays, with no message of its own; the progress display
    // is not cleared.
    { .name = "ArticleInsideTheBody",
        .exchange = Exchange::Article,
        .script = Greeting
            + "C: ARTICLE 100\nS: 220 100 <a@b> article\n"
              "S: Subject: cut\nS:\nS: first line\nS: second line\n",
        .result = true,
        .kept = { "Subject: cut", "", "first line", "second line", "", ArticleCutOffNotice },
        .errors = {},
        .lastStatus = ArticleCutOffNotice },
    { .name = "ArticleInsideTheHeader",
        .exchange = Exchange::Article,
        .script = Greeting
            + "C: ARTICLE 100\nS: 220 100 <a@b> article\n"
              "S: From: Ann <ann@test.lan>\nS: Path: not shown\n",
        .result = true,
        .kept = { "From: Ann <ann@test.lan>", "", ArticleCutOffNotice },
        .errors = {},
        .lastStatus = ArticleCutOffNotice },
    // No date and no complete flag; what came is known, and NEWS.GRP is
    // written with it under the old date.
    { .name = "ListInsideTheList",
        .exchange = Exchange::List,
        .script = Greeting + "C: LIST\nS: 215 list follows\nS: alt.test 2 1 y\nS: misc.test 12 1 y\n",
        .result = false,
        .kept = { "alt.test", "misc.test" },
        .errors = {},
        .lastStatus = "Merging groups",
        .file = "700101\r\nalt.test\r\nmisc.test\r\n" },
    // A new group came before the cut: it is kept and saved, the date stays.
    { .name = "NewGroupsAfterOneNewGroup",
        .exchange = Exchange::NewGroups,
        .script = Greeting + "C: NEWGROUPS 051231 000000\nS: 231 new groups follow\nS: alt.new 1 1 y\n",
        .result = true,
        .kept = { "alt.new", "alt.test" },
        .errors = {},
        .lastStatus = "Merging new groups",
        .file = "51231\r\nalt.new\r\nalt.test\r\n" },
    // Nothing new came: NEWS.GRP is not rewritten.
    { .name = "NewGroupsBeforeAnyGroup",
        .exchange = Exchange::NewGroups,
        .script = Greeting + "C: NEWGROUPS 051231 000000\nS: 231 new groups follow\n",
        .result = false,
        .kept = { "alt.test" },
        .errors = {},
        .lastStatus = "Merging new groups",
        .file = "51231\r\nalt.test\r\n" },
    // The first message is stored and deleted; the second, cut, is neither
    // stored nor deleted, and the empty result makes the window say "Error
    // retrieving mail".
    { .name = "RetrInsideTheSecondMessage",
        .exchange = Exchange::Retr,
        .script = PopLogin
            + "C: STAT\nS: +OK 2 420\nC: RETR 1\nS: +OK\nS: Subject: One\nS:\nS: first body\nS: .\n"
              "C: DELE 1\nS: +OK\nC: RETR 2\nS: +OK\nS: Subject: Two\nS:\nS: first half\n",
        .result = false,
        .kept = { "One" },
        .errors = {},
        .lastStatus = "",
        .statusExact = true },
    // The whole text went out; the final reply never came. The send fails,
    // the missing reply is on the status line, no QUIT goes to the closed
    // connection, and the log holds the text as sent.
    { .name = "SmtpAwaitingTheFinalReply",
        .exchange = Exchange::SmtpData,
        .script = SmtpEnvelope + clientLines(MailText),
        .result = false,
        .kept = { "599 Command time out", "QUIT", "580 Not connected" },
        .errors = {},
        .lastStatus = "",
        .statusExact = true,
        .file = crlfLines({ "To: user1@site1", "From: user0@site0", "Subject: Cut",
            "Date: Mon, 1 Jan 1996 10:00:00 +0000", "Message-ID: <user0.1.000A0049@site0>", "", "body line", "." }) },
};

class SessionCut : public NewsTest, public ::testing::WithParamInterface<std::tuple<CutRow, Cut>> {
protected:
    void SetUp() override
    {
        NewsTest::SetUp();
        settings().overview = false;
        settings().timeout = 2;
        setDosClockSource(
            [] { return DosDateTime { .year = 1996, .month = 1, .day = 1, .dayOfWeek = 1, .hour = 10 }; });
        resetFetchMailState();
        resetSendMailState();
        // The SMTP greeting name: the own address has no name, so it is the
        // address itself.
        setNameServerPort(nameServer.port());
        settings().net.setNameServer(1, ScriptedServer::loopback());
    }
    void TearDown() override
    {
        setDosClockSource({});
        NewsTest::TearDown();
    }

    struct Outcome {
        bool result = false;
        std::vector<std::string> kept;
    };

    // Runs the row's exchange against the server on `port`. News exchanges
    // leave the session open, for the test to look at the connection.
    Outcome run(const CutRow& row, uint16_t port)
    {
        const std::string host = "127.0.0.1:" + std::to_string(port);
        Outcome out;
        switch (row.exchange) {
        case Exchange::Article: {
            settings().nntpHost = host;
            EXPECT_TRUE(session.open().ok);
            addGroup(session, "misc.test", true, 99);
            session.selectGroup(0);
            auto item = std::make_unique<ArticleItem>();
            item->number = 100;
            session.articles().insert(item);
            session.selectArticle(0);
            session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
            out.result = true;
            for (const std::string& line : session.articleText().lines())
                out.kept.push_back(line);
            break;
        }
        case Exchange::List:
        case Exchange::NewGroups:
            settings().nntpHost = host;
            EXPECT_TRUE(session.open().ok);
            out.result = session.refreshGroupList();
            EXPECT_FALSE(session.groupListComplete() && row.exchange == Exchange::List);
            for (int i = 0; i < session.allGroups().count(); ++i)
                out.kept.emplace_back(session.allGroups().at(i).name());
            break;
        case Exchange::Retr: {
            settings().popHost = host;
            settings().popUsername = "user1";
            settings().popPassword = "secret";
            dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
            MailStore store;
            store.init(dir.path());
            store.loadFolders();
            std::string result = "unset";
            FetchMail(result, false, store);
            out.result = !result.empty();
            store.selectFolder(store.findFolder("Incoming Mail"));
            EXPECT_TRUE(store.scanFolder());
            for (int i = 0; i < store.items().count(); ++i)
                out.kept.push_back(store.items().at(i)->subject);
            break;
        }
        case Exchange::SmtpData:
            settings().smtpHost = host;
            settings().user = "user0";
            settings().site = "site0";
            settings().net.ownAddress = ScriptedServer::loopback();
            dir.write("body.txt", "body line\r\n");
            out.result = SendMail("user1@site1", "Cut", "", dir.file("body.txt"), false);
            // The texts shown once the text was out, but for its progress.
            bool mailing = false;
            for (const std::string& status : statuses) {
                const bool progress = status.rfind("Mailing", 0) == 0;
                mailing = mailing || progress;
                if (mailing && !progress && !status.empty())
                    out.kept.push_back(status);
            }
            break;
        }
        return out;
    }

    ScriptedUdpServer nameServer { [](const std::vector<uint8_t>& request) {
        std::vector<uint8_t> answer = request; // "no such name"
        if (answer.size() < 12)
            return std::vector<std::vector<uint8_t>> {};
        answer[2] = 0x81;
        answer[3] = 0x83;
        return std::vector<std::vector<uint8_t>> { answer };
    } };
    NewsSession session { connection };
};

TEST_P(SessionCut, KeepsWhatCameTellsTheUserAndEndsDisconnected)
{
    const auto& [row, cut] = GetParam();
    if (row.exchange == Exchange::NewGroups)
        dir.write("NEWS.GRP", "51231\r\nalt.test\r\n");
    if (row.exchange == Exchange::SmtpData)
        dir.write("POST.LOG", "");
    ScriptedServer server(row.script + (cut == Cut::Close ? "-- close\n" : "-- silent\n"));
    Outcome out;
    {
        std::optional<FastClock> clock;
        if (cut == Cut::Silence)
            clock.emplace(); // the time-out passes after a few dozen waits
        out = run(row, server.port());
    }
    EXPECT_EQ(out.result, row.result);
    EXPECT_EQ(out.kept, row.kept);
    EXPECT_EQ(errors, row.errors);
    ASSERT_FALSE(statuses.empty());
    SCOPED_TRACE("statuses: " + ::testing::PrintToString(statuses));
    if (row.statusExact)
        EXPECT_EQ(statuses.back(), row.lastStatus);
    else
        EXPECT_EQ(statuses.back().substr(0, row.lastStatus.size()), row.lastStatus) << statuses.back();
    if (row.file) {
        const char* name = row.exchange == Exchange::SmtpData ? "POST.LOG" : "NEWS.GRP";
        EXPECT_EQ(dir.read(name), *row.file);
    }
    if (row.exchange == Exchange::Article || row.exchange == Exchange::List || row.exchange == Exchange::NewGroups) {
        // The session found the connection gone (or gave up on it) by itself:
        // closing sends no QUIT and gets no reply.
        EXPECT_FALSE(connection.isConnected());
        EXPECT_EQ(session.close(), "");
    }
    // The server saw the client close after the script and nothing more.
    EXPECT_EQ(server.problems(), "");
}

INSTANTIATE_TEST_SUITE_P(Exchanges, SessionCut,
    ::testing::Combine(::testing::ValuesIn(cutRows), ::testing::Values(Cut::Close, Cut::Silence)),
    [](const ::testing::TestParamInfo<std::tuple<CutRow, Cut>>& info) {
        return std::string(std::get<0>(info.param).name)
            + (std::get<1>(info.param) == Cut::Close ? "_Closed" : "_Silent");
    });

} // namespace
