/*
 * Checks which messages FolderScanner lists for given folder bytes, and that cut and whole lines
 * lead to the same list. scan() splits the bytes with folderLines(), feeds the lines until the
 * scanner is done, and copies a record out whenever a step reports a message. The scanCases table
 * pairs bytes with expected records, and the parameterized test runs each row under both feeds. A
 * separate test drives the scanner by hand to pin its line limits and its request for a reread.
 */
#include "folder_lines.h"
#include "mail/folder_scanner.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// The defaulted comparison covers all five fields, so a wrong byte offset fails a case just as a
// wrong subject does.
struct Listed {
    std::string from;
    std::string subject;
    std::string date;
    int64_t offset;
    bool deleted;
    bool operator==(const Listed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Listed& m)
{
    return out << "{" << m.from << " | " << m.subject << " | " << m.date << " @" << m.offset
               << (m.deleted ? " deleted" : "") << "}";
}

struct ScanResult {
    std::vector<Listed> messages;
    bool sawWholeFile = false;
};

// How the lines reach the scanner: cut to what it asks for, as the store's
// reader does, or always whole.
enum class Feed { Cut, Whole };

// Feeds the file's lines as the store does, reading a line again whole when
// the scanner asks for it.
ScanResult scan(const std::string& bytes, Feed feed)
{
    const std::vector<FolderLine> lines = folderLines(bytes);
    FolderScanner scanner;
    ScanResult result;
    size_t next = 0;
    // The size check stops the loop when the lines run out before the scanner is done; the
    // expectation below then reports it.
    while (!scanner.done() && next < lines.size()) {
        const FolderLine& line = lines[next];
        std::string text = line.text;
        if (feed == Feed::Cut)
            text = text.substr(0, scanner.lineLimit());
        FolderScanner::Step step = scanner.feed(text, line.position, line.last);
        // On a reread next stays put, so the same line goes in again, cut to the limit the scanner
        // has by then set.
        if (!step.rereadWhole)
            ++next;
        // Tested apart from the reread flag because one step can carry both: a separator ends the
        // message before it and must itself be read again.
        if (step.message) {
            const ScannedMessage& m = scanner.message();
            result.messages.push_back({ m.from, m.subject, m.date, m.offset, m.deleted });
        }
    }
    EXPECT_TRUE(scanner.done()) << "the last line must end the scan";
    result.sawWholeFile = scanner.sawWholeFile();
    return result;
}

struct ScanCase {
    const char* name;
    std::string bytes;
    std::vector<Listed> messages;
    // False in the rows where a line before the first separator is neither title nor separator;
    // those rows list no messages, even when a proper separator follows "junk".
    bool sawWholeFile;
};

// The title line takes 10 bytes, so the first separator is at 10 and the second, 81 bytes on, at
// 91. With one-byte line ends they move to 9 and, after six line ends, 85.
const std::string twoMessages = "/title T\r\nFrom alice Mon, 1 Jan 1996 10:00:00 GMT\r\nFrom: Alice <a@x>\r\n"
                                "Subject: Hi\r\n\r\nbody\r\nFrom bob d2\r\nSubject: S2\r\n\r\nb2\r\n";

// Replaces each CRLF pair with end. At the last byte compare() sees one character, which cannot
// equal the pair, so a lone final CR is copied as it is.
std::string withLineEnd(std::string bytes, const std::string& end)
{
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes.compare(i, 2, "\r\n") == 0) {
            out += end;
            ++i;
        } else {
            out += bytes[i];
        }
    }
    return out;
}

// twoMessages must stay above this table, since globals of one file are initialized in order. Two
// rows sit on the 255-byte limit: 200 + 1 + 54 bytes of unfolded subject, and "From b " using 7
// bytes, which leaves 248 for the date.
const std::vector<ScanCase> scanCases = {
    { "empty file", "", {}, true },
    { "title only", "/title Work\r\n", {}, true },
    { "crlf", twoMessages,
        { { "Alice", "Hi", "Mon, 1 Jan 1996 10:00:00 GMT", 10, false }, { "bob", "S2", "d2", 91, false } }, true },
    { "lf", withLineEnd(twoMessages, "\n"),
        { { "Alice", "Hi", "Mon, 1 Jan 1996 10:00:00 GMT", 9, false }, { "bob", "S2", "d2", 85, false } }, true },
    { "lone cr", withLineEnd(twoMessages, "\r"),
        { { "Alice", "Hi", "Mon, 1 Jan 1996 10:00:00 GMT", 9, false }, { "bob", "S2", "d2", 85, false } }, true },
    { "no final line end", "From a d\r\n\r\nlast body line", { { "a", "", "d", 0, false } }, true },
    { "header ends at the end of the file", "From a d\r\nSubject: cut", { { "a", "cut", "d", 0, false } }, true },
    { "empty line ends the file", "From a d\r\n\r\n", { { "a", "", "d", 0, false } }, true },
    { "header runs into the next separator", "From a d1\r\nSubject: one\r\nFrom b d2\r\n\r\nx\r\n",
        { { "a", "one", "d1", 0, false }, { "b", "", "d2", 25, false } }, true },
    { "separator as the last line starts no message", "From a d\r\n\r\nbody\r\nFrom b d2\r\n",
        { { "a", "", "d", 0, false } }, true },
    { "a lone separator starts no message", "From a d", {}, true },
    { "deleted separator", "From *****\r\n\r\nx\r\nFrom b d\r\n\r\ny\r\n",
        { { "*****", "", "", 0, true }, { "b", "", "d", 17, false } }, true },
    { "escaped sender word", "From \\***Alerts*** d\r\n\r\nx\r\n", { { "***Alerts***", "", "d", 0, false } }, true },
    { "stars before a date are a live sender", "From ***Alerts*** d\r\n\r\nx\r\n",
        { { "***Alerts***", "", "d", 0, false } }, true },
    { "headers in any case replace the separator's texts",
        "From a d\r\nFROM: First Last <u@s>\r\ndate: D2\r\nSUBJECT:  S\r\n\r\n",
        { { "First Last", "S", "D2", 0, false } }, true },
    // A long Subject, as sent, is folded between its words: the list shows
    // it whole (up to the 255 bytes a value holds), and a continuation line
    // is never taken for a header of its own.
    { "folded values are unfolded",
        "From a d\r\nSubject: a long\r\n subject\r\nFrom: First Last\r\n <u@s>\r\nX-Mailer: m\r\n"
        " Subject: not one\r\nDate: Mon,\r\n 1 Jan 1996\r\n\r\n",
        { { "First Last", "a long subject", "Mon, 1 Jan 1996", 0, false } }, true },
    { "an unfolded value keeps 255 bytes",
        "From a d\r\nSubject: " + std::string(200, 's') + "\r\n " + std::string(100, 't') + "\r\n\r\n",
        { { "a", std::string(200, 's') + " " + std::string(54, 't'), "d", 0, false } }, true },
    { "quoted separator stays in the body", "From a d\r\n\r\n>From here\r\nFrom\r\nFrom:x\r\n",
        { { "a", "", "d", 0, false } }, true },
    { "a separator in a long line's tail is body", "From a d\r\n\r\n" + std::string(300, 'x') + "From b d\r\ny\r\n",
        { { "a", "", "d", 0, false } }, true },
    { "a long separator is read back whole", "From a d\r\n\r\nx\r\nFrom b " + std::string(300, 'd') + "\r\n\r\n",
        { { "a", "", "d", 0, false }, { "b", "", std::string(248, 'd'), 15, false } }, true },
    { "lead-in before the first separator", "junk\r\nFrom a d\r\n\r\n", {}, false },
    { "title, then something else", "/title T\r\njunk\r\n", {}, false },
    { "lowercase separator is not one", "from a d\r\n\r\n", {}, false },
};

// Named in the test log instead of dumped as bytes.
void PrintTo(const ScanCase& c, std::ostream* out)
{
    *out << c.name;
}

class FolderScannerCases : public testing::TestWithParam<ScanCase> { };

TEST_P(FolderScannerCases, ListsWhatTheLinesMake)
{
    const ScanCase& c = GetParam();
    // One expectation serves both feeds, so a cut that hides something the scanner needs fails
    // under "cut" alone.
    for (Feed feed : { Feed::Cut, Feed::Whole }) {
        ScanResult result = scan(c.bytes, feed);
        EXPECT_EQ(result.messages, c.messages) << (feed == Feed::Cut ? "cut" : "whole");
        EXPECT_EQ(result.sawWholeFile, c.sawWholeFile) << (feed == Feed::Cut ? "cut" : "whole");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folder, FolderScannerCases, testing::ValuesIn(scanCases), [](const testing::TestParamInfo<ScanCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, and names must be unique:
        // two rows that differ just in punctuation would clash. "title, then something else"
        // becomes "title__then_something_else".
        std::string name;
        for (char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// Body lines are needed only as far as a separator shows; the line that turns
// out to be one is asked for again, whole, from where it starts.
TEST(FolderScanner, AsksForBodyLinesCutAndTheNextSeparatorWhole)
{
    FolderScanner scanner;
    EXPECT_EQ(scanner.lineLimit(), 255u);
    EXPECT_FALSE(scanner.feed("From a d", 0, false).message);
    EXPECT_EQ(scanner.lineLimit(), 255u);
    EXPECT_FALSE(scanner.feed("", 10, false).message);
    // The empty line has ended the header, and five bytes are just enough to recognize "From ".
    EXPECT_EQ(scanner.lineLimit(), 5u);
    EXPECT_FALSE(scanner.feed("body ", 12, false).message);
    FolderScanner::Step step = scanner.feed("From ", 30, false);
    EXPECT_TRUE(step.message);
    EXPECT_TRUE(step.rereadWhole);
    EXPECT_EQ(scanner.message().offset, 0);
    EXPECT_EQ(scanner.lineLimit(), 255u);
    // The same position 30 again, now with the sender and date. It opens the second message, so
    // nothing is complete yet.
    step = scanner.feed("From b e", 30, false);
    EXPECT_FALSE(step.message);
    EXPECT_FALSE(step.rereadWhole);
    // No empty line closes this header; the last flag alone completes the message and the scan.
    step = scanner.feed("Subject: s", 40, true);
    ASSERT_TRUE(step.message);
    EXPECT_EQ(scanner.message().from, "b");
    EXPECT_EQ(scanner.message().date, "e");
    EXPECT_EQ(scanner.message().offset, 30);
    EXPECT_TRUE(scanner.done());
    EXPECT_TRUE(scanner.sawWholeFile());
}

} // namespace
