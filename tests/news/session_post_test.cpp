// Posting against scripted NNTP servers: the header and body sent, and the
// posts refused before or after anything was sent.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/clock/dos_clock.h"
#include "session_server_fixture.h"
#include "text/fileutil.h"

namespace {

// --- Posting ------------------------------------------------------------------------

class Post : public SessionServer {
protected:
    // The base fixture is set up first, then the clock is pinned: Date and Message-ID both come
    // from the time, so the tests can compare them letter for letter. The offset of 60 minutes
    // gives the "+0100" in the date.
    void SetUp() override
    {
        SessionServer::SetUp();
        DosDateTime fixed { .year = 1994, .month = 3, .day = 1, .dayOfWeek = 2, .hour = 8, .utcOffsetMinutes = 60 };
        // The lambda holds its own copy of the time, because the local is gone by the time a test
        // posts.
        setDosClockSource([fixed] { return fixed; });
        // 8:00 one hour east of Greenwich; 28,800 seconds at 1,193,180 /
        // 65,536 ticks a second are 524,346 ticks.
        date = "Tue, 1 Mar 1994 08:00:00 +0100";
        // 524,346 is 524,288 + 58, in hexadecimal 8003A, padded with zeros to eight digits as in
        // the Message-ID.
        ticks = "0008003A";
    }
    void TearDown() override
    {
        // The clock source is set through a free function and would outlive this fixture, so it is
        // taken back before the base class is torn down.
        setDosClockSource({});
        SessionServer::TearDown();
    }
    // The header lines every article carries, for message count `count`.
    std::vector<std::string> header(int count, const std::string& linesValue)
    {
        // The order matters, since the script is matched line by line. From has no full name here,
        // so this suits only tests that leave that setting alone; the others spell out their
        // headers.
        return { "Path: test.lan!tester", "Newsgroups: misc.test", "From: tester@test.lan", "Subject: Hello",
            "Date: " + date, "Message-ID: <tester." + std::to_string(count) + "." + ticks + "@test.lan>",
            "Lines: " + linesValue };
    }
    // Turns the expected lines into script lines that the client has to send. The same vector can
    // then serve as the expected POST.LOG, so wire and log are checked against one list.
    static std::string clientLines(const std::vector<std::string>& sent)
    {
        std::string out;
        for (const std::string& line : sent)
            out += "C: " + line + "\n";
        return out;
    }

    FastClock fast { 20 }; // no name server: the reverse lookup's wait passes at once
    std::string date, ticks;
};

TEST_F(Post, MinimalArticleSendsExactlyTheRequiredHeaders)
{
    // With no body file the article still has its blank separator line and the closing dot, and
    // Lines is 0.
    std::vector<std::string> sent = header(1, "0");
    sent.push_back("X-Newsreader: Corvane for Linux [Version 1.0 Rev A]");
    sent.push_back("");
    sent.push_back(".");
    // The log has to exist beforehand: posting adds to it but does not create it, as the next test
    // shows.
    dir.write("POST.LOG", "");
    // The server recommends <x@y>, yet the article is expected to keep the Message-ID the session
    // made itself.
    serve(lines({ Greeting, "C: POST", "S: 340 Ok, recommended message-ID <x@y>", clientLines(sent),
        "S: 240 Article received <x@y>", Quit }));
    openOk();
    PostHeaders headers;
    headers.newsgroups = "misc.test";
    headers.subject = "Hello";
    EXPECT_TRUE(session.post(headers, ""));
    finish();
    std::string log;
    for (const std::string& line : sent)
        log += line + "\r\n";
    EXPECT_EQ(dir.read("POST.LOG"), log);
    // The file keeps the message count: 1 after this first post, the same number as in
    // "<tester.1.".
    EXPECT_EQ(dir.read("NEWS.ID"), "1\r\n");
    // The notice is shown while sending and cleared at the end, so it is looked for anywhere in
    // the list, while the last status has to be empty.
    EXPECT_EQ(statuses.back(), "");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Posting being sent - please wait a while"), statuses.end());
}

TEST_F(Post, FullArticleWithBodySignatureAndDotStuffing)
{
    settings().fullname = "Test User";
    settings().organization = "Corvane Testers";
    settings().signame = dir.file("sig.txt");
    // A lone CR ends a line as CR LF does: sent inside a line, it would
    // split it on the wire behind the Lines count.
    dir.write("body.txt", "first\r\n.\r\n.dot text\r\n  blanks\nlone\r.cr\n");
    dir.write("sig.txt", "-- \r\nsig\r\n");
    // Lines is 8: six from the body (first, ., .dot text, blanks, lone, .cr) and two from the
    // signature. The blank separator and the closing dot are not counted. Each body line that
    // starts with a dot gets a second one, also ".cr", which becomes a line of its own through the
    // lone CR.
    std::vector<std::string> sent
        = { "Path: test.lan!tester", "Newsgroups: misc.test,alt.test", "From: tester@test.lan (Test User)",
              "Subject: Hello", "Date: " + date, "Message-ID: <tester.1." + ticks + "@test.lan>", "Lines: 8",
              "Keywords: k", "Summary: s", "References: <r@x>", "Organization: Corvane Testers", "Distribution: local",
              "Control: cancel <c@x>", "X-Newsreader: Corvane for Linux [Version 1.0 Rev A]", "", "first", "..",
              "..dot text", "  blanks", "lone", "..cr", "-- ", "sig", "." };
    serve(lines({ Greeting, "C: POST", "S: 340 Ok", clientLines(sent), "S: 240 Article received", Quit }));
    openOk();
    // The values go by position: newsgroups, subject, keywords, summary, references, distribution,
    // control. Organization is not among them; it comes from the settings and is sent between
    // References and Distribution.
    PostHeaders headers { "misc.test,alt.test", "Hello", "k", "s", "<r@x>", "local", "cancel <c@x>" };
    EXPECT_TRUE(session.post(headers, dir.file("body.txt")));
    finish();
    EXPECT_FALSE(fileExists(dir.file("POST.LOG"))) << "never created";
}

// Header values longer than a line are folded between their words, never
// cut; a body line of 300 bytes goes out whole.
TEST_F(Post, LongHeaderValuesAreFoldedAndLongLinesSentWhole)
{
    settings().fullname = "Test User";
    std::string longLine;
    // Each é is two bytes in UTF-8, so 150 of them make the 300 bytes. Being outside ASCII, they
    // also bring in the MIME lines expected below.
    for (int i = 0; i < 150; ++i)
        longLine += "é";
    dir.write("body.txt", longLine + "\r\n");
    std::string keywords;
    for (int i = 0; i < 30; ++i)
        keywords += (i > 0 ? " " : "") + std::string("keyword") + std::to_string(i);
    const std::string references = "<first.1@test.lan> <second.22@test.lan> <third.333@test.lan> <fourth@test.lan>";
    // The first Keywords line has 72 characters; " keyword7" would make it 81, so it starts the
    // next line. A line of 77 is kept, but the one ending in keyword21 has 70 and would reach 80
    // with the next word, so it is folded too. The space at the start of a line marks it as a
    // continuation. Empty summary, distribution and control values send no header line.
    std::vector<std::string> sent
        = { "Path: test.lan!tester", "Newsgroups: misc.test", "From: tester@test.lan (Test User)", "Subject: Hello",
              "Date: " + date, "Message-ID: <tester.1." + ticks + "@test.lan>", "Lines: 1",
              "Keywords: keyword0 keyword1 keyword2 keyword3 keyword4 keyword5 keyword6",
              " keyword7 keyword8 keyword9 keyword10 keyword11 keyword12 keyword13 keyword14",
              " keyword15 keyword16 keyword17 keyword18 keyword19 keyword20 keyword21",
              " keyword22 keyword23 keyword24 keyword25 keyword26 keyword27 keyword28", " keyword29",
              "References: <first.1@test.lan> <second.22@test.lan> <third.333@test.lan>", " <fourth@test.lan>",
              "X-Newsreader: Corvane for Linux [Version 1.0 Rev A]", "MIME-Version: 1.0",
              "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", longLine, "." };
    serve(lines({ Greeting, "C: POST", "S: 340 Ok", clientLines(sent), "S: 240 Article received", Quit }));
    openOk();
    PostHeaders headers { "misc.test", "Hello", keywords, "", references, "", "" };
    EXPECT_TRUE(session.post(headers, dir.file("body.txt")));
    finish();
}

struct Utf8PostCase {
    const char* name;
    const char* fullname;
    const char* subject;
    const char* body;
    // Needs at least two entries, since the test takes the first two by index and copies the rest
    // from the third on.
    std::vector<std::string> want; // From, Subject, then the lines after X-Newsreader
};

class Utf8Post : public Post, public ::testing::WithParamInterface<Utf8PostCase> { };

TEST_P(Utf8Post, NonAsciiTextGoesOutAsUtf8UnderMimeHeaders)
{
    const Utf8PostCase& c = GetParam();
    settings().fullname = c.fullname;
    dir.write("body.txt", c.body);
    dir.write("POST.LOG", "");
    // "Lines: 1" is fixed here, so the body of a row has to be a single line.
    std::vector<std::string> sent = { "Path: test.lan!tester", "Newsgroups: misc.test", c.want[0], c.want[1],
        "Date: " + date, "Message-ID: <tester.1." + ticks + "@test.lan>", "Lines: 1",
        "X-Newsreader: Corvane for Linux [Version 1.0 Rev A]" };
    sent.insert(sent.end(), c.want.begin() + 2, c.want.end());
    serve(lines({ Greeting, "C: POST", "S: 340 Ok", clientLines(sent), "S: 240 Article received", Quit }));
    openOk();
    PostHeaders headers { "misc.test", c.subject, "", "", "", "", "" };
    EXPECT_TRUE(session.post(headers, dir.file("body.txt")));
    finish();
    std::string log;
    for (const std::string& line : sent)
        log += line + "\r\n";
    EXPECT_EQ(dir.read("POST.LOG"), log) << "the log holds the lines as sent";
}

// In the first row "Re:" stays readable, while the rest of the subject becomes one encoded word,
// the plain "aus" between two non-ASCII words included. In the Latin-1 body the literal is split
// after \xDF because the "e" would otherwise be read as another hex digit, and byte 80 has to
// arrive as the euro sign. The last row has no MIME lines at all: pure ASCII needs none.
const Utf8PostCase utf8PostCases[] = {
    { "SubjectAndFullName", "Jörg Müller", "Re: Grüße aus Köln", "plain body\n",
        { "From: tester@test.lan (=?UTF-8?B?SsO2cmcgTcO8bGxlcg==?=)",
            "Subject: Re: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=", "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", "plain body", "." } },
    // The body alone makes the article MIME; the ASCII header stays as it is.
    { "BodyOnly", "Test User", "Hello", "Привет\n",
        { "From: tester@test.lan (Test User)", "Subject: Hello", "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", "Привет", "." } },
    // A body that is not UTF-8 (written by another program) is converted as
    // the display reads it before it is labelled UTF-8.
    { "Latin1BodyConverted", "Test User", "Hello",
        "Gr\xFC\xDF"
        "e \x80\n",
        { "From: tester@test.lan (Test User)", "Subject: Hello", "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", "Grüße €", "." } },
    { "Latin1FullNameEncodedAsUtf8", "J\xF6rg", "Hello", "plain body\n",
        { "From: tester@test.lan (=?UTF-8?B?SsO2cmc=?=)", "Subject: Hello", "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", "plain body", "." } },
    { "PureAsciiUnchanged", "Test User", "Hello", "plain body\n",
        { "From: tester@test.lan (Test User)", "Subject: Hello", "", "plain body", "." } },
};
// The row names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Mime, Utf8Post, ::testing::ValuesIn(utf8PostCases), [](const auto& info) { return std::string(info.param.name); });

// A header value that would split its line (a Subject being answered that
// decoded to CR LF, a full name from the settings) or a body line holding a
// carriage return is refused before POST: the server sees no POST at all,
// so no stub article goes out and nothing is run as a command.
struct RefusedPostCase {
    const char* name;
    PostHeaders headers;
    std::string fullname;
    std::string body;
};

class RefusedPost : public Post, public ::testing::WithParamInterface<RefusedPostCase> { };

TEST_P(RefusedPost, SendsNoPost)
{
    const RefusedPostCase& c = GetParam();
    settings().fullname = c.fullname;
    dir.write("body.txt", c.body);
    dir.write("POST.LOG", "");
    // The script goes straight from the greeting to QUIT, so a POST would not match it.
    serve(lines({ Greeting, Quit }));
    openOk();
    EXPECT_FALSE(session.post(c.headers, dir.file("body.txt")));
    finish();
    // Stops the test here if the count is wrong, because the next line reads errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nothing was posted"), std::string::npos) << errors[0];
    EXPECT_EQ(dir.read("POST.LOG"), "");
    // A refused article uses up no message count: the file is not even created.
    EXPECT_FALSE(fileExists(dir.file("NEWS.ID")));
}

// Each row has one bad value, in a different field. The escape character in References breaks no
// line, which shows that other control characters are refused as well.
const RefusedPostCase refusedPostCases[] = {
    { "SubjectWithLineBreaks", { "misc.test", "Re: Lunch\r\n.\r\nPOST", "", "", "", "", "" }, "", "body\r\n" },
    { "NewsgroupsWithLineFeed", { "misc.test\nControl: rmgroup misc.test", "Hi", "", "", "", "", "" }, "", "" },
    { "ReferencesWithControlCharacter", { "misc.test", "Hi", "", "", "<a@b>\x1B", "", "" }, "", "" },
    { "FullNameWithLineBreak", { "misc.test", "Hi", "", "", "", "", "" }, "Eve\r\nApproved: yes", "" },
};
INSTANTIATE_TEST_SUITE_P(Rows, RefusedPost, ::testing::ValuesIn(refusedPostCases),
    [](const auto& info) { return std::string(info.param.name); });

// Here the server is asked and says no with 440, before any header is sent. Log and message count
// stay untouched, and its reply remains as the last status.
TEST_F(Post, PostingNotAllowedSendsNothing)
{
    dir.write("POST.LOG", "");
    serve(lines({ Greeting, "C: POST", "S: 440 Posting not permitted", Quit }));
    openOk();
    PostHeaders headers { "misc.test", "Hello", "", "", "", "", "" };
    EXPECT_FALSE(session.post(headers, ""));
    finish();
    EXPECT_EQ(dir.read("POST.LOG"), "");
    EXPECT_FALSE(fileExists(dir.file("NEWS.ID")));
    EXPECT_EQ(statuses.back(), "440 Posting not permitted");
    EXPECT_EQ(session.lastPostReply(), "440 Posting not permitted");
}

// A 441 comes only after the whole article has gone out, so the post fails although the log
// already holds it, down to the closing dot. The status is cleared in this case, and the reason is
// read from lastPostReply().
TEST_F(Post, RejectedArticleFailsAfterItWasLogged)
{
    dir.write("POST.LOG", "");
    std::vector<std::string> sent = header(1, "1");
    sent.push_back("X-Newsreader: Corvane for Linux [Version 1.0 Rev A]");
    sent.push_back("");
    sent.push_back("body");
    sent.push_back(".");
    dir.write("body.txt", "body\r\n");
    serve(
        lines({ Greeting, "C: POST", "S: 340 Ok", clientLines(sent), "S: 441 Newsgroups header field missing", Quit }));
    openOk();
    PostHeaders headers { "misc.test", "Hello", "", "", "", "", "" };
    EXPECT_FALSE(session.post(headers, dir.file("body.txt")));
    finish();
    EXPECT_NE(dir.read("POST.LOG").find("body\r\n.\r\n"), std::string::npos);
    EXPECT_EQ(statuses.back(), "");
    EXPECT_EQ(session.lastPostReply(), "441 Newsgroups header field missing");
}

} // namespace
