// The session's work that needs no server: NEWS.INI, the Group menu
// commands, marking through Xref, list lines, NEWS.GRP, subscriptions and
// message identifiers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "message/new_message_id.h"
#include "news/article_set_runs.h"
#include "news_fixture.h"
#include "platform/clock/dos_clock.h"
#include "text/fileutil.h"
#include "text/textutil.h"

namespace {

// Base for every test here that needs a session. The session is built on the fixture's connection,
// which no test in this suite opens, so whatever they check comes from files, memory and the
// errors the fixture collects.
class SessionState : public NewsTest {
protected:
    NewsSession session { connection };

    // Appends one article to the session's list and returns the stored item, so a test can still
    // fill in author and lines. Choose the group before calling it: selecting a group can empty
    // the list, and the returned reference is then no longer good.
    ArticleItem& addItem(int32_t number, const std::string& subject, const std::string& xref = "")
    {
        auto item = std::make_unique<ArticleItem>();
        item->number = number;
        item->subject = subject;
        item->xref = xref;
        return *session.articles().insert(item);
    }
};

// Loads a file that mixes good and bad lines, then saves it and compares the text. A bad range
// costs only that range: 5-2 is reported and left out, while the 7 after it on the same line is
// kept.
TEST_F(SessionState, NewsIniRoundTripKeepsFirstLineOfAGroupAndSkipsBadInput)
{
    // The length is given so that the control bytes go in as counted: 14 characters of text, two
    // control bytes, CR and LF make 18. The control bytes stand where a range belongs and come out
    // as the range 0-0 in the report.
    std::string binary("bin.group Y 4 \x01\x02\r\n", 18);
    dir.write("NEWS.INI",
        "misc.test Y 500 490-495 498\r\n"
        "alt.quiet N\r\n"
        "comp.lang.c N 77\r\n"
        "misc.test N 3\r\n" // second line for the same group: the first wins
            + binary + "news.answers Y 100 5-2 7\r\n" + std::string(100000, '9') + "\r\n");
    session.loadReadState(dir.file("NEWS.INI"));
    // Filling the session from the file is not a change by the user, so nothing needs saving yet.
    EXPECT_FALSE(session.modified());
    EXPECT_EQ(errors,
        (std::vector<std::string> {
            "bin.group: error in NEWS.INI (0-0) readto = 4", "news.answers: error in NEWS.INI (5-2) readto = 100" }));
    // Six names: misc.test once, alt.quiet, comp.lang.c, bin.group, news.answers and the cut line
    // of nines. The four subscribed ones are misc.test, bin.group, news.answers and the nines,
    // which carry no Y or N and count as subscribed.
    ASSERT_EQ(session.allGroups().count(), 6);
    ASSERT_EQ(session.subscribedGroups().count(), 4);
    GroupEntry* misc = session.allGroups().find("misc.test");
    ASSERT_NE(misc, nullptr);
    EXPECT_TRUE(misc->isSubscribed());
    EXPECT_EQ(misc->readState()->readTo, 500);
    // The 100,000-digit line is a name that is far too long: it is kept cut.
    EXPECT_NE(session.allGroups().find(std::string(255, '9')), nullptr);

    // Set by hand so that the check after the save proves the save clears it. The save itself does
    // not depend on the flag: FailedSaveKeepsTheOldFile saves an unmodified session and still gets
    // the error.
    session.setModified(true);
    session.saveReadState(dir.file("NEWS.INI"));
    EXPECT_FALSE(session.modified());
    // Lines come out sorted by name, digits before letters. A subscribed group without a read
    // state is written with nothing after "Y ", and alt.quiet, neither subscribed nor ever read,
    // is not written at all.
    EXPECT_EQ(dir.read("NEWS.INI"),
        std::string(255, '9') + " Y \r\n"
            + "bin.group Y 4\r\n"
              "comp.lang.c N 77\r\n"
              "misc.test Y 500 490-495 498\r\n"
              "news.answers Y 100 7\r\n");
    // The new text is first written to this twin, which must be gone once it has taken the place
    // of NEWS.INI.
    EXPECT_FALSE(fileExists(dir.file("NEWS.$$$")));
}

TEST_F(SessionState, MissingNewsIniIsNotReported)
{
    // Starts from true, so the check below shows that loading resets the flag even when there is
    // no file to read.
    session.setModified(true);
    session.loadReadState(dir.file("NEWS.INI"));
    EXPECT_FALSE(session.modified());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(session.allGroups().count(), 0);
}

TEST_F(SessionState, LowMemoryStopsAddingGroupsAndReportsOnce)
{
    dir.write("NEWS.INI", "a.one Y 1\r\nb.two Y 2\r\nc.three Y 3\r\n");
    int calls = 0;
    // The hook answers true from its second call on, which plays the memory reserve being used up
    // while the second group is added. That group stays in the list, and c.three is not read in.
    setReserveInUseHook([&calls] { return ++calls >= 2; });
    session.loadReadState(dir.file("NEWS.INI"));
    // The hook outlives the test and refers to the local counter, so it has to be taken out before
    // the function ends.
    setReserveInUseHook({});
    EXPECT_EQ(session.allGroups().count(), 2); // the second one made the reserve go
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - too many groups" });
}

// NEWS.INI and NEWS.GRP with more groups than the list holds: the first
// 1,048,576 are kept, the rest dropped, one report.
struct OverfullFile {
    const char* name;
    const char* file;
    std::string firstLine; // before the group lines
    std::string lineTail; // after each group name
    // A pointer to member lets one test body drive both loaders. Both take only a path and report
    // through the same errors.
    void (NewsSession::*load)(const std::string& path);
    bool subscribed; // what the kept groups are
};

// GoogleTest finds this by overload and prints the case name in messages instead of the raw bytes
// of the struct.
void PrintTo(const OverfullFile& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface is added next to SessionState because that base is already a test fixture;
// TestWithParam would bring in a second one.
class OverfullGroupFile : public SessionState, public ::testing::WithParamInterface<OverfullFile> { };

TEST_P(OverfullGroupFile, KeepsWhatFitsAndReportsOnce)
{
    const OverfullFile& c = GetParam();
    const int limit = GroupCollectionLimit;
    // Adding 10,000,000 gives every name the same eight digits, so the sorted order of the list is
    // also the numeric order. The last name kept is then at index limit - 1, and name(limit) is
    // the first one dropped.
    auto name = [](int i) { return "g" + std::to_string(10000000 + i); };
    std::string text = c.firstLine;
    // Three groups too many, so a report for each dropped group would show up as three errors
    // instead of one.
    for (int i = 0; i < limit + 3; ++i)
        text += name(i) + c.lineTail + "\r\n";
    dir.write(c.file, text);
    (session.*c.load)(dir.file(c.file));
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - too many groups" });
    ASSERT_EQ(session.allGroups().count(), limit);
    EXPECT_EQ(session.allGroups().at(limit - 1).name(), name(limit - 1));
    EXPECT_EQ(session.allGroups().find(name(limit)), nullptr);
    EXPECT_EQ(session.allGroups().at(limit - 1).isSubscribed(), c.subscribed);
    EXPECT_EQ(session.subscribedGroups().count(), c.subscribed ? limit : 0);
}

// Only NEWS.GRP has a line ahead of the groups, its date. Its group lines are bare names, which
// load as unsubscribed, while the NEWS.INI lines also carry Y and a read state for every group.
const OverfullFile overfullFiles[] = {
    { "NewsIni", "NEWS.INI", "", " Y 10 3-4", &NewsSession::loadReadState, true },
    { "NewsGrp", "NEWS.GRP", "240101\r\n", "", &NewsSession::loadKnownGroups, false },
};

INSTANTIATE_TEST_SUITE_P(Files, OverfullGroupFile, ::testing::ValuesIn(overfullFiles),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionState, FailedSaveKeepsTheOldFile)
{
    dir.write("NEWS.INI", "misc.test Y 5\r\n");
    session.loadReadState(dir.file("NEWS.INI"));
    // A directory in the twin's place: the twin cannot be created.
    ASSERT_EQ(mkdir(dir.file("NEWS.$$$").c_str(), 0755), 0);
    session.saveReadState(dir.file("NEWS.INI"));
    // The old file is replaced only after the twin has been written, so a failure at the twin
    // leaves it whole.
    EXPECT_EQ(dir.read("NEWS.INI"), "misc.test Y 5\r\n");
    EXPECT_EQ(errors, (std::vector<std::string> { "Error - Unable to save news groups." }));
    rmdir(dir.file("NEWS.$$$").c_str());
}

TEST_F(SessionState, SaveReplacesTheFileThroughTheTwin)
{
    dir.write("NEWS.INI", "old.group Y 1\r\n");
    // The inode number tells a replaced file from one rewritten in place: a rename puts the twin's
    // inode under the old name.
    struct stat before { };
    ASSERT_EQ(stat(dir.file("NEWS.INI").c_str(), &before), 0);
    addGroup(session, "new.group", true, 9);
    session.saveReadState(dir.file("NEWS.INI"));
    struct stat after { };
    ASSERT_EQ(stat(dir.file("NEWS.INI").c_str(), &after), 0);
    // old.group was never loaded into this session and so is gone: a save writes what the session
    // holds and does not merge with what is on disk.
    EXPECT_EQ(dir.read("NEWS.INI"), "new.group Y 9\r\n");
    // Renamed over, not rewritten in place.
    EXPECT_NE(before.st_ino, after.st_ino);
}

// One run of unreadLast: the state before it, the count k, where -1 stands for all, and the state
// wanted afterwards, with the unread set written as runs the way NEWS.INI shows them.
struct UnreadCase {
    const char* name;
    int32_t readTo;
    std::vector<int32_t> unread;
    int32_t k;
    int32_t wantReadTo;
    std::string wantUnread;
};

class UnreadLast : public SessionState, public ::testing::WithParamInterface<UnreadCase> { };

TEST_P(UnreadLast, MovesReadToAndMarksUnread)
{
    const UnreadCase& c = GetParam();
    GroupEntry& group = addGroup(session, "misc.test", true, c.readTo);
    for (int32_t n : c.unread)
        group.readState()->unread.add(n);
    session.selectGroup(0);
    session.unreadLast(c.k);
    EXPECT_TRUE(session.modified());
    EXPECT_EQ(group.readState()->readTo, c.wantReadTo);
    EXPECT_EQ(runs(group.readState()->unread), c.wantUnread);
}

// The count goes back from the oldest unread article, or from readTo when the set is empty. With
// readTo 500 and 450 the oldest unread, 20 more reach down to 430, so readTo becomes 429 and
// 430-500 are unread. For all, readTo 0 is enough, since everything then lies above it, and the
// set stays empty. 5 less 10 is held at 0.
const UnreadCase unreadCases[] = {
    { "TwentyFromEmpty", 500, {}, 20, 480, "481-500" },
    { "TwentyBelowOldestUnread", 500, { 450, 470 }, 20, 429, "430-500" },
    { "All", 500, { 450 }, -1, 0, "" },
    { "BelowZeroBecomesZero", 5, {}, 10, 0, "1-5" },
};
INSTANTIATE_TEST_SUITE_P(Counts, UnreadLast, ::testing::ValuesIn(unreadCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionState, MarkAllReadClearsUnreadAndKeepsReadTo)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 50);
    group.readState()->unread.addRange(10, 20);
    session.markAllRead(); // no current group: nothing
    EXPECT_FALSE(session.modified());
    session.selectGroup(0);
    session.markAllRead();
    EXPECT_TRUE(session.modified());
    EXPECT_TRUE(group.readState()->unread.isEmpty());
    // Only the set is emptied. readTo stays where it was, so marking all read does not reach past
    // the articles the group already accounted for.
    EXPECT_EQ(group.readState()->readTo, 50);
}

// Marks one article that was posted to several groups and checks each group's own state. Each
// group goes by its own number from the Xref, not by the number in the current group.
TEST_F(SessionState, MarkFollowsXrefIntoSubscribedGroupsOnly)
{
    GroupEntry& a = addGroup(session, "misc.a", true, 10);
    GroupEntry& b = addGroup(session, "misc.b", true, 30);
    GroupEntry& c = addGroup(session, "misc.c", false, 1);
    session.selectGroup(0);
    // The first word is the host name and the rest are group:number pairs. This one holds a pair
    // for an unsubscribed group, one for an unknown group and one without a number; all three are
    // passed over without a report.
    addItem(12, "Cross", "news.test.lan misc.a:12 misc.b:34 misc.c:5 misc.none:7 misc.b:bad");
    session.markArticle(0, true);
    EXPECT_TRUE(a.isArticleRead(12));
    EXPECT_FALSE(a.isArticleRead(11));
    // misc.b goes from readTo 30 to 34. The numbers passed over, 31 to 33, go into its unread set,
    // which is why 33 still counts as unread.
    EXPECT_EQ(b.readState()->readTo, 34);
    EXPECT_TRUE(b.isArticleRead(34));
    EXPECT_FALSE(b.isArticleRead(33));
    EXPECT_EQ(c.readState()->readTo, 1) << "not subscribed: untouched";
    EXPECT_EQ(session.allGroups().find("misc.none"), nullptr);

    // Taking the mark back follows the same Xref, so the article becomes unread in both groups
    // again.
    session.markArticle(0, false);
    EXPECT_FALSE(a.isArticleRead(12));
    EXPECT_FALSE(b.isArticleRead(34));
    session.markArticle(5, true); // outside: only modified
    EXPECT_TRUE(session.modified());
    EXPECT_TRUE(errors.empty());
}

// An Xref naming a number too far ahead for the unread set to record the
// articles passed over: the mark is refused and reported once, and the other
// group keeps its set and readTo, so none of its unread articles counts read.
struct FarXref {
    const char* name;
    int32_t readTo;
    // Zero can stand for none because article numbers start at 1.
    int32_t unread; // one unread number below readTo, or 0
    int32_t number;
    std::string runs;
};

void PrintTo(const FarXref& c, std::ostream* out)
{
    *out << c.name;
}

class FarXrefs : public SessionState, public ::testing::WithParamInterface<FarXref> { };

TEST_P(FarXrefs, MarkThatCannotBeRecordedLeavesTheGroupAsItWas)
{
    const FarXref& c = GetParam();
    GroupEntry& far = addGroup(session, "misc.b", true, c.readTo);
    if (c.unread)
        far.readState()->unread.add(c.unread);
    // Added second but listed first, because the groups are sorted by name. Index 0 is therefore
    // misc.a, and misc.b is reached only through the Xref.
    GroupEntry& current = addGroup(session, "misc.a", true, 0);
    session.selectGroup(0);
    addItem(3, "Cross", "host misc.a:3 misc.b:" + std::to_string(c.number));
    session.markArticle(0, true);
    // The mark in the current group succeeds and the one in misc.b fails, so exactly one report is
    // due.
    EXPECT_EQ(errors, std::vector<std::string> { "Memory low - unable to complete operation" });
    EXPECT_EQ(far.readState()->readTo, c.readTo);
    EXPECT_EQ(runs(far.readState()->unread), c.runs);
    // The current group's own mark is made.
    EXPECT_EQ(current.readState()->readTo, 3);
    EXPECT_EQ(runs(current.readState()->unread), "1-2");
    session.saveReadState(dir.file("NEWS.INI"));
    std::string text = dir.read("NEWS.INI");
    // The refusal must also hold on disk. For the case with one unread number the line looked for
    // is "misc.b Y 1000 500"; with an empty set it ends after readTo.
    EXPECT_NE(text.find("misc.b Y " + std::to_string(c.readTo) + (c.runs.empty() ? "" : " " + c.runs) + "\r\n"),
        std::string::npos)
        << text;
}

// The set keeps numbers in blocks of 256 and holds at most 16,380 blocks, so an unbroken run from
// 1 can reach no further than 4,193,279. Recording everything below 5,000,123 would take 19,532
// blocks.
const FarXref farXrefs[] = {
    { .name = "NotYetScanned", .readTo = 0, .unread = 0, .number = 5000123, .runs = "" },
    { .name = "ReadTo1000WithOneUnread", .readTo = 1000, .unread = 500, .number = 5000123, .runs = "500" },
    { .name = "TwoThousandMillion", .readTo = 0, .unread = 0, .number = 2000000000, .runs = "" },
};
INSTANTIATE_TEST_SUITE_P(
    Xrefs, FarXrefs, ::testing::ValuesIn(farXrefs), [](const auto& info) { return std::string(info.param.name); });

// A group whose unread set already holds 16,379 blocks (one number each, all
// below readTo) has room for one more block: a mark that needs it is made, one
// that needs two is refused whole.
struct MarkAtTheLimit {
    const char* name;
    int64_t aboveReadTo; // n - readTo
    bool read;
    bool recorded;
};

void PrintTo(const MarkAtTheLimit& c, std::ostream* out)
{
    *out << c.name;
}

// Works on a GroupEntry alone, without a session, so the result of markArticle can be checked
// directly.
class MarksAtTheLimit : public ::testing::TestWithParam<MarkAtTheLimit> { };

TEST_P(MarksAtTheLimit, AllOrNothing)
{
    const MarkAtTheLimit& c = GetParam();
    GroupEntry group("misc.full");
    ReadState& state = group.ensureReadState();
    // Each number is the first of its own block, b * 256, so every add opens a new block. Blocks 1
    // to 16,379 are then in use; block 0 stays out, as the limit counts blocks held, not how high
    // the numbers go.
    for (int32_t b = 1; b < DefaultCollectionLimit; ++b)
        ASSERT_TRUE(state.unread.add(b * 256));
    // readTo is the last number of the last full block: the next number starts block 16,380.
    state.readTo = DefaultCollectionLimit * 256 - 1;
    const int32_t before = state.readTo;
    // readTo is 4,193,279. Adding 256 gives 4,193,535, the last number of block 16,380; adding 257
    // gives the first number of the block after it.
    const int32_t n = int32_t(before + c.aboveReadTo);
    EXPECT_EQ(group.markArticle(n, c.read), c.recorded);
    if (c.recorded) {
        EXPECT_EQ(state.readTo, n);
        EXPECT_EQ(state.unread.blockCount(), DefaultCollectionLimit);
        // The numbers passed over begin just after the old readTo. The old readTo itself was read
        // and has to stay so.
        EXPECT_FALSE(state.unread.contains(before));
        EXPECT_TRUE(state.unread.contains(before + 1));
        EXPECT_TRUE(state.unread.contains(n - 1));
        // The article itself is in the set only when it was marked unread; marked read, being at
        // readTo and missing from the set is enough.
        EXPECT_EQ(state.unread.contains(n), !c.read);
        EXPECT_EQ(group.isArticleRead(n), c.read);
    } else {
        EXPECT_EQ(state.readTo, before);
        EXPECT_EQ(state.unread.blockCount(), DefaultCollectionLimit - 1);
        // The highest number is still the one added last in the setup, which shows that no part of
        // the block that would have fitted was left behind.
        EXPECT_EQ(state.unread.highest(), (DefaultCollectionLimit - 1) * 256);
    }
}

// What decides is the highest number that must be stored: n when marking unread, n - 1 when
// marking read. At 258, n - 1 already lies in the second new block, so even a read mark is
// refused.
const MarkAtTheLimit marksAtTheLimit[] = {
    // n is the last number of the one block that fits.
    { .name = "ReadFillingTheLastBlock", .aboveReadTo = 256, .read = true, .recorded = true },
    { .name = "UnreadFillingTheLastBlock", .aboveReadTo = 256, .read = false, .recorded = true },
    // n starts the block after it: read, n itself needs no place in the set.
    { .name = "ReadJustPastTheLastBlock", .aboveReadTo = 257, .read = true, .recorded = true },
    { .name = "UnreadJustPastTheLastBlock", .aboveReadTo = 257, .read = false, .recorded = false },
    { .name = "ReadTwoBlocksPast", .aboveReadTo = 258, .read = true, .recorded = false },
};
INSTANTIATE_TEST_SUITE_P(Marks, MarksAtTheLimit, ::testing::ValuesIn(marksAtTheLimit),
    [](const auto& info) { return std::string(info.param.name); });

// Marks far ahead that fit: every number passed over is unread afterwards,
// numbers already in the set (also above readTo, after Unread 10) stay.
struct FarMark {
    const char* name;
    int32_t readTo;
    std::vector<int32_t> unread;
    int32_t number;
    bool read;
    std::string runs;
    // How many blocks of 256 the set should hold afterwards, counted from the block of number 0.
    int blocks;
};

void PrintTo(const FarMark& c, std::ostream* out)
{
    *out << c.name;
}

class FarMarks : public ::testing::TestWithParam<FarMark> { };

TEST_P(FarMarks, EveryNumberPassedOverIsUnread)
{
    const FarMark& c = GetParam();
    GroupEntry group("misc.big");
    ReadState& state = group.ensureReadState();
    state.readTo = c.readTo;
    for (int32_t n : c.unread)
        ASSERT_TRUE(state.unread.add(n));
    // The mark has to join the numbers passed over with those already in the set, without losing
    // any or storing one twice.
    EXPECT_TRUE(group.markArticle(c.number, c.read));
    EXPECT_EQ(state.readTo, c.number);
    EXPECT_EQ(runs(state.unread), c.runs);
    EXPECT_EQ(state.unread.blockCount(), c.blocks);
    EXPECT_EQ(group.isArticleRead(c.number), c.read);
}

// 3,999,999 lies in block 15,624, so the blocks from 0 make 15,625; 4,000,000 is a multiple of 256
// and opens one more. In the fourth case 1 to 1,000,000 take 3,907 blocks and 2,000,000 adds its
// own, 3,908. In the last, 700,000 is in the set beforehand and has to leave it, as it is now
// read.
const FarMark farMarks[] = {
    { .name = "FromNothingRead",
        .readTo = 0,
        .unread = {},
        .number = 4000000,
        .read = true,
        .runs = "1-3999999",
        .blocks = 15625 },
    { .name = "FromNothingUnread",
        .readTo = 0,
        .unread = {},
        .number = 4000000,
        .read = false,
        .runs = "1-4000000",
        .blocks = 15626 },
    { .name = "OverNumbersAlreadyAboveReadTo",
        .readTo = 10,
        .unread = { 5, 300000, 600000 },
        .number = 1000000,
        .read = true,
        .runs = "5 11-999999",
        .blocks = 3907 },
    { .name = "BelowANumberAlreadyFarAbove",
        .readTo = 10,
        .unread = { 5, 300000, 2000000 },
        .number = 1000000,
        .read = false,
        .runs = "5 11-1000000 2000000",
        .blocks = 3908 },
    { .name = "ReadOfANumberAlreadyInTheSet",
        .readTo = 10,
        .unread = { 700000 },
        .number = 700000,
        .read = true,
        .runs = "11-699999",
        .blocks = 2735 },
};
INSTANTIATE_TEST_SUITE_P(
    Marks, FarMarks, ::testing::ValuesIn(farMarks), [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionState, InputErrorWhileReadingNewsIniIsReported)
{
    // A directory opens but cannot be read.
    session.loadReadState(dir.path());
    // A file that opens but fails while being read is reported, unlike a missing one, which is
    // normal on a first start.
    EXPECT_EQ(errors, std::vector<std::string> { "Error - Unable to read sess groups" });
    EXPECT_FALSE(session.modified());
}

// Checks the text of a list line for each format. A line starts with the byte BB and a space when
// the article is read, and with two spaces when it is not.
TEST_F(SessionState, ArticleLineFormats)
{
    addGroup(session, "misc.test", true, 0);
    session.selectGroup(0);
    ArticleItem& item = addItem(1234, "Subject text");
    item.author = std::string(40, 'a');
    item.lines = "1234";
    ArticleItem& bare = addItem(5, "No lines");
    bare.author = "Bob";
    session.markArticle(0, true);
    // The last argument of the calls, 30, sets the author column. Format 3 keeps 31 characters;
    // format 4 keeps 30 less the length of the lines text, so "1234" leaves 26. An unknown format,
    // 7, gives only the mark, and an index outside the list gives an empty string. A maxLength of
    // 6 leaves the mark, the space and the four digits.
    struct Row {
        int index, format, maxLength;
        std::string want;
    } rows[] = {
        { 0, 1, 255, "\xBB 1234 Subject text" },
        { 0, 2, 255, "\xBB Subject text (1234 lines)" },
        { 1, 2, 255, "  No lines" },
        { 0, 3, 255, "\xBB " + std::string(31, 'a') + "\tSubject text" },
        { 0, 4, 255, "\xBB " + std::string(26, 'a') + "\t1234\tSubject text" },
        { 1, 4, 255, "  Bob\t\tNo lines" },
        { 0, 7, 255, "\xBB " },
        { 0, 1, 6, "\xBB 1234" },
        { 2, 1, 255, "" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(session.formatArticleLine(row.index, row.format, row.maxLength, 30), row.want)
            << row.index << " format " << row.format;
    session.selectGroup(-1);
    // Without a current group there is no line to show, whatever the index.
    EXPECT_EQ(session.formatArticleLine(0, 1, 255, 30), "");
}

TEST_F(SessionState, ArticleLinesShowEncodedWordsDecoded)
{
    addGroup(session, "misc.test", true, 0);
    session.selectGroup(0);
    // "Jörg Müller" and a subject in Q and B words.
    ArticleItem& item = addItem(7, "Re: =?ISO-8859-1?Q?Gr=FC=DFe?= =?UTF-8?B?IGF1cyBLw7Zsbg==?=");
    item.author = "=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?=";
    item.lines = "12";
    ArticleItem& wide = addItem(8, "=?KOI8-R?B?8NLJ18XU?=");
    wide.author = "=?UTF-8?B?" + std::string("0JbQltCW") + "?=";
    // A lone E9 byte is not valid UTF-8, so this item shows that text without encoded words is not
    // converted or repaired on the way.
    ArticleItem& raw = addItem(9, "caf\xE9 au lait");
    raw.author = "Ren\xE9";
    for (int i = 0; i < 3; ++i)
        session.markArticle(i, true);
    // maxLength counts bytes, unlike the author column. "\xBB 7 Re: Gr" is 10 bytes and the next
    // letter takes two, so a limit of 11 drops it whole and 12 lets it in.
    struct Row {
        int index, format, maxLength;
        std::string want;
    } rows[] = {
        { 0, 1, 255, "\xBB 7 Re: Grüße aus Köln" },
        { 0, 3, 255, "\xBB Jörg Müller\tRe: Grüße aus Köln" },
        // The author column counts characters: 30 - 2 for the lines text.
        { 0, 4, 255, "\xBB Jörg Müller\t12\tRe: Grüße aus Köln" },
        { 1, 3, 255, "\xBB ЖЖЖ\tПривет" },
        // The line is never cut inside a character: 11 bytes would split "ü".
        { 0, 1, 11, "\xBB 7 Re: Gr" },
        { 0, 1, 12, "\xBB 7 Re: Grü" },
        // Text that holds no encoded word keeps its bytes.
        { 2, 3, 255, "\xBB Ren\xE9\tcaf\xE9 au lait" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(session.formatArticleLine(row.index, row.format, row.maxLength, 30), row.want)
            << row.index << " format " << row.format << " max " << row.maxLength;
    // The items keep the bytes that came from the server.
    EXPECT_EQ(item.author, "=?UTF-8?Q?J=C3=B6rg_M=C3=BCller?=");
}

TEST_F(SessionState, AuthorColumnCutsDecodedTextByCharacters)
{
    addGroup(session, "misc.test", true, 0);
    session.selectGroup(0);
    // Forty letters of two bytes each once decoded. Cutting by bytes, or before decoding, would
    // give a different length from the 31 letters expected.
    ArticleItem& item = addItem(1, "s");
    item.author = "=?UTF-8?Q?";
    for (int i = 0; i < 40; ++i)
        item.author += "=D0=96";
    item.author += "?=";
    session.markArticle(0, true);
    std::string thirtyOne;
    for (int i = 0; i < 31; ++i)
        thirtyOne += "Ж";
    EXPECT_EQ(session.formatArticleLine(0, 3, 255, 30), "\xBB " + thirtyOne + "\ts");
}

// Choosing an article empties the text shown, and choosing a group empties the article list. An
// index outside the list is not an error but means no selection, given back as a null pointer and
// index -1.
TEST_F(SessionState, SelectionsEmptyWhatDependsOnThem)
{
    addGroup(session, "misc.test", true, 0);
    session.selectGroup(0);
    EXPECT_EQ(session.currentGroupIndex(), 0);
    addItem(7, "x");
    session.articleText().addLine("line");
    session.selectArticle(0);
    EXPECT_EQ(session.currentArticle(), &session.articles().at(0));
    EXPECT_EQ(session.articleNumber(0), 7);
    // Zero is the answer for an index without an article, which cannot be mistaken for a real
    // article number.
    EXPECT_EQ(session.articleNumber(1), 0);
    EXPECT_TRUE(session.articleText().empty());
    session.selectArticle(3);
    EXPECT_EQ(session.currentArticle(), nullptr);
    EXPECT_EQ(session.currentArticleIndex(), -1);
    session.selectGroup(9);
    EXPECT_EQ(session.currentGroup(), nullptr);
    EXPECT_EQ(session.currentGroupIndex(), -1);
    EXPECT_EQ(session.articles().count(), 0);
}

TEST_F(SessionState, KnownGroupsFileRoundTrip)
{
    addGroup(session, "misc.test", true, 5);
    // The names are out of order, one is already in the session and the last line is blank.
    // Loading adds the two new names as unsubscribed, leaves misc.test subscribed and takes the
    // blank line for no group.
    dir.write("NEWS.GRP", "261219\r\nalt.b\r\nmisc.test\r\nalt.a\r\n\r\n");
    session.loadKnownGroups(dir.file("NEWS.GRP"));
    EXPECT_TRUE(session.groupListComplete());
    EXPECT_EQ(session.newGroupsDate(), 261219);
    ASSERT_EQ(session.allGroups().count(), 3);
    EXPECT_FALSE(session.allGroups().find("alt.a")->isSubscribed());
    EXPECT_TRUE(session.allGroups().find("misc.test")->isSubscribed());
    session.saveKnownGroups(dir.file("NEWS.GRP"));
    EXPECT_EQ(dir.read("NEWS.GRP"), "261219\r\nalt.a\r\nalt.b\r\nmisc.test\r\n");
}

TEST_F(SessionState, KnownGroupsFileWithBadFirstLineMeansNever)
{
    for (const char* first : { "", "0", "junk", "-5" }) {
        // A new session for each first line, as groups from the round before would otherwise still
        // be in the list.
        NewsSession fresh(connection);
        dir.write("NEWS.GRP", std::string(first) + "\r\nalt.a\r\n");
        fresh.loadKnownGroups(dir.file("NEWS.GRP"));
        // An empty, zero, unreadable or negative first line gives this early date instead. Only
        // the date falls back: the group on the next line is still loaded.
        EXPECT_EQ(fresh.newGroupsDate(), 700101) << first;
        EXPECT_EQ(fresh.allGroups().count(), 1) << first;
    }
    NewsSession missing(connection);
    missing.loadKnownGroups(dir.file("NONE.GRP"));
    EXPECT_FALSE(missing.groupListComplete());
    EXPECT_TRUE(errors.empty());
}

TEST_F(SessionState, SubscribeUnsubscribeZapAndDiscard)
{
    addGroup(session, "alt.a", false);
    addGroup(session, "misc.b", true, 9);
    addGroup(session, "misc.c", false, 4);
    session.selectGroup(0); // misc.b
    session.setSubscribed("alt.a", true);
    EXPECT_TRUE(session.modified());
    ASSERT_EQ(session.subscribedGroups().count(), 2);
    // The subscribed list is sorted, so alt.a goes in ahead of the current group. The index has to
    // be adjusted, or the session would point at alt.a.
    EXPECT_EQ(session.currentGroupIndex(), 1) << "misc.b moved down one place";
    session.setSubscribed("alt.a", true); // already there: listed once
    EXPECT_EQ(session.subscribedGroups().count(), 2);
    session.setSubscribed("no.such", true);
    EXPECT_EQ(session.subscribedGroups().count(), 2);
    session.setSubscribed("alt.a", false);
    EXPECT_EQ(session.subscribedGroups().count(), 1);
    EXPECT_FALSE(session.allGroups().find("alt.a")->isSubscribed());

    session.zapSubscribed();
    EXPECT_EQ(session.subscribedGroups().count(), 0);
    // The current group was in the emptied list, so the selection goes with it.
    EXPECT_EQ(session.currentGroup(), nullptr);
    EXPECT_EQ(session.currentGroupIndex(), -1);
    EXPECT_FALSE(session.allGroups().find("misc.b")->isSubscribed());
    session.saveReadState(dir.file("NEWS.INI"));
    // Unsubscribing does not forget what was read: groups with a read state are written with N.
    // alt.a has none and is left out.
    EXPECT_EQ(dir.read("NEWS.INI"), "misc.b N 9\r\nmisc.c N 4\r\n");

    session.setSubscribed("misc.c", true);
    session.discardUnsubscribed();
    EXPECT_FALSE(session.groupListComplete());
    ASSERT_EQ(session.allGroups().count(), 1);
    EXPECT_EQ(session.allGroups().at(0).name(), "misc.c");
}

// A group a news: link opened is listed for the session, never written
// subscribed unless the user subscribes it; one already subscribed stays so.
TEST_F(SessionState, SubscribingForTheSessionLeavesNewsIniAsItWas)
{
    addGroup(session, "alt.a", false);
    addGroup(session, "misc.b", true, 9);
    addGroup(session, "misc.c", false, 4);
    session.selectGroup(0); // misc.b
    // The four names cover an unsubscribed group without a read state, one already subscribed, an
    // unsubscribed one with a read state, and one the session has never seen, which is created.
    // Each counts as success.
    for (const char* name : { "alt.a", "misc.b", "misc.c", "new.group" })
        EXPECT_TRUE(session.subscribeForSession(name)) << name;
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(session.subscribedGroups().count(), 4);
    EXPECT_EQ(session.currentGroupIndex(), 1) << "misc.b moved down one place";
    EXPECT_TRUE(session.allGroups().find("new.group")->isSubscribed());
    EXPECT_FALSE(session.allGroups().find("misc.b")->isSessionOnly());
    // Reading in a session-only group is kept, as for any unsubscribed one.
    session.allGroups().find("new.group")->markArticle(3, true);
    session.saveReadState(dir.file("NEWS.INI"));
    // The groups listed for the session are written with N, and only when they have a read state.
    // Marking 3 in new.group moved readTo from 0 to 3 and left 1 and 2 unread.
    EXPECT_EQ(dir.read("NEWS.INI"), "misc.b Y 9\r\nmisc.c N 4\r\nnew.group N 3 1-2\r\n");

    // The user's own choice counts from then on, both ways.
    session.setSubscribed("alt.a", true);
    session.setSubscribed("misc.c", false);
    session.saveReadState(dir.file("NEWS.INI"));
    // alt.a is now written with Y because the user subscribed it, turning a listing for the
    // session into a lasting one.
    EXPECT_EQ(dir.read("NEWS.INI"), "alt.a Y \r\nmisc.b Y 9\r\nmisc.c N 4\r\nnew.group N 3 1-2\r\n");
    EXPECT_EQ(session.subscribedGroups().count(), 3);

    EXPECT_FALSE(session.subscribeForSession(""));
    // Names end at 255 characters. One that is too long is refused here, while the same length in
    // NEWS.INI is cut and kept.
    EXPECT_FALSE(session.subscribeForSession(std::string(256, 'x')));
    EXPECT_EQ(session.subscribedGroups().count(), 3);
}

TEST_F(SessionState, DiscardingTheCurrentGroupLeavesNoDanglingReference)
{
    addGroup(session, "misc.b", true, 9);
    session.selectGroup(0);
    session.setSubscribed("misc.b", false);
    EXPECT_EQ(session.currentGroupIndex(), -1);
    // Deletes the entry that was the current group a moment ago. The session must have let go of
    // it by then, or currentGroup would return a pointer to a deleted object.
    session.discardUnsubscribed();
    EXPECT_EQ(session.currentGroup(), nullptr);
    EXPECT_EQ(session.allGroups().count(), 0);
}

TEST_F(SessionState, MessageIdentifiersCountInNewsId)
{
    // The count starts at 1 when NEWS.ID does not exist, and the number just used is written back,
    // so the next identifier gets 2. The time value is padded to eight upper-case hex digits.
    EXPECT_EQ(makeMessageId(0x12AB), "<tester.1.000012AB@test.lan>");
    EXPECT_EQ(dir.read("NEWS.ID"), "1\r\n");
    EXPECT_EQ(makeMessageId(0xFFFFFFFF), "<tester.2.FFFFFFFF@test.lan>");
    dir.write("NEWS.ID", "not a number\r\n");
    // A file that holds no number starts the count again at 1; the identifier is still made.
    EXPECT_EQ(makeMessageId(1), "<tester.1.00000001@test.lan>");
}

// With no time value from a time server, the ticks since midnight of the
// PC's clock stand in: 1,193,180 / 65,536 ticks a second, cut to a whole
// tick, eight hex digits.
TEST_F(SessionState, MessageIdentifiersWithoutTimeServerTakeTheTicksSinceMidnight)
{
    struct Row {
        int hour, minute, second, hundredths;
        const char* id;
    };
    // Six hundredths are 1.09 ticks, cut to 1. Ten hours are 36,000 seconds, or 655,433.3 ticks,
    // cut to 655,433, which is A0049 in hex.
    const Row rows[] = {
        { 0, 0, 0, 0, "<tester.42.00000000@test.lan>" },
        { 0, 0, 0, 6, "<tester.43.00000001@test.lan>" },
        { 10, 0, 0, 0, "<tester.44.000A0049@test.lan>" },
        { 12, 34, 56, 78, "<tester.45.000C9577@test.lan>" },
        // The last hundredth of the day.
        { 23, 59, 59, 99, "<tester.46.001800AF@test.lan>" },
    };
    // The first identifier uses 42, and the count goes up with each row even though the clock is
    // set anew.
    dir.write("NEWS.ID", "41\r\n");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        setDosClockSource([row] {
            return DosDateTime { .year = 2026,
                .month = 12,
                .day = 21,
                .dayOfWeek = 1,
                .hour = row.hour,
                .minute = row.minute,
                .second = row.second,
                .hundredths = row.hundredths };
        });
        // Zero is the value that stands for no time from a server and makes the clock be asked.
        EXPECT_EQ(makeMessageId(0), row.id);
    }
    // The clock source outlives the test, so it is put back; otherwise later tests would run with
    // the time of the last row.
    setDosClockSource({});
}

} // namespace
