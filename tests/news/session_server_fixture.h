#pragma once
// The news session against a scripted NNTP server: the scripted server on
// 127.0.0.1, the greeting every script starts with, and the check at the end
// that the script was used up and the client sent nothing more.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "news_fixture.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"

inline std::string lines(std::initializer_list<std::string> items)
{
    std::string out;
    for (const std::string& item : items)
        out += item + "\n";
    return out;
}

// The numbers of the scanned articles in list order.
inline std::vector<int32_t> listedNumbers(NewsSession& session)
{
    std::vector<int32_t> numbers;
    for (int i = 0; i < session.articles().count(); ++i)
        numbers.push_back(session.articles().at(i).number);
    return numbers;
}

// The session sends MODE READER right after every greeting it accepts.
inline const std::string ModeReader = "C: MODE READER\nS: 200 news.test.lan ready (posting ok)";
inline const std::string Connected = "S: 200 news.test.lan InterNetNews NNRP server ready (posting ok)\n" + ModeReader;
// After the login, if any: the question whether the server compresses.
inline const std::string Greeting = Connected + "\n" + CapabilitiesWithoutCompress;
inline const std::string Quit = "C: QUIT\nS: 205 bye\n";

class SessionServer : public NewsTest {
protected:
    NewsSession session { connection };
    std::unique_ptr<ScriptedServer> server;

    void SetUp() override
    {
        NewsTest::SetUp();
        // The scripts here are those of the header batches; the overview
        // scan's tests switch it back on.
        settings().overview = false;
    }
    void serve(const std::string& script, Feed feed = Feed::Whole)
    {
        server = std::make_unique<ScriptedServer>(script, feed);
        settings().nntpHost = "127.0.0.1:" + std::to_string(server->port());
    }
    // Opens the session on the scripted server and expects success.
    void openOk()
    {
        NewsSession::OpenResult result = session.open();
        ASSERT_TRUE(result.ok) << result.text;
    }
    // Ends the session and checks that the script was used up and nothing
    // more was sent.
    void finish()
    {
        session.close();
        EXPECT_EQ(server->problems(), "");
    }
};
