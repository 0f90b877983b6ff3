// Compression of the news conversation: asked for after the login where the
// server lists COMPRESS DEFLATE, and everything after it compressed both ways
// while the session works as before. The scripted peer inflates what it reads
// and deflates what it sends from its "-- compress" step on.
#include <gtest/gtest.h>

#include <string>

#include "news_fixture.h"
#include "support/scripted_server.h"

namespace {

const std::string Greeting = "S: 200 news.test.lan InterNetNews NNRP server ready (posting ok)\n"
                             "C: MODE READER\nS: 200 news.test.lan ready (posting ok)\n";
const std::string Login = "C: AUTHINFO USER reader\nS: 381 PASS required\nC: AUTHINFO PASS s3cret\nS: 281 Ok\n";
const std::string Asked = "C: CAPABILITIES\nS: 101 Capability list:\nS: VERSION 2\nS: READER\n";
const std::string Offered = Asked + "S: COMPRESS DEFLATE\nS: .\n";
const std::string Compressed = "C: COMPRESS DEFLATE\nS: 206 Compression active\n-- compress\n";
const std::string Group = "C: GROUP misc.test\nS: 211 3 1 3 misc.test\n";
const std::string Quit = "C: QUIT\nS: 205 bye\n";

struct CompressCase {
    const char* name;
    std::string script; // after the greeting and MODE READER
    bool login = false;
    bool setting = true; // nntp-compress
    bool compressing;
};

const CompressCase cases[] = {
    { .name = "Offered", .script = Offered + Compressed + Group + Quit, .compressing = true },
    // Never before the login: credentials must not go compressed.
    { .name = "AfterTheLogin",
        .script = Login + Offered + Compressed + Group + Quit,
        .login = true,
        .compressing = true },
    { .name = "OfferedInLowerCaseAmongOthers",
        .script = Asked + "S: compress GZIP deflate\nS: .\n" + Compressed + Group + Quit,
        .compressing = true },
    { .name = "NotOffered", .script = Asked + "S: .\n" + Group + Quit, .compressing = false },
    { .name = "OnlyAnotherAlgorithm",
        .script = Asked + "S: COMPRESS GZIP\nS: .\n" + Group + Quit,
        .compressing = false },
    { .name = "NoCapabilities", .script = "C: CAPABILITIES\nS: 500 What?\n" + Group + Quit, .compressing = false },
    // A refusal leaves the conversation as it was, without a report.
    { .name = "Refused",
        .script = Offered + "C: COMPRESS DEFLATE\nS: 403 Unable to activate compression\n" + Group + Quit,
        .compressing = false },
    { .name = "SettingOff", .script = Group + Quit, .setting = false, .compressing = false },
};

struct CompressParam {
    size_t index;
    Feed feed;
};

class NewsCompress : public NewsTest, public ::testing::WithParamInterface<CompressParam> { };

TEST_P(NewsCompress, CompressesAfterTheLoginWhereOfferedAndTheSessionWorksAsBefore)
{
    const CompressCase& c = cases[GetParam().index];
    settings().nntpCompress = c.setting;
    if (c.login) {
        settings().nntpUsername = "reader";
        settings().nntpPassword = "s3cret";
    }
    ScriptedServer server(Greeting + c.script, GetParam().feed, 5);
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    NewsSession session(connection);
    ASSERT_TRUE(session.open().ok);
    EXPECT_EQ(connection.compressing(), c.compressing);
    GroupEntry& group = addGroup(session, "misc.test", true);
    const NewsSession::GroupReply reply = session.groupCommand(group);
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.last, 3);
    EXPECT_EQ(session.close(), "205 bye");
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(errors, std::vector<std::string> {});
}

std::vector<CompressParam> params()
{
    std::vector<CompressParam> all;
    for (size_t i = 0; i < std::size(cases); ++i)
        for (Feed feed : { Feed::Whole, Feed::ByteAtATime })
            all.push_back({ i, feed });
    return all;
}

INSTANTIATE_TEST_SUITE_P(Cases, NewsCompress, ::testing::ValuesIn(params()),
    [](const auto& info) { return std::string(cases[info.param.index].name) + "_" + feedName(info.param.feed); });

using NewsCompressLost = NewsTest;

// A server that drops the connection right after agreeing: the session
// connects again, compresses again and the command is answered.
TEST_F(NewsCompressLost, ADropAfterTheSwitchReconnectsAndCompressesAgain)
{
    ScriptedServer server(Greeting + Offered + Compressed + "C: GROUP misc.test\n-- close\n-- accept\n" + Greeting
        + Offered + Compressed + Group + Quit);
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    NewsSession session(connection);
    ASSERT_TRUE(session.open().ok);
    GroupEntry& group = addGroup(session, "misc.test", true);
    EXPECT_TRUE(session.groupCommand(group).ok);
    EXPECT_TRUE(connection.compressing());
    EXPECT_EQ(session.close(), "205 bye");
    EXPECT_EQ(server.problems(), "");
}

} // namespace
