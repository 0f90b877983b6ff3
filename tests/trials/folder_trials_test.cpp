// Kill trials of the folder store: compressing a folder of 2,000 messages and
// appending, deleting, moving and copying messages, each killed at a random
// point. The folder files are read back independently of the store.
#include "kill_trial.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace {

// Message i as the store keeps it: dates rise with i, so the store's date
// order is the file order, and every message has its own X-Trial-Id.
std::string storedMessage(int i, size_t bodyBytes)
{
    // One minute per message: i = 1500 gives day 1 + 1 = 2, hour 25 % 24 = 1 and minute 0. The day
    // wraps only after 28 days of minutes, far above the ids used here.
    const int day = 1 + i / 1440 % 28, hour = i / 60 % 24, minute = i % 60;
    char date[64];
    std::snprintf(date, sizeof date, "Mon, %d Jan 1996 %02d:%02d:00 GMT", day, hour, minute);
    std::string text = "From sender" + std::to_string(i) + " " + date + "\r\n";
    text += "From: Sender " + std::to_string(i) + " <s" + std::to_string(i) + "@test.lan>\r\n";
    text += "Subject: trial message " + std::to_string(i) + "\r\n";
    text += std::string("Date: ") + date + "\r\n";
    text += "X-Trial-Id: " + std::to_string(i) + "\r\n\r\n";
    // ">From " is how a body line beginning "From " is stored.
    text += ">From the body of message " + std::to_string(i) + "\r\n";
    // bodyBytes is the least size of the whole message, separator and headers counted. Only whole
    // lines are added, so the text overshoots by less than one line. The message number in each
    // line makes bytes mixed in from another message show up in a comparison.
    for (int line = 0; text.size() < bodyBytes; ++line)
        text += "message " + std::to_string(i) + " line " + std::to_string(line)
            + " ............................................................\r\n";
    return text;
}

// Ids run from `first` to first + count - 1. With deleteEvery 0 no message is marked; otherwise
// the ids divisible by it are, id 0 included: 2,000 messages with 5 give 400 deleted ones and
// 1,600 live ones.
std::string folderBytes(const std::string& title, int first, int count, size_t bodyBytes, int deleteEvery = 0)
{
    std::string bytes = "/title " + title + "\r\n";
    for (int i = first; i < first + count; ++i) {
        std::string message = storedMessage(i, bodyBytes);
        bytes += deleteEvery > 0 && i % deleteEvery == 0 ? deletedForm(message) : message;
    }
    return bytes;
}

// The id of a stored message, -1 without one.
int trialId(const std::string& text)
{
    // The leading line end ties the match to the start of a header line. Together with the name,
    // colon and blank it is 14 characters, the offset of the number; atoi stops at the CR after
    // it.
    size_t at = text.find("\r\nX-Trial-Id: ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 14);
}

// A folder's messages after its first `keep` bytes: whole copies of
// `expected` (in order when `inOrder`), then at most one abandoned, deleted
// message at the end. Returns what is wrong, or "".
std::string checkAppended(const std::string& bytes, const std::string& oldBytes,
    const std::map<int, std::string>& expected, bool inOrder, std::vector<int>& ids)
{
    // A file shorter than oldBytes also compares unequal, so past this test the substr below has a
    // valid start.
    if (bytes.compare(0, oldBytes.size(), oldBytes) != 0)
        return "the folder's old contents changed";
    // The made-up title line turns the tail into a folder of its own. splitFolder accepts one
    // title line only, so whatever else precedes the first separator ends up in strayLeadIn and is
    // reported.
    FolderFile added = splitFolder("/title x\r\n" + bytes.substr(oldBytes.size()));
    if (!added.strayLeadIn.empty())
        return "bytes that belong to no message after the old contents";
    // In ordered mode the ids must follow one another from the smallest expected one. Nothing
    // requires the last ones to be there, since a kill may come after any number of messages.
    int next = expected.empty() ? 0 : expected.begin()->first;
    for (size_t m = 0; m < added.messages.size(); ++m) {
        const StoredMessage& message = added.messages[m];
        if (message.deleted) {
            // Only the last message may be deleted. Its text is not compared and its id is not
            // handed back, because an abandoned message may be cut off anywhere.
            if (m + 1 != added.messages.size())
                return "a deleted message in the middle of the appended ones";
            continue;
        }
        int id = trialId(message.text);
        // A message cut short fails the full text comparison even when its id is readable; one cut
        // before its id line gives -1, which is no key of the map.
        auto found = expected.find(id);
        if (found == expected.end() || found->second != message.text)
            return "a partial or altered message (id " + std::to_string(id) + ", " + std::to_string(message.text.size())
                + " bytes)";
        if (inOrder && id != next)
            return "message " + std::to_string(id) + " where " + std::to_string(next) + " was due";
        ++next;
        ids.push_back(id);
    }
    return "";
}

// googletest builds a new fixture for each test, so each one works in its own directory.
class FolderTrialTest : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir.file(name); }

    TempDir dir;
};

TEST_F(FolderTrialTest, CompressOfTwoThousandMessagesKilledAnywhere)
{
    const std::string oldBytes = folderBytes("Big", 0, 2000, 1200, 5);
    writeWholeFile(path("MAIL0B16.MFL"), oldBytes);
    const std::vector<std::string> args = { "compress", dir.path(), "Big" };
    // The run without a kill serves twice: its time sets the range of kill points, and the file it
    // leaves is the reference for a finished compress.
    DriverRun whole = runDriver(args);
    ASSERT_EQ(whole.exitStatus, 0);
    const std::string newBytes = readWholeFile(path("MAIL0B16.MFL"));
    ASSERT_EQ(splitFolder(newBytes).messages.size(), 1600u);
    // Were the two equal, the check below could not tell a finished compress from one that never
    // began.
    ASSERT_NE(newBytes, oldBytes);

    // The window is the measured time plus a tenth: 50,000 microseconds give kill points from 0 to
    // 55,000, so the last steps of a slightly slower run are reached too.
    TrialReport report = killRepeatedly(
        "folder compress (2,000 messages)",
        "the folder is the old or the new file byte for byte; a .MFB left is the old file; the new file holds "
        "exactly the 1,600 listed messages",
        args, whole.microseconds + whole.microseconds / 10,
        [&] {
            // A killed run can leave these behind. They go before the next one, so that a backup
            // seen by the check comes from the run just made.
            for (const char* stale : { "MAIL0B16.MFB", "MAIL0B16.$$$" })
                std::remove(path(stale).c_str());
            writeWholeFile(path("MAIL0B16.MFL"), oldBytes);
        },
        [&]() -> std::string {
            bool exists = false;
            std::string bytes = readWholeFile(path("MAIL0B16.MFL"), &exists);
            if (!exists)
                return "the folder file is gone";
            if (bytes != oldBytes && bytes != newBytes)
                return "the folder is neither the old nor the new file";
            // A missing backup is fine at any point; one that exists must already be complete, as
            // half a backup would be no copy to go back to.
            bool backup = false;
            std::string backupBytes = readWholeFile(path("MAIL0B16.MFB"), &backup);
            if (backup && backupBytes != oldBytes)
                return "the .MFB is not the old folder";
            return "";
        });
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    // If no kill landed inside the operation, zero failures would prove nothing about being
    // killed.
    EXPECT_GT(report.killedMidOperation, 0);
}

TEST_F(FolderTrialTest, AppendKilledAnywhereLeavesNoPartialMessage)
{
    const std::string oldBytes = folderBytes("Inbox", 0, 20, 3000);
    mkdir(path("src").c_str(), 0700);
    std::map<int, std::string> expected;
    // Ids 100 to 129 keep clear of the 0 to 19 already in the folder, so an appended message
    // cannot be taken for an old one.
    for (int i = 0; i < 30; ++i) {
        // The source is a message as received: header and body, no separator.
        std::string stored = storedMessage(100 + i, 40000);
        std::string source = stored.substr(stored.find("\r\n") + 2);
        // Taking out the ">" (two characters past the CRLF) leaves a body line that begins "From
        // ". The store has to quote it again when it appends.
        size_t quoted = source.find("\r\n>From the body");
        source.erase(quoted + 2, 1);
        writeWholeFile(path("src") + "/" + std::to_string(i), source);
    }
    const std::vector<std::string> args = { "append", dir.path(), "Inbox", path("src") + "/", "30" };
    writeWholeFile(path("MAIL1234.MFL"), oldBytes);
    DriverRun whole = runDriver(args);
    ASSERT_EQ(whole.exitStatus, 0);
    // What the store writes for each appended message, from the whole run.
    {
        FolderFile appended = splitFolder("/title x\r\n" + readWholeFile(path("MAIL1234.MFL")).substr(oldBytes.size()));
        // A body line left unquoted would be split off as a message of its own and push this count
        // above 30.
        ASSERT_EQ(appended.messages.size(), 30u);
        for (const StoredMessage& message : appended.messages)
            expected[trialId(message.text)] = message.text;
        // The map drops repeated ids, so a size of 30 shows that all are distinct; a message
        // without an id would come first as -1 and fail the next test.
        ASSERT_EQ(expected.size(), 30u);
        ASSERT_EQ(expected.begin()->first, 100);
    }

    TrialReport report = killRepeatedly(
        "append (30 messages of 40 KB)",
        "the old messages unchanged byte for byte; after them only whole appended messages, in order, and at "
        "most one abandoned message marked deleted at the end",
        args, whole.microseconds + whole.microseconds / 10, [&] { writeWholeFile(path("MAIL1234.MFL"), oldBytes); },
        [&] {
            // checkAppended needs somewhere to put the ids it finds; this trial has no further use
            // for them.
            std::vector<int> ids;
            return checkAppended(readWholeFile(path("MAIL1234.MFL")), oldBytes, expected, true, ids);
        });
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    EXPECT_GT(report.killedMidOperation, 0);
}

TEST_F(FolderTrialTest, DeleteKilledAnywhereLeavesEachMessageWholeOrMarked)
{
    const std::string oldBytes = folderBytes("Inbox", 0, 300, 2000);
    const FolderFile old = splitFolder(oldBytes);
    const std::vector<std::string> args = { "delete", dir.path(), "Inbox", "250" };
    writeWholeFile(path("MAIL1234.MFL"), oldBytes);
    DriverRun whole = runDriver(args);
    ASSERT_EQ(whole.exitStatus, 0);

    TrialReport report = killRepeatedly(
        "delete (250 of 300 messages)",
        "the file keeps its length; each message is its old bytes or the same with the separator marked deleted", args,
        whole.microseconds + whole.microseconds / 10, [&] { writeWholeFile(path("MAIL1234.MFL"), oldBytes); },
        [&]() -> std::string {
            std::string bytes = readWholeFile(path("MAIL1234.MFL"));
            // Marking a message overwrites characters of its separator in place, so no kill point
            // may change the length.
            if (bytes.size() != oldBytes.size())
                return "the file changed its length";
            FolderFile now = splitFolder(bytes);
            if (now.messages.size() != old.messages.size() || now.titleLine != old.titleLine)
                return "the messages do not split as before";
            for (size_t m = 0; m < now.messages.size(); ++m) {
                // Either form is accepted for each message on its own, so a kill after 100 of the
                // 250 passes. A separator only partly turned into asterisks matches neither form
                // and counts as damage.
                const std::string& was = old.messages[m].text;
                if (now.messages[m].text != was && now.messages[m].text != deletedForm(was))
                    return "message " + std::to_string(m) + " is damaged";
            }
            return "";
        });
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    EXPECT_GT(report.killedMidOperation, 0);
}

// `move` picks the driver's command and also the rules of the check: a copy must leave the source
// untouched, a move may mark its messages deleted.
struct CopyTrial {
    const char* kind;
    bool move;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CopyTrial. Without it a failing parameter is printed as raw bytes.
void PrintTo(const CopyTrial& trial, std::ostream* out)
{
    *out << trial.kind;
}

class CopyTrialTest : public ::testing::TestWithParam<CopyTrial> { };

TEST_P(CopyTrialTest, KilledAnywhereEveryMessageIsWholeInOneFolderAtLeast)
{
    const CopyTrial& trial = GetParam();
    TempDir dir;
    const std::string source = dir.file("MAIL000A.MFL"), target = dir.file("MAIL000B.MFL");
    // Source ids are 0 to 99 and target ids 500 to 504, so the two sets cannot be confused.
    const std::string sourceBytes = folderBytes("Source", 0, 100, 20000);
    const std::string targetBytes = folderBytes("Target", 500, 5, 1000);
    const FolderFile old = splitFolder(sourceBytes);
    std::map<int, std::string> originals;
    for (const StoredMessage& message : old.messages)
        originals[trialId(message.text)] = message.text;
    const std::vector<std::string> args = { trial.move ? "move" : "copy", dir.path(), "Source", "Target", "60" };
    // Both files are rewritten before the measured run and before each killed one; otherwise the
    // messages moved by one run would be missing for the next.
    auto prepare = [&] {
        writeWholeFile(source, sourceBytes);
        writeWholeFile(target, targetBytes);
    };
    prepare();
    DriverRun whole = runDriver(args);
    ASSERT_EQ(whole.exitStatus, 0);
    // The target's own 5 messages and the 60 transferred ones.
    ASSERT_EQ(splitFolder(readWholeFile(target)).messages.size(), 65u);

    TrialReport report = killRepeatedly(trial.kind,
        trial.move ? "each of the 100 messages is whole in the source or the target (in both only for the one "
                     "being moved); source messages are old or marked deleted; the target's old messages unchanged, "
                     "no partial copy"
                   : "the source unchanged byte for byte; the target's old messages unchanged, then whole copies in "
                     "order, no partial copy",
        args, whole.microseconds + whole.microseconds / 10, prepare, [&]() -> std::string {
            std::vector<int> copied;
            // A copy must arrive in order from id 0, a move may arrive in any order. The ids
            // collected here cover only whole copies not marked deleted, which the search for lost
            // messages below relies on.
            std::string problem = checkAppended(readWholeFile(target), targetBytes, originals, !trial.move, copied);
            if (!problem.empty())
                return "target: " + problem;
            std::string bytes = readWholeFile(source);
            if (!trial.move)
                return bytes == sourceBytes ? "" : "the source folder changed";
            FolderFile now = splitFolder(bytes);
            if (bytes.size() != sourceBytes.size() || now.messages.size() != old.messages.size())
                return "the source folder changed its length";
            // A kill between writing message 37 to the target and marking it in the source leaves
            // it in both folders. That is allowed for one message at a time; a second would mean
            // that copies were written ahead of their marks.
            int inBoth = 0;
            for (size_t m = 0; m < now.messages.size(); ++m) {
                const std::string& was = old.messages[m].text;
                bool kept = now.messages[m].text == was;
                if (!kept && now.messages[m].text != deletedForm(was))
                    return "source message " + std::to_string(m) + " is damaged";
                bool inTarget = std::count(copied.begin(), copied.end(), trialId(was)) > 0;
                // A source message marked deleted before its copy is whole would be lost to the
                // user, which is the worst outcome of a killed move.
                if (!kept && !inTarget)
                    return "message " + std::to_string(m) + " is in neither folder";
                if (kept && inTarget)
                    ++inBoth;
            }
            return inBoth > 1 ? std::to_string(inBoth) + " messages are in both folders" : "";
        });
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    EXPECT_GT(report.killedMidOperation, 0);
}

// The test names come from the lambda because `kind` holds blanks and parentheses, which
// googletest does not accept in a name.
INSTANTIATE_TEST_SUITE_P(Trials, CopyTrialTest,
    ::testing::Values(CopyTrial { .kind = "move (60 of 100 messages)", .move = true },
        CopyTrial { .kind = "copy (60 of 100 messages)", .move = false }),
    [](const ::testing::TestParamInfo<CopyTrial>& info) { return info.param.move ? "Move" : "Copy"; });

} // namespace
