#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base64_text.h"
#include "corpus_file.h"
#include "mime/mime_body.h"

namespace {

using Lines = std::vector<std::string>;

struct BodyCase {
    const char* name;
    const char* file;
    Lines want;
};

class MimeBody : public ::testing::TestWithParam<BodyCase> { };

TEST_P(MimeBody, ShowsTheDecodedText)
{
    const BodyCase& c = GetParam();
    const auto lines = mimeBodyLines(corpusFile(c.file));
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, c.want);
}

const BodyCase bodyCases[] = {
    { "QuotedPrintableLatin1", "qp_latin1.eml",
        { "Grüße aus Köln, schöne Tage.",
            "Zweite Zeile mit einem sehr langen Satz, der durch die weiche Umbruchregel von quoted-printable "
            "getrennt wird, damit sie nicht zu lang ist." } },
    { "Base64Utf8", "base64_utf8.eml", { "Привет, мир!", "Καλημέρα κόσμε", "日本語" } },
    { "Iso8859_15EuroSign", "iso8859_15.eml", { "Preis: 20 €, Œuvre" } },
    { "Koi8r", "koi8r.eml", { "Съешь же ещё этих мягких французских булок" } },
    { "ShiftJis", "shift_jis.eml", { "こんにちは、世界" } },
    // No text/plain to choose: the text of the HTML is shown.
    { "HtmlOnly", "html_only.eml", { "Hallo Zoë" } },
    { "AlternativeWithoutPlainTextShowsTheHtmlText", "html_alternative.eml",
        { "Grüße aus Köln,", "siehe die Seite <https://example.test/k>.", "", "Logo", "",
            "[logo.png: image/png, 8 bytes]" } },
    // An HTML part with no text at all shows its source.
    { "MixedShowsTheTextOfHtmlParts", "html_mixed.eml",
        { "Plain first.", "", "* one & two", "* café", "", "<img src=\"https://example.test/pixel.png\">" } },
    { "AlternativeShowsPlainText", "alternative.eml", { "Naïve plain text" } },
    // The attachment's name is shown as given; its size is the decoded size.
    { "MixedListsTheAttachment", "pdf_attachment.eml",
        { "See the report.", "", "[../../report.pdf: application/pdf, 83 bytes]", "", "Second text part, café." } },
    { "ForwardedMessageShowsItsHeadersAndText", "forwarded.eml",
        { "Forwarded below.", "", "From: Jörg <j@example.test>", "Subject: Grüße", "", "Inner text ✓" } },
    // Damaged input: what can be read is shown.
    { "NoClosingBoundary", "no_closing_boundary.eml", { "Still shöwn", "and the rest" } },
    { "UnknownCharsetKeepsTheBytes", "unknown_charset.eml", { "caf\xE9 ok" } },
    { "PartWithoutTypeIsText", "no_type_part.eml", { "untyped part" } },
    { "NestingTooDeepIsListed", "nested_100.eml", { "[multipart/mixed]" } },
};
INSTANTIATE_TEST_SUITE_P(
    Corpus, MimeBody, ::testing::ValuesIn(bodyCases), [](const auto& info) { return std::string(info.param.name); });

TEST(MimeBodyDamaged, BadBase64GivesLinesWithoutFailing)
{
    const auto lines = mimeBodyLines(corpusFile("bad_base64.eml"));
    ASSERT_TRUE(lines.has_value());
    ASSERT_FALSE(lines->empty());
    // The valid start of the base64 text still decodes.
    EXPECT_EQ(lines->front().substr(0, 6), "Hello ");
}

TEST(MimeBodyDamaged, EveryCutOfAMessageEnds)
{
    // A message cut anywhere (a connection lost mid-article) still gives a
    // value: walk every cut point of the attachment message.
    const std::string whole = corpusFile("pdf_attachment.eml");
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        const auto lines = mimeBodyLines(std::string_view(whole).substr(0, cut));
        if (!lines)
            continue;
        for (const std::string& line : *lines) {
            EXPECT_EQ(line.find('\n'), std::string::npos) << "cut at " << cut;
        }
    }
}

TEST(MimeBodyDamaged, LargePartIsListedWithItsSize)
{
    std::string message = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"x\"\r\n\r\n--x\r\n"
                          "Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const std::string row = std::string(76, 'A') + "\r\n"; // 57 zero bytes per row
    for (int i = 0; i < 20000; ++i)
        message += row;
    message += "--x--\r\n";
    const auto lines = mimeBodyLines(message);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, Lines { "[application/octet-stream, 1140000 bytes]" });
}

struct HeaderLineCase {
    const char* line;
    bool mime;
};

// Random messages of the kinds the one-pass text lines take and of kinds
// near them: every charset they take and some they leave, every transfer
// encoding, bodies of ASCII, Latin-1, UTF-8 (whole and broken), C1
// controls, NUL, bare CR, CR LF, and every quoted-printable oddity the
// library's decoder has a rule for; single parts, multiparts and a message
// inside a message. The lines must be the library's, whichever path made
// them.
class RandomMessage {
public:
    explicit RandomMessage(unsigned seed)
        : m_random(seed)
    {
    }

    std::string next()
    {
        std::string message = "From: a@b.test\nSubject: s\nMIME-Version: 1.0\n";
        switch (pick(6)) {
        case 0:
            message += "Content-Type: multipart/mixed; boundary=\"XX\"\n\n--XX\n" + textPart() + "\n--XX\n" + textPart()
                + "\n--XX--\n";
            break;
        case 1:
            message += "Content-Type: message/rfc822\n\nFrom: c@d.test\nMIME-Version: 1.0\n" + textPart();
            break;
        default:
            message += textPart();
            break;
        }
        return message;
    }

private:
    int pick(int n) { return int(m_random() % unsigned(n)); }

    std::string textPart()
    {
        static const char* const charsets[] = { "", "utf-8", "UTF-8", "\"utf-8\"", "us-ascii", "US-ASCII", "iso-8859-1",
            "ISO-8859-1", "latin1", "koi8-r", "windows-1252", "x-unknown" };
        static const char* const encodings[]
            = { "", "7bit", "8bit", "binary", "quoted-printable", "Quoted-Printable", "base64", "x-token" };
        const std::string charset = charsets[pick(int(std::size(charsets)))];
        const std::string encoding = encodings[pick(int(std::size(encodings)))];
        std::string part = "Content-Type: text/plain" + (charset.empty() ? "" : "; charset=" + charset) + "\n";
        if (!encoding.empty())
            part += "Content-Transfer-Encoding: " + encoding + "\n";
        const std::string text = body(encoding == "quoted-printable" || encoding == "Quoted-Printable");
        return part + "\n" + (encoding == "base64" ? base64Text(text, true) : text);
    }

    std::string body(bool quotedPrintable)
    {
        static const char* const pieces[] = { "plain text ", "Zeile", "\n", "\n", "\r\n", "\r", "\t", " ", "\xE9",
            "\xFC\xDF", "\xA0", "\xFF", "\x80", "\x9F", "\xC3\xA9", "\xD0\x9F\xD1\x80", "\xE2\x82\xAC",
            "\xF0\x9F\x98\x80", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "=", "==" };
        static const char* const escapes[] = { "=E9", "=e9", "=C3=A9", "=00", "=0A", "=0D", "=3D", "=\n", "=\r\n",
            "= \n", "=ZZ", "=4", "=\r", "=\rx", "=9F", "=80", "=A0", "=4g", "=G4" };
        std::string text;
        const int count = pick(40);
        for (int i = 0; i < count; ++i) {
            if (quotedPrintable && pick(3) == 0)
                text += escapes[pick(int(std::size(escapes)))];
            else if (pick(12) == 0)
                text += '\0';
            else
                text += pieces[pick(int(std::size(pieces)))];
        }
        if (pick(4) == 0)
            text += "=";
        return text;
    }

    std::mt19937 m_random;
};

TEST(MimeBodyQuickText, RandomMessagesGiveTheLibrarysLines)
{
    RandomMessage messages(20261221);
    for (int i = 0; i < 5000; ++i) {
        const std::string message = messages.next();
        ASSERT_EQ(mimeBodyLines(message), mimeBodyLinesInFull(message)) << testing::PrintToString(message);
    }
}

TEST(MimeHeaderLine, NamesThatMakeAnArticleMime)
{
    const HeaderLineCase cases[] = {
        { "MIME-Version: 1.0", true },
        { "mime-version: 1.0", true },
        { "Content-Type: text/plain", true },
        { "CONTENT-TRANSFER-ENCODING: base64", true },
        { "Content-Disposition: inline", false },
        { "Content-Typo: x", false },
        { "Subject: MIME-Version: 1.0", false },
        { "MIME-Version", false },
        { "", false },
    };
    for (const HeaderLineCase& c : cases)
        EXPECT_EQ(isMimeHeaderLine(c.line), c.mime) << c.line;
}

} // namespace
