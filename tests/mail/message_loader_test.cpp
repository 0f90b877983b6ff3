/*
 * Feeds message text line by line to a MessageLoader and checks the display lines and header
 * values it leaves in an ArticleText. The table cases go through load(), which stops at the first
 * false from feed, and linesOf(), which collects the lines for comparison. One table covers plain
 * messages with their header values, another covers MIME messages and their decoded text. The
 * tests outside the tables check when feed ends, what finish adds, how long lines are cut and that
 * a message cut off anywhere still loads.
 */
#include "folder_lines.h"
#include "mail/message_loader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct LoadCase {
    const char* name;
    std::string bytes; // what follows the separator in the file
    Headers headers;
    std::vector<std::string> lines;
    // Compared field by field, so a field left empty here must also be empty in the result.
    ArticleHeaders values;
};

// Feeds the lines after the separator until the loader has had the message.
ArticleText load(const std::string& bytes, Headers headers)
{
    ArticleText text;
    // The loader writes into text through a reference, so text has to be declared first and
    // outlive it.
    MessageLoader loader(text, headers);
    for (const FolderLine& line : folderLines(bytes))
        if (!loader.feed(line.text, line.last))
            break;
    return text;
}

std::vector<std::string> linesOf(const ArticleText& text)
{
    std::vector<std::string> lines;
    for (int i = 0; i < text.count(); ++i)
        lines.push_back(text.line(i));
    return lines;
}

// Used with short and with full headers. The short form hides Message-ID, X-Mailer and References,
// yet both forms must yield the same values. The tab after the four letters of "body" runs to
// column 8, so it shows as four spaces.
const std::string header = "From: Alice <a@x>\r\nMessage-ID: <1@x>\r\nX-Mailer: m\r\nSubject: Hi\r\n"
                           "Reply-To: r@x\r\nReferences: <0@x>\r\n\r\nbody\tline\r\n";

// Filled by a lambda called on the spot, so that the object can be const. It must stand above
// loadCases, which copies it at start-up.
const ArticleHeaders headerValues = [] {
    ArticleHeaders values;
    values.from = "Alice <a@x>";
    values.messageId = "<1@x>";
    values.subject = "Hi";
    values.replyTo = "r@x";
    values.references = "<0@x>";
    return values;
}();

ArticleHeaders onlySubject(const std::string& subject)
{
    ArticleHeaders values;
    values.subject = subject;
    return values;
}

// In the last row the value is cut at 255 bytes: 200 of "s", the space of the continuation line
// and 54 of the 100 "t". The line shown is not extended by the continuation in either folding row.
const std::vector<LoadCase> loadCases = {
    { "short headers show what a reader needs", header, Headers::Short,
        { "From: Alice <a@x>", "Subject: Hi", "Reply-To: r@x", "", "body    line" }, headerValues },
    { "full headers show every line", header, Headers::Full,
        { "From: Alice <a@x>", "Message-ID: <1@x>", "X-Mailer: m", "Subject: Hi", "Reply-To: r@x", "References: <0@x>",
            "", "body    line" },
        headerValues },
    { "names match as the exact start of the line", "FROM: upper\r\nSubjects: plural\r\nDate\r\n\r\n", Headers::Short,
        { "Subjects: plural", "Date", "" },
        [] {
            // "Subjects:" starts with "Subject", which is enough to be shown and to fill the
            // value. "FROM:" differs in case and does neither, and "Date" without a colon is shown
            // but gives no value.
            ArticleHeaders values;
            values.subject = "plural";
            return values;
        }() },
    { "next separator ends the header", "Subject: S\r\nFrom b d\r\nmore\r\n", Headers::Full, { "Subject: S" },
        onlySubject("S") },
    { "next separator ends the body", "\r\nline\r\nFrom b d\r\nmore\r\n", Headers::Short, { "", "line" }, {} },
    { "quoted separator is body", "\r\n>From here\r\nFrom\r\n", Headers::Short, { "", ">From here", "From" }, {} },
    { "separator at the end of the file", "", Headers::Short, { "" }, {} },
    { "header at the end of the file", "Subject: S", Headers::Short, { "Subject: S" }, onlySubject("S") },
    { "no body after the empty line", "Subject: S\r\n\r\n", Headers::Short, { "Subject: S", "" }, onlySubject("S") },
    { "lf and lone cr", "Subject: S\n\nb1\rb2\n", Headers::Short, { "Subject: S", "", "b1", "b2" }, onlySubject("S") },
    { "no final line end", "\r\nlast", Headers::Short, { "", "last" }, {} },
    // A folded value goes on in its continuation lines, up to 255 bytes.
    { "folded values are unfolded",
        "Subject: a long\r\n subject\r\nX-Mailer: m\r\n not a value\r\nReferences: <1@x>\r\n\t<2@x>\r\n\r\n",
        Headers::Short, { "Subject: a long", "" },
        [] {
            // The continuation is joined with its own leading blank, a space here and a tab for
            // References. The one after X-Mailer belongs to a header without a value and must not
            // end up in the subject.
            ArticleHeaders values;
            values.subject = "a long subject";
            values.references = "<1@x>\t<2@x>";
            return values;
        }() },
    { "an unfolded value keeps 255 bytes",
        "Subject: " + std::string(200, 's') + "\r\n " + std::string(100, 't') + "\r\n\r\n", Headers::Short,
        { "Subject: " + std::string(200, 's'), "" }, onlySubject(std::string(200, 's') + " " + std::string(54, 't')) },
};

// Named in the test log instead of dumped as bytes.
void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class MessageLoaderCases : public testing::TestWithParam<LoadCase> { };

TEST_P(MessageLoaderCases, ShowsTheMessage)
{
    const LoadCase& c = GetParam();
    ArticleText text = load(c.bytes, c.headers);
    EXPECT_EQ(linesOf(text), c.lines);
    const ArticleHeaders& got = text.headers;
    const ArticleHeaders& want = c.values;
    // One check for each field, so that a failure names the field.
    EXPECT_EQ(got.from, want.from);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.subject, want.subject);
    EXPECT_EQ(got.keywords, want.keywords);
    EXPECT_EQ(got.summary, want.summary);
    EXPECT_EQ(got.replyTo, want.replyTo);
    EXPECT_EQ(got.newsgroups, want.newsgroups);
    EXPECT_EQ(got.references, want.references);
    EXPECT_EQ(got.distribution, want.distribution);
    EXPECT_EQ(got.messageId, want.messageId);
}

INSTANTIATE_TEST_SUITE_P(
    Message, MessageLoaderCases, testing::ValuesIn(loadCases), [](const testing::TestParamInfo<LoadCase>& info) {
        // gtest accepts only letters, digits and underscores in a test name, so "lf and lone cr"
        // becomes lf_and_lone_cr. Two names that differ only in other characters would collide.
        // The cast is needed because isalnum is undefined for a negative char.
        std::string name;
        for (char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The loader stops asking once the message ended: a line fed after that
// would belong to the next message.
TEST(MessageLoader, EndsAtTheFileEndAndAtTheNextSeparator)
{
    ArticleText text;
    MessageLoader loader(text, Headers::Short);
    EXPECT_TRUE(loader.feed("Subject: S", false));
    EXPECT_TRUE(loader.feed("", false));
    EXPECT_TRUE(loader.feed("b", false));
    // The separator ends the message and is not itself shown, as the next check confirms.
    EXPECT_FALSE(loader.feed("From x y", false));
    EXPECT_EQ(linesOf(text), (std::vector<std::string> { "Subject: S", "", "b" }));

    ArticleText other;
    MessageLoader atEnd(other, Headers::Short);
    // The last flag ends the message even in the middle of its header.
    EXPECT_FALSE(atEnd.feed("Subject: S", true));
}

// --- MIME messages ---------------------------------------------------------

struct MimeCase {
    const char* name;
    std::string bytes; // what follows the separator in the file
    Headers headers;
    std::vector<std::string> lines;
};

void PrintTo(const MimeCase& c, std::ostream* out)
{
    *out << c.name;
}

// The subject is folded, with encoded words in two charsets and the plain word "aus" between them,
// so one header tests decoding, joining and charset choice together.
const std::string QpHeader = "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <j@x>\r\n"
                             "Subject: =?UTF-8?B?R3LDvMOfZQ==?= aus\r\n =?ISO-8859-1?Q?K=F6ln?=\r\n"
                             "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n"
                             "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
// The "=" at the end of the first line is a soft break and joins it with the second. =3D is an
// equals sign and =09 a tab, which after the six columns of "= zwei" shows as two spaces.
const std::string QpBody = "Sch=F6ne Gr=FC=DFe,=\r\n und so weiter.\r\n=3D zwei=09Spalten\r\n";

// Full headers leave the encoded words as they are, but the body is still decoded. Encoded words
// are decoded in a short header even without MIME headers, but never in body text. An attachment
// is listed with its decoded size: JVBERg== holds 4 bytes.
const std::vector<MimeCase> mimeCases = {
    { "quoted printable latin1 with encoded words folded across lines", QpHeader + QpBody, Headers::Short,
        { "From: Jörg Müller <j@x>", "Subject: Grüße aus Köln", "", "Schöne Grüße, und so weiter.",
            "= zwei  Spalten" } },
    { "full headers show the header as it came", QpHeader + QpBody, Headers::Full,
        { "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <j@x>", "Subject: =?UTF-8?B?R3LDvMOfZQ==?= aus",
            " =?ISO-8859-1?Q?K=F6ln?=", "MIME-Version: 1.0", "Content-Type: text/plain; charset=ISO-8859-1",
            "Content-Transfer-Encoding: quoted-printable", "", "Schöne Grüße, und so weiter.", "= zwei  Spalten" } },
    { "next separator ends a mime body", QpHeader + QpBody + "From b " + "Mon, 1 Jan 1996 10:00:00 GMT\r\n\r\nnext\r\n",
        Headers::Short,
        { "From: Jörg Müller <j@x>", "Subject: Grüße aus Köln", "", "Schöne Grüße, und so weiter.",
            "= zwei  Spalten" } },
    { "encoded words without mime headers", "Subject: =?KOI8-R?B?8NLJ18XU?=\r\n\r\nplain =?x?Q?y?= body\r\n",
        Headers::Short, { "Subject: Привет", "", "plain =?x?Q?y?= body" } },
    { "base64 utf8 ended by the file end",
        "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "0J/RgNC40LLQtdGCLCDQvNC40YAh\r\n",
        Headers::Short, { "", "Привет, мир!" } },
    { "alternative shows the plain part",
        "Subject: alt\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\npreamble\r\n"
        "--b\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
        "plain ✓\r\n--b--\r\n",
        Headers::Short, { "Subject: alt", "", "plain ✓" } },
    { "html only shows the text of the html",
        "Subject: h\r\nMIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<p>Hallo <b>Zo&euml;</b></p>\r\n<blockquote>quoted</blockquote>\r\n",
        Headers::Short, { "Subject: h", "", "Hallo Zoë", "", "> quoted" } },
    { "mixed lists the attachment and shows a forwarded message",
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n\r\nfirst\r\n"
        "--m\r\nContent-Type: application/pdf; name=r.pdf\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n"
        "--m\r\nContent-Type: message/rfc822\r\n\r\nFrom: =?UTF-8?Q?Zo=C3=AB?= <z@x>\r\nSubject: inner\r\n\r\n"
        "inner text\r\n--m--\r\n",
        Headers::Short,
        { "", "first", "", "[r.pdf: application/pdf, 4 bytes]", "", "From: Zoë <z@x>", "Subject: inner", "",
            "inner text" } },
    { "no closing boundary shows what came",
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=m\r\n\r\n"
        "--m\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nst\xC3\xBC\x63k\r\n",
        Headers::Short, { "", "stück" } },
    { "mime header without a body", "Subject: S\r\nMIME-Version: 1.0\r\n", Headers::Short, { "Subject: S" } },
};

class MimeMessages : public testing::TestWithParam<MimeCase> { };

// Display lines are all that is compared here; header values of a MIME message have their own test
// below.
TEST_P(MimeMessages, ShowsTheDecodedMessage)
{
    const MimeCase& c = GetParam();
    ArticleText text = load(c.bytes, c.headers);
    EXPECT_EQ(linesOf(text), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, MimeMessages, testing::ValuesIn(mimeCases), [](const testing::TestParamInfo<MimeCase>& info) {
        // The same replacement as for the plain cases: spaces become underscores.
        std::string name;
        for (char c : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The header values keep the bytes of the file (a reply quotes the subject
// as it came), and the message as it came is kept for saving its parts.
TEST(MessageLoaderMime, KeepsTheBytesAsTheyCame)
{
    ArticleText text = load(QpHeader + QpBody + "From b x\r\n", Headers::Short);
    EXPECT_EQ(text.headers.subject, "=?UTF-8?B?R3LDvMOfZQ==?= aus");
    EXPECT_EQ(text.headers.from, "=?ISO-8859-1?Q?J=F6rg_M=FCller?= <j@x>");
    // The source is kept with LF line ends, so the expected text is converted the same way. It
    // stops before the separator that was fed after the body.
    std::string lf = QpHeader + QpBody;
    for (size_t at; (at = lf.find("\r\n")) != std::string::npos;)
        lf.replace(at, 2, "\n");
    EXPECT_EQ(text.mimeSource, lf);

    ArticleText plain = load("Subject: S\r\n\r\nbody\r\n", Headers::Short);
    // A message without MIME headers keeps no source.
    EXPECT_EQ(plain.mimeSource, "");
}

// A decoded line longer than a display line goes on in the next one, cut
// between characters; nothing of it is lost. Soft line breaks join the
// encoded lines into one text line first.
TEST(MessageLoaderMime, LongDecodedLineContinues)
{
    // The leading "xx" shifts the six-byte groups so that the 255-byte limit falls inside a
    // two-byte character.
    std::string encoded = "xx", want = "xx";
    for (int i = 0; i < 60; ++i) {
        encoded += "=C3=BCber-";
        // The literal is split because "b" and "e" are hex digits and would be read as part of the
        // \xBC escape.
        want += "\xC3\xBC"
                "ber-";
    }
    std::string body;
    // Cuts the text into pieces of 50 characters, each but the last ended by a soft break. After
    // the two leading characters the groups are 10 long, so each cut falls behind "be" and never
    // inside an escape.
    for (size_t at = 0; at < encoded.size(); at += 50)
        body += encoded.substr(at, 50) + (at + 50 < encoded.size() ? "=\r\n" : "\r\n");
    ArticleText text = load("MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
            + body,
        Headers::Short);
    // The empty line after the header and two lines of body; the short form shows none of these
    // MIME headers.
    ASSERT_EQ(text.count(), 3);
    EXPECT_EQ(text.line(0), "");
    // 2 + 42 * 6 bytes fit; the next "ü" would end past byte 255.
    EXPECT_EQ(text.line(1).size(), 254u);
    // Together the two lines must give back the whole text, with nothing lost or doubled at the
    // cut.
    EXPECT_EQ(text.line(1) + text.line(2), want);
}

// A message cut anywhere (a folder file ending mid-message) is still shown:
// the loader ends at every cut point and never hands out a line with a line
// end in it.
TEST(MessageLoaderMime, EveryCutOfTheFileEnds)
{
    const std::string whole = QpHeader + QpBody;
    // Runs from the empty text to the whole message, so it also cuts inside escapes, encoded words
    // and CR LF pairs.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        ArticleText text = load(whole.substr(0, cut), Headers::Short);
        for (const std::string& line : text.lines()) {
            EXPECT_EQ(line.find('\n'), std::string::npos) << "cut at " << cut;
            EXPECT_EQ(line.find('\r'), std::string::npos) << "cut at " << cut;
        }
    }
}

// A caller that stops feeding on a read error still gets what was held back.
TEST(MessageLoaderMime, FinishShowsWhatWasHeldBack)
{
    ArticleText text;
    MessageLoader loader(text, Headers::Short);
    EXPECT_TRUE(loader.feed("Subject: =?UTF-8?Q?caf=C3=A9?=", false));
    EXPECT_TRUE(loader.feed("MIME-Version: 1.0", false));
    EXPECT_TRUE(loader.feed("Content-Transfer-Encoding: base64", false));
    EXPECT_TRUE(loader.feed("", false));
    EXPECT_TRUE(loader.feed("b2sh", false));
    // The header is shown once the empty line has come, but the encoded body is held back until
    // the message ends.
    EXPECT_EQ(linesOf(text), (std::vector<std::string> { "Subject: café", "" }));
    loader.finish();
    // A second call must add nothing: the body appears once below.
    loader.finish();
    EXPECT_EQ(linesOf(text), (std::vector<std::string> { "Subject: café", "", "ok!" }));
}

} // namespace
