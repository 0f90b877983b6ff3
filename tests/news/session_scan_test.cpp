// The group scan against scripted NNTP servers: the header batches, the
// overview, and the headers that thread by References, including the error
// paths a real server will not produce on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "net/command_exchange.h"
#include "news/article_set_runs.h"
#include "session_server_fixture.h"
#include "text/textutil.h"

namespace {

// --- Group scan ----------------------------------------------------------------

// One batch's five replies. Each header is a list of reply lines, or a single
// line starting with a digit other than 2 for a refused request.
struct BatchReplies {
    std::string range;
    std::vector<std::string> subject, from, lines, date, xref;
};

std::string replyBlock(const std::vector<std::string>& rows)
{
    if (rows.size() == 1 && rows[0].rfind("5", 0) == 0)
        return "S: " + rows[0] + "\n";
    std::string out = "S: 221 Header follows\n";
    for (const std::string& row : rows)
        out += "S: " + row + "\n";
    return out + "S: .\n";
}

std::string batchScript(const BatchReplies& batch, bool batched)
{
    const char* words[] = { "SUBJECT", "FROM", "LINES", "DATE", "XREF" };
    const std::vector<std::string>* replies[] = { &batch.subject, &batch.from, &batch.lines, &batch.date, &batch.xref };
    std::string out;
    if (batched) {
        for (const char* word : words)
            out += std::string("C: XHDR ") + word + " " + batch.range + "\n";
        for (const auto* reply : replies)
            out += replyBlock(*reply);
    } else {
        for (int h = 0; h < 5; ++h)
            out += std::string("C: XHDR ") + words[h] + " " + batch.range + "\n" + replyBlock(*replies[h]);
    }
    return out;
}

const BatchReplies FirstBatch = { "100-109", { "100 First post", "103 Re: first post", "107 Other topic" },
    { "100 Ann Abbott <ann@example.test>", "103 bob@example.test (Bob Brandt)", "107 carol@example.test" },
    { "100 12", "107 (none)" }, // 103 has no Lines: only its field stays empty
    { "100 Tue, 1 Mar 1994 08:00:00 GMT", "103 (none)", "107 Wed, 2 Mar 1994 08:00:00 GMT" },
    { "100 news.test.lan misc.test:100", "103 news.test.lan misc.test:103",
        "107 news.test.lan misc.test:107 alt.other:5" } };
const BatchReplies SecondBatch = { "110-112", { "112 Last one" }, { "112 Dieter <d@example.test>" }, { "112 3" },
    { "112 Thu, 3 Mar 1994 08:00:00 GMT" }, { "112 news.test.lan misc.test:112" } };

// --- Overview scripts ------------------------------------------------------

// The overview lines a server would give for the articles of header batches:
// one line per subject line, each field from that header's line for the same
// number, empty when the header has none.
std::vector<std::string> overviewOf(std::initializer_list<const BatchReplies*> batches)
{
    std::vector<std::string> out;
    for (const BatchReplies* batch : batches) {
        auto valueFor = [](const std::vector<std::string>& rows, const std::string& number) {
            for (const std::string& row : rows)
                if (row.rfind(number + " ", 0) == 0)
                    return row.substr(number.size() + 1);
            return std::string();
        };
        for (const std::string& row : batch->subject) {
            const std::string number = row.substr(0, row.find(' '));
            const std::string xref = valueFor(batch->xref, number);
            out.push_back(number + "\t" + valueFor(batch->subject, number) + "\t" + valueFor(batch->from, number) + "\t"
                + valueFor(batch->date, number) + "\t<" + number + "@test.lan>\t\t1234\t"
                + valueFor(batch->lines, number) + "\t" + (xref.empty() ? "" : "Xref: " + xref));
        }
    }
    return out;
}

const std::string InnFormat = lines({ "C: LIST OVERVIEW.FMT", "S: 215 Order of fields in overview database",
    "S: Subject:", "S: From:", "S: Date:", "S: Message-ID:", "S: References:", "S: Bytes:", "S: Lines:", "S: Xref:full",
    "S: ." });
// CAPABILITIES with OVER, then the format: the scan asks with OVER.
const std::string OverOffered = lines({ "C: CAPABILITIES", "S: 101 Capability list:", "S: VERSION 2", "S: READER",
                                    "S: HDR", "S: OVER MSGID", "S: LIST ACTIVE NEWSGROUPS OVERVIEW.FMT", "S: ." })
    + InnFormat;
// A server from before CAPABILITIES that has XOVER.
const std::string XoverOnly = lines({ "C: CAPABILITIES", "S: 500 What?" }) + InnFormat;

std::string overviewReply(const std::vector<std::string>& rows)
{
    std::string out = "S: 224 Overview information follows\n";
    for (const std::string& row : rows)
        out += "S: " + row + "\n";
    return out + "S: .\n";
}

struct ScanMode {
    const char* name;
    bool batched;
    Feed feed;
    bool overview = false;
};

void PrintTo(const ScanMode& c, std::ostream* out)
{
    *out << c.name;
}

class Scan : public SessionServer, public ::testing::WithParamInterface<ScanMode> { };

// The overview scan must list exactly what the header batches list.
TEST_P(Scan, ListsUnreadArticlesWithTheirHeaders)
{
    settings().batching = GetParam().batched;
    settings().overview = GetParam().overview;
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    group.readState()->unread.add(20); // expired: below the first article
    const std::string scan = GetParam().overview
        ? OverOffered + "C: OVER 100-112\n" + overviewReply(overviewOf({ &FirstBatch, &SecondBatch }))
        : batchScript(FirstBatch, GetParam().batched) + batchScript(SecondBatch, GetParam().batched);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", scan, Quit }), GetParam().feed);
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(session.articles().count(), 4);
    const ArticleIndex& articles = session.articles();
    EXPECT_EQ(articles.at(0).number, 100);
    EXPECT_EQ(articles.at(1).number, 103) << "the reply follows its thread";
    EXPECT_EQ(articles.at(2).number, 107);
    EXPECT_EQ(articles.at(3).number, 112);
    EXPECT_EQ(articles.at(0).subject, "First post");
    EXPECT_EQ(articles.at(0).author, "Ann Abbott");
    EXPECT_EQ(articles.at(1).author, "Bob Brandt");
    EXPECT_EQ(articles.at(0).lines, "12");
    EXPECT_EQ(articles.at(1).lines, "");
    EXPECT_EQ(articles.at(2).lines, "");
    EXPECT_EQ(articles.at(1).date, "");
    EXPECT_EQ(articles.at(2).date, "Wed, 2 Mar 1994 08:00:00 GMT");
    EXPECT_EQ(articles.at(2).xref, "news.test.lan misc.test:107 alt.other:5");
    EXPECT_EQ(articles.at(3).author, "Dieter");
    EXPECT_EQ(group.readState()->readTo, 112);
    EXPECT_EQ(runs(group.readState()->unread), "100 103 107 112");
    EXPECT_TRUE(session.modified());
    EXPECT_EQ(statuses.back(), "");
}

const ScanMode scanModes[] = {
    { "Batched", true, Feed::Whole },
    { "OneAtATime", false, Feed::Whole },
    { "BatchedByteAtATime", true, Feed::ByteAtATime },
    { "BatchedRandomChunks", true, Feed::RandomChunks },
    { "Overview", true, Feed::Whole, true },
    { "OverviewByteAtATime", true, Feed::ByteAtATime, true },
    { "OverviewRandomChunks", true, Feed::RandomChunks, true },
};
INSTANTIATE_TEST_SUITE_P(
    Modes, Scan, ::testing::ValuesIn(scanModes), [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionServer, ScanStartsAtTheOldestUnreadAndKeepsReadArticlesOut)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 105);
    group.readState()->unread.add(103);
    BatchReplies batch = { "103-112", { "103 kept unread", "104 already read", "106 new" }, {}, {}, {}, {} };
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 10 100 112 misc.test", batchScript(batch, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    ASSERT_EQ(session.articles().count(), 2);
    EXPECT_EQ(session.articles().at(0).number, 103);
    EXPECT_EQ(session.articles().at(1).number, 106);
    EXPECT_EQ(group.readState()->readTo, 112);
    EXPECT_EQ(runs(group.readState()->unread), "103 106");
}

TEST_F(SessionServer, RenumberedServerLowersReadToAndEmptyGroupAsksNothing)
{
    GroupEntry& renumbered = addGroup(session, "misc.test", true, 500);
    GroupEntry& empty = addGroup(session, "test.empty", true, 0);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 201 100 300 misc.test", "C: GROUP test.empty",
        "S: 211 0 1 0 test.empty", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_EQ(renumbered.readState()->readTo, 300);
    EXPECT_EQ(session.articles().count(), 0) << "nothing above the new readTo";
    session.selectGroup(1);
    session.scanGroup();
    EXPECT_EQ(session.articles().count(), 0);
    EXPECT_EQ(empty.readState()->readTo, 0);
    finish();
}

// Group numbers that do not fit 32 bits are a protocol error, reported
// once; wrapped, they made a scan of another range (or none, silently).
TEST_F(SessionServer, GroupNumbersOutOfRangeAreReportedAndScanNothing)
{
    for (const char* numbers : { "4 100 4294967396", "4 100 99999999999999999999", "2147483648 100 112", "4 100" }) {
        SCOPED_TRACE(numbers);
        errors.clear();
        NewsSession fresh { connection };
        GroupEntry& group = addGroup(fresh, "misc.test", true, 50);
        const std::string reply = std::string("211 ") + numbers + " misc.test";
        serve(lines({ Greeting, "C: GROUP misc.test", "S: " + reply, Quit }));
        ASSERT_TRUE(fresh.open().ok);
        fresh.selectGroup(0);
        fresh.scanGroup();
        fresh.close();
        EXPECT_EQ(server->problems(), "");
        EXPECT_EQ(errors, std::vector<std::string> { "The server's group numbers cannot be read: " + reply });
        EXPECT_EQ(fresh.articles().count(), 0);
        EXPECT_EQ(group.readState()->readTo, 50);
    }
}

TEST_F(SessionServer, NoSuchGroupIsReportedAndChangesNothing)
{
    GroupEntry& group = addGroup(session, "misc.gone", true, 50);
    group.readState()->unread.add(40);
    serve(lines({ Greeting, "C: GROUP misc.gone", "S: 411 No such group misc.gone", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "411 No such group misc.gone" });
    EXPECT_EQ(session.articles().count(), 0);
    EXPECT_EQ(group.readState()->readTo, 50);
    EXPECT_EQ(runs(group.readState()->unread), "40");
}

TEST_F(SessionServer, RefusedXrefIsReportedAndTheScanGoesOn)
{
    addGroup(session, "misc.test", true, 99);
    BatchReplies first = FirstBatch;
    first.xref = { "500 What?" };
    BatchReplies second = SecondBatch;
    second.xref = { "500 What?" };
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(first, true),
        batchScript(second, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(errors, (std::vector<std::string> { "500 What?", "500 What?" }));
    ASSERT_EQ(session.articles().count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(session.articles().at(i).xref, "");
    EXPECT_EQ(session.articles().at(0).author, "Ann Abbott");
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 112);
}

TEST_F(SessionServer, DroppedConnectionMidScanKeepsWhatWasListed)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    std::string script
        = lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test" }) + batchScript(FirstBatch, true);
    // Cut the second batch after its first subject line.
    script += lines({ "C: XHDR SUBJECT 110-112", "C: XHDR FROM 110-112", "C: XHDR LINES 110-112",
        "C: XHDR DATE 110-112", "C: XHDR XREF 110-112", "S: 221 Header follows", "S: 112 Last one", "-- close" });
    serve(script);
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_EQ(session.close(), "");
    EXPECT_EQ(server->problems(), "");
    EXPECT_EQ(errors, std::vector<std::string> { "599 Command time out" }) << "the cut is reported once";
    EXPECT_EQ(session.articles().count(), 4);
    EXPECT_EQ(group.readState()->readTo, 99) << "readTo stays where the scan left it";
    EXPECT_EQ(runs(group.readState()->unread), "100 103 107 112");
}

const std::string ThreeSteps = "S: 211 5 100 2112 misc.test";
const std::string XoverOnlyHead
    = "C: CAPABILITIES\nS: 500 What?\nC: LIST OVERVIEW.FMT\nS: 215 Order of fields in overview database\n";

// Where the server goes away (closes, or falls silent past the time-out)
// during a scan of 100-112 read to 99: the scan stops there with one report,
// keeps what it listed and leaves readTo at 99, so nothing it never listed
// counts as read.
struct ScanCut {
    const char* name;
    bool batched;
    std::string afterGroup; // the script after the GROUP reply
    bool silent; // the server falls silent instead of closing
    int listed;
    std::string newsIni;
    // The cut comes before a command's reply: the session connects once more,
    // and the server is gone for good.
    bool reconnects = false;
    bool overview = false;
    std::string groupReply = "S: 211 4 100 112 misc.test";
};

std::string batchCommands(const std::string& range)
{
    std::string out;
    for (const char* word : { "SUBJECT", "FROM", "LINES", "DATE", "XREF" })
        out += std::string("C: XHDR ") + word + " " + range + "\n";
    return out;
}

// The first batch's replies up to, not including, header `upTo` (0 SUBJECT ... 4 XREF).
std::string firstRepliesBefore(int upTo)
{
    const std::vector<std::string>* replies[]
        = { &FirstBatch.subject, &FirstBatch.from, &FirstBatch.lines, &FirstBatch.date, &FirstBatch.xref };
    std::string out;
    for (int h = 0; h < upTo; ++h)
        out += replyBlock(*replies[h]);
    return out;
}

void PrintTo(const ScanCut& c, std::ostream* out)
{
    *out << c.name;
}

class ScanCuts : public SessionServer, public ::testing::WithParamInterface<ScanCut> { };

TEST_P(ScanCuts, StopAtOnceReportOnceAndLeaveReadTo)
{
    const ScanCut& c = GetParam();
    settings().batching = c.batched;
    settings().overview = c.overview;
    settings().timeout = 2;
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    std::string afterGroup = c.afterGroup;
    if (c.reconnects) {
        // "-- accept" itself waits, silent, for the client to give up first.
        const std::string silence = "\n-- silent";
        if (afterGroup.size() >= silence.size() && afterGroup.ends_with(silence))
            afterGroup.erase(afterGroup.size() - silence.size());
        afterGroup += "\n-- accept\n-- close";
    }
    serve(lines({ Greeting, "C: GROUP misc.test", c.groupReply, afterGroup }));
    openOk();
    session.selectGroup(0);
    {
        FastClock clock; // the time-out passes after a few dozen waits
        session.scanGroup();
    }
    // Given up on, or found closed: nothing late can pose as a reply.
    EXPECT_FALSE(connection.isConnected());
    // The progress display stays as the cut left it.
    ASSERT_FALSE(statuses.empty());
    if (!c.reconnects) {
        EXPECT_EQ(statuses.back().substr(0, 8), "Scanning") << statuses.back();
    }
    connection.close();
    EXPECT_EQ(server->problems(), "");
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    if (c.reconnects)
        EXPECT_EQ(errors[0], ReplyServerLost);
    else if (c.silent)
        EXPECT_EQ(errors[0], "599 Command time out");
    else
        EXPECT_TRUE(errors[0] == "599 Command time out" || errors[0] == "580 Not connected") << errors[0];
    EXPECT_EQ(session.articles().count(), c.listed);
    EXPECT_EQ(group.readState()->readTo, 99);
    session.saveReadState(dir.file("NEWS.INI"));
    EXPECT_EQ(dir.read("NEWS.INI"), c.newsIni + "\r\n");
}

const ScanCut scanCuts[] = {
    { .name = "CloseBeforeTheFirstReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + "-- close",
        .silent = false,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .reconnects = true },
    { .name = "CloseInsideTheSubjectReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + "S: 221 Header follows\nS: 100 First post\n-- close",
        .silent = false,
        .listed = 1,
        .newsIni = "misc.test Y 99 100" },
    { .name = "CloseAfterTheSubjectReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + firstRepliesBefore(1) + "-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107" },
    { .name = "CloseInsideTheXrefReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + firstRepliesBefore(4)
            + "S: 221 Header follows\nS: 100 news.test.lan misc.test:100\n-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107" },
    { .name = "CloseBetweenBatches",
        .batched = true,
        .afterGroup = batchScript(FirstBatch, true) + "-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .reconnects = true },
    { .name = "OneAtATimeCloseAfterTheSubjectReply",
        .batched = false,
        .afterGroup = "C: XHDR SUBJECT 100-109\n" + firstRepliesBefore(1) + "-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .reconnects = true },
    { .name = "OneAtATimeCloseBetweenBatches",
        .batched = false,
        .afterGroup = batchScript(FirstBatch, false) + "-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .reconnects = true },
    { .name = "SilentBeforeTheFirstReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + "-- silent",
        .silent = true,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .reconnects = true },
    { .name = "SilentAfterTheSubjectReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + firstRepliesBefore(1) + "-- silent",
        .silent = true,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107" },
    { .name = "SilentInsideTheDateReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + firstRepliesBefore(3)
            + "S: 221 Header follows\nS: 100 Tue, 1 Mar 1994 08:00:00 GMT\n-- silent",
        .silent = true,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107" },
    { .name = "OneAtATimeSilentAfterTheFromCommand",
        .batched = false,
        .afterGroup = "C: XHDR SUBJECT 100-109\n" + firstRepliesBefore(1) + "C: XHDR FROM 100-109\n-- silent",
        .silent = true,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .reconnects = true },
    // The overview in three steps (100-1099, 1100-2099, 2100-2112), two
    // requests always in flight.
    { .name = "OverviewSilentAfterCapabilities",
        .batched = true,
        .afterGroup = "C: CAPABILITIES\n-- silent",
        .silent = true,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .reconnects = true,
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseInsideTheFormat",
        .batched = true,
        .afterGroup = XoverOnlyHead + "S: Subject:\nS: From:\n-- close",
        .silent = false,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseBeforeTheFirstReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n-- close",
        .silent = false,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseInsideTheFirstReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\nS: 224 follows\nS: "
            + overviewOf({ &FirstBatch })[0] + "\n-- close",
        .silent = false,
        .listed = 1,
        .newsIni = "misc.test Y 99 100",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseWhileTheSecondIsAwaited",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n" + overviewReply(overviewOf({ &FirstBatch }))
            + "C: OVER 2100-2112\n-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseInsideTheSecondReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n" + overviewReply(overviewOf({ &FirstBatch }))
            + "C: OVER 2100-2112\nS: 224 follows\nS: 1100\tLate\tAnn\n-- close",
        .silent = false,
        .listed = 4,
        .newsIni = "misc.test Y 99 100 103 107 1100",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewSilentInsideTheSecondReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n" + overviewReply(overviewOf({ &FirstBatch }))
            + "C: OVER 2100-2112\nS: 224 follows\nS: 1100\tLate\tAnn\n-- silent",
        .silent = true,
        .listed = 4,
        .newsIni = "misc.test Y 99 100 103 107 1100",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewSilentBeforeTheLastReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n" + overviewReply(overviewOf({ &FirstBatch }))
            + "C: OVER 2100-2112\n" + overviewReply({ "1100\tLate\tAnn" }) + "-- silent",
        .silent = true,
        .listed = 4,
        .newsIni = "misc.test Y 99 100 103 107 1100",
        .overview = true,
        .groupReply = ThreeSteps },
};
INSTANTIATE_TEST_SUITE_P(
    Cuts, ScanCuts, ::testing::ValuesIn(scanCuts), [](const auto& info) { return std::string(info.param.name); });

// A server leaves out the XHDR line of an article that lacks the header. With
// 103's line missing from one header's reply, only 103's field of that header
// stays empty; 107 after it still gets its value. A missing subject line means
// 103 is not listed at all, and the other replies' lines for it are passed by.
struct HeaderGap {
    const char* name;
    int header; // 0 SUBJECT, 1 FROM, 2 LINES, 3 DATE, 4 XREF
};

void PrintTo(const HeaderGap& c, std::ostream* out)
{
    *out << c.name;
}

class HeaderGaps : public SessionServer, public ::testing::WithParamInterface<HeaderGap> { };

TEST_P(HeaderGaps, MissingLineEmptiesOnlyThatItemsField)
{
    const int gap = GetParam().header;
    const int32_t numbers[] = { 100, 103, 107 };
    // Server lines of each header for each article; what the item must show.
    const std::string served[5][3] = {
        { "First post", "Second post", "Third post" },
        { "Ann Abbott <ann@example.test>", "bob@example.test (Bob Brandt)", "Carol <carol@example.test>" },
        { "12", "7", "30" },
        { "Tue, 1 Mar 1994 08:00:00 GMT", "Wed, 2 Mar 1994 08:00:00 GMT", "Thu, 3 Mar 1994 08:00:00 GMT" },
        { "news.test.lan misc.test:100", "news.test.lan misc.test:103 alt.other:4",
            "news.test.lan misc.test:107 alt.other:5" },
    };
    const std::string shown[5][3] = {
        { served[0][0], served[0][1], served[0][2] },
        { "Ann Abbott", "Bob Brandt", "Carol" },
        { served[2][0], served[2][1], served[2][2] },
        { served[3][0], served[3][1], served[3][2] },
        { served[4][0], served[4][1], served[4][2] },
    };
    auto field = [](const ArticleItem& item, int header) -> const std::string& {
        const std::string* fields[] = { &item.subject, &item.author, &item.lines, &item.date, &item.xref };
        return *fields[header];
    };
    std::vector<std::string> replies[5];
    for (int h = 0; h < 5; ++h)
        for (int a = 0; a < 3; ++a)
            if (!(h == gap && numbers[a] == 103))
                replies[h].push_back(std::to_string(numbers[a]) + " " + served[h][a]);
    BatchReplies batch = { "100-109", replies[0], replies[1], replies[2], replies[3], replies[4] };
    addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3 100 109 misc.test", batchScript(batch, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::vector<int32_t> listed;
    for (int i = 0; i < session.articles().count(); ++i)
        listed.push_back(session.articles().at(i).number);
    const std::vector<int32_t> expected
        = gap == 0 ? std::vector<int32_t> { 100, 107 } : std::vector<int32_t> { 100, 103, 107 };
    EXPECT_EQ(listed, expected);
    for (int i = 0; i < session.articles().count(); ++i) {
        const ArticleItem& item = session.articles().at(i);
        int a = item.number == 100 ? 0 : item.number == 103 ? 1 : 2;
        for (int h = 0; h < 5; ++h) {
            std::string value = h == gap && item.number == 103 ? std::string() : shown[h][a];
            EXPECT_EQ(field(item, h), value) << "article " << item.number << ", header " << h;
        }
    }
}

const HeaderGap headerGaps[] = {
    { "Subject", 0 },
    { "From", 1 },
    { "Lines", 2 },
    { "Date", 3 },
    { "Xref", 4 },
};
INSTANTIATE_TEST_SUITE_P(Headers, HeaderGaps, ::testing::ValuesIn(headerGaps),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionServer, CrossPostAfterAMissingXrefLineIsStillMarkedInTheOtherGroup)
{
    addGroup(session, "misc.test", true, 99);
    GroupEntry& other = addGroup(session, "alt.other", true, 0);
    // As INN answers when 103 has no Xref: its line is left out.
    BatchReplies batch = { "100-109", { "100 a", "103 b", "107 c" }, {}, {}, {},
        { "100 news.test.lan misc.test:100", "107 news.test.lan misc.test:107 alt.other:5" } };
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3 100 109 misc.test", batchScript(batch, true), Quit }));
    openOk();
    session.selectGroup(1); // misc.test sorts after alt.other
    ASSERT_EQ(session.currentGroup()->name(), "misc.test");
    session.scanGroup();
    finish();
    ASSERT_EQ(session.articles().count(), 3);
    session.markArticle(2, true);
    ASSERT_NE(other.readState(), nullptr);
    EXPECT_EQ(other.readState()->readTo, 5);
    EXPECT_TRUE(other.isArticleRead(5));
    EXPECT_FALSE(other.isArticleRead(4));
}

TEST_F(SessionServer, HostileXhdrLinesListOnlyTheBatchAskedFor)
{
    addGroup(session, "misc.test", true, 99);
    std::string longSubject = "103 " + std::string(251, 'x') + ".";
    BatchReplies batch = { "100-109",
        { "105 second", "101 first", "999 not asked for", "junk without number", "0 zero", longSubject,
            "102 " + std::string(400, 'y'), "105 repeated", "101 repeated" },
        { "101 Out Of Order", "105 Bee <b@x>" }, {}, {}, {} };
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 10 100 109 misc.test", batchScript(batch, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    // Each number once, in ascending order, with the line that came first.
    ASSERT_EQ(listedNumbers(session), (std::vector<int32_t> { 101, 102, 103, 105 }));
    EXPECT_EQ(session.articles().at(0).subject, "first");
    EXPECT_EQ(session.articles().at(0).author, "Out Of Order");
    EXPECT_EQ(session.articles().at(1).subject, std::string(251, 'y'));
    // The line of 256 characters is cut to 255; its last "." does not end the reply.
    EXPECT_EQ(session.articles().at(2).subject, std::string(251, 'x'));
    EXPECT_EQ(session.articles().at(3).subject, "second");
    EXPECT_EQ(session.articles().at(3).author, "Bee");
    EXPECT_EQ(runs(session.currentGroup()->readState()->unread), "101-103 105");
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 109);
}

// Some servers answer XHDR on a range with no articles 423, as OVER does:
// nothing there, and no message for it.
TEST_F(SessionServer, XhdrRangeWithNoArticlesIsPassedOverSilently)
{
    addGroup(session, "misc.test", true, 99);
    std::string nothing;
    for (const char* word : { "SUBJECT", "FROM", "LINES", "DATE", "XREF" })
        nothing += std::string("C: XHDR ") + word + " 100-109\n";
    for (int h = 0; h < 5; ++h)
        nothing += "S: 423 No articles in 100-109\n";
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3 100 112 misc.test", nothing, batchScript(SecondBatch, true),
        Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(listedNumbers(session), std::vector<int32_t> { 112 });
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 112);
}

TEST_F(SessionServer, CancelEndsTheScanAfterTheCurrentBatch)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(FirstBatch, true), Quit }));
    openOk();
    // Cancel while the scan runs: a connect would take it as its own.
    setAbortHook([] { return true; });
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(session.articles().count(), 3);
    EXPECT_EQ(group.readState()->readTo, 109);
}

TEST_F(SessionServer, LowMemoryCutsTheListBelowTheFirstArticleNotAdded)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(FirstBatch, true), Quit }));
    openOk();
    session.selectGroup(0);
    int calls = 0;
    setReserveInUseHook([&calls] { return ++calls == 2; });
    session.scanGroup();
    setReserveInUseHook({});
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - please read some articles first" });
    ASSERT_EQ(session.articles().count(), 1);
    EXPECT_EQ(session.articles().at(0).author, "Ann Abbott");
    EXPECT_EQ(group.readState()->readTo, 102);
    EXPECT_EQ(runs(group.readState()->unread), "100");
}

// --- Overview scan ----------------------------------------------------------

class OverviewScan : public SessionServer {
protected:
    void SetUp() override
    {
        SessionServer::SetUp();
        settings().overview = true;
    }
    // Every field of every item, and the NEWS.INI line the scan left.
    std::string scanResult()
    {
        std::string out;
        for (int i = 0; i < session.articles().count(); ++i) {
            const ArticleItem& item = session.articles().at(i);
            out += numberText(item.number) + "|" + item.subject + "|" + item.author + "|" + item.lines + "|" + item.date
                + "|" + item.xref + "\n";
        }
        session.saveReadState(dir.file("NEWS.INI"));
        return out + dir.read("NEWS.INI");
    }
};

// The header batches of 1100-1112 that follow a refusal, with no article in them.
std::string emptyBatches(int32_t from, int32_t last)
{
    std::string out;
    for (int32_t at = from; at <= last; at += 10) {
        BatchReplies batch = { numberText(at) + "-" + numberText(std::min(at + 9, last)), {}, {}, {}, {}, {} };
        out += batchScript(batch, true);
    }
    return out;
}

// First and second batch as the header batches list them (the Scan test's
// expectations, field by field).
const std::string BatchItems = "100|First post|Ann Abbott|12|Tue, 1 Mar 1994 08:00:00 GMT|news.test.lan misc.test:100\n"
                               "103|Re: first post|Bob Brandt|||news.test.lan misc.test:103\n"
                               "107|Other topic|carol@example.test||Wed, 2 Mar 1994 08:00:00 GMT|news.test.lan "
                               "misc.test:107 alt.other:5\n"
                               "112|Last one|Dieter|3|Thu, 3 Mar 1994 08:00:00 GMT|news.test.lan misc.test:112\n"
                               "misc.test Y 112 100 103 107 112\r\n";

// What the server answers to the probe decides between the overview and the
// header batches; the list is the same either way, and nothing is reported.
struct OfferCase {
    const char* name;
    std::string probe; // the probe's exchange; empty with nooverview
    std::string scan; // the scan after it
    bool overviewSetting = true;
};

void PrintTo(const OfferCase& c, std::ostream* out)
{
    *out << c.name;
}

class Offers : public OverviewScan, public ::testing::WithParamInterface<OfferCase> { };

TEST_P(Offers, ChooseTheOverviewOrTheHeaderBatches)
{
    const OfferCase& c = GetParam();
    settings().overview = c.overviewSetting;
    addGroup(session, "misc.test", true, 0);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", c.probe, c.scan, Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(scanResult(), BatchItems);
}

const std::string BothBatches = batchScript(FirstBatch, true) + batchScript(SecondBatch, true);
const std::string OverviewOfBoth = overviewReply(overviewOf({ &FirstBatch, &SecondBatch }));

const OfferCase offerCases[] = {
    { .name = "OverListed", .probe = OverOffered, .scan = "C: OVER 100-112\n" + OverviewOfBoth },
    { .name = "NoCapabilitiesButXover", .probe = XoverOnly, .scan = "C: XOVER 100-112\n" + OverviewOfBoth },
    { .name = "CapabilitiesWithoutOver",
        .probe = lines({ "C: CAPABILITIES", "S: 101 Capability list:", "S: VERSION 2", "S: READER", "S: HDR", "S: ." }),
        .scan = BothBatches },
    { .name = "XrefNotFull",
        .probe = lines({ "C: CAPABILITIES", "S: 101 Capability list:", "S: over", "S: .", "C: LIST OVERVIEW.FMT",
            "S: 215 fields", "S: Subject:", "S: From:", "S: Date:", "S: Message-ID:", "S: References:", "S: Bytes:",
            "S: Lines:", "S: Xref:", "S: ." }),
        .scan = BothBatches },
    { .name = "NoLinesField",
        .probe = lines({ "C: CAPABILITIES", "S: 500 What?", "C: LIST OVERVIEW.FMT", "S: 215 fields",
            "S: Subject:", "S: From:", "S: Date:", "S: Xref:full", "S: ." }),
        .scan = BothBatches },
    { .name = "FormatRefused",
        .probe = lines({ "C: CAPABILITIES", "S: 500 What?", "C: LIST OVERVIEW.FMT", "S: 503 program error" }),
        .scan = BothBatches },
    { .name = "NoOverviewSetting", .probe = "", .scan = BothBatches, .overviewSetting = false },
};
INSTANTIATE_TEST_SUITE_P(
    Probes, Offers, ::testing::ValuesIn(offerCases), [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverviewScan, EachRequestIsWrittenBeforeTheReplyAheadOfItIsRead)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    addGroup(session, "misc.two", true, 4);
    // The server sends nothing until it has the next request: a client that
    // waited for each reply before asking again would never get one.
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        overviewReply(overviewOf({ &FirstBatch })), "C: OVER 2100-2112",
        overviewReply({ "1500\tMiddle\tEve <eve@example.test>\tD\t<m>\t\t9\t2\tXref: h misc.test:1500",
            "2200\tnot asked for in this step" }),
        overviewReply({ "2112\tRe: other topic\tFrank\tD\t<f>\t<o>\t9\t1\tXref: h misc.test:2112" }),
        // The probe is not asked again on the same connection.
        "C: GROUP misc.two", "S: 211 1 5 5 misc.two", "C: OVER 5-5", overviewReply({ "5\tFive\tAnn" }), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    ASSERT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107, 2112, 1500 }));
    EXPECT_EQ(session.articles().at(4).author, "Eve");
    EXPECT_EQ(session.articles().at(4).xref, "h misc.test:1500");
    EXPECT_EQ(group.readState()->readTo, 2112);
    EXPECT_EQ(runs(group.readState()->unread), "100 103 107 1500 2112");
    session.selectGroup(1);
    session.scanGroup();
    EXPECT_EQ(listedNumbers(session), std::vector<int32_t> { 5 });
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(statuses.back(), "");
}

// A server that refuses the overview gets the header batches for the rest of
// the range, silently, and for the rest of the connection.
struct Refusal {
    const char* name;
    std::string groupReply;
    std::string script; // after the probe
    std::vector<int32_t> listed;
    int32_t readTo;
};

void PrintTo(const Refusal& c, std::ostream* out)
{
    *out << c.name;
}

class Refusals : public OverviewScan, public ::testing::WithParamInterface<Refusal> { };

TEST_P(Refusals, HandTheRestToTheHeaderBatches)
{
    const Refusal& c = GetParam();
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    const std::string next = numberText(c.readTo + 1), nextLast = numberText(c.readTo + 2);
    BatchReplies later = { next + "-" + nextLast, { next + " later" }, {}, {}, {}, {} };
    serve(lines({ Greeting, "C: GROUP misc.test", c.groupReply, XoverOnly, c.script,
        // Later scans on this connection go straight to the batches.
        "C: GROUP misc.test", "S: 211 2 " + next + " " + nextLast + " misc.test", batchScript(later, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_EQ(listedNumbers(session), c.listed);
    EXPECT_EQ(group.readState()->readTo, c.readTo);
    EXPECT_TRUE(errors.empty()) << errors.front();
    session.scanGroup();
    finish();
    EXPECT_EQ(listedNumbers(session), std::vector<int32_t> { c.readTo + 1 });
}

const Refusal refusals[] = {
    { "FirstRequest", "S: 211 4 100 112 misc.test", "C: XOVER 100-112\nS: 500 What?\n" + BothBatches,
        { 100, 103, 107, 112 }, 112 },
    { "FirstRequestWithTheNextInFlight", "S: 211 4 100 1112 misc.test",
        "C: XOVER 100-1099\nC: XOVER 1100-1112\nS: 500 What?\nS: 500 What?\n" + batchScript(FirstBatch, true)
            + emptyBatches(110, 1112),
        { 100, 103, 107 }, 1112 },
    { "NextInFlightAnsweredAnyway", "S: 211 4 100 1112 misc.test",
        "C: XOVER 100-1099\nC: XOVER 1100-1112\nS: 500 What?\n" + overviewReply({ "1105\tpassed over" })
            + batchScript(FirstBatch, true) + emptyBatches(110, 1112),
        { 100, 103, 107 }, 1112 },
    { "MidScan", "S: 211 4 100 1112 misc.test",
        "C: XOVER 100-1099\nC: XOVER 1100-1112\n" + overviewReply(overviewOf({ &FirstBatch })) + "S: 500 What?\n"
            + batchScript(BatchReplies { "1100-1109", { "1105 Late one" }, {}, {}, {}, {} }, true)
            + emptyBatches(1110, 1112),
        { 100, 103, 107, 1105 }, 1112 },
};
INSTANTIATE_TEST_SUITE_P(
    Refused, Refusals, ::testing::ValuesIn(refusals), [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverviewScan, CancelEndsTheScanAfterTheStepAndPassesOverTheReplyAhead)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        overviewReply(overviewOf({ &FirstBatch })), overviewReply({ "1500\tnot wanted any more" }), Quit }));
    openOk();
    // Cancel while the scan runs: a connect would take it as its own.
    setAbortHook([] { return true; });
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107 }));
    EXPECT_EQ(group.readState()->readTo, 1099);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Cancel while the server keeps the reply back: the wait ends, the scan
// stops there without a report, and the session is not made again behind
// the user's back (nor overview given up for a refusal).
TEST_F(OverviewScan, CancelWhileAReplyIsAwaitedStopsTheScanUnreported)
{
    settings().trace = true;
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        "-- silent" }));
    openOk();
    session.selectGroup(0);
    // Cancel comes once the client waits for the first OVER reply: the
    // first query of that wait (nothing traced since) answers no, the next
    // one yes.
    size_t seen = 0;
    setAbortHook([this, &seen] {
        if (trace.size() != seen) {
            seen = trace.size();
            return false;
        }
        return trace.back() == "C: OVER 1100-2099";
    });
    session.scanGroup();
    setAbortHook({});
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(listedNumbers(session).empty());
    EXPECT_EQ(group.readState()->readTo, 99);
    EXPECT_EQ(trace.back(), std::string("S: ") + ReplyCancelled);
}

TEST_F(OverviewScan, LowMemoryCutsTheListAndPassesOverTheRest)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        overviewReply(overviewOf({ &FirstBatch })), overviewReply({ "1500\tnot listed" }), Quit }));
    openOk();
    session.selectGroup(0);
    int calls = 0;
    setReserveInUseHook([&calls] { return ++calls == 2; });
    session.scanGroup();
    setReserveInUseHook({});
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - please read some articles first" });
    EXPECT_EQ(listedNumbers(session), std::vector<int32_t> { 100 });
    EXPECT_EQ(group.readState()->readTo, 102);
    EXPECT_EQ(runs(group.readState()->unread), "100");
}

TEST_F(OverviewScan, HostileLinesListOnlyTheRangeAskedFor)
{
    addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 10 100 109 misc.test", OverOffered, "C: OVER 100-109",
        overviewReply({ "105\tsecond\tBee <b@x>", "101\tfirst", "999\tnot asked for", "junk without number", "0\tzero",
            "102\t" + std::string(400, 'y') + "\tFrom",
            "103\tS\tF\tD\tM\t" + std::string(3000, 'r') + "\t1\t7\tXref: h misc.test:103", "104",
            "105\trepeated\tNot Bee", "101\trepeated" }),
        Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    // Each number once, in ascending order, with the line that came first.
    ASSERT_EQ(listedNumbers(session), (std::vector<int32_t> { 101, 102, 103, 104, 105 }));
    EXPECT_EQ(session.articles().at(0).subject, "first");
    EXPECT_EQ(session.articles().at(1).subject, std::string(251, 'y')) << "cut as a 255-character XHDR line";
    EXPECT_EQ(session.articles().at(1).author, "From");
    EXPECT_EQ(session.articles().at(2).lines, "7");
    EXPECT_EQ(session.articles().at(2).xref, "h misc.test:103");
    EXPECT_EQ(session.articles().at(3).subject, "");
    EXPECT_EQ(session.articles().at(4).subject, "second");
    EXPECT_EQ(session.articles().at(4).author, "Bee");
    EXPECT_EQ(runs(session.currentGroup()->readState()->unread), "101-105");
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 109);
}

// INN answers OVER on a range with no articles (all expired or cancelled)
// "423 No articles in that range": the scan goes on with the next range, and
// later scans on the connection still use the overview.
TEST_F(OverviewScan, ARangeWithNoArticlesGoesOnWithTheNextRange)
{
    settings().timeout = 2; // a client that went to the header batches waits for their replies
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    addGroup(session, "misc.two", true, 4);
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        overviewReply(overviewOf({ &FirstBatch })), "C: OVER 2100-2112", "S: 423 No articles in 1100-2099",
        overviewReply({ "2112\tLast one\tFrank\tD\t<f>\t\t9\t1\tXref: h misc.test:2112" }), "C: GROUP misc.two",
        "S: 211 1 5 5 misc.two", "C: OVER 5-5", "S: 423 No articles in 5-5", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107, 2112 }));
    EXPECT_EQ(group.readState()->readTo, 2112);
    session.selectGroup(1);
    session.scanGroup();
    finish();
    EXPECT_TRUE(listedNumbers(session).empty());
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 5);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// --- Threads by References ------------------------------------------------------

TEST_F(SessionServer, ThreadsByReferencesAskOnceForTheListedRange)
{
    addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(FirstBatch, true),
        batchScript(SecondBatch, true), "C: XHDR MESSAGE-ID 100-112",
        replyBlock({ "100 <a@test>", "103 <b@test>", "107 <c@test>", "112 <d@test>" }), "C: XHDR REFERENCES 100-112",
        replyBlock({ "100 (none)", "107 <gone@test>", "112 <a@test> <gone@test>" }), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    ASSERT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107, 112 }));
    session.selectArticle(3);
    session.threadArticles(ThreadBy::References);
    // 112 answers 100; 103 has no References and follows 100 by its subject.
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 112, 103, 107 }));
    EXPECT_EQ(session.currentArticleIndex(), 1);
    EXPECT_EQ(session.articles().at(1).references, "<a@test> <gone@test>");
    EXPECT_EQ(session.articles().at(0).references, "");
    session.threadArticles(ThreadBy::Subject);
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107, 112 }));
    EXPECT_EQ(session.currentArticleIndex(), 3);
    session.threadArticles(ThreadBy::References); // the values are kept: nothing asked
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 112, 103, 107 }));
    finish();
    EXPECT_EQ(errors, std::vector<std::string> {});
}

TEST_F(SessionServer, ThreadsByReferencesRefusedLeaveTheSubjectOrderUnreported)
{
    addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 109 misc.test", batchScript(FirstBatch, true),
        "C: XHDR MESSAGE-ID 100-107", "S: 500 What?", "C: XHDR REFERENCES 100-107", "S: 500 What?", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    session.threadArticles(ThreadBy::References);
    finish();
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107 }));
    EXPECT_EQ(errors, std::vector<std::string> {});
}

TEST_F(SessionServer, ThreadsByReferencesEndWhenTheServerGoes)
{
    addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 109 misc.test", batchScript(FirstBatch, true),
        "C: XHDR MESSAGE-ID 100-107", "S: 221 Header follows", "S: 100 <a@test>", "-- close" }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    session.threadArticles(ThreadBy::References);
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107 }));
    EXPECT_EQ(server->problems(), "");
}

} // namespace
