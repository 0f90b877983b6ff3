/*
 * Checks parseStartLink against link texts and the fields expected from them. The first test
 * covers news: and nntp: links, where a text is no link, a group, an article or a refusal. The
 * other two cover mailto:, first how its fields are decoded and joined, then how control
 * characters are taken out of them. Failures in the tables show the row's text or name.
 */
#include "settings/start_link.h"

#include <gtest/gtest.h>

namespace {

TEST(StartLink, NewsNntpAndMailtoLinks)
{
    using Kind = StartLink::Kind;
    // Fields a row leaves out are expected empty, so a Refused row also demands that no host,
    // group or message identifier is filled in.
    struct Row {
        const char* text;
        bool isLink;
        Kind kind = Kind::Group;
        const char* host = "";
        const char* group = "";
        const char* messageId = "";
    };
    const Row rows[] = {
        { "news:comp.lang.c", true, Kind::Group, "", "comp.lang.c" },
        { "NEWS:alt.test", true, Kind::Group, "", "alt.test" },
        { "news:<abc.12@example.org>", true, Kind::Article, "", "", "<abc.12@example.org>" },
        { "news:abc.12@example.org", true, Kind::Article, "", "", "<abc.12@example.org>" },
        { "news:%3Cabc%40x.org%3E", true, Kind::Article, "", "", "<abc@x.org>" },
        { "news://news.example.org/misc.test", true, Kind::Group, "news.example.org", "misc.test" },
        { "news://news.example.org:1119/misc.test", true, Kind::Group, "news.example.org:1119", "misc.test" },
        { "news://news.example.org/", true, Kind::Group, "news.example.org", "" },
        { "news:*", true, Kind::Group, "", "" },
        { "nntp://news.example.org/misc.test/1234", true, Kind::Group, "news.example.org", "misc.test" },
        { "nntp://127.0.0.1:119/alt.test", true, Kind::Group, "127.0.0.1:119", "alt.test" },
        // Not links: an ordinary host argument.
        { "news.example.org", false },
        { "http://example.org/", false },
        // Links that are not well formed: refused, never a host argument.
        { "news:", true, Kind::Refused },
        { "news:bad group", true, Kind::Refused },
        { "nntp:misc.test", true, Kind::Refused },
        { "nntp://host:port/misc.test", true, Kind::Refused },
        { "nntp://host:70000/misc.test", true, Kind::Refused },
        { "nntp:///misc.test", true, Kind::Refused },
        // A message identifier is "<...@...>" with no blank or control
        // character: a line break would end the ARTICLE command and start
        // another in the user's session.
        { "news:<a@b>%0D%0AQUIT", true, Kind::Refused },
        { "news:<a%0D%0APOST%0D%0A@b>", true, Kind::Refused },
        { "news:a@b%0AQUIT", true, Kind::Refused },
        { "news:<a%00@b>", true, Kind::Refused },
        { "news:<a%09b@example.org>", true, Kind::Refused },
        { "news:<a%20b@example.org>", true, Kind::Refused },
        { "news:<@example.org>", true, Kind::Refused },
        { "news:<abc@example.org", true, Kind::Refused },
        { "news://news.example.org/<a@b>%0D%0AQUIT", true, Kind::Refused },
        { "news:misc.test%0D%0AQUIT", true, Kind::Refused },
    };
    for (const Row& row : rows) {
        std::optional<StartLink> link = parseStartLink(row.text);
        EXPECT_EQ(link.has_value(), row.isLink) << row.text;
        // Without a link there is nothing to dereference; a link where none was expected is
        // already reported above and has no fields to compare.
        if (!link || !row.isLink)
            continue;
        EXPECT_EQ(link->kind, row.kind) << row.text;
        EXPECT_EQ(link->host, row.host) << row.text;
        EXPECT_EQ(link->group, row.group) << row.text;
        EXPECT_EQ(link->messageId, row.messageId) << row.text;
        EXPECT_EQ(link->refusal.empty(), row.kind != Kind::Refused) << row.text;
        // The cast matters where char is signed: a byte such as 0xE9 would be negative and count
        // as below the blank.
        for (char c : link->refusal)
            EXPECT_GE(static_cast<unsigned char>(c), ' ') << row.text << ": the refusal shows the value in one line";
    }
}

TEST(StartLink, MailtoFieldsArePercentDecoded)
{
    // The unknown field and the broken escape in bad%zz must not spoil the rest: the cc between
    // them still counts.
    std::optional<StartLink> link
        = parseStartLink("mailto:ann@example.org,bob@example.org?subject=Hello%20there&cc=carl@example.org"
                         "&body=Line%201%0D%0ALine%202&unknown=x&cc=dora@example.org&bad%zz");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, StartLink::Kind::Mail);
    EXPECT_EQ(link->to, "ann@example.org,bob@example.org");
    EXPECT_EQ(link->subject, "Hello there");
    // Repeated fields are joined with a comma and a blank, while the comma inside the address part
    // stays as written.
    EXPECT_EQ(link->cc, "carl@example.org, dora@example.org");
    EXPECT_EQ(link->body, "Line 1\r\nLine 2");

    // With no address before the question mark, the recipient comes from the query alone and
    // starts without a separator.
    link = parseStartLink("MAILTO:?to=eve@example.org&subject=100%");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->to, "eve@example.org");
    EXPECT_EQ(link->subject, "100%") << "a % without two hex digits stays";
}

// A mailto: value with a line break would add a header (Bcc:), a second
// message after "." or an RCPT of its own: every field is one line.
TEST(StartLink, MailtoValuesLoseTheirControlCharacters)
{
    struct Row {
        const char* name;
        const char* text;
        const char* to = "";
        const char* cc = "";
        const char* subject = "";
        const char* body = "";
    };
    // Control characters are removed after decoding, with nothing put in their place:
    // Lunch%0D%0ABcc: becomes LunchBcc:, still one line. %7F goes too, though it lies above the
    // blank. In the body each LF, CR or CRLF becomes one CRLF, so one%0Atwo%0Dthree%0D%0A has
    // three line ends, not four.
    const Row rows[] = {
        { .name = "BccInTheSubject",
            .text = "mailto:ann@example.org?subject=Lunch%0D%0ABcc:%20eve@evil.example",
            .to = "ann@example.org",
            .subject = "LunchBcc: eve@evil.example" },
        { .name = "SecondTransactionInTheBody",
            .text = "mailto:ann@example.org?body=Hi%0D%0A.%0D%0AMAIL%20FROM:<eve@evil.example>%0D%0A",
            .to = "ann@example.org",
            .body = "Hi\r\n.\r\nMAIL FROM:<eve@evil.example>\r\n" },
        { .name = "RcptInTheCc",
            .text = "mailto:ann@example.org?cc=bob@example.org%0D%0ARCPT%20TO:<eve@evil.example>",
            .to = "ann@example.org",
            .cc = "bob@example.orgRCPT TO:<eve@evil.example>" },
        { .name = "HeaderInTheAddress",
            .text = "mailto:ann@example.org%0ABcc:eve@evil.example?to=bob@example.org%0D",
            .to = "ann@example.orgBcc:eve@evil.example, bob@example.org" },
        { .name = "OtherControlCharacters",
            .text = "mailto:?to=a%00nn@example.org&subject=%1BTab%09and%7FDel",
            .to = "ann@example.org",
            .subject = "TabandDel" },
        // The body keeps its lines, whatever ends them, and its tabs.
        { .name = "BodyLineEnds",
            .text = "mailto:ann@example.org?body=one%0Atwo%0Dthree%0D%0A%09four%00%1B",
            .to = "ann@example.org",
            .body = "one\r\ntwo\r\nthree\r\n\tfour" },
    };
    for (const Row& row : rows) {
        std::optional<StartLink> link = parseStartLink(row.text);
        // A missing link ends the whole test here, because the checks below dereference it.
        ASSERT_TRUE(link) << row.name;
        EXPECT_EQ(link->kind, StartLink::Kind::Mail) << row.name;
        EXPECT_EQ(link->to, row.to) << row.name;
        EXPECT_EQ(link->cc, row.cc) << row.name;
        EXPECT_EQ(link->subject, row.subject) << row.name;
        EXPECT_EQ(link->body, row.body) << row.name;
    }
}

} // namespace
