// The session against the real INN of the local server stack: open and
// close, scan against the seeded facts, article views, post and cancel,
// cross-posted marks, NEWGROUPS after a new group, the full LIST merge and
// AUTHINFO, and a reader that the server drops when it idles. The tests leave the server as they found it (posts are
// cancelled, a created group is removed), so they never need a reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unistd.h>

#include "mime/encoded_words.h"
#include "net/command_exchange.h"
#include "net/text_block.h"
#include "news/scan_question.h"
#include "news/scan_range.h"
#include "news_fixture.h"
#include "platform/wlibsock/wlibsock.h"
#include "support/stack.h"
#include "text/fileutil.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

namespace {

struct SeedArticle {
    std::string messageId, from, subject;
};

// article rows of the seed file: group -> number -> article
std::map<std::string, std::map<int32_t, SeedArticle>> seedArticles()
{
    std::map<std::string, std::map<int32_t, SeedArticle>> seed;
    std::ifstream in(stackValue("CORVANE_SEED_FILE"));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream row(line);
        std::string field;
        while (std::getline(row, field, '\t'))
            fields.push_back(field);
        if (fields.size() >= 6 && fields[0] == "article")
            seed[fields[1]][std::stoi(fields[2])] = { fields[3], fields[4], fields[5] };
    }
    return seed;
}

class NewsServer : public NewsTest {
protected:
    NewsSession session { connection };
    std::set<std::string> m_posted;

    void SetUp() override
    {
        NewsTest::SetUp();
        settings().nntpHost = stackValue("CORVANE_NNTP_HOST");
        settings().timeout = 30;
    }
    void TearDown() override
    {
        // What an assertion kept the test from cancelling is cancelled here,
        // so no article of a failed run stays in the shared group.
        if (!m_posted.empty() && !connection.isConnected())
            session.open();
        for (const std::string& messageId : std::set<std::string>(m_posted))
            EXPECT_TRUE(cancel(messageId)) << "left on the server: " << messageId;
        session.close();
        NewsTest::TearDown();
    }
    // The identifier in INN's "240 Article received <id>" status; empty
    // when no such status was shown.
    std::string receivedId() const
    {
        for (const std::string& status : statuses) {
            const size_t open = status.find('<');
            if (status.rfind("240", 0) == 0 && open != std::string::npos && status.find('>', open) != std::string::npos)
                return status.substr(open, status.find('>', open) - open + 1);
        }
        return "";
    }
    // An article this test posted, to be cancelled by the test or else by
    // TearDown.
    void posted(const std::string& messageId) { m_posted.insert(messageId); }
    bool cancel(const std::string& messageId)
    {
        PostHeaders cancel { "misc.test", "cancel " + messageId, "", "", "", "", "cancel " + messageId };
        const bool ok = session.post(cancel, "");
        if (ok)
            m_posted.erase(messageId);
        return ok;
    }
    void openOk()
    {
        NewsSession::OpenResult result = session.open();
        ASSERT_TRUE(result.ok) << result.text;
        ASSERT_EQ(result.text.substr(0, 3), "200") << result.text;
    }
    int indexOfNumber(int32_t number)
    {
        for (int i = 0; i < session.articles().count(); ++i)
            if (session.articles().at(i).number == number)
                return i;
        return -1;
    }
    // The header lines of an article on the server, by message identifier.
    std::vector<std::string> serverHeader(const std::string& messageId, std::string& reply)
    {
        std::vector<std::string> header;
        reply = sendCommand(connection, "HEAD " + messageId).text();
        if (reply.substr(0, 3) != "221")
            return header;
        TextBlockReader block(connection, LineTrace::On);
        std::string line;
        while (block.readLine(line) == BlockRead::Line)
            header.push_back(line);
        return header;
    }
};

TEST_F(NewsServer, OpenAndClose)
{
    CORVANE_REQUIRE_STACK();
    openOk();
    EXPECT_EQ(session.close().substr(0, 3), "205");
    EXPECT_FALSE(connection.isConnected());
}

TEST_F(NewsServer, ScanListsTheSeededArticles)
{
    CORVANE_REQUIRE_STACK();
    auto seed = seedArticles();
    const auto& misc = seed["misc.test"];
    ASSERT_EQ(misc.size(), size_t(std::stoi(stackValue("CORVANE_SEED_MISC_COUNT"))));
    openOk();
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Articles posted by other tests may follow the seeded ones.
    int seeded = 0;
    for (int i = 0; i < session.articles().count(); ++i) {
        const ArticleItem& item = session.articles().at(i);
        auto row = misc.find(item.number);
        if (row == misc.end())
            continue;
        ++seeded;
        EXPECT_EQ(item.subject, row->second.subject) << item.number;
        EXPECT_EQ(item.author, ExtractName(row->second.from)) << item.number;
        EXPECT_FALSE(item.date.empty()) << item.number;
        EXPECT_NE(item.xref.find("misc.test:" + std::to_string(item.number)), std::string::npos) << item.xref;
    }
    EXPECT_EQ(seeded, int(misc.size()));
    EXPECT_GE(group.readState()->readTo, 308);
    EXPECT_TRUE(group.readState()->unread.contains(308));

    // The thread's replies follow the root in display order.
    std::vector<int32_t> thread;
    std::stringstream numbers(stackValue("CORVANE_SEED_THREAD_NUMBERS"));
    for (int32_t n; numbers >> n;)
        thread.push_back(n);
    ASSERT_FALSE(thread.empty());
    int root = indexOfNumber(thread[0]);
    ASSERT_GE(root, 0);
    for (size_t k = 1; k < thread.size(); ++k)
        EXPECT_GT(indexOfNumber(thread[k]), root) << thread[k];
}

// Every item of a scan, field by field, with its four list lines.
std::string scanText(NewsSession& session)
{
    std::string out;
    for (int i = 0; i < session.articles().count(); ++i) {
        const ArticleItem& item = session.articles().at(i);
        out += std::to_string(item.number) + "|" + item.subject + "|" + item.author + "|" + item.lines + "|" + item.date
            + "|" + item.xref + "\n";
        for (int format = 1; format <= 4; ++format)
            out += session.formatArticleLine(i, format, 255, 30) + "\n";
    }
    return out;
}

// The most items the article index takes, found by filling one.
int articleIndexCapacity()
{
    ArticleIndex index;
    for (int n = 1;; ++n) {
        auto item = std::make_unique<ArticleItem>();
        item->number = n;
        item->subject = "s";
        if (!index.insert(item)) {
            index.takeOverflow();
            return n - 1;
        }
    }
}

// Counts the overview requests the scan writes.
class CountingConnection : public Connection {
public:
    bool writeLine(const std::string& text) override
    {
        for (size_t at = text.find("OVER "); at != std::string::npos; at = text.find("OVER ", at + 1))
            ++overviewRequests;
        return Connection::writeLine(text);
    }
    int overviewRequests = 0;
};

struct ScanRun {
    std::string items; // every group's scanText, in turn
    std::string newsIni;
    std::vector<std::string> errors;
    int overviewRequests = 0;
    std::vector<int32_t> numbers; // every listed number, in list order
    bool compressed = false; // the conversation was compressed at its end
};

// The seeded groups in several read states: nothing read, read to the middle
// with unread numbers below, some expired, everything read.
const char* const ReadStates = "misc.test Y 150 3-9 120 149\r\n"
                               "alt.test.corvane Y 0\r\n"
                               "comp.lang.pascal.borland Y 25\r\n"
                               "comp.lang.c Y 5 2\r\n"
                               "comp.lang.c++ Y 0\r\n"
                               "test.moderated Y 1\r\n"
                               "test.empty Y 0\r\n"
                               "test.big Y 2500 7 1999-2100\r\n";

class ScanMethods : public NewsServer {
protected:
    // Scans every subscribed group of `newsIni` on one connection of its own.
    ScanRun scanAll(bool overview, const std::string& newsIni, bool compress = true)
    {
        ScanRun run;
        settings().overview = overview;
        settings().nntpCompress = compress;
        errors.clear();
        CountingConnection counted;
        NewsSession scanner(counted);
        dir.write("IN.INI", newsIni);
        scanner.loadReadState(dir.file("IN.INI"));
        NewsSession::OpenResult opened = scanner.open();
        EXPECT_TRUE(opened.ok) << opened.text;
        for (int i = 0; i < scanner.subscribedGroups().count(); ++i) {
            scanner.selectGroup(i);
            scanner.scanGroup();
            run.items += std::string(scanner.currentGroup()->name()) + ":\n" + scanText(scanner);
            for (int k = 0; k < scanner.articles().count(); ++k)
                run.numbers.push_back(scanner.articles().at(k).number);
        }
        scanner.saveReadState(dir.file("OUT.INI"));
        run.newsIni = dir.read("OUT.INI");
        run.compressed = counted.compressing();
        scanner.close();
        run.errors = errors;
        run.overviewRequests = counted.overviewRequests;
        return run;
    }
};

TEST_F(ScanMethods, OverviewAndHeaderBatchesListTheSameAndLeaveTheSameReadState)
{
    CORVANE_REQUIRE_STACK();
    // test.big whole, without the question of how many.
    settings().scanAskAbove = 0;
    // Another checkout's tests may post between the two scans: the pair is
    // taken again then, at most twice more.
    ScanRun withOverview, withHeaders;
    for (int attempt = 0; attempt < 3; ++attempt) {
        withOverview = scanAll(true, ReadStates);
        withHeaders = scanAll(false, ReadStates);
        if (withOverview.items == withHeaders.items && withOverview.newsIni == withHeaders.newsIni)
            break;
    }
    EXPECT_TRUE(withOverview.errors.empty()) << withOverview.errors.front();
    EXPECT_TRUE(withHeaders.errors.empty()) << withHeaders.errors.front();
    EXPECT_GT(withOverview.overviewRequests, 0) << "INN offers OVER: the overview scan must use it";
    EXPECT_EQ(withHeaders.overviewRequests, 0);
    EXPECT_NE(withOverview.items.find("test.big:\n7|"), std::string::npos) << "test.big was scanned from its unread 7";
    EXPECT_NE(withOverview.items.find("\n2501|"), std::string::npos);
    EXPECT_EQ(withOverview.newsIni, withHeaders.newsIni);
    // Compared line by line, so a difference names its article.
    std::stringstream overviewLines(withOverview.items), headerLines(withHeaders.items);
    std::string a, b;
    int line = 0;
    while (std::getline(overviewLines, a) && std::getline(headerLines, b) && ++line) {
        ASSERT_EQ(a, b) << "line " << line;
    }
    EXPECT_EQ(withOverview.items.size(), withHeaders.items.size());
}

TEST_F(ScanMethods, CompressedAndPlainScansListTheSameAndLeaveTheSameReadState)
{
    CORVANE_REQUIRE_STACK();
    // Whole groups, as above: test.big holds more unread than the question's threshold.
    settings().scanAskAbove = 0;
    ScanRun compressed, plain;
    // As above: another checkout's posts between the two scans take the pair again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        compressed = scanAll(true, ReadStates, true);
        plain = scanAll(true, ReadStates, false);
        if (compressed.items == plain.items && compressed.newsIni == plain.newsIni)
            break;
    }
    EXPECT_TRUE(compressed.compressed) << "INN offers COMPRESS DEFLATE: the session must use it";
    EXPECT_FALSE(plain.compressed);
    EXPECT_TRUE(compressed.errors.empty()) << compressed.errors.front();
    EXPECT_TRUE(plain.errors.empty()) << plain.errors.front();
    EXPECT_NE(compressed.items.find("test.big:\n7|"), std::string::npos);
    EXPECT_EQ(compressed.newsIni, plain.newsIni);
    EXPECT_TRUE(compressed.items == plain.items) << "the lists differ";
    EXPECT_EQ(compressed.overviewRequests, plain.overviewRequests);
}

// A NEWS.INI line of the huge group read to its last, with first..last
// unread, written as ranges of at most 32000 numbers past their first, as
// the file format allows.
std::string hugeLine(const std::string& group, int32_t last, int32_t first)
{
    std::string line = group + " Y " + std::to_string(last);
    for (int32_t from = first; from <= last; from += 32001)
        line += " " + std::to_string(from) + "-" + std::to_string(std::min(from + 32000, last));
    return line + "\r\n";
}

// The huge group (more articles than the list holds) from nothing read, as
// the user answers the question of how many of the newest to list.
struct HugeCase {
    const char* name;
    int32_t askAbove;
    bool hooked; // false: no question hook, the default answer
    std::optional<ScanChoice> answer;
    int32_t listedFrom; // the newest from here to the last are listed
    int32_t unreadFrom; // NEWS.INI: unread from here to the last (0: nothing read or unread)
    bool leftOutReported;
};

void PrintTo(const HugeCase& c, std::ostream* out)
{
    *out << c.name;
}

class HugeGroup : public ScanMethods, public ::testing::WithParamInterface<HugeCase> {
protected:
    void TearDown() override
    {
        setScanQuestionHook({});
        ScanMethods::TearDown();
    }
};

TEST_P(HugeGroup, ListsTheNewestAsAnswered)
{
    CORVANE_REQUIRE_STACK();
    const HugeCase& c = GetParam();
    const std::string huge = stackValue("CORVANE_SEED_HUGE_GROUP");
    if (huge.empty())
        GTEST_SKIP() << "the running stack was started before it had a huge group (scripts/stack/start.sh)";
    const int32_t count = std::stoi(stackValue("CORVANE_SEED_HUGE_COUNT"));
    const int32_t capacity = articleIndexCapacity();
    ASSERT_LT(capacity, count);
    settings().scanAskAbove = c.askAbove;
    std::vector<ScanQuestion> asked;
    if (c.hooked)
        setScanQuestionHook([&](const ScanQuestion& question) {
            asked.push_back(question);
            return c.answer;
        });

    const ScanRun run = scanAll(true, huge + " Y 0\r\n");
    const int32_t listedFrom = c.listedFrom > 0 ? c.listedFrom : count - capacity + 1;
    const int32_t listed = c.listedFrom < 0 ? 0 : count - listedFrom + 1;
    ASSERT_EQ(int32_t(run.numbers.size()), listed);
    if (listed > 0) {
        EXPECT_EQ(*std::min_element(run.numbers.begin(), run.numbers.end()), listedFrom);
        EXPECT_EQ(*std::max_element(run.numbers.begin(), run.numbers.end()), count);
    }
    const std::string expectedIni = c.unreadFrom == 0 ? huge + " Y 0\r\n" : hugeLine(huge, count, c.unreadFrom);
    EXPECT_EQ(run.newsIni, expectedIni);
    const std::vector<std::string> expectedErrors = c.leftOutReported
        ? std::vector<std::string> { scanLeftOutText(huge, capacity, count - capacity) }
        : std::vector<std::string> {};
    EXPECT_EQ(run.errors, expectedErrors);
    if (c.hooked) {
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].group, huge);
        EXPECT_EQ(asked[0].unread, count);
        EXPECT_EQ(asked[0].suggested, c.askAbove);
    }
    if (listed > 0 && listed < capacity) {
        // In the order a scan from the oldest up lists the same articles.
        settings().scanAskAbove = 0;
        const ScanRun upwards = scanAll(true, huge + " Y " + std::to_string(listedFrom - 1) + "\r\n");
        EXPECT_TRUE(upwards.items == run.items) << "the lists differ";
    }
}

const HugeCase hugeCases[] = {
    { .name = "NeverAskedListsTheNewestThatFitAndKeepsTheRestUnread",
        .askAbove = 0,
        .hooked = false,
        .answer = std::nullopt,
        .listedFrom = 0,
        .unreadFrom = 1,
        .leftOutReported = true },
    { .name = "WithoutAWindowTheSuggestedNewestAreListed",
        .askAbove = 1000,
        .hooked = false,
        .answer = std::nullopt,
        .listedFrom = 99001,
        .unreadFrom = 1,
        .leftOutReported = false },
    { .name = "TheNewestAskedForAndTheOlderMarkedRead",
        .askAbove = 1000,
        .hooked = true,
        .answer = ScanChoice { 2500, OlderArticles::MarkRead },
        .listedFrom = 97501,
        .unreadFrom = 97501,
        .leftOutReported = false },
    { .name = "MoreAskedForThanTheListHoldsKeepsTheOlderUnread",
        .askAbove = 1000,
        .hooked = true,
        .answer = ScanChoice { 80000, OlderArticles::MarkRead },
        .listedFrom = 0,
        .unreadFrom = 1,
        .leftOutReported = true },
    { .name = "CancelListsNothingAndChangesNothing",
        .askAbove = 500,
        .hooked = true,
        .answer = std::nullopt,
        .listedFrom = -1,
        .unreadFrom = 0,
        .leftOutReported = false },
};
INSTANTIATE_TEST_SUITE_P(
    Answers, HugeGroup, ::testing::ValuesIn(hugeCases), [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScanMethods, HugeGroupFromTheTopDownListsTheSameWithHeaderBatches)
{
    CORVANE_REQUIRE_STACK();
    const std::string huge = stackValue("CORVANE_SEED_HUGE_GROUP");
    if (huge.empty())
        GTEST_SKIP() << "the running stack was started before it had a huge group (scripts/stack/start.sh)";
    settings().scanAskAbove = 0;
    const std::string state = huge + " Y 0\r\n";
    const ScanRun withOverview = scanAll(true, state);
    const ScanRun withHeaders = scanAll(false, state);
    ASSERT_EQ(int(withOverview.numbers.size()), articleIndexCapacity());
    EXPECT_EQ(withHeaders.errors, withOverview.errors);
    EXPECT_EQ(withHeaders.newsIni, withOverview.newsIni);
    EXPECT_TRUE(withOverview.items == withHeaders.items) << "the lists differ";
    // Bounded by what is listed: the steps down to the limit and the one ahead.
    EXPECT_LE(withOverview.overviewRequests, articleIndexCapacity() / 1000 + 2);
}

struct ViewRow {
    const char* name;
    Wrap wrap;
    Headers headers;
    Rot13 rot13;
};

class ArticleViews : public NewsServer, public ::testing::WithParamInterface<ViewRow> { };

TEST_P(ArticleViews, DotsArticleShowsItsBodyLinesExactly)
{
    CORVANE_REQUIRE_STACK();
    const ViewRow& view = GetParam();
    int32_t number = std::stoi(stackValue("CORVANE_SEED_DOTS_NUMBER"));
    openOk();
    addGroup(session, "misc.test", true, number - 1);
    session.selectGroup(0);
    session.scanGroup();
    int index = indexOfNumber(number);
    ASSERT_GE(index, 0);
    session.selectArticle(index);
    session.fetchArticle(view.wrap, view.headers, view.rot13, 80);
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::vector<std::string> body = { "This body has lines that need care on the wire.", ".A line beginning with a dot",
        "..Two dots", ".", "From the start of a line, as an mbox file would escape it", "From: this is not a header",
        ">From already quoted", "Last line." };
    const ArticleText& text = session.articleText();
    std::vector<std::string> got(text.lines().begin(), text.lines().end());
    ASSERT_GT(got.size(), body.size());
    std::vector<std::string> tail(got.end() - long(body.size()), got.end());
    EXPECT_EQ(text.headers.messageId, stackValue("CORVANE_SEED_DOTS_ID"));
    EXPECT_EQ(text.headers.subject, "Lines that begin with a dot or with From");
    EXPECT_EQ(text.headers.newsgroups, "misc.test");
    std::string separator = got[got.size() - body.size() - 1];
    EXPECT_EQ(separator, "");
    bool hasPath = false, hasFrom = false;
    for (size_t i = 0; i + body.size() + 1 < got.size(); ++i) {
        hasPath = hasPath || got[i].rfind("Path: ", 0) == 0;
        hasFrom = hasFrom || got[i].rfind("From: ", 0) == 0;
    }
    EXPECT_TRUE(hasFrom);
    EXPECT_EQ(hasPath, view.headers == Headers::Full);
    if (view.rot13 == Rot13::Off) {
        EXPECT_EQ(tail, body);
    } else {
        EXPECT_EQ(tail[1], ".N yvar ortvaavat jvgu n qbg");
        EXPECT_EQ(tail[3], ".");
        EXPECT_EQ(tail[7], "Ynfg yvar.");
    }
}

const ViewRow viewRows[] = {
    { "Short", Wrap::Off, Headers::Short, Rot13::Off },
    { "ShortWrap", Wrap::On, Headers::Short, Rot13::Off },
    { "Full", Wrap::Off, Headers::Full, Rot13::Off },
    { "FullWrap", Wrap::On, Headers::Full, Rot13::Off },
    { "ShortRot13", Wrap::Off, Headers::Short, Rot13::On },
    { "FullWrapRot13", Wrap::On, Headers::Full, Rot13::On },
};
INSTANTIATE_TEST_SUITE_P(
    Views, ArticleViews, ::testing::ValuesIn(viewRows), [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewsServer, PostFindAndCancel)
{
    CORVANE_REQUIRE_STACK();
    // Path from the PTR record of the own address; Date from the time server.
    settings().net.ownAddress = parseAddress("127.0.0.1");
    settings().net.setNameServer(1, parseAddress(stackValue("CORVANE_DNS")));
    // xinetd's time service drops a query that comes while it is still busy
    // with the one before (a post asks twice): every slot names it, so a lost
    // answer is asked again instead of falling back to the PC's clock.
    for (int slot = 1; slot <= 4; ++slot)
        settings().net.setTimeServer(slot, parseAddress(stackValue("CORVANE_TIME_HOST")));
    settings().fullname = "Integration Tester";
    settings().organization = "Corvane Test Lab";
    dir.write("post.msg", "First body line\r\n.leading dot\r\n");
    openOk();
    std::string subject = "Integration post " + std::to_string(getpid()) + "." + std::to_string(time(nullptr));
    PostHeaders headers { "misc.test", subject, "corvane test", "", "", "", "" };
    ASSERT_TRUE(session.post(headers, dir.file("post.msg"))) << statuses.back();
    if (const std::string received = receivedId(); !received.empty())
        posted(received);
    std::string id = dir.read("NEWS.ID");
    std::string messageId = "<tester." + trimBlanks(id.substr(0, id.find('\r')));
    std::string reply;
    std::vector<std::string> header;
    std::string fullId;
    for (const std::string& status : statuses)
        if (status.rfind("240", 0) == 0)
            fullId = status;
    ASSERT_FALSE(fullId.empty());
    // INN answers "240 Article received <id>": take the identifier from it.
    size_t open = fullId.find('<');
    ASSERT_NE(open, std::string::npos) << fullId;
    std::string posted = fullId.substr(open, fullId.find('>', open) - open + 1);
    EXPECT_EQ(posted.rfind(messageId + ".", 0), 0u) << posted;
    header = serverHeader(posted, reply);
    ASSERT_EQ(reply.substr(0, 3), "221") << reply;
    auto has
        = [&header](const std::string& line) { return std::find(header.begin(), header.end(), line) != header.end(); };
    EXPECT_TRUE(has("From: tester@test.lan (Integration Tester)"));
    EXPECT_TRUE(has("Subject: " + subject));
    EXPECT_TRUE(has("Newsgroups: misc.test"));
    EXPECT_TRUE(has("Message-ID: " + posted));
    EXPECT_TRUE(has("Lines: 2"));
    EXPECT_TRUE(has("Keywords: corvane test"));
    EXPECT_TRUE(has("Organization: Corvane Test Lab"));
    EXPECT_TRUE(has("X-Newsreader: Corvane for Linux [Version 1.0 Rev A]"));
    bool pathFromPtr = false, gmtDate = false;
    for (const std::string& line : header) {
        pathFromPtr
            = pathFromPtr || (line.rfind("Path: ", 0) == 0 && line.find("news.test.lan!tester") != std::string::npos);
        gmtDate
            = gmtDate || (line.rfind("Date: ", 0) == 0 && line.size() > 10 && line.substr(line.size() - 4) == " GMT");
    }
    EXPECT_TRUE(pathFromPtr);
    EXPECT_TRUE(gmtDate);

    ASSERT_TRUE(cancel(posted));
    serverHeader(posted, reply);
    EXPECT_EQ(reply.substr(0, 3), "430") << reply;
}

TEST_F(NewsServer, Utf8PostComesBackShownAsTyped)
{
    CORVANE_REQUIRE_STACK();
    // Without a name server the Path lookup waits out its 30 seconds per post.
    settings().net.ownAddress = parseAddress("127.0.0.1");
    settings().net.setNameServer(1, parseAddress(stackValue("CORVANE_DNS")));
    settings().fullname = "Jörg Müller";
    // Long enough to be folded when it is sent.
    const std::string subject = "Grüße, Привет, 日本語, a subject of more than one header line "
        + std::to_string(getpid()) + "." + std::to_string(time(nullptr));
    const std::vector<std::string> body = { "Съешь же ещё этих мягких французских булок", ".точка", "Ünïcödé ✓" };
    std::string file;
    for (const std::string& line : body)
        file += line + "\r\n";
    dir.write("post.msg", file);
    openOk();
    PostHeaders headers { "misc.test", subject, "", "", "", "", "" };
    ASSERT_TRUE(session.post(headers, dir.file("post.msg"))) << statuses.back();
    const std::string received = receivedId();
    ASSERT_FALSE(received.empty());
    posted(received);

    addGroup(session, "misc.test", true, 0);
    session.selectGroup(0);
    session.scanGroup();
    ASSERT_TRUE(errors.empty()) << errors.front();
    int index = -1;
    for (int i = 0; i < session.articles().count(); ++i)
        if (session.formatArticleLine(i, 1, 255, 30).find(subject) != std::string::npos)
            index = i;
    ASSERT_GE(index, 0) << "the list line shows the subject decoded";
    EXPECT_NE(session.formatArticleLine(index, 3, 255, 30).find("Jörg Müller\t"), std::string::npos);
    session.selectArticle(index);
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    ASSERT_TRUE(errors.empty()) << errors.front();
    std::vector<std::string> lines(session.articleText().lines().begin(), session.articleText().lines().end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Subject: " + subject), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "From: tester@test.lan (Jörg Müller)"), lines.end());
    auto start = std::find(lines.begin(), lines.end(), "");
    ASSERT_NE(start, lines.end());
    EXPECT_EQ(std::vector<std::string>(start + 1, lines.end()), body);
    // On the server the subject is encoded words and the header says UTF-8.
    std::string reply;
    const std::string messageId = session.articleText().headers.messageId;
    EXPECT_EQ(messageId, received);
    std::vector<std::string> header = serverHeader(messageId, reply);
    EXPECT_NE(std::find(header.begin(), header.end(), "Content-Type: text/plain; charset=UTF-8"), header.end());
    // The folded Subject is read back whole, for a follow-up to answer.
    const auto subjectLine = std::find_if(
        header.begin(), header.end(), [](const std::string& line) { return line.rfind("Subject: ", 0) == 0; });
    ASSERT_NE(subjectLine, header.end());
    ASSERT_NE(subjectLine + 1, header.end());
    EXPECT_EQ((subjectLine + 1)->rfind(" ", 0), 0u) << "the Subject is folded: " << *subjectLine;
    EXPECT_EQ(decodeHeaderText(session.articleText().headers.subject), subject);

    EXPECT_TRUE(cancel(messageId));
}

// A paragraph the editor broke goes out flowed and reads back joined: one
// line unwrapped, the window's width when wrapped; the user's own short
// lines stay as typed.
TEST_F(NewsServer, FlowedPostComesBackJoined)
{
    CORVANE_REQUIRE_STACK();
    settings().net.ownAddress = parseAddress("127.0.0.1");
    settings().net.setNameServer(1, parseAddress(stackValue("CORVANE_DNS")));
    const std::string subject = "Flowed " + std::to_string(getpid()) + "." + std::to_string(time(nullptr));
    // As the editor broke it: each line ends in the blank it was broken at,
    // and the next word would not have fitted.
    const std::vector<std::string> typed
        = { "Hello,", "", "This paragraph was typed as one long line and the composition editor broke it ",
              "at its blanks so that no line reaches eighty characters, which readers of ", "flowed text join again.",
              "", "Bye" };
    const std::string paragraph = typed[2] + typed[3] + typed[4];
    std::string file;
    for (const std::string& line : typed)
        file += line + "\r\n";
    dir.write("post.msg", file);
    openOk();
    PostHeaders headers { "misc.test", subject, "", "", "", "", "" };
    ASSERT_TRUE(session.post(headers, dir.file("post.msg"))) << statuses.back();
    const std::string received = receivedId();
    ASSERT_FALSE(received.empty());
    posted(received);

    addGroup(session, "misc.test", true, 0);
    session.selectGroup(0);
    session.scanGroup();
    int index = -1;
    for (int i = 0; i < session.articles().count(); ++i)
        if (session.formatArticleLine(i, 1, 255, 30).find(subject) != std::string::npos)
            index = i;
    ASSERT_GE(index, 0);
    session.selectArticle(index);
    auto bodyShown = [this]() {
        std::vector<std::string> lines(session.articleText().lines().begin(), session.articleText().lines().end());
        auto start = std::find(lines.begin(), lines.end(), "");
        return start == lines.end() ? std::vector<std::string>() : std::vector<std::string>(start + 1, lines.end());
    };
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    EXPECT_EQ(bodyShown(), (std::vector<std::string> { "Hello,", "", paragraph, "", "Bye" }));
    constexpr int Width = 50;
    session.fetchArticle(Wrap::On, Headers::Short, Rot13::Off, Width);
    const std::vector<std::string> wrapped = bodyShown();
    ASSERT_GE(wrapped.size(), 6u);
    // The wrapped lines hold the paragraph's words in order, none too long.
    auto withoutBlanks = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    };
    std::string rejoined;
    for (size_t i = 2; i + 2 < wrapped.size(); ++i) {
        EXPECT_LE(wrapped[i].size(), size_t(Width)) << wrapped[i];
        rejoined += wrapped[i];
    }
    EXPECT_GT(wrapped.size(), 7u) << "the paragraph is wrapped to the width";
    EXPECT_EQ(withoutBlanks(rejoined), withoutBlanks(paragraph));
    std::string reply;
    const std::vector<std::string> header = serverHeader(received, reply);
    EXPECT_NE(
        std::find(header.begin(), header.end(), "Content-Type: text/plain; charset=US-ASCII; format=flowed; delsp=no"),
        header.end());
    EXPECT_TRUE(cancel(received));
}

TEST_F(NewsServer, CrossPostedArticleReadInOneGroupIsReadInTheOther)
{
    CORVANE_REQUIRE_STACK();
    int32_t miscNumber = std::stoi(stackValue("CORVANE_SEED_CROSSPOST_MISC_NUMBER"));
    int32_t altNumber = std::stoi(stackValue("CORVANE_SEED_CROSSPOST_ALT_NUMBER"));
    openOk();
    GroupEntry& alt = addGroup(session, "alt.test.corvane", true, 0);
    addGroup(session, "misc.test", true, miscNumber - 1);
    session.selectGroup(1); // misc.test
    session.scanGroup();
    int index = indexOfNumber(miscNumber);
    ASSERT_GE(index, 0);
    session.markArticle(index, true);
    EXPECT_TRUE(alt.isArticleRead(altNumber));
    EXPECT_EQ(alt.readState()->readTo, altNumber);
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_GT(session.articles().count(), 0);
    EXPECT_EQ(indexOfNumber(altNumber), -1) << "read through its cross-posting";
}

TEST_F(NewsServer, FullListMergeWritesNewsGrp)
{
    CORVANE_REQUIRE_STACK();
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::stringstream names(stackValue("CORVANE_SEED_GROUPS"));
    std::string written = dir.read("NEWS.GRP");
    EXPECT_EQ(written.rfind(std::to_string(todayAsNewGroupsDate()) + "\r\n", 0), 0u);
    for (std::string name; names >> name;) {
        EXPECT_NE(session.allGroups().find(name), nullptr) << name;
        EXPECT_NE(written.find("\r\n" + name + "\r\n"), std::string::npos) << name;
    }
    EXPECT_NE(session.allGroups().find("control"), nullptr);
}

TEST_F(NewsServer, NewGroupsAfterAGroupWasCreated)
{
    CORVANE_REQUIRE_STACK();
    std::string name = "alt.corvane.new" + std::to_string(getpid());
    std::string ctlinnd
        = "INNCONF=" + stackValue("CORVANE_STACK_DIR") + "/news/etc/inn.conf /usr/lib/news/bin/ctlinnd -s ";
    ASSERT_EQ(std::system((ctlinnd + "newgroup " + name + " y corvane").c_str()), 0);
    // NEWS.GRP of an earlier run that knew only misc.test.
    dir.write("NEWS.GRP", "700101\r\nmisc.test\r\n");
    openOk();
    bool added = session.refreshGroupList();
    std::system((ctlinnd + "rmgroup " + name).c_str());
    EXPECT_TRUE(added);
    EXPECT_TRUE(errors.empty()) << errors.front();
    GroupEntry* created = session.allGroups().find(name);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->isNew());
    EXPECT_FALSE(session.allGroups().find("misc.test")->isNew());
    EXPECT_NE(dir.read("NEWS.GRP").find("\r\n" + name + "\r\n"), std::string::npos);
}

class AuthServer : public NewsTest {
protected:
    void SetUp() override
    {
        NewsTest::SetUp();
        settings().nntpHost = stackValue("CORVANE_NNTP_AUTH_HOST");
        settings().nntpUsername = stackValue("CORVANE_NNTP_USER");
        settings().timeout = 30;
    }
};

TEST_F(AuthServer, AuthinfoAccepted)
{
    CORVANE_REQUIRE_STACK();
    settings().nntpPassword = stackValue("CORVANE_NNTP_PASS");
    NewsSession session(connection);
    NewsSession::OpenResult result = session.open();
    ASSERT_TRUE(result.ok) << result.text;
    addGroup(session, "misc.test", true, 300);
    NewsSession::GroupReply reply = session.groupCommand(session.allGroups().at(0));
    EXPECT_TRUE(reply.ok);
    EXPECT_GE(reply.last, 308);
    session.close();
}

TEST_F(AuthServer, AuthinfoRefused)
{
    CORVANE_REQUIRE_STACK();
    settings().nntpPassword = "not-the-password";
    NewsSession session(connection);
    NewsSession::OpenResult result = session.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text.substr(0, 3), "481") << result.text;
    EXPECT_FALSE(connection.isConnected());
}

// The nnrpd with short idle limits: it closes, without a reply, a
// connection that sent no command for CORVANE_NNTP_IDLE_INITIAL seconds
// after the greeting, or CORVANE_NNTP_IDLE_CLIENT seconds after a command.
class IdleServer : public NewsTest {
protected:
    void SetUp() override
    {
        NewsTest::SetUp();
        settings().nntpHost = stackValue("CORVANE_NNTP_IDLE_HOST");
        settings().timeout = 30;
        settings().trace = true;
    }
    // Waits for the server's own timer to close the connection: true once
    // the end of the stream is there to read.
    static bool serverHangsUp(Connection& conn, int limitSeconds)
    {
        return waitForSocket(conn.endpoint().handle, false, (limitSeconds + 5) * 1000);
    }
    // Times the command went out, from the trace.
    int traced(const std::string& command) const
    {
        return int(std::count(trace.begin(), trace.end(), "C: " + command));
    }
};

TEST_F(IdleServer, ReaderDroppedForIdlingReconnectsAndRepeatsTheCommand)
{
    CORVANE_REQUIRE_STACK();
    if (settings().nntpHost.empty())
        GTEST_SKIP() << "the stack has no idle-limit news server (started by an older start.sh)";
    const int limit = std::stoi(stackValue("CORVANE_NNTP_IDLE_CLIENT"));
    NewsSession session(connection);
    ASSERT_TRUE(session.open().ok);
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    session.selectGroup(0);
    ASSERT_TRUE(session.groupCommand(group).ok);
    const std::string number = stackValue("CORVANE_SEED_CROSSPOST_MISC_NUMBER");
    auto item = std::make_unique<ArticleItem>();
    item->number = std::stoi(number);
    session.articles().insert(item);
    session.selectArticle(0);
    ASSERT_TRUE(serverHangsUp(connection, limit));

    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(session.articleText().headers.subject, stackValue("CORVANE_SEED_CROSSPOST_SUBJECT"));
    EXPECT_EQ(traced("GROUP misc.test"), 2) << "the group is selected again on the new connection";
    EXPECT_EQ(traced("MODE READER"), 2);
    EXPECT_EQ(traced("ARTICLE " + number), 2);
    session.close();
}

TEST_F(IdleServer, ModeReaderRightAfterTheGreetingOutlastsTheFirstIdleLimit)
{
    CORVANE_REQUIRE_STACK();
    if (settings().nntpHost.empty())
        GTEST_SKIP() << "the stack has no idle-limit news server (started by an older start.sh)";
    const int initial = std::stoi(stackValue("CORVANE_NNTP_IDLE_INITIAL"));
    NewsSession session(connection);
    ASSERT_TRUE(session.open().ok);
    // A reader that says nothing after the greeting, connected after the
    // session: the server drops it at the first limit, and the session,
    // older, must still be open then.
    Connection silent;
    uint32_t address = 0;
    uint16_t port = 119;
    lookupHost(settings().nntpHost, address, port);
    ASSERT_TRUE(silent.open(address, port));
    std::string greeting;
    bool complete = false;
    ASSERT_TRUE(silent.readLine(greeting, 255, complete));
    EXPECT_EQ(greeting.substr(0, 3), "200");
    ASSERT_TRUE(serverHangsUp(silent, initial));
    EXPECT_FALSE(waitForSocket(connection.endpoint().handle, false, 0)) << "the session was dropped as well";

    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    EXPECT_TRUE(session.groupCommand(group).ok);
    EXPECT_EQ(traced("MODE READER"), 1) << "no reconnect was needed";
    silent.close();
    session.close();
}

} // namespace
