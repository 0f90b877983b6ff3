// Long lines of a fetched message, in the header and in the body, as they
// reach the folder: stored as lines of 255 characters and the rest, never
// with an empty line after a line that fills its last piece exactly (in a
// header that empty line would end the header and lose the subject).
#include "mail/fetch_mail.h"

#include "mail/mail_store.h"
#include "mail_test_util.h"
#include "net/net_fixture.h"
#include "net/scripted_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class FetchLongLines : public NetTest, public ::testing::WithParamInterface<std::tuple<size_t, Feed>> {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        setenv("EXCELAN", excelan.path().c_str(), 1);
        resetFetchMailState();
        settings().popUsername = "user1";
        settings().popPassword = "secret";
        mailDir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
        store.init(mailDir.path());
        store.loadFolders();
    }

    TempDir excelan;
    TempDir mailDir;
    MailStore store;
};

// A line of `length` characters that says where each of its characters is,
// so a piece out of place shows.
std::string longLine(const std::string& start, size_t length)
{
    std::string line = start;
    while (line.size() < length)
        line += char('0' + line.size() % 10);
    return line;
}

// The line as the folder keeps it: pieces of 255 characters, each a line.
std::vector<std::string> stored(const std::string& line)
{
    std::vector<std::string> pieces;
    for (size_t at = 0; at < line.size(); at += 255)
        pieces.push_back(line.substr(at, 255));
    return pieces;
}

const size_t lengths[] = { 254, 255, 256, 510, 511, 765 };

TEST_P(FetchLongLines, AreStoredInPiecesWithNothingAdded)
{
    const size_t length = lengths[std::get<0>(GetParam())];
    const std::string header = longLine("X-Long: ", length);
    const std::string body = longLine("body ", length);
    ScriptedServer server("S: +OK POP3 ready\nC: USER user1\nS: +OK\nC: PASS secret\nS: +OK\nC: STAT\nS: +OK 1 2000\n"
                          "C: RETR 1\nS: +OK message follows\nS: From: Ann <ann@site>\nS: "
            + header + "\nS: Subject: after the long line\nS:\nS: " + body + "\nS: last\nS: .\nC: DELE 1\nS: +OK\n"
            + "C: QUIT\nS: +OK\n",
        std::get<1>(GetParam()), 5);
    settings().popHost = "127.0.0.1:" + std::to_string(server.port());
    std::string result;
    FetchMail(result, false, store);
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(result, "1 of 1 articles retrieved.");

    std::string expected = "/title Incoming Mail\r\nFrom Ann \r\nFrom: Ann <ann@site>\r\n";
    for (const std::string& piece : stored(header))
        expected += piece + "\r\n";
    expected += "Subject: after the long line\r\n\r\n";
    for (const std::string& piece : stored(body))
        expected += piece + "\r\n";
    expected += "last\r\n";
    EXPECT_EQ(mailDir.read("MAIL0001.MFL"), expected);

    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 1);
    EXPECT_EQ(store.items().at(0)->subject, "after the long line");
}

INSTANTIATE_TEST_SUITE_P(Lengths, FetchLongLines,
    ::testing::Combine(::testing::Range<size_t>(0, std::size(lengths)),
        ::testing::Values(Feed::Whole, Feed::ByteAtATime, Feed::RandomChunks)),
    [](const auto& info) {
        return "Length" + std::to_string(lengths[std::get<0>(info.param)]) + "_" + feedName(std::get<1>(info.param));
    });

} // namespace
