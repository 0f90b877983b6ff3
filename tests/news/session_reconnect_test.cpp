// The session against scripted servers that hang up: after the greeting,
// after a reply, with a closing notice or by going silent. The session
// reconnects once, logs in and selects its group again and repeats the
// command; a second failure is reported once, and a command whose reply was
// partly read is never repeated.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

#include "net/command_exchange.h"
#include "news_fixture.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"

namespace {

// Puts a newline after each item. An item may itself span several script lines, as Greeting does
// with three, so a table row can mix whole exchanges and single lines.
std::string lines(std::initializer_list<std::string> items)
{
    std::string out;
    for (const std::string& item : items)
        out += item + "\n";
    return out;
}

const std::string Hello = "S: 200 news.test.lan InterNetNews NNRP server ready (posting ok)";
const std::string Connected = Hello + "\nC: MODE READER\nS: 200 news.test.lan ready (posting ok)";
// After the login, if any: the question whether the server compresses.
const std::string Greeting = Connected + "\n" + CapabilitiesWithoutCompress;
const std::string Login = "C: AUTHINFO USER reader\nS: 381 PASS required\nC: AUTHINFO PASS s3cret\nS: 281 Ok";
const std::string Select = "C: GROUP misc.test\nS: 211 3 100 102 misc.test";
const std::string Article = "C: ARTICLE 100\nS: 220 100 <a@b> article\nS: Subject: Back again\nS:\nS: body\nS: .";
const std::string Quit = "C: QUIT\nS: 205 bye";
const std::string Drop = "-- close\n-- accept";

// What the session does once it is open.
enum class Command { Group, Article };

// The member defaults let a case name just what differs. Designated initializers must follow the
// order of declaration, so a new field has to be placed with the table below in mind.
struct HangUpCase {
    const char* name = "";
    bool login = false; // an nntp-username is set
    bool selectFirst = false; // GROUP misc.test before the command (the server's group)
    Command command = Command::Group;
    std::string script;
    bool ok = false; // GROUP answered 211, or the article's text arrived
    std::vector<std::string> errors = {};
    bool silentServer = false; // the command waits for the time-out
};

class HangUp : public NewsTest, public ::testing::WithParamInterface<HangUpCase> { };

TEST_P(HangUp, ReconnectsOnceAndRepeatsTheCommand)
{
    const HangUpCase& c = GetParam();
    if (c.login) {
        settings().nntpUsername = "reader";
        settings().nntpPassword = "s3cret";
    }
    ScriptedServer server(c.script);
    // The port is known once the server exists, so the host is set after its construction and
    // before open().
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    NewsSession session(connection);
    // Read up to 99 and given article 100 by hand, the group needs no scan: fetchArticle can ask
    // for ARTICLE 100 straight away.
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    session.selectGroup(0);
    auto item = std::make_unique<ArticleItem>();
    item->number = 100;
    session.articles().insert(item);
    session.selectArticle(0);

    // Optional, so that time runs fast in the silent case alone, yet the clock lives on until the
    // command and close() are done.
    std::optional<FastClock> clock;
    if (c.silentServer) {
        // The silence lasts the whole time-out: 5 seconds pass in a few hundred waits.
        settings().timeout = 5;
        clock.emplace(1);
    }
    // Success is demanded in each case, even in ClosedRightAfterTheGreeting, where the first
    // connection ends before MODE READER is answered.
    NewsSession::OpenResult opened = session.open();
    ASSERT_TRUE(opened.ok) << opened.text;
    if (c.selectFirst) {
        ASSERT_TRUE(session.groupCommand(group).ok);
    }
    bool ok = false;
    if (c.command == Command::Group) {
        ok = session.groupCommand(group).ok;
    } else {
        // The fetch is judged by the parsed subject, not by a result. A reply cut off after its
        // Subject line thus counts as ok, which ArticleCutOffIsNotAskedAgain relies on.
        session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
        ok = session.articleText().headers.subject == "Back again";
    }
    // The QUIT in the scripts must be sent before problems() is read. Scripts without QUIT end
    // with the connection already lost, and close() must then send nothing.
    session.close();
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(ok, c.ok);
    // The whole list is compared, so a failure reported twice fails the test just as a missing
    // report does.
    EXPECT_EQ(errors, c.errors);
}

const HangUpCase hangUpCases[] = {
    { .name = "IdleDropBeforeTheFirstCommand",
        .command = Command::Group,
        .script = lines({ Greeting, Drop, Greeting, Select, Quit }),
        .ok = true },
    { .name = "ClosedRightAfterTheGreeting",
        .command = Command::Group,
        .script = lines({ Hello, Drop, Greeting, Select, Quit }),
        .ok = true },
    { .name = "ClosedAfterAReplyLogsInAndSelectsAgain",
        .login = true,
        .selectFirst = true,
        .command = Command::Article,
        .script = lines({ Connected, Login, CapabilitiesWithoutCompress, Select, Drop, Connected, Login,
            CapabilitiesWithoutCompress, Select, Article, Quit }),
        .ok = true },
    { .name = "ClosingNotice",
        .selectFirst = true,
        .command = Command::Article,
        .script = lines({ Greeting, Select, "C: ARTICLE 100", "S: 400 Idle timeout, closing connection", Drop, Greeting,
            Select, Article, Quit }),
        .ok = true },
    { .name = "SilentServerIsLeftAndReachedAgain",
        .selectFirst = true,
        .command = Command::Article,
        .script = lines({ Greeting, Select, "C: ARTICLE 100", "-- accept", Greeting, Select, Article, Quit }),
        .ok = true,
        .silentServer = true },
    { .name = "GroupCommandIsNotSelectedTwice",
        .selectFirst = true,
        .command = Command::Group,
        .script = lines({ Greeting, Select, Drop, Greeting, Select, Quit }),
        .ok = true },
    { .name = "ServerHangsUpAgainAfterItsGreeting",
        .command = Command::Group,
        .script = lines({ Greeting, Drop, Hello, "-- close" }),
        .ok = false,
        .errors = { ReplyServerLost } },
    { .name = "RepeatedCommandFindsItClosedAgain",
        .command = Command::Group,
        .script = lines({ Greeting, Drop, Greeting, "C: GROUP misc.test", "-- close" }),
        .ok = false,
        .errors = { ReplyServerLost } },
    { .name = "LoginRefusedOnReconnect",
        .login = true,
        .command = Command::Group,
        .script = lines({ Connected, Login, CapabilitiesWithoutCompress, Drop, Connected, "C: AUTHINFO USER reader",
            "S: 381 PASS required", "C: AUTHINFO PASS s3cret", "S: 481 Authentication failed" }),
        .ok = false,
        .errors = { ReplyServerLost } },
    { .name = "GroupGoneAfterReconnect",
        .selectFirst = true,
        .command = Command::Article,
        .script = lines({ Greeting, Select, Drop, Greeting, "C: GROUP misc.test", "S: 411 No such group", Quit }),
        .ok = false,
        .errors = { "411 No such group" } },
    { .name = "ArticleCutOffIsNotAskedAgain",
        .selectFirst = true,
        .command = Command::Article,
        .script = lines(
            { Greeting, Select, "C: ARTICLE 100", "S: 220 100 <a@b> article", "S: Subject: Back again", "-- close" }),
        .ok = true }, // the header line that came is kept; the missing rest ends the read silently
};
// The case name becomes part of the test name, so it must be unique in the table and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Servers, HangUp, ::testing::ValuesIn(hangUpCases), [](const auto& info) { return std::string(info.param.name); });

// A server's reply that reads word for word like one the session gives in
// place of a reply that never came is still the server's: reported as the
// refusal it is, with no reconnect and the session still open.
struct LookAlikeCase {
    const char* name;
    const char* line;
};

class LookAlikeReply : public NewsTest, public ::testing::WithParamInterface<LookAlikeCase> { };

TEST_P(LookAlikeReply, IsTheServersRefusal)
{
    const LookAlikeCase& c = GetParam();
    // A session that took the line for a lost connection would wait for a
    // greeting that never comes: a short wait.
    settings().timeout = 1;
    ScriptedServer server(lines({ Greeting, "C: GROUP misc.test", std::string("S: ") + c.line, Quit }));
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    NewsSession session(connection);
    GroupEntry& group = addGroup(session, "misc.test", true);
    ASSERT_TRUE(session.open().ok);
    EXPECT_FALSE(session.groupCommand(group).ok);
    EXPECT_EQ(session.close(), "205 bye");
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(errors, (std::vector<std::string> { c.line }));
}

const LookAlikeCase lookAlikeCases[] = {
    { "TimeOut", ReplyTimeOut },
    { "NotConnected", ReplyNotConnected },
    { "Cancelled", ReplyCancelled },
    { "TooLong", ReplyTooLong },
    { "LineRefused", ReplyLineRefused },
    { "ServerLost", ReplyServerLost },
    { "NotOpen", ReplyNotOpen },
};
INSTANTIATE_TEST_SUITE_P(Servers, LookAlikeReply, ::testing::ValuesIn(lookAlikeCases),
    [](const auto& info) { return std::string(info.param.name); });

class ClosedSession : public NewsTest { };

TEST_F(ClosedSession, DoesNotReconnect)
{
    ScriptedServer server(lines({ Greeting, Quit }));
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    NewsSession session(connection);
    GroupEntry& group = addGroup(session, "misc.test", true);
    ASSERT_TRUE(session.open().ok);
    EXPECT_EQ(session.close(), "205 bye");
    EXPECT_FALSE(session.groupCommand(group).ok);
    EXPECT_EQ(server.problems(), "");
    // Not the raw "580 Not connected": how to connect again.
    EXPECT_EQ(errors, (std::vector<std::string> { ReplyNotOpen }));
}

} // namespace
