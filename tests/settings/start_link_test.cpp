/*
 * Runs texts through parseStartLink and checks the optional StartLink that comes back. An empty
 * result means the text is not a link; otherwise `kind` tells a group, an article or a mail apart,
 * and the remaining fields hold the decoded parts. A table covers the news and nntp forms together
 * with near misses, and a second test covers the query fields of mailto.
 */
#include "settings/start_link.h"

#include <gtest/gtest.h>

namespace {

TEST(StartLink, NewsNntpAndMailtoLinks)
{
    using Kind = StartLink::Kind;
    // The defaults let a row name just the fields its link fills. A link that sets a field its row
    // leaves out fails the comparison with "".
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
        // Not links, or not well formed: an ordinary host argument.
        { "news.example.org", false },
        { "news:", false },
        { "news:bad group", false },
        { "nntp:misc.test", false },
        { "nntp://host:port/misc.test", false },
        { "nntp://host:70000/misc.test", false },
        { "nntp:///misc.test", false },
        { "http://example.org/", false },
    };
    for (const Row& row : rows) {
        std::optional<StartLink> link = parseStartLink(row.text);
        // A fatal check: a row with the wrong outcome ends the test here, before the fields are
        // looked at.
        ASSERT_EQ(link.has_value(), row.isLink) << row.text;
        if (!link)
            continue;
        EXPECT_EQ(link->kind, row.kind) << row.text;
        EXPECT_EQ(link->host, row.host) << row.text;
        EXPECT_EQ(link->group, row.group) << row.text;
        EXPECT_EQ(link->messageId, row.messageId) << row.text;
    }
}

TEST(StartLink, MailtoFieldsArePercentDecoded)
{
    // The second cc is joined to the first with ", ". The unknown key and the piece without "="
    // are passed over and do not spoil the link.
    std::optional<StartLink> link
        = parseStartLink("mailto:ann@example.org,bob@example.org?subject=Hello%20there&cc=carl@example.org"
                         "&body=Line%201%0D%0ALine%202&unknown=x&cc=dora@example.org&bad%zz");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->kind, StartLink::Kind::Mail);
    EXPECT_EQ(link->to, "ann@example.org,bob@example.org");
    EXPECT_EQ(link->subject, "Hello there");
    EXPECT_EQ(link->cc, "carl@example.org, dora@example.org");
    EXPECT_EQ(link->body, "Line 1\r\nLine 2");

    // With nothing before the "?", the recipient comes from the `to` field.
    link = parseStartLink("MAILTO:?to=eve@example.org&subject=100%");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->to, "eve@example.org");
    EXPECT_EQ(link->subject, "100%") << "a % without two hex digits stays";
}

} // namespace
