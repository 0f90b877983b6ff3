// Article retrieval against scripted NNTP servers: the display lines, MIME
// articles and articles cut off on the way.
#include <gtest/gtest.h>

#include "mime/attachments.h"
#include "mime/encoded_words.h"
#include "session_server_fixture.h"

namespace {

// --- Article retrieval -----------------------------------------------------------

const std::string ArticleScript = lines({
    "C: ARTICLE 100",
    "S: 220 100 <a1@test.lan> article",
    "S: Path: news.test.lan!not-for-mail",
    "S: From: Ann Abbott <ann@example.test>",
    "S: Newsgroups: misc.test",
    "S: Subject: Summary of the meeting",
    "S: Date: Tue, 1 Mar 1994 08:00:00 GMT",
    "S: Message-Id: <lower@test.lan>",
    "S: Message-ID: <a1@test.lan>",
    "S: Date-Received: later",
    "S: Keywords: one two",
    "S: X-Tab:\tvalue",
    "S:",
    "S: Hello World",
    "S: ..leading dot",
    "S: ..",
    "S: \tindented",
    "S: " + std::string(600, 'z'),
    "S: ",
    "S: " + std::string(70, 'a') + " " + std::string(20, 'b'),
    "S: .",
});

struct ViewCase {
    const char* name;
    Wrap wrap;
    Headers headers;
    Rot13 rot13;
    std::vector<std::string> want;
};

class ArticleServer : public SessionServer {
protected:
    // Puts article 100 into the list by hand instead of scanning the group, so the scripts can go
    // straight from the greeting to ARTICLE 100.
    void selectArticle100()
    {
        addGroup(session, "misc.test", true, 99);
        session.selectGroup(0);
        auto item = std::make_unique<ArticleItem>();
        item->number = 100;
        session.articles().insert(item);
        session.selectArticle(0);
    }
};

// The TEST_F tests below use this class too. They must not call `GetParam`, which has a value only
// inside a TEST_P.
class Fetch : public ArticleServer, public ::testing::WithParamInterface<ViewCase> { };

// The header lines of `ArticleScript` that short headers keep, in the order they were sent.
// Date-Received is among them because it begins like Date. The empty string is the separator
// before the body.
std::vector<std::string> shortHeader()
{
    return { "From: Ann Abbott <ann@example.test>", "Subject: Summary of the meeting",
        "Date: Tue, 1 Mar 1994 08:00:00 GMT", "Date-Received: later", "Keywords: one two", "" };
}

// The body lines expected from `ArticleScript`. A doubled leading dot loses one dot, so ".."
// becomes ".", and a leading tab becomes eight spaces. Rot 13 changes letters only and leaves the
// layout alone.
std::vector<std::string> body(bool rot13, bool wrap)
{
    std::vector<std::string> out = { rot13 ? "Uryyb Jbeyq" : "Hello World", rot13 ? ".yrnqvat qbg" : ".leading dot",
        ".", "        " + std::string(rot13 ? "vaqragrq" : "indented") };
    char z = rot13 ? 'm' : 'z';
    // The 600 characters wrap as one line: 7 * 80 + 40. Starting afresh at each 255-character
    // piece would give rows of 15 in between. Without wrapping the pieces themselves are the
    // lines: 255 + 255 + 90.
    if (wrap) {
        for (int i = 0; i < 7; ++i)
            out.push_back(std::string(80, z));
        out.push_back(std::string(40, z));
    } else {
        out.push_back(std::string(255, z));
        out.push_back(std::string(255, z));
        out.push_back(std::string(90, z));
    }
    out.push_back("");
    char a = rot13 ? 'n' : 'a', b = rot13 ? 'o' : 'b';
    // 70 + 1 + 20 makes 91 characters, too long for 80, so the line breaks at its space and the
    // space is dropped. Unwrapped it is under 255 and stays whole.
    if (wrap) {
        out.push_back(std::string(70, a));
        out.push_back(std::string(20, b));
    } else {
        out.push_back(std::string(70, a) + " " + std::string(20, b));
    }
    return out;
}

// Takes the first list by value, so it can be extended and returned without touching the caller's.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Full headers keep each line that was sent. The tab after "X-Tab:" stands at column 6 and runs to
// the next stop at 8, so it becomes two spaces, where the tab that opens a body line becomes
// eight.
std::vector<std::string> fullHeader()
{
    return { "Path: news.test.lan!not-for-mail", "From: Ann Abbott <ann@example.test>", "Newsgroups: misc.test",
        "Subject: Summary of the meeting", "Date: Tue, 1 Mar 1994 08:00:00 GMT", "Message-Id: <lower@test.lan>",
        "Message-ID: <a1@test.lan>", "Date-Received: later", "Keywords: one two", "X-Tab:  value", "" };
}

// Runs the same scripted article through each view. The parsed header values must come out the
// same in all of them, since they belong to the article and not to its display.
TEST_P(Fetch, DisplayLinesFollowTheViewSettings)
{
    const ViewCase& c = GetParam();
    serve(lines({ Greeting, ArticleScript, Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(c.wrap, c.headers, c.rot13, 80);
    finish();
    EXPECT_TRUE(errors.empty());
    const ArticleText& text = session.articleText();
    std::vector<std::string> got(text.lines().begin(), text.lines().end());
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(text.headers.from, "Ann Abbott <ann@example.test>");
    EXPECT_EQ(text.headers.subject, "Summary of the meeting");
    // The subject's text begins with the word "Summary", which must not be taken for a Summary
    // header.
    EXPECT_EQ(text.headers.summary, "");
    // Message-Id with another id comes before Message-ID in the script; the value expected is that
    // of the later line.
    EXPECT_EQ(text.headers.messageId, "<a1@test.lan>");
    EXPECT_EQ(text.headers.date, "later") << "Date-Received matches Date and comes later";
    EXPECT_EQ(text.headers.newsgroups, "misc.test");
    EXPECT_EQ(text.headers.keywords, "one two");
    // The wrapped rows of z fill the full width of 80. Without wrapping the widest line is a full
    // piece of 255.
    EXPECT_EQ(text.widestLine(), c.wrap == Wrap::On ? 80 : 255);
}

// The Rot 13 cases reuse the plain header lists, which shows that header lines are not turned,
// only the body.
const ViewCase viewCases[] = {
    { "ShortNoWrap", Wrap::Off, Headers::Short, Rot13::Off, join(shortHeader(), body(false, false)) },
    { "ShortWrap", Wrap::On, Headers::Short, Rot13::Off, join(shortHeader(), body(false, true)) },
    { "FullNoWrap", Wrap::Off, Headers::Full, Rot13::Off, join(fullHeader(), body(false, false)) },
    { "FullRot13", Wrap::Off, Headers::Full, Rot13::On, join(fullHeader(), body(true, false)) },
    { "ShortWrapRot13", Wrap::On, Headers::Short, Rot13::On, join(shortHeader(), body(true, true)) },
};
INSTANTIATE_TEST_SUITE_P(
    Views, Fetch, ::testing::ValuesIn(viewCases), [](const auto& info) { return std::string(info.param.name); });

// The separator stands for the empty line after the header. This server sends none before the
// final dot, so none is made up.
TEST_F(Fetch, ArticleWithoutBodyHasNoSeparatorLine)
{
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 220 100 <a@b> article", "S: Subject: only a header", "S: .", Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    finish();
    std::vector<std::string> got(session.articleText().lines().begin(), session.articleText().lines().end());
    EXPECT_EQ(got, std::vector<std::string> { "Subject: only a header" });
}

TEST_F(Fetch, HeaderLineLongerThan255CharactersStaysOneHeader)
{
    // The first piece ends after 255 characters: 12 of "References: " and 243 of r. The second
    // starts with the other 37 and also holds "Subject:", which must not count as a header because
    // it continues a line.
    std::string references = "References: " + std::string(280, 'r') + " Subject: not a header";
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 220 100 <a@b> article", "S: " + references, "S: Subject: real",
        "S: .", Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Full, Rot13::Off, 80);
    finish();
    const ArticleText& text = session.articleText();
    ASSERT_EQ(text.count(), 3);
    EXPECT_EQ(text.line(0), references.substr(0, 255));
    EXPECT_EQ(text.line(1), references.substr(255));
    EXPECT_EQ(text.line(2), "Subject: real");
    EXPECT_EQ(text.headers.subject, "real");
    // The value kept is what the first piece holds after the name: 255 - 12 = 243 characters.
    EXPECT_EQ(text.headers.references, std::string(243, 'r'));
}

// Values folded onto continuation lines, as a long Subject is sent, are
// taken whole (up to 255 bytes): a follow-up answers the whole subject.
TEST_F(Fetch, FoldedHeaderValuesAreUnfolded)
{
    // The continuation " y" belongs to X-Other, which short headers do not show. It must not be
    // added to the Subject value read before it.
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 220 100 <a@b> article",
        "S: Subject: =?UTF-8?B?R3LDvMOfZQ==?=", "S:  =?UTF-8?B?IGF1cyBLw7Zsbg==?=", "S: X-Other: x", "S:  y",
        "S: References: <1@x>", "S: \t<2@x>", "S: ", "S: body", "S: .", Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    finish();
    const ArticleText& text = session.articleText();
    // The value keeps its encoded form, joined by the single space that opened the continuation
    // line. Decoding is a separate step, and it drops white space between neighbouring encoded
    // words.
    EXPECT_EQ(text.headers.subject, "=?UTF-8?B?R3LDvMOfZQ==?= =?UTF-8?B?IGF1cyBLw7Zsbg==?=");
    EXPECT_EQ(decodeHeaderText(text.headers.subject), "Grüße aus Köln");
    // The continuation's tab is expanded from column 0 to eight spaces before the lines are
    // joined, and no further space is put in.
    EXPECT_EQ(text.headers.references, "<1@x>        <2@x>") << "tabs are expanded in header lines";
}

TEST_F(Fetch, ExpiredArticleIsReportedAndLeavesTheTextEmpty)
{
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 423 No such article number in this group", Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    finish();
    // The server's reply is reported word for word, so the user sees the reason it gave.
    EXPECT_EQ(errors, std::vector<std::string> { "423 No such article number in this group" });
    EXPECT_TRUE(session.articleText().empty());
}

TEST_F(Fetch, LowMemoryDropsLinesAndReportsOnce)
{
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 220 100 <a@b> article", "S: Subject: big", "S:", "S: one", "S: two",
        "S: .", Quit }));
    openOk();
    selectArticle100();
    int calls = 0;
    // The hook reports low memory from its third call on, so loading starts normally and fails
    // part of the way through.
    setReserveInUseHook([&calls] { return ++calls >= 3; });
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    // The hook outlives this call and holds a reference to the local `calls`, so it has to be
    // cleared before the test returns.
    setReserveInUseHook({});
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Low memory - unable to completely load article" });
    // Two of the four lines are kept. The other two are lost, yet only one error is reported.
    EXPECT_EQ(session.articleText().count(), 2);
}

// --- MIME articles -------------------------------------------------------------------

struct MimeViewCase {
    const char* name;
    std::vector<std::string> article; // header, empty line, body, as sent
    Wrap wrap;
    Headers headers;
    Rot13 rot13;
    std::vector<std::string> want;
};

class FetchMime : public ArticleServer, public ::testing::WithParamInterface<MimeViewCase> { };

// Compares the complete display text, so a MIME header line that leaks into the short view fails a
// case as surely as a wrong decoding does.
TEST_P(FetchMime, BodyIsDecodedAndHeadersShowDecodedWords)
{
    const MimeViewCase& c = GetParam();
    // The case's lines go into the script as they are, so a body line that starts with a dot must
    // already have it doubled.
    std::string script = Greeting + "\nC: ARTICLE 100\nS: 220 100 <m@test.lan> article\n";
    for (const std::string& line : c.article)
        script += "S: " + line + "\n";
    script += "S: .\n" + Quit;
    serve(script);
    openOk();
    selectArticle100();
    session.fetchArticle(c.wrap, c.headers, c.rot13, 80);
    finish();
    EXPECT_TRUE(errors.empty());
    const ArticleText& text = session.articleText();
    EXPECT_EQ(std::vector<std::string>(text.lines().begin(), text.lines().end()), c.want);
}

// Must stand above `mimeViewCases`, which copies it during start-up in order of definition. In
// "..=20a" the extra dot goes first and then =20 becomes a space, which gives ". a".
const std::vector<std::string> QuotedPrintableArticle = { "From: =?ISO-8859-1?Q?J=F6rg?= <j@example.test>",
    "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=", "Newsgroups: misc.test", "MIME-Version: 1.0",
    "Content-Type: text/plain; charset=ISO-8859-1", "Content-Transfer-Encoding: quoted-printable", "",
    "Gr=FC=DFe aus K=F6ln", "..=20a line that began with a dot", "Hello =E9t=E9" };

// Joins the words with single spaces. In the wrap case 13 words take 13 * 5 + 12 = 77 characters
// and a 14th would make 83, so the second row gets the other 7. Counted in UTF-8 bytes, ten to a
// word, a row would end after 7 words.
std::string repeated(const std::string& word, int count)
{
    std::string text = word;
    for (int i = 1; i < count; ++i)
        text += " " + word;
    return text;
}

// In the full-header case `begin() + 6` takes the six header lines and stops before the empty one.
// The attachment's 9 bytes are its decoded size: 12 base64 characters without padding give 12 / 4
// * 3.
const MimeViewCase mimeViewCases[] = {
    { "ShortHeadersDecoded", QuotedPrintableArticle, Wrap::Off, Headers::Short, Rot13::Off,
        { "From: Jörg <j@example.test>", "Subject: Grüße", "", "Grüße aus Köln", ". a line that began with a dot",
            "Hello été" } },
    // Full headers show the header lines as they came; the body is decoded.
    { "FullHeadersAsTheyCame", QuotedPrintableArticle, Wrap::Off, Headers::Full, Rot13::Off,
        join(std::vector<std::string>(QuotedPrintableArticle.begin(), QuotedPrintableArticle.begin() + 6),
            { "", "Grüße aus Köln", ". a line that began with a dot", "Hello été" }) },
    // Rot 13 turns the decoded letters, not the quoted-printable code.
    { "Rot13OnTheDecodedText", QuotedPrintableArticle, Wrap::Off, Headers::Short, Rot13::On,
        { "From: Jörg <j@example.test>", "Subject: Grüße", "", "Teüßr nhf Xöya", ". n yvar gung ortna jvgu n qbg",
            "Uryyb égé" } },
    // 20 Cyrillic words of five letters: wrapped at 80 characters, not bytes.
    { "WrapCountsCharacters",
        { "Subject: wrap", "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
            "Content-Transfer-Encoding: 8bit", "", repeated("слово", 20) },
        Wrap::On, Headers::Short, Rot13::Off, { "Subject: wrap", "", repeated("слово", 13), repeated("слово", 7) } },
    // A folded encoded subject is joined before it is decoded.
    { "FoldedEncodedSubjectJoined",
        { "Subject: =?UTF-8?B?SsO2cmc=?=", "\t=?UTF-8?B?IE3DvGxsZXI=?=", "Keywords: plain", "MIME-Version: 1.0", "",
            "body" },
        Wrap::Off, Headers::Short, Rot13::Off, { "Subject: Jörg Müller", "Keywords: plain", "", "body" } },
    { "AttachmentListed",
        { "Subject: report", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
            "Content-Type: text/plain; charset=UTF-8", "", "See the report.", "--b",
            "Content-Type: application/pdf; name=\"report.pdf\"", "Content-Transfer-Encoding: base64", "",
            "JVBERi0xLjQK", "--b--" },
        Wrap::Off, Headers::Short, Rot13::Off,
        { "Subject: report", "", "See the report.", "", "[report.pdf: application/pdf, 9 bytes]" } },
    // No MIME header: 8-bit bytes and "=?" in the body stay as they came.
    { "PlainArticleUntouched", { "Subject: plain", "", "caf\xE9 =?UTF-8?Q?x?= =E9" }, Wrap::Off, Headers::Short,
        Rot13::Off, { "Subject: plain", "", "caf\xE9 =?UTF-8?Q?x?= =E9" } },
};
INSTANTIATE_TEST_SUITE_P(
    Mime, FetchMime, ::testing::ValuesIn(mimeViewCases), [](const auto& info) { return std::string(info.param.name); });

// An article whose end never comes (the connection closed or went silent):
// what came is shown, then a line that says it was cut off, which is also
// the status; no message box, and the progress display goes.
struct CutCase {
    const char* name;
    std::vector<std::string> sent; // after the 220 line
    // The last step of the script. A close ends the read at once, while silence ends it only when
    // the timeout runs out.
    const char* end; // "-- close" or "-- silent"
    Wrap wrap;
    std::vector<std::string> shown; // before the notice
};

// gtest finds this by argument lookup and prints a failing case by its name instead of dumping the
// bytes of the struct.
void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

class CutArticles : public ArticleServer, public ::testing::WithParamInterface<CutCase> { };

// A cut article is reported in the text, the status and the return value, but not as an error. The
// connection is given up, since what it might still deliver would belong to the old reply.
TEST_P(CutArticles, ShowWhatCameAndSayItWasCutOff)
{
    const CutCase& c = GetParam();
    std::string script = Greeting + "\nC: ARTICLE 100\nS: 220 100 <a@b> article\n";
    // Unlike the MIME cases, these lines bring their own "S: " or "R: " prefix, so that a case can
    // also send an unfinished line.
    for (const std::string& line : c.sent)
        script += line + "\n";
    serve(script + c.end + "\n");
    openOk();
    selectArticle100();
    // Lowered only after the session is open, so the greeting still has the usual time and the
    // silent case does not hold up the run.
    settings().timeout = 1; // the silent peer
    EXPECT_EQ(session.fetchArticle(c.wrap, Headers::Short, Rot13::Off, 80), NewsSession::Fetched::CutOff);
    EXPECT_FALSE(connection.isConnected());
    // An orderly close returns the server's answer to QUIT. Here the connection is already gone,
    // so there is no answer to return.
    EXPECT_EQ(session.close(), "");
    EXPECT_EQ(server->problems(), "");
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), ArticleCutOffNotice);
    // The notice is set off by one empty line, also when the cut came inside the header and no
    // separator had been shown yet.
    std::vector<std::string> want = c.shown;
    want.push_back("");
    want.push_back(ArticleCutOffNotice);
    std::vector<std::string> got(session.articleText().lines().begin(), session.articleText().lines().end());
    EXPECT_EQ(got, want);
}

// In the long-line case 255 characters wrap to 80 + 80 + 80 + 15, and the other 45 of the 300 are
// not shown. The MIME case shows that what arrived is still decoded although the end of the
// article is missing.
const CutCase cutCases[] = {
    { "PlainBody", { "S: Subject: cut", "S:", "S: first line", "S: second line" }, "-- close", Wrap::Off,
        { "Subject: cut", "", "first line", "second line" } },
    { "SilentInThePlainBody", { "S: Subject: cut", "S:", "S: first line" }, "-- silent", Wrap::Off,
        { "Subject: cut", "", "first line" } },
    { "InsideTheHeader", { "S: Subject: cut", "S: Keywords: one" }, "-- close", Wrap::Off,
        { "Subject: cut", "Keywords: one" } },
    // The part of a long line handed out before the close is shown, wrapped
    // as the rest: its first piece of 255 characters.
    { "InsideAWrappedLongLine", { "S: Subject: cut", "S:", "R: " + std::string(300, 'x') }, "-- close", Wrap::On,
        { "Subject: cut", "", std::string(80, 'x'), std::string(80, 'x'), std::string(80, 'x'),
            std::string(15, 'x') } },
    { "MimeBody",
        { "S: Subject: cut", "S: MIME-Version: 1.0", "S: Content-Transfer-Encoding: quoted-printable",
            "S:", "S: caf=C3=A9", "S: second" },
        "-- close", Wrap::Off, { "Subject: cut", "", "café", "second" } },
};
INSTANTIATE_TEST_SUITE_P(
    Cut, CutArticles, ::testing::ValuesIn(cutCases), [](const auto& info) { return std::string(info.param.name); });

// A MIME article is held whole while it is decoded: past the limit the rest
// is not fetched, the text says so first, and the next command connects
// again, so nothing of the rest is taken for its reply.
TEST_F(ArticleServer, MimeArticleOverTheLimitStopsThereWithANotice)
{
    const std::string base64Line(76, 'A');
    // Each line counts 77 bytes with its LF. Dividing the limit by that fills it, and the 1000
    // lines on top go about 77,000 bytes past it.
    const size_t lineCount = (MimeBodyLimitMegabytes << 20) / (base64Line.size() + 1) + 1000;
    // The readable text comes first and the large part after it, so the text has already arrived
    // when the limit is reached.
    std::string script = Greeting
        + "\nC: ARTICLE 100\nS: 220 100 <big@test.lan> article\nS: Subject: big\nS: MIME-Version: 1.0\n"
          "S: Content-Type: multipart/mixed; boundary=\"b\"\nS:\nS: --b\nS:\nS: the text\nS: --b\n"
          "S: Content-Type: application/octet-stream; name=\"big.bin\"\nS: Content-Transfer-Encoding: base64\nS:\n";
    // A script line is the 76 characters plus "S: " and the line end, 80 bytes in all. Reserving
    // them up front saves copying a script of many megabytes as it grows.
    script.reserve(script.size() + lineCount * (base64Line.size() + 4));
    for (size_t i = 0; i < lineCount; ++i)
        script += "S: " + base64Line + "\n";
    // After "-- accept" the script expects a second connection with its own greeting. Were the old
    // one used again, the unread base64 lines would be taken for the reply to the second ARTICLE.
    script += "S: --b--\nS: .\n-- accept\n" + Greeting
        + "\nC: ARTICLE 100\nS: 423 No such article number in this group\n" + Quit;
    serve(script);
    openOk();
    selectArticle100();
    // Stopping at the limit is the session's own choice, so the result is `Whole` and not
    // `CutOff`, which stands for a lost connection.
    EXPECT_EQ(session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80), NewsSession::Fetched::Whole);
    EXPECT_TRUE(errors.empty()) << errors.front();
    const ArticleText& text = session.articleText();
    ASSERT_GE(text.count(), 4);
    EXPECT_EQ(text.line(0), "Subject: big");
    EXPECT_EQ(text.line(2), articleOverLimitNotice());
    EXPECT_EQ(text.line(4), "the text");
    EXPECT_LE(text.mimeSource.size(), (MimeBodyLimitMegabytes << 20) + 200) << "the header and the body's limit";
    // A line that would pass the limit is left out, so the source can end up to one line of 77
    // bytes short of it.
    EXPECT_GT(text.mimeSource.size(), (MimeBodyLimitMegabytes << 20) - 100);
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    finish();
    // The error list holds just the second fetch's 423, which shows that the reply came from the
    // new connection and that the first fetch reported nothing.
    EXPECT_EQ(errors, std::vector<std::string> { "423 No such article number in this group" });
}

// The article as it came (dots unstuffed, lines ending in LF) is kept with
// its text, so its parts can be saved; a plain article keeps none, and the
// next fetch drops the last one's.
TEST_F(ArticleServer, MimeArticleKeepsItsSourceForSavingParts)
{
    // These are the lines as sent. The first part has no header of its own and is plain text; only
    // the second is an attachment.
    const std::vector<std::string> article
        = { "Subject: report", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b", "",
              "..dotted", "--b", "Content-Type: application/pdf; name=\"../report.pdf\"",
              "Content-Transfer-Encoding: base64", "", "JVBERi0xLjQK", "--b--" };
    std::string script = Greeting + "\nC: ARTICLE 100\nS: 220 100 <m@test.lan> article\n";
    for (const std::string& line : article)
        script += "S: " + line + "\n";
    script += "S: .\nC: ARTICLE <p@test.lan>\nS: 220 0 <p@test.lan> article\nS: Subject: plain\nS:\nS: body\nS: .\n"
        + Quit;
    serve(script);
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    std::string source;
    // The expected source differs from the lines sent in one place, the undoubled dot. Boundaries,
    // part headers and base64 stay encoded, because `mimeAttachments` parses them again later.
    for (const std::string& line : article)
        source += (line == "..dotted" ? std::string(".dotted") : line) + "\n";
    EXPECT_EQ(session.articleText().mimeSource, source);
    const std::vector<MimeAttachment> parts = mimeAttachments(session.articleText().mimeSource);
    // The text part is not counted as an attachment. The size is asserted because the next lines
    // index the list.
    ASSERT_EQ(parts.size(), 1u);
    // The name is handed on as the part's header gives it, path included, so a caller cannot take
    // it for a bare file name.
    EXPECT_EQ(parts[0].fileName, "../report.pdf");
    EXPECT_EQ(parts[0].content, "%PDF-1.4\n");

    // Fetching by id sends the id itself with ARTICLE instead of the number of the selected
    // article, and it replaces the text and the source of the article shown before.
    EXPECT_EQ(session.fetchArticleById("<p@test.lan>", Wrap::Off, Headers::Short, Rot13::Off, 80),
        NewsSession::Lookup::Shown);
    EXPECT_EQ(session.articleText().mimeSource, "");
    finish();
    EXPECT_TRUE(errors.empty());
}

} // namespace
