// The group scan from the server's overview against scripted NNTP servers:
// the probe, the requests in flight, refusals, cancels, hostile lines and the
// newest first of a large group.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "net/command_exchange.h"
#include "news/article_set_runs.h"
#include "news/scan_question.h"
#include "scan_scripts.h"
#include "session_server_fixture.h"
#include "text/textutil.h"

namespace {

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

// --- Newest first -------------------------------------------------------------

// A group with more unread articles than scan-ask-above (5 here) asks how
// many of the newest to list; the overview is then asked for from the last
// article down, two requests in flight, until the list has them.
struct NewestCase {
    const char* name;
    ScanChoice answer;
    bool cancel;
    std::string secondStep; // after the first step's reply is read
    std::vector<int32_t> listed;
    std::string unread;
};

void PrintTo(const NewestCase& c, std::ostream* out)
{
    *out << c.name;
}

class NewestFirst : public OverviewScan, public ::testing::WithParamInterface<NewestCase> {
protected:
    void SetUp() override
    {
        OverviewScan::SetUp();
        settings().scanAskAbove = 5;
        setScanQuestionHook([this](const ScanQuestion& question) {
            asked.push_back(question);
            return answer;
        });
    }
    void TearDown() override
    {
        setScanQuestionHook({});
        OverviewScan::TearDown();
    }
    std::vector<ScanQuestion> asked;
    std::optional<ScanChoice> answer;
};

const std::string TopStep = overviewReply({ "2990\tNinety\tA", "3000\tLast\tC", "2995\tNinety-five\tB" });

TEST_P(NewestFirst, AsksAndListsTheNewestFromTheTopDown)
{
    const NewestCase& c = GetParam();
    answer = c.answer;
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3000 1 3000 misc.test", OverOffered, "C: OVER 2001-3000",
        "C: OVER 1001-2000", TopStep, c.secondStep, Quit }));
    openOk();
    if (c.cancel)
        setAbortHook([] { return true; });
    session.selectGroup(0);
    session.scanGroup();
    setAbortHook({});
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].group, "misc.test");
    EXPECT_EQ(asked[0].unread, 3000);
    EXPECT_EQ(asked[0].suggested, 5);
    // In the order a scan from the oldest up gives them.
    EXPECT_EQ(listedNumbers(session), c.listed);
    EXPECT_EQ(group.readState()->readTo, 3000);
    EXPECT_EQ(runs(group.readState()->unread), c.unread);
}

// The second step lists what the first left wanted, from its newest down;
// the request written ahead of it is answered and passed over.
const std::string SecondStep
    = lines({ "C: OVER 1-1000", overviewReply({ "1500\tFifteen\tD", "1600\tSixteen\tE", "1700\tSeventeen\tF" }),
        overviewReply({ "5\tnot wanted" }) });

const NewestCase newestCases[] = {
    { .name = "OlderKeptUnread",
        .answer = { 4, OlderArticles::KeepUnread },
        .cancel = false,
        .secondStep = SecondStep,
        .listed = { 1700, 2990, 2995, 3000 },
        .unread = "1-1700 2990 2995 3000" },
    { .name = "OlderMarkedRead",
        .answer = { 4, OlderArticles::MarkRead },
        .cancel = false,
        .secondStep = SecondStep,
        .listed = { 1700, 2990, 2995, 3000 },
        .unread = "1700 2990 2995 3000" },
    // Cancel ends the scan after the first step; what it did not look at
    // stays unread, whatever the answer said of the older ones.
    { .name = "CancelKeepsWhatWasNotLookedAtUnread",
        .answer = { 2000, OlderArticles::MarkRead },
        .cancel = true,
        .secondStep = overviewReply({ "1500\tnot wanted any more" }),
        .listed = { 2990, 2995, 3000 },
        .unread = "1-2000 2990 2995 3000" },
};
INSTANTIATE_TEST_SUITE_P(Answers, NewestFirst, ::testing::ValuesIn(newestCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewestFirst, CancelledQuestionListsNothingAndLeavesTheReadState)
{
    answer = std::nullopt;
    GroupEntry& group = addGroup(session, "misc.test", true, 10);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3000 1 3000 misc.test", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(listedNumbers(session).empty());
    EXPECT_EQ(group.readState()->readTo, 10);
    EXPECT_TRUE(group.readState()->unread.isEmpty());
}

// The score file applies to the newest listed as to a scan from the oldest
// up, once the read state is final: the killed article leaves the list and
// is read, the low one is listed read, the high one marked, and the older
// articles stay unread.
TEST_F(NewestFirst, ScoreFileAppliesToTheArticlesListed)
{
    dir.write("SCORE",
        "[misc.test]\n"
        "Score: -9999\n"
        "Subject: ^Ninety-five$\n"
        "Score: -5\n"
        "Subject: ^Seventeen$\n"
        "Score: 10\n"
        "Subject: ^Last$\n");
    answer = ScanChoice { 4, OlderArticles::KeepUnread };
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3000 1 3000 misc.test", OverOffered, "C: OVER 2001-3000",
        "C: OVER 1001-2000", TopStep, SecondStep, Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 1700, 2990, 3000 }));
    std::vector<std::string> marks;
    for (int i = 0; i < session.articles().count(); ++i)
        marks.push_back(session.formatArticleLine(i, 1, 255, 30).substr(0, 2));
    EXPECT_EQ(marks, (std::vector<std::string> { "\xBB ", "  ", " *" }));
    EXPECT_EQ(group.readState()->readTo, 3000);
    EXPECT_EQ(runs(group.readState()->unread), "1-1699 2990 3000");
}

// The header batches go from the top down too, ten numbers each; the other
// headers' lines still find their items when a batch lists only its newest.
TEST_F(NewestFirst, HeaderBatchesGoFromTheTopDownAndStopWhenTheListHasEnough)
{
    settings().overview = false;
    answer = ScanChoice { 12, OlderArticles::KeepUnread };
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    auto batch = [](int32_t from, int32_t to) {
        BatchReplies replies { numberText(from) + "-" + numberText(to), {}, {}, {}, {}, {} };
        for (int32_t n = from; n <= to; ++n) {
            replies.subject.push_back(numberText(n) + " Subject " + numberText(n));
            replies.from.push_back(numberText(n) + " Author " + numberText(n) + " <a" + numberText(n) + "@x>");
        }
        return batchScript(replies, true);
    };
    serve(lines(
        { Greeting, "C: GROUP misc.test", "S: 211 25 100 124 misc.test", batch(115, 124), batch(105, 114), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    const std::vector<int32_t> listed = listedNumbers(session);
    ASSERT_EQ(listed, (std::vector<int32_t> { 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124 }));
    for (int i = 0; i < session.articles().count(); ++i)
        EXPECT_EQ(session.articles().at(i).author, "Author " + numberText(listed[size_t(i)]));
    EXPECT_EQ(group.readState()->readTo, 124);
    EXPECT_EQ(runs(group.readState()->unread), "100-124");
}

} // namespace
