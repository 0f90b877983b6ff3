// The group scan by header batches against scripted NNTP servers, and the
// headers that thread by References, including the error paths a real
// server will not produce on demand.
#include <gtest/gtest.h>

#include "news/article_set_runs.h"
#include "scan_scripts.h"
#include "session_server_fixture.h"

namespace {

// One way of running the same scan: whether the XHDR commands go out together or one by one, how
// the scripted server cuts up its bytes, and whether OVER is used instead. The overview flag
// defaults to false, so the header rows in the table below leave it out.
struct ScanMode {
    const char* name;
    bool batched;
    Feed feed;
    bool overview = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failure messages,
// instead of the raw bytes of the struct.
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
    // One script or the other, for the same four articles. The overview needs a single request for
    // 100-112, while the header scan asks for 100-109 and then 110-112. The checks below do not
    // depend on the mode, so both ways must build the same list.
    const std::string scan = GetParam().overview
        ? OverOffered + "C: OVER 100-112\n" + overviewReply(overviewOf({ &FirstBatch, &SecondBatch }))
        : batchScript(FirstBatch, GetParam().batched) + batchScript(SecondBatch, GetParam().batched);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", scan, Quit }), GetParam().feed);
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector. Printing it shows what the session complained about.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // ASSERT rather than EXPECT: the at() calls below need four entries, so a short list ends the
    // test here.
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
    // The server sent no LINES value for 103. The field stays empty instead of taking the value of
    // a neighbour.
    EXPECT_EQ(articles.at(1).lines, "");
    EXPECT_EQ(articles.at(2).lines, "");
    EXPECT_EQ(articles.at(1).date, "");
    EXPECT_EQ(articles.at(2).date, "Wed, 2 Mar 1994 08:00:00 GMT");
    EXPECT_EQ(articles.at(2).xref, "news.test.lan misc.test:107 alt.other:5");
    EXPECT_EQ(articles.at(3).author, "Dieter");
    // readTo moves to the group's last number, and what is still unread at or below it is held in
    // the unread set. Expired 20 has left that set, which now holds just the four listed articles.
    EXPECT_EQ(group.readState()->readTo, 112);
    EXPECT_EQ(runs(group.readState()->unread), "100 103 107 112");
    EXPECT_TRUE(session.modified());
    // A scan that runs to its end clears the progress line. One that is cut leaves its text
    // standing, as the ScanCuts tests check.
    EXPECT_EQ(statuses.back(), "");
}

// The byte-wise and random feeds break replies at places that are not line ends, so the client has
// to put lines together across reads. The result must be the same as with whole replies.
const ScanMode scanModes[] = {
    { "Batched", true, Feed::Whole },
    { "OneAtATime", false, Feed::Whole },
    { "BatchedByteAtATime", true, Feed::ByteAtATime },
    { "BatchedRandomChunks", true, Feed::RandomChunks },
    { "Overview", true, Feed::Whole, true },
    { "OverviewByteAtATime", true, Feed::ByteAtATime, true },
    { "OverviewRandomChunks", true, Feed::RandomChunks, true },
};
// The row's name becomes part of the test name. GoogleTest wants such names to be unique and made
// of letters, digits and underscores, so a new row must follow that.
INSTANTIATE_TEST_SUITE_P(
    Modes, Scan, ::testing::ValuesIn(scanModes), [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionServer, ScanStartsAtTheOldestUnreadAndKeepsReadArticlesOut)
{
    // readTo 105 alone would start the scan at 106. The unread 103 below it pulls the start back
    // to 103, and so 104, which is already read, comes back in the reply and has to be dropped.
    GroupEntry& group = addGroup(session, "misc.test", true, 105);
    group.readState()->unread.add(103);
    // The range 103-112 is ten numbers, one full batch, so no second request follows. The four
    // empty lists are the FROM, LINES, DATE and XREF replies, in that order.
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
    // 104 and 105 stay read, and 107-112, for which the server sent no subject line, count as read
    // because readTo has passed them.
    EXPECT_EQ(runs(group.readState()->unread), "103 106");
}

TEST_F(SessionServer, RenumberedServerLowersReadToAndEmptyGroupAsksNothing)
{
    // readTo 500 lies beyond the server's last number, 300, so the old count cannot belong to this
    // numbering. It has to come down to 300, or new articles from 301 to 500 would be taken for
    // read.
    GroupEntry& renumbered = addGroup(session, "misc.test", true, 500);
    GroupEntry& empty = addGroup(session, "test.empty", true, 0);
    // No XHDR or OVER command stands in the script, so neither group may cause one. The empty
    // group is announced with count 0, first 1 and last 0, a range whose end lies before its
    // start.
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 201 100 300 misc.test", "C: GROUP test.empty",
        "S: 211 0 1 0 test.empty", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    // Checked before the second group is selected, because the session has one article list and
    // the next scan works on it too.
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
    // 4294967396 is 2^32 + 100 and would wrap to 100, giving a believable range of 100-100. The
    // twenty-digit number exceeds even 64 bits. 2147483648 is one more than a signed 32-bit
    // integer holds, here in the count. In the last case the third number is absent and the group
    // name stands in its place.
    for (const char* numbers : { "4 100 4294967396", "4 100 99999999999999999999", "2147483648 100 112", "4 100" }) {
        SCOPED_TRACE(numbers);
        // The fixture's error list is shared by the four rounds, so it is emptied for the exact
        // comparison below.
        errors.clear();
        // A new session for each round keeps groups and read state of the round before out of this
        // one. It uses the fixture's connection, so it must be closed before the next script is
        // served.
        NewsSession fresh { connection };
        GroupEntry& group = addGroup(fresh, "misc.test", true, 50);
        // Kept in a variable because the expected error quotes the server's reply in full.
        const std::string reply = std::string("211 ") + numbers + " misc.test";
        serve(lines({ Greeting, "C: GROUP misc.test", "S: " + reply, Quit }));
        ASSERT_TRUE(fresh.open().ok);
        fresh.selectGroup(0);
        fresh.scanGroup();
        fresh.close();
        EXPECT_EQ(server->problems(), "");
        // Comparing the whole vector checks the text and also that there was one report and no
        // more.
        EXPECT_EQ(errors, std::vector<std::string> { "The server's group numbers cannot be read: " + reply });
        EXPECT_EQ(fresh.articles().count(), 0);
        // An unreadable reply must not move readTo: a wrapped or guessed number here would mark
        // articles as read or bring old ones back.
        EXPECT_EQ(group.readState()->readTo, 50);
    }
}

TEST_F(SessionServer, NoSuchGroupIsReportedAndChangesNothing)
{
    GroupEntry& group = addGroup(session, "misc.gone", true, 50);
    // An unread article below readTo gives the test something to lose: a scan that treated the
    // refusal as an empty group could drop 40 or move readTo.
    group.readState()->unread.add(40);
    serve(lines({ Greeting, "C: GROUP misc.gone", "S: 411 No such group misc.gone", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    // The server's own line is passed on as the error text, code included.
    EXPECT_EQ(errors, std::vector<std::string> { "411 No such group misc.gone" });
    EXPECT_EQ(session.articles().count(), 0);
    EXPECT_EQ(group.readState()->readTo, 50);
    EXPECT_EQ(runs(group.readState()->unread), "40");
}

TEST_F(SessionServer, RefusedXrefIsReportedAndTheScanGoesOn)
{
    addGroup(session, "misc.test", true, 99);
    // Copies, so that the shared batches keep their real XREF replies for the other tests.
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
    // One report per batch, as each batch asks for XREF anew. The refusal costs just that header:
    // the four articles, their authors and readTo come out as in a scan without errors.
    EXPECT_EQ(errors, (std::vector<std::string> { "500 What?", "500 What?" }));
    ASSERT_EQ(session.articles().count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(session.articles().at(i).xref, "");
    EXPECT_EQ(session.articles().at(0).author, "Ann Abbott");
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 112);
}

TEST_F(SessionServer, DroppedConnectionMidScanKeepsWhatWasListed)
{
    // readTo starts at 0 here. The scan lifts it to 99 at once, since nothing exists below the
    // first article, 100, and that is the value the cut leaves behind.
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
    // The script ends in a close and has no QUIT exchange, so the test closes the session itself
    // instead of calling finish(). The lost connection must not produce a second message at this
    // point.
    EXPECT_EQ(session.close(), "");
    EXPECT_EQ(server->problems(), "");
    EXPECT_EQ(errors, std::vector<std::string> { "599 Command time out" }) << "the cut is reported once";
    // Three articles from the first batch, plus 112, whose subject line arrived just before the
    // close. A subject line is enough to list an article; the other fields stay empty.
    EXPECT_EQ(session.articles().count(), 4);
    EXPECT_EQ(group.readState()->readTo, 99) << "readTo stays where the scan left it";
    // The complete first batch has not moved readTo either. Its articles are held in the unread
    // set above readTo, so the next scan can start from 100 again.
    EXPECT_EQ(runs(group.readState()->unread), "100 103 107 112");
}

// The server refuses CAPABILITIES but answers LIST OVERVIEW.FMT. The text stops inside that reply,
// so a test can add field lines and then cut it. It must stay above scanCuts, whose initialiser
// reads it: variables in one file are initialised in order of definition.
const std::string XoverOnlyHead
    = "C: CAPABILITIES\nS: 500 What?\nC: LIST OVERVIEW.FMT\nS: 215 Order of fields in overview database\n";

// Where the server goes away (closes, or falls silent past the time-out)
// during a scan of 100-112 read to 99: the scan stops there with one report,
// keeps what it listed and leaves readTo at 99, so nothing it never listed
// counts as read.
struct ScanCut {
    // Rows use designated initialisers, which must follow the order of these members; the members
    // with defaults come last so that a row can leave them out.
    const char* name;
    bool batched;
    std::string afterGroup; // the script after the GROUP reply
    bool silent; // the server falls silent instead of closing
    // How many articles the list holds after the cut: one for each subject or overview line that
    // had arrived in full.
    int listed;
    // The group's line in the saved NEWS.INI without its line end: readTo, then the unread
    // numbers. "misc.test Y 99 100 103 107" is read to 99 with three articles unread.
    std::string newsIni;
    // The cut comes before a command's reply: the session connects once more,
    // and the server is gone for good.
    bool reconnects = false;
    bool overview = false;
    // Overview rows replace this with a longer range, so that the scan needs several requests and
    // can be cut between them.
    std::string groupReply = "S: 211 4 100 112 misc.test";
};

// The five commands that a batched scan sends before it reads a reply, in the order in which the
// script expects them. With "100-109" the first line is "C: XHDR SUBJECT 100-109".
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
    // The order must match the words in batchCommands, since upTo counts along it: 1 gives the
    // SUBJECT reply alone, 4 gives SUBJECT to DATE. Pointers avoid copying the lists.
    const std::vector<std::string>* replies[]
        = { &FirstBatch.subject, &FirstBatch.from, &FirstBatch.lines, &FirstBatch.date, &FirstBatch.xref };
    std::string out;
    // upTo 0 gives an empty string; 5 is the highest value the array allows.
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
    // The silent rows run into this limit, so it is kept short; the clock further down shortens
    // the real wait as well.
    settings().timeout = 2;
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    // A copy, because the parameter is const and the reconnecting rows add to the script.
    std::string afterGroup = c.afterGroup;
    // The client connects a second time in these rows, so the script has to take that connection
    // and then drop it. Without the extra steps the new connection would find no part of the
    // script meant for it.
    if (c.reconnects) {
        // "-- accept" itself waits, silent, for the client to give up first.
        const std::string silence = "\n-- silent";
        // "C: CAPABILITIES\n-- silent" thus becomes "C: CAPABILITIES\n-- accept\n-- close". A row
        // that ends in "-- close" keeps it, and the accept follows.
        if (afterGroup.size() >= silence.size() && afterGroup.ends_with(silence))
            afterGroup.erase(afterGroup.size() - silence.size());
        afterGroup += "\n-- accept\n-- close";
    }
    serve(lines({ Greeting, "C: GROUP misc.test", c.groupReply, afterGroup }));
    openOk();
    session.selectGroup(0);
    {
        // The clock lives in its own block, so it affects the scan and not the opening before or
        // the checks after it.
        FastClock clock; // the time-out passes after a few dozen waits
        session.scanGroup();
    }
    // Given up on, or found closed: nothing late can pose as a reply.
    EXPECT_FALSE(connection.isConnected());
    // The progress display stays as the cut left it.
    ASSERT_FALSE(statuses.empty());
    // In rows without a second connection the last status must still be the scan's own progress
    // text, whose first eight characters are compared.
    if (!c.reconnects) {
        EXPECT_EQ(statuses.back().substr(0, 8), "Scanning") << statuses.back();
    }
    connection.close();
    EXPECT_EQ(server->problems(), "");
    // This must hold before errors[0] is read. The whole list is printed on failure, since its
    // size alone would not tell which report was one too many.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    // The report depends on the way the server was lost. A failed second connection has its own
    // text and silence ends in the time-out. For a close inside a reply two texts are accepted, so
    // the test does not depend on which of them the client arrives at.
    if (c.reconnects)
        EXPECT_EQ(errors[0], ReplyServerLost);
    else if (c.silent)
        EXPECT_EQ(errors[0], "599 Command time out");
    else
        EXPECT_TRUE(errors[0] == "599 Command time out" || errors[0] == "580 Not connected") << errors[0];
    EXPECT_EQ(session.articles().count(), c.listed);
    EXPECT_EQ(group.readState()->readTo, 99);
    // Saving and reading back checks what the next run would start from, in addition to the state
    // in memory.
    session.saveReadState(dir.file("NEWS.INI"));
    EXPECT_EQ(dir.read("NEWS.INI"), c.newsIni + "\r\n");
}

// In batched header rows reconnects is set where the cut precedes a batch's first reply; once part
// of the batch is answered, the scan just stops. One-at-a-time rows set it because their cut falls
// before the reply to a new command. Among the overview rows it is set just for CAPABILITIES. The
// request for 2100-2112 goes out when the first overview reply is complete, while 1100-2099 is
// still awaited. Article 1100 is then the fourth listed, after 100, 103 and 107.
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
    // Used as an index into the tables of the test below, so the numbering and the order of their
    // rows must change together.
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
    // 103 is the middle one on purpose: a value assigned by position instead of by number would
    // slip from 107 to 103 and be noticed.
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
    // Just the FROM row differs from what was served. The name is taken from both common forms,
    // "Name <address>" and "address (Name)".
    const std::string shown[5][3] = {
        { served[0][0], served[0][1], served[0][2] },
        { "Ann Abbott", "Bob Brandt", "Carol" },
        { served[2][0], served[2][1], served[2][2] },
        { served[3][0], served[3][1], served[3][2] },
        { served[4][0], served[4][1], served[4][2] },
    };
    // The explicit return type makes this a reference to the item's own member rather than a copy.
    // The local array holds just pointers, so the reference outlives it, but not the item.
    auto field = [](const ArticleItem& item, int header) -> const std::string& {
        const std::string* fields[] = { &item.subject, &item.author, &item.lines, &item.date, &item.xref };
        return *fields[header];
    };
    // Builds the replies without the one missing line. With gap 1, for example, the FROM reply
    // holds 100 and 107, while the other four hold all three numbers.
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
    // The SUBJECT reply decides what is listed, so gap 0 removes 103 entirely; the other gaps
    // leave three articles.
    const std::vector<int32_t> expected
        = gap == 0 ? std::vector<int32_t> { 100, 107 } : std::vector<int32_t> { 100, 103, 107 };
    EXPECT_EQ(listed, expected);
    for (int i = 0; i < session.articles().count(); ++i) {
        const ArticleItem& item = session.articles().at(i);
        // Finds the table column by article number, not by list position: with gap 0 the second
        // item is 107 and belongs to column 2. A number that is none of the three also lands
        // there, but the comparison above has then failed already.
        int a = item.number == 100 ? 0 : item.number == 103 ? 1 : 2;
        for (int h = 0; h < 5; ++h) {
            // The empty value applies to one header of 103. With gap 0 it does not come up,
            // because 103 is not in the list.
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
    // readTo 0 means that nothing in alt.other is read yet, so a mark on its article 5 can be told
    // apart from the state before.
    GroupEntry& other = addGroup(session, "alt.other", true, 0);
    // As INN answers when 103 has no Xref: its line is left out.
    BatchReplies batch = { "100-109", { "100 a", "103 b", "107 c" }, {}, {}, {},
        { "100 news.test.lan misc.test:100", "107 news.test.lan misc.test:107 alt.other:5" } };
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3 100 109 misc.test", batchScript(batch, true), Quit }));
    openOk();
    session.selectGroup(1); // misc.test sorts after alt.other
    // The index depends on the sort order. If that changed, the scan would run on the wrong group,
    // so the test stops here with a clear message.
    ASSERT_EQ(session.currentGroup()->name(), "misc.test");
    session.scanGroup();
    finish();
    ASSERT_EQ(session.articles().count(), 3);
    // Index 2 is 107, the one article whose Xref names alt.other:5. Had its line been given to
    // 103, marking 107 would leave the other group untouched.
    session.markArticle(2, true);
    ASSERT_NE(other.readState(), nullptr);
    // readTo rises from 0 to 5 to take in the marked article, so the numbers it passes over must
    // be kept as unread. Article 4 shows that they are.
    EXPECT_EQ(other.readState()->readTo, 5);
    EXPECT_TRUE(other.isArticleRead(5));
    EXPECT_FALSE(other.isArticleRead(4));
}

TEST_F(SessionServer, HostileXhdrLinesListOnlyTheBatchAskedFor)
{
    addGroup(session, "misc.test", true, 99);
    // Four characters of "103 ", 251 of x and the dot make 256, one more than the line limit, so
    // the dot is just what is cut off.
    std::string longSubject = "103 " + std::string(251, 'x') + ".";
    // The subjects arrive out of order and with repeats, a number outside the range, a line
    // without a number and a zero. The FROM lines come in another order than the subjects, so
    // authors must be matched by number.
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
    // The line was 404 characters long. Cut to 255, it leaves 251 after "102 ".
    EXPECT_EQ(session.articles().at(1).subject, std::string(251, 'y'));
    // The line of 256 characters is cut to 255; its last "." does not end the reply.
    EXPECT_EQ(session.articles().at(2).subject, std::string(251, 'x'));
    EXPECT_EQ(session.articles().at(3).subject, "second");
    EXPECT_EQ(session.articles().at(3).author, "Bee");
    EXPECT_EQ(runs(session.currentGroup()->readState()->unread), "101-103 105");
    // The whole range asked for counts as scanned, so readTo is 109 although the last listed
    // article is 105.
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 109);
}

// Some servers answer XHDR on a range with no articles 423, as OVER does:
// nothing there, and no message for it.
TEST_F(SessionServer, XhdrRangeWithNoArticlesIsPassedOverSilently)
{
    addGroup(session, "misc.test", true, 99);
    // Written out by hand, since the answers are bare status lines instead of header blocks: five
    // commands first, then five replies, one for each command. One reply fewer would put the
    // second batch's replies out of step.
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
    // The empty range must not stop the scan: the second batch is still asked for, and readTo
    // moves past both.
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 112);
}

TEST_F(SessionServer, CancelEndsTheScanAfterTheCurrentBatch)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    // The script goes from the first batch straight to the end, so a request for 110-112 would not
    // match it.
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(FirstBatch, true), Quit }));
    openOk();
    // Cancel while the scan runs: a connect would take it as its own.
    setAbortHook([] { return true; });
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(session.articles().count(), 3);
    // The end of the finished batch, not the group's last number, 112: the next scan still finds
    // 110-112. A cancel thus differs from a lost connection, which leaves readTo where it was even
    // after a complete batch.
    EXPECT_EQ(group.readState()->readTo, 109);
}

TEST_F(SessionServer, LowMemoryCutsTheListBelowTheFirstArticleNotAdded)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(FirstBatch, true), Quit }));
    openOk();
    session.selectGroup(0);
    int calls = 0;
    // The second query reports low memory: 100 passes on the first call, and 103 is refused on the
    // second.
    setReserveInUseHook([&calls] { return ++calls == 2; });
    session.scanGroup();
    // The hook holds a reference to the local counter, so it is removed before the test ends.
    setReserveInUseHook({});
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - please read some articles first" });
    ASSERT_EQ(session.articles().count(), 1);
    // The batch's other replies are still read after the stop, as their commands have been sent,
    // and they complete the article that was kept.
    EXPECT_EQ(session.articles().at(0).author, "Ann Abbott");
    // One below 103, the first article not added. With 109 here, 103 and 107 would count as read
    // without having been shown.
    EXPECT_EQ(group.readState()->readTo, 102);
    EXPECT_EQ(runs(group.readState()->unread), "100");
}

// --- Threads by References ------------------------------------------------------

TEST_F(SessionServer, ThreadsByReferencesAskOnceForTheListedRange)
{
    addGroup(session, "misc.test", true, 99);
    // The scan took two batches, but the ids and references are asked for once over the listed
    // range, 100-112. In the replies "(none)" stands for an article without the header and must
    // become an empty value.
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(FirstBatch, true),
        batchScript(SecondBatch, true), "C: XHDR MESSAGE-ID 100-112",
        replyBlock({ "100 <a@test>", "103 <b@test>", "107 <c@test>", "112 <d@test>" }), "C: XHDR REFERENCES 100-112",
        replyBlock({ "100 (none)", "107 <gone@test>", "112 <a@test> <gone@test>" }), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    ASSERT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107, 112 }));
    // Article 112 is selected to check that the selection stays with the article: it moves from
    // index 3 to 1 by references and back to 3 by subject.
    session.selectArticle(3);
    session.threadArticles(ThreadBy::References);
    // 112 answers 100; 103 has no References and follows 100 by its subject.
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 112, 103, 107 }));
    EXPECT_EQ(session.currentArticleIndex(), 1);
    // The last id, <gone@test>, belongs to no listed article, so the search goes on to <a@test>,
    // which is 100. For 107 the missing id is the sole reference, so it stays a thread of its own.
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
    // The range ends at 107, the last listed article, not at the group's 109. Both commands are
    // refused, and the second is still asked after the first has failed.
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 109 misc.test", batchScript(FirstBatch, true),
        "C: XHDR MESSAGE-ID 100-107", "S: 500 What?", "C: XHDR REFERENCES 100-107", "S: 500 What?", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    session.threadArticles(ThreadBy::References);
    finish();
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107 }));
    // Threading can do without these headers, so their refusal is no error for the user. A refused
    // XREF in a scan, by contrast, is reported.
    EXPECT_EQ(errors, std::vector<std::string> {});
}

TEST_F(SessionServer, ThreadsByReferencesEndWhenTheServerGoes)
{
    addGroup(session, "misc.test", true, 99);
    // The close comes inside the MESSAGE-ID reply, and no REFERENCES command is in the script, so
    // the session must stop asking there.
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 109 misc.test", batchScript(FirstBatch, true),
        "C: XHDR MESSAGE-ID 100-107", "S: 221 Header follows", "S: 100 <a@test>", "-- close" }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    session.threadArticles(ThreadBy::References);
    // One id arrived before the cut, but a partial set must not change the order: the list stays
    // as the scan left it.
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107 }));
    EXPECT_EQ(server->problems(), "");
}

} // namespace
