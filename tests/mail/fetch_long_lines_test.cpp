// Long lines of a fetched message, in the header and in the body, as they
// reach the folder: stored as lines of 255 characters and the rest, never
// with an empty line after a line that fills its last piece exactly (in a
// header that empty line would end the header and lose the subject).
#include "mail/fetch_mail.h"

#include "mail/mail_store.h"
#include "mail_test_util.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class FetchFixture : public NetTest {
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

class FetchLongLines : public FetchFixture, public ::testing::WithParamInterface<std::tuple<size_t, Feed>> { };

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
    EXPECT_EQ(result, "1 of 1 messages retrieved.");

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

// A piece that begins with "From " is stored with ">" in front, which makes a
// full piece one byte longer than a folder line. Nothing of it may be lost:
// the folder keeps every byte, and the message digested as stored matches
// the stored copy, so the fetch after an unanswered QUIT deletes the server's
// copy instead of storing it a second time.
struct FromLineCase {
    const char* name;
    std::string line;
};

void PrintTo(const FromLineCase& c, std::ostream* out)
{
    *out << c.name;
}

class FetchFromLines : public FetchFixture, public ::testing::WithParamInterface<FromLineCase> { };

// The body lines of the folder's messages, after the first empty line of each.
std::vector<std::string> storedBodyLines(const std::string& folder)
{
    std::vector<std::string> body;
    bool inBody = false;
    for (size_t at = 0; at < folder.size();) {
        const size_t end = folder.find("\r\n", at);
        const std::string line = folder.substr(at, end - at);
        at = end == std::string::npos ? folder.size() : end + 2;
        if (line.rfind("From ", 0) == 0)
            inBody = false;
        else if (inBody)
            body.push_back(line);
        else if (line.empty())
            inBody = true;
    }
    return body;
}

TEST_P(FetchFromLines, AreStoredWholeAndOnce)
{
    const std::string& line = GetParam().line;
    const std::string retrieval
        = "C: RETR 1\nS: +OK message follows\nS: From: Ann <ann@site>\nS: Subject: long\nS:\nS: " + line
        + "\nS: last\nS: .\nC: DELE 1\nS: +OK\nC: QUIT\n";
    const std::string login
        = "S: +OK POP3 ready\nC: USER user1\nS: +OK\nC: PASS secret\nS: +OK\nC: STAT\nS: +OK 1 900\n";
    std::string result;
    {
        ScriptedServer server(login + retrieval + "-- close\n", Feed::Whole, 5);
        settings().popHost = "127.0.0.1:" + std::to_string(server.port());
        FetchMail(result, false, store);
        EXPECT_EQ(server.problems(), "");
        EXPECT_EQ(result, "1 of 1 messages retrieved.");
    }
    std::string kept;
    for (const std::string& stored : storedBodyLines(mailDir.read("MAIL0001.MFL"))) {
        EXPECT_LE(stored.size(), 255u);
        kept += stored.rfind(">From ", 0) == 0 ? stored.substr(1) : stored;
    }
    EXPECT_EQ(kept, line + "last");

    {
        ScriptedServer server(login + retrieval + "S: +OK\n", Feed::Whole, 5);
        settings().popHost = "127.0.0.1:" + std::to_string(server.port());
        FetchMail(result, false, store);
        EXPECT_EQ(server.problems(), "");
        EXPECT_EQ(result, "1 of 1 messages retrieved.");
    }
    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.items().count(), 1) << "stored twice";
}

INSTANTIATE_TEST_SUITE_P(Lines, FetchFromLines,
    ::testing::Values(FromLineCase { "Fits", longLine("From here ", 254) },
        FromLineCase { "FillsAPiece", longLine("From here ", 255) },
        FromLineCase { "OneOver", longLine("From here ", 256) },
        FromLineCase { "TwoPieces", longLine("From here ", 510) },
        FromLineCase { "SecondPieceBeginsWithFrom", std::string(255, 'x') + longLine("From there ", 255) }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
