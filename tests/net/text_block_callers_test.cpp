// Every caller that reads a dot-terminated block (XHDR in the scan, LIST,
// NEWGROUPS, the article header and body, RETR), with the connection cut
// where a block reader can lose its footing: right after a line ended by LF
// alone, 255 and 510 characters into a line, and silence past the time-out.
// Each call must come back, keep no stand-in reply text as data, and leave
// the connection closed rather than out of step with the server.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "net/connection.h"
#include "news/news_session.h"
#include "support/net_fixture.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace {

const std::string Greeting
    = "S: 200 news.test.lan ready (posting ok)\nC: MODE READER\nS: 200 news.test.lan ready (posting ok)\n"
    + CapabilitiesWithoutCompress;

struct CutCase {
    const char* name;
    std::string script; // what the server does after the block's first lines
    // Marks the case that ends by time-out rather than by a close; the test then installs the fast
    // clock.
    bool silent;
};

// The doubled backslash leaves an escape in the script, which becomes the lone LF on the wire,
// while the newline after it ends the step. The runs of 255 and 510 characters are sent with no
// line end at all, so the close comes in the middle of a line.
const CutCase cutCases[] = {
    { "CloseAfterLfOnlyLine", "R: a line ended by LF alone\\n\n-- close\n", false },
    { "CloseAfter255", "R: " + std::string(255, 'x') + "\n-- close\n", false },
    { "CloseAfter510", "R: " + std::string(510, 'y') + "\n-- close\n", false },
    { "SilencePastTimeOut", "S: the last line before silence\n-- silent\n", true },
};

// Declared ahead because the table's function type takes the fixture, whose class follows below.
class BlockCaller;

struct CallerCase {
    const char* name;
    // The script up to and including the first lines of the block.
    std::string opening;
    // Prepares the session, runs the caller and checks what it kept.
    std::function<void(BlockCaller&)> run;
};

// The parameter is a pair of indexes, first into the callers and then into the cuts.
class BlockCaller : public NetTest, public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        settings().maildir = dir.path();
        // One second is the time-out that the silent case has to reach.
        settings().timeout = 1;
        setenv("EXCELAN", dir.path().c_str(), 1);
    }

public:
    // This and the members below are public because the table's lambdas and the helper functions
    // work on the fixture from outside.
    void openSession() { ASSERT_TRUE(session.open().ok); }
    GroupEntry& addSubscribed(const std::string& name, int32_t readTo)
    {
        auto entry = std::make_unique<GroupEntry>(name);
        entry->setSubscribed(true);
        entry->ensureReadState().readTo = readTo;
        // Taken before the insert, which is handed the unique_ptr itself and may leave it empty.
        // The subscribed list gets only this plain pointer to the same entry.
        GroupEntry* raw = entry.get();
        EXPECT_TRUE(session.allGroups().insert(entry));
        EXPECT_TRUE(session.subscribedGroups().insert(raw));
        return *raw;
    }

    TempDir dir;
    Connection connection;
    // Built on the connection, which therefore has to be declared before it.
    NewsSession session { connection };
    // Set by the test before the caller runs, because the mail case builds its host setting from
    // it.
    uint16_t port = 0;
};

std::vector<std::string> articleLines(NewsSession& session)
{
    return { session.articleText().lines().begin(), session.articleText().lines().end() };
}

// Puts article 100 in the list by hand instead of scanning. The scripts that use this expect
// ARTICLE right after the greeting, so none of these steps may send a command.
void selectArticle100(BlockCaller& t)
{
    t.addSubscribed("misc.test", 99);
    t.session.selectGroup(0);
    auto item = std::make_unique<ArticleItem>();
    item->number = 100;
    t.session.articles().insert(item);
    t.session.selectArticle(0);
}

// The script expects all five requests before it sends the first reply, so the client must not
// wait between them. The cut then falls into the first block with four more still owed. The range
// starts at 100 because the group is read up to 99, and ends at the group's last number.
const std::string XhdrRequests = "C: XHDR SUBJECT 100-109\nC: XHDR FROM 100-109\nC: XHDR LINES 100-109\n"
                                 "C: XHDR DATE 100-109\nC: XHDR XREF 100-109\n";

const CallerCase callerCases[] = {
    { "XhdrScan",
        Greeting + "C: GROUP misc.test\nS: 211 4 100 109 misc.test\n" + XhdrRequests
            + "S: 221 Header follows\nS: 100 First post\n",
        [](BlockCaller& t) {
            // Turned off so that the scan uses XHDR; the next case leaves the setting as it is and
            // gets XOVER.
            settings().overview = false;
            t.openSession();
            t.addSubscribed("misc.test", 99);
            t.session.selectGroup(0);
            t.session.scanGroup();
            for (int i = 0; i < t.session.articles().count(); ++i)
                EXPECT_EQ(t.session.articles().at(i).subject.find("580"), std::string::npos);
            // Only article 100 arrived before the cut, and the cut line itself must not count as
            // another one.
            EXPECT_LE(t.session.articles().count(), 1);
        } },
    // Overview lines are read far beyond 255 characters: the cuts at 255 and
    // 510 fall inside one line.
    { "OverviewScan",
        Greeting + "C: GROUP misc.test\nS: 211 4 100 2109 misc.test\nC: CAPABILITIES\nS: 500 What?\n"
            + "C: LIST OVERVIEW.FMT\nS: 215 fields\nS: Subject:\nS: From:\nS: Date:\nS: Lines:\nS: Xref:full\nS: .\n"
            + "C: XOVER 100-1099\nC: XOVER 1100-2099\nS: 224 follows\nS: 100\tFirst post\tAnn\t\t5\tXref: h m:100\n",
        [](BlockCaller& t) {
            // The group runs from 100 to 2109 and is asked for in pieces of 1000, the first two,
            // 100-1099 and 1100-2099, before any reply. The remaining ten articles are never
            // requested, since the first block is already cut.
            t.openSession();
            t.addSubscribed("misc.test", 99);
            t.session.selectGroup(0);
            t.session.scanGroup();
            for (int i = 0; i < t.session.articles().count(); ++i) {
                EXPECT_EQ(t.session.articles().at(i).subject.find("580"), std::string::npos);
                // The 255-character cut consists of x, so this would reveal a broken line that was
                // taken for an overview entry.
                EXPECT_EQ(t.session.articles().at(i).subject.find("xxx"), std::string::npos);
            }
            EXPECT_LE(t.session.articles().count(), 1);
            // The read mark must not move after a failed scan, or unread articles would be skipped
            // the next time.
            EXPECT_EQ(t.session.currentGroup()->readState()->readTo, 99);
        } },
    { "List", Greeting + "C: LIST\nS: 215 list follows\nS: misc.test 0000000112 0000000100 y\n",
        [](BlockCaller& t) {
            t.openSession();
            t.session.refreshGroupList();
            // The one group line that came does not make the list complete.
            EXPECT_FALSE(t.session.groupListComplete());
            EXPECT_EQ(t.session.allGroups().find("580"), nullptr);
        } },
    { "NewGroups", Greeting + "C: NEWGROUPS 051231 000000\nS: 231 list of new newsgroups follows\nS: alt.new 1 1 y\n",
        [](BlockCaller& t) {
            // The first line of the file is the date of the last check. 51231 is sent as 051231,
            // filled up to six digits.
            t.dir.write("NEWS.GRP", "51231\r\nalt.test\r\n");
            t.openSession();
            t.session.refreshGroupList();
            EXPECT_EQ(t.session.newGroupsDate(), 51231) << "an unfinished list does not move the date";
            EXPECT_EQ(t.session.allGroups().find("580"), nullptr);
        } },
    { "ArticleHeader", Greeting + "C: ARTICLE 100\nS: 220 100 <a@b> article\nS: Subject: cut in the header\n",
        [](BlockCaller& t) {
            t.openSession();
            selectArticle100(t);
            t.session.fetchArticle(Wrap::Off, Headers::Full, Rot13::Off, 80);
            const std::vector<std::string> got = articleLines(t.session);
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got[0], "Subject: cut in the header");
            // What came of the cut line, then the notice of the cut.
            EXPECT_LE(got.size(), 4u) << ::testing::PrintToString(got);
            EXPECT_EQ(got.back(), ArticleCutOffNotice);
            for (const std::string& line : got)
                EXPECT_EQ(line.find("580"), std::string::npos);
        } },
    { "ArticleBody",
        Greeting + "C: ARTICLE 100\nS: 220 100 <a@b> article\nS: Subject: cut in the body\nS:\nS: first line\n",
        [](BlockCaller& t) {
            t.openSession();
            selectArticle100(t);
            t.session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
            const std::vector<std::string> got = articleLines(t.session);
            ASSERT_GE(got.size(), 3u);
            EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3),
                (std::vector<std::string> { "Subject: cut in the body", "", "first line" }));
            // What came of the cut line, then the notice of the cut.
            EXPECT_LE(got.size(), 7u) << ::testing::PrintToString(got);
            EXPECT_EQ(got.back(), ArticleCutOffNotice);
            for (const std::string& line : got)
                EXPECT_EQ(line.find("580"), std::string::npos);
        } },
    { "Retr",
        "S: +OK POP3 ready\nC: USER user1\nS: +OK\nC: PASS secret\nS: +OK Logged in.\nC: STAT\nS: +OK 1 120\n"
        "C: RETR 1\nS: +OK message follows\nS: Subject: cut\nS:\nS: first line\n",
        [](BlockCaller& t) {
            settings().popUsername = "user1";
            settings().popPassword = "secret";
            // This case talks to the same scripted server but through the mail settings; the news
            // session is never opened.
            settings().popHost = "127.0.0.1:" + std::to_string(t.port);
            resetFetchMailState();
            // The folder has to be on disk before the store loads its folders.
            t.dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
            MailStore store;
            store.init(t.dir.path());
            store.loadFolders();
            // A start value that FetchMail has to overwrite, so an empty result shows that it was
            // really set.
            std::string result = "unset";
            FetchMail(result, false, store);
            EXPECT_EQ(result, "");
            // The folder still holds only its title line, so the partial message was not filed.
            EXPECT_EQ(t.dir.read("MAIL0001.MFL"), "/title Incoming Mail\r\n");
            // The opening delivers 28 bytes of message (14 for the subject, 2 for the empty line,
            // 12 for the first line). The longest cut adds 510 and perhaps a line end, 540 in all.
            EXPECT_LE(t.dir.read("pop.tmp").size(), 600u) << "pop.tmp holds at most what came";
            EXPECT_EQ(t.dir.read("pop.tmp").find("580"), std::string::npos);
        } },
};

TEST_P(BlockCaller, ReturnsAndEndsTheConnectionWhenTheBlockIsCut)
{
    const CallerCase& caller = callerCases[std::get<0>(GetParam())];
    const CutCase& cut = cutCases[std::get<1>(GetParam())];
    // The two parts join into one script, so the cut continues the block that the opening began.
    ScriptedServer server(caller.opening + cut.script);
    port = server.port();
    settings().nntpHost = "127.0.0.1:" + std::to_string(port);
    {
        // Silence lasts one second of a clock that runs fast: no real wait.
        std::optional<FastClock> clock;
        // Only silence needs the fast clock; in the other cases the close ends the read. The inner
        // scope brings the real clock back before the checks below.
        if (cut.silent)
            clock.emplace(2);
        caller.run(*this);
    }
    // Checked before session.close(), which would hide a caller that left the connection open.
    EXPECT_FALSE(connection.isConnected());
    // Closed, so nothing more is sent: no command into a block still coming.
    session.close();
    // Waits for the script to end and reports any command the client sent beyond it.
    EXPECT_EQ(server.problems(), "");
}

// Seven callers times four cuts give 28 tests.
INSTANTIATE_TEST_SUITE_P(Cuts, BlockCaller,
    ::testing::Combine(
        ::testing::Range<size_t>(0, std::size(callerCases)), ::testing::Range<size_t>(0, std::size(cutCases))),
    [](const auto& info) {
        // Gives names such as "XhdrScan_CloseAfter255", so a failure shows both the caller and the
        // cut.
        return std::string(callerCases[std::get<0>(info.param)].name) + "_" + cutCases[std::get<1>(info.param)].name;
    });

} // namespace
