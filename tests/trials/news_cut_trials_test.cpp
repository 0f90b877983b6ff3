// Cut trials of posting and of a group scan against the stack's INN, each in
// a group of its own that the trial creates and removes, so that tests
// reading the seeded groups at the same time see nothing of it.
//
// Post: the relay closes or resets the connection after a random byte count
// in a random direction. POST.LOG then holds only whole entries; an article
// the program reports as posted is on the server; a failed post shows the lost
// reply; and at the end every article of the group is in a POST.LOG entry
// with the same body.
//
// Scan: the relay cuts the scan's connection. The listed articles are whole
// (each the same as in an uncut scan), the read state covers nothing that
// was not listed, a scan that stopped has reported why, and an uncut scan
// from the state left behind lists every article the cut one did not.
#include "cutting_proxy.h"
#include "kill_trial.h"
#include "post_log_entries.h"

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/resolver.h"
#include "net/text_block.h"
#include "news/news_session.h"
#include "support/net_fixture.h"
#include "support/stack.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <unistd.h>

namespace {

// A plain connection of its own to the news server, to see what it holds.
class ServerView {
public:
    ServerView()
    {
        uint32_t address = 0;
        uint16_t port = 119;
        lookupHost(stackValue("CORVANE_NNTP_HOST"), address, port);
        if (m_connection.open(address, port)) {
            Reply greeting;
            readReply(m_connection, greeting);
        }
    }
    ~ServerView()
    {
        if (m_connection.isConnected())
            sendCommand(m_connection, "QUIT");
        m_connection.close();
    }
    std::string command(const std::string& line) { return sendCommand(m_connection, line).text(); }
    // The lines of a text block after a reply with `code`; false when the
    // reply differs or the block did not come whole.
    bool block(const std::string& line, const char* code, std::vector<std::string>& lines)
    {
        lines.clear();
        if (command(line).compare(0, 3, code) != 0)
            return false;
        TextBlockReader reader(m_connection, LineTrace::Off);
        std::string text;
        BlockRead read;
        while ((read = reader.readLine(text, 100000)) == BlockRead::Line)
            lines.push_back(text);
        return read == BlockRead::End;
    }

private:
    Connection m_connection;
};

std::string ctlinnd()
{
    return "INNCONF=" + stackValue("CORVANE_STACK_DIR") + "/news/etc/inn.conf /usr/lib/news/bin/ctlinnd -s ";
}

class NewsCutTrial : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        CORVANE_REQUIRE_STACK();
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        proxy = std::make_unique<CuttingProxy>(stackValue("CORVANE_NNTP_HOST"), 119);
        ASSERT_TRUE(proxy->ok());
        settings().maildir = dir.path();
        settings().user = "cuts" + std::to_string(getpid());
        settings().site = "test.lan";
        settings().fullname = "Cut Trial";
        settings().timeout = 30;
        settings().newsreaderId = "Corvane cut trial";
        startNetwork();
    }

    void TearDown() override
    {
        if (!group.empty())
            std::system((ctlinnd() + "rmgroup " + group + " >/dev/null").c_str());
        NetTest::TearDown();
    }

    void createGroup(const std::string& kind)
    {
        group = "alt.corvane.cuts." + kind + std::to_string(getpid());
        ASSERT_EQ(std::system((ctlinnd() + "newgroup " + group + " y corvane >/dev/null").c_str()), 0);
    }

    void useServer(bool throughProxy)
    {
        settings().nntpHost = throughProxy ? proxy->hostSetting() : stackValue("CORVANE_NNTP_HOST");
        resetResolverState();
    }

    TempDir dir;
    std::string group;
    std::unique_ptr<CuttingProxy> proxy;
};

// --- Post --------------------------------------------------------------------

TEST_F(NewsCutTrial, PostCutAtAnyByte)
{
    createGroup("post");
    std::string body = "A post of the cut trial.\r\n.\r\n..two dots\r\n.hidden\r\n";
    for (int line = 0; line < 60; ++line)
        body += "line " + std::to_string(line) + " of the body, long enough to take a few packets in all\r\n";
    writeWholeFile(dir.file("post.msg"), body);
    bool opened = false;
    auto post = [&](const std::string& subject) {
        Connection connection;
        NewsSession session(connection);
        statuses.clear();
        opened = session.open().ok;
        bool posted = opened && session.post({ group, subject, "", "", "", "", "" }, dir.file("post.msg"));
        session.close();
        return posted;
    };
    // What the status line showed last of the reply that never came: the
    // post dialog then says "Posting failed".
    auto lostReplyShown = [&] {
        return std::any_of(statuses.begin(), statuses.end(), [](const std::string& text) {
            return text == ReplyTimeOut || text == ReplyNotConnected || text == ReplyServerLost;
        });
    };

    useServer(true);
    proxy->passNext();
    writeWholeFile(dir.file("POST.LOG"), "");
    ASSERT_TRUE(post("uncut post"));
    const RelayedConnection whole = proxy->first();
    ASSERT_FALSE(whole.cut);
    std::vector<PostLogEntry> logged = postLogEntries(readWholeFile(dir.file("POST.LOG")), "Path: ");
    ASSERT_EQ(logged.size(), 1u);
    ASSERT_TRUE(logged[0].whole);

    const uint32_t seed = trialSeed();
    std::mt19937 random(seed);
    TrialReport report;
    report.kind = "NNTP post cut (INN)";
    report.checked = "POST.LOG holds only whole entries; an article reported as posted is on the server; a failed "
                     "post shows the lost reply on the status line; every article of the group is in POST.LOG "
                     "with the body the server holds";
    report.seed = seed;
    report.runs = trialRuns(10);
    int posted = 0;
    int acceptedUnreported = 0;
    for (int run = 0; run < report.runs; ++run) {
        const auto [direction, bytes, style, where] = drawCut(whole, random);
        writeWholeFile(dir.file("POST.LOG"), "");
        proxy->cutNext(direction, bytes, style);
        settings().timeout = style == CutStyle::Silent ? SilentCutTimeout : 30;
        const bool reported = post("cut post " + std::to_string(run));
        settings().timeout = 30;
        if (proxy->first().cut)
            ++report.killedMidOperation;
        std::vector<PostLogEntry> entries = postLogEntries(readWholeFile(dir.file("POST.LOG")), "Path: ");
        std::string problem;
        for (const PostLogEntry& entry : entries)
            if (!entry.whole)
                problem = "a partial entry in POST.LOG";
        ServerView server;
        if (problem.empty() && reported) {
            ++posted;
            if (entries.empty())
                problem = "posted, but POST.LOG holds nothing";
            else if (server.command("STAT " + entries.back().messageId).compare(0, 3, "223") != 0)
                problem = "reported as posted, but the server does not have " + entries.back().messageId;
        }
        // A failed open is the news window's to report ("Unable to open
        // NNTP").
        if (problem.empty() && !reported && opened && !lostReplyShown())
            problem = "the failed post showed no reply on the status line";
        if (problem.empty() && !reported)
            for (const PostLogEntry& entry : entries)
                if (server.command("STAT " + entry.messageId).compare(0, 3, "223") == 0)
                    ++acceptedUnreported;
        if (!problem.empty())
            report.fail(run, where + problem);
        for (PostLogEntry& entry : entries)
            logged.push_back(std::move(entry));
    }

    // Last: what the group holds now, when every post has had time to land.
    ServerView server;
    std::vector<std::string> ids;
    std::string reply = server.command("GROUP " + group);
    ASSERT_EQ(reply.compare(0, 3, "211"), 0) << reply;
    ASSERT_TRUE(server.block("XHDR Message-ID 1-", "221", ids));
    std::map<std::string, const PostLogEntry*> byId;
    for (const PostLogEntry& entry : logged)
        byId[entry.messageId] = &entry;
    for (const std::string& line : ids) {
        const std::string id = line.substr(line.find(' ') + 1);
        auto found = byId.find(id);
        std::vector<std::string> serverBody;
        if (found == byId.end())
            report.fail(-1, "the server holds " + id + ", which POST.LOG does not");
        else if (!server.block("BODY " + id, "222", serverBody)
            || bodyText(serverBody) != bodyText(found->second->body))
            report.fail(-1, "the server's body of " + id + " differs from POST.LOG");
    }
    report.note = std::to_string(posted) + " reported as posted, " + std::to_string(acceptedUnreported)
        + " accepted by the server although the reply did not arrive; " + std::to_string(ids.size())
        + " articles in the group";
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    EXPECT_GT(report.killedMidOperation, 0);
}

// --- Scan --------------------------------------------------------------------

constexpr int ScanArticles = 25;

std::string itemText(const ArticleItem& item)
{
    return std::to_string(item.number) + "\t" + item.subject + "\t" + item.author + "\t" + item.lines + "\t" + item.date
        + "\t" + item.xref;
}

TEST_F(NewsCutTrial, ScanCutAtAnyByte)
{
    createGroup("scan");
    useServer(false);
    {
        Connection connection;
        NewsSession poster(connection);
        ASSERT_TRUE(poster.open().ok);
        for (int i = 0; i < ScanArticles; ++i) {
            writeWholeFile(dir.file("post.msg"), "Article " + std::to_string(i) + " of the scan trial.\r\n");
            const std::string subject = i % 3 == 1 ? "Re: scan trial article " + std::to_string(i - 1)
                                                   : "scan trial article " + std::to_string(i);
            ASSERT_TRUE(poster.post({ group, subject, "", "", "", "", "" }, dir.file("post.msg"))) << i;
        }
        poster.close();
    }

    // One scan from the read state `newsIni`; the items and the state left.
    struct Scan {
        std::vector<std::string> items;
        std::string newsIni;
        int32_t readTo = 0; // a group without a read state is unread from 1 on
        bool opened = false;
        std::vector<std::string> errors; // what reportError showed
    };
    auto scan = [&](const std::string& newsIni) {
        Scan result;
        errors.clear();
        writeWholeFile(dir.file("IN.INI"), newsIni);
        Connection connection;
        NewsSession session(connection);
        session.loadReadState(dir.file("IN.INI"));
        result.opened = session.open().ok;
        if (result.opened && session.subscribedGroups().count() == 1) {
            session.selectGroup(0);
            session.scanGroup();
        }
        for (int i = 0; i < session.articles().count(); ++i)
            result.items.push_back(itemText(session.articles().at(i)));
        if (session.subscribedGroups().count() == 1 && session.subscribedGroups().at(0).readState())
            result.readTo = session.subscribedGroups().at(0).readState()->readTo;
        session.saveReadState(dir.file("OUT.INI"));
        result.newsIni = readWholeFile(dir.file("OUT.INI"));
        result.errors = errors;
        session.close();
        return result;
    };

    useServer(true);
    proxy->passNext();
    const Scan whole = scan(group + " Y 0\r\n");
    const RelayedConnection relayedWhole = proxy->first();
    ASSERT_EQ(whole.items.size(), size_t(ScanArticles));
    ASSERT_GT(whole.readTo, 0);
    std::map<int32_t, std::string> reference;
    for (const std::string& item : whole.items)
        reference[std::atoi(item.c_str())] = item;

    const uint32_t seed = trialSeed();
    std::mt19937 random(seed);
    TrialReport report;
    report.kind = "NNTP scan cut (INN, " + std::to_string(ScanArticles) + " articles)";
    report.checked = "each listed article whole and listed once, the read state moved on only by a finished "
                     "scan, a stopped scan reported, and an uncut scan from the state left lists every article "
                     "the cut one did not";
    report.seed = seed;
    report.runs = trialRuns(10);
    int stopped = 0;
    for (int run = 0; run < report.runs; ++run) {
        const auto [direction, bytes, style, cutWhere] = drawCut(relayedWhole, random);
        // Read to a random article first, so the scan starts anywhere.
        const int32_t readTo = int32_t(random() % (reference.size() / 2));
        const int32_t first = reference.begin()->first;
        const int32_t start = readTo == 0 ? 0 : first + readTo - 1;
        const std::string where = "read to " + std::to_string(start) + ", " + cutWhere;
        proxy->cutNext(direction, bytes, style);
        settings().timeout = style == CutStyle::Silent ? SilentCutTimeout : 30;
        const Scan cut = scan(group + " Y " + std::to_string(start) + "\r\n");
        settings().timeout = 30;
        if (proxy->first().cut)
            ++report.killedMidOperation;
        std::string problem;
        std::set<int32_t> listed;
        for (const std::string& item : cut.items) {
            const int32_t number = std::atoi(item.c_str());
            auto found = reference.find(number);
            if (found == reference.end() || found->second != item)
                problem = "a partial or altered item: " + item;
            else if (number <= start)
                problem = "article " + std::to_string(number) + " listed although read";
            else if (!listed.insert(number).second)
                problem = "article " + std::to_string(number) + " listed twice";
        }
        const bool finished = cut.readTo == whole.readTo;
        // A scan that got the group's numbers first raises a read state below
        // the group's first article to just below it.
        if (problem.empty() && !finished && cut.readTo != start && cut.readTo != std::max(start, first - 1))
            problem = "the read state moved to " + std::to_string(cut.readTo) + " by a scan that stopped";
        size_t unread = 0;
        for (const auto& entry : reference)
            unread += entry.first > start ? 1 : 0;
        if (problem.empty() && finished && listed.size() != unread)
            problem = "a finished scan listed " + std::to_string(listed.size()) + " of " + std::to_string(unread)
                + " articles";
        // A failed open is the news window's to report ("Unable to open
        // NNTP"); a scan that stopped reports the reply that never came.
        if (problem.empty() && !finished && cut.opened && cut.errors.empty())
            problem = "the scan stopped without a report";
        if (problem.empty()) {
            if (!finished)
                ++stopped;
            proxy->passNext();
            const Scan next = scan(cut.newsIni);
            std::set<int32_t> after;
            for (const std::string& item : next.items)
                after.insert(std::atoi(item.c_str()));
            for (const auto& [number, item] : reference)
                if (number > start && !after.count(number))
                    problem = "article " + std::to_string(number) + " is lost: the next scan does not list it";
            if (next.readTo != whole.readTo)
                problem = "the next scan did not finish";
        }
        if (!problem.empty())
            report.fail(run, where + problem);
    }
    report.note = std::to_string(stopped) + " scans stopped by the cut";
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    EXPECT_GT(report.killedMidOperation, 0);
}

} // namespace
