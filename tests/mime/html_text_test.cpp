/*
 * Checks the plain text lines that htmlTextLines makes from HTML. A table fixes the exact lines
 * for ordinary markup, blank lines included, and a second test fixes that HTML with nothing to
 * show gives no value rather than an empty list. The tests of hostile input check what must hold
 * however far the parser gets: a value comes back, the text before the trouble is there, and no
 * line holds a line end or NUL.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mime/html_text.h"

namespace {

using Lines = std::vector<std::string>;

struct HtmlCase {
    const char* name;
    std::string html;
    Lines want;
};

class HtmlText : public ::testing::TestWithParam<HtmlCase> { };

TEST_P(HtmlText, ShowsTheText)
{
    const HtmlCase& c = GetParam();
    const auto lines = htmlTextLines(c.html);
    // ASSERT leaves the test here, so the empty optional is never read below.
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, c.want);
}

// The expected lines carry the layout rules. A paragraph is set off by a blank line, a div only by
// a line end. Cells are joined by " | " and empty ones dropped: "a.txt", "" and "3" give "a.txt |
// 3". Quoted lines get one ">" per level and then a blank, but an empty quoted line has no blank
// after it. Text after a break in a list item lines up under the item's text, three columns in for
// "2. ". A link's address is added unless the text already shows it or it is only an anchor.
const HtmlCase htmlCases[] = {
    { "ParagraphsAndBreaks", "<p>one<br>two</p><p>three</p>four<br><br>five<div>six</div>",
        { "one", "two", "", "three", "", "four", "", "five", "six" } },
    { "WhiteSpaceCollapses", "<p>  many\r\n\t spaces   <b>bold</b>,\n<i>it</i>. </p>\n\n<p>\n next\n</p>",
        { "many spaces bold, it.", "", "next" } },
    { "NoBreakSpacesIndent", "<p>&nbsp;&nbsp;two&nbsp; in</p>", { "  two  in" } },
    { "PreKeptAsItStands", "<p>x</p><pre>\n  indented  <b>bold</b>\n\n\tcode &lt;b&gt;\n</pre>after",
        { "x", "", "  indented  bold", "", "\tcode <b>", "", "after" } },
    { "Entities", "<p>&amp; &eacute; &#x263A; &#233; &lt;tag&gt; &quot;q&quot; &unknown;</p>",
        { "& é ☺ é <tag> \"q\" &unknown;" } },
    { "ScriptStyleAndHeadShowNothing",
        "<html><head><title>Title</title><style>p { color: red }</style></head><body>"
        "<script>document.write('no')</script><p>shown</p><style>.a {}</style><!-- note --></body></html>",
        { "shown" } },
    { "ListItems", "<ul><li>one</li><li>two<ul><li>inner</li></ul></li></ul><ol><li>first<li>second<br>more</ol>",
        { "* one", "* two", "  * inner", "", "1. first", "2. second", "   more" } },
    { "LinkTextDiffersFromItsAddress", "<p>See <a href=\" https://example.test/a?b=1&amp;c \">the page</a>.</p>",
        { "See the page <https://example.test/a?b=1&c>." } },
    { "LinkTextIsItsAddress",
        "<p><a href=\"https://example.test/\">https://example.test/</a> or "
        "<a href=\"mailto:zoe@example.test\">zoe@example.test</a></p>",
        { "https://example.test/ or zoe@example.test" } },
    { "LinkAtTheStartOfAQuotedItem",
        "<p>x</p><blockquote><ul><li><a href=\"https://example.test/\">https://example.test/</a></ul></blockquote>",
        { "x", "", "> * https://example.test/" } },
    { "LinkWithoutTextOrToAnAnchor", "<a href=\"https://example.test/\"></a> <a href=\"#top\">top</a>",
        { "<https://example.test/> top" } },
    { "ImagesShowTheirAltText",
        "<p><img src=\"cid:logo\" alt=\"Logo\"> text <img src=\"x.png\"><img alt=\"a\">b<img alt=\" \">c</p>"
        "<a href=\"https://example.test/\"><img src=\"home.png\" alt=\"Home\"></a>",
        { "Logo text a bc", "", "Home <https://example.test/>" } },
    { "NestedBlockquote",
        "<p>Zoë wrote:</p><blockquote><p>outer</p><blockquote>inner</blockquote>back</blockquote><p>reply</p>",
        { "Zoë wrote:", "", "> outer", ">", ">> inner", ">", "> back", "", "reply" } },
    { "QuotedPreAndBreaks", "<blockquote><pre>a\r\n  b</pre>c<br><br>d</blockquote>",
        { "> a", ">   b", ">", "> c", ">", "> d" } },
    { "Table",
        "<table><tr><th>Name</th><th>Size</th></tr><tr><td>a.txt</td><td></td><td>3</td></tr>"
        "<tr><td>only</td></tr></table><p>end</p>",
        { "Name | Size", "a.txt | 3", "only", "", "end" } },
    { "HeadingsAndRule", "<h1>Title</h1>text<hr>after", { "Title", "", "text", "", "after" } },
    // The text is UTF-8 already: a charset in the document changes nothing.
    { "MetaCharsetIsIgnored", "<html><head><meta charset=\"iso-8859-1\"></head><body>Zoë</body></html>", { "Zoë" } },
    { "InvalidUtf8ReadAsWindows1252", "<p>caf\xE9 \x80 Zo\xC3\xAB \xC3</p>", { "café € Zoë Ã" } },
    { "UnclosedTags", "<p>one<p>two <b>bold <i>both<div>block<ul><li>item<td>cell",
        { "one", "", "two bold both", "block", "", "* item cell" } },
};
INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlText, ::testing::ValuesIn(htmlCases), [](const auto& info) { return std::string(info.param.name); });

// No text at all: the caller shows the source instead.
TEST(HtmlTextNothing, GivesNoLines)
{
    // An image without alt text and a title in the head count as nothing, just as an empty
    // document does.
    for (const char* html : { "", "   \r\n", "<p></p>", "<!-- only a note -->", "<script>x()</script>",
             "<img src=\"x.png\">", "<html><head><title>T</title></head></html>" })
        EXPECT_FALSE(htmlTextLines(html).has_value()) << html;
}

// A failed ASSERT leaves only this function; the calling test goes on with its own checks.
void expectDisplayLines(const Lines& lines)
{
    for (const std::string& line : lines) {
        // The length 3 is needed: without it the string would end before its NUL and only CR and
        // LF would be looked for.
        ASSERT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos) << line;
    }
}

TEST(HtmlTextHostile, DeepNestingEnds)
{
    // Each entry is put between "<" and ">", so "ul><li" becomes "<ul><li>" and one round can open
    // two or three levels.
    for (const char* tag : { "div", "blockquote", "ul><li", "table><tr><td", "a href=x" }) {
        std::string html = "<p>before</p>";
        for (int i = 0; i < 10000; ++i)
            html += std::string("<") + tag + ">";
        html += "deep text";
        // The parser stops at its nesting limit; what it read before shows.
        const auto lines = htmlTextLines(html);
        ASSERT_TRUE(lines.has_value()) << tag;
        expectDisplayLines(*lines);
        // Only the first line is compared, because "deep text" may lie beyond the point where the
        // parser stops.
        EXPECT_EQ(lines->front(), "before") << tag;
    }
}

TEST(HtmlTextHostile, NulBytesAndLineEndsNeverReachALine)
{
    // The length must be given, as the literal holds NULs and would otherwise end after "<p>a". 49
    // is its full length without the closing NUL and has to follow any change to the text.
    const std::string html("<p>a\0b</p><pre>x\0\ry\r\n\0</pre><a href=\"u\0\nv\">t\0</a>", 49);
    const auto lines = htmlTextLines(html);
    ASSERT_TRUE(lines.has_value());
    expectDisplayLines(*lines);
    // Only the first letter is fixed; how much of the text after the NUL is kept is left open.
    EXPECT_EQ(lines->front().substr(0, 1), "a");
}

TEST(HtmlTextHostile, LargePartEnds)
{
    // 50 MB of paragraphs, every tag left open in the last one.
    const std::string paragraph = "<p>word <b>bold</b> &amp; more</p>\n";
    std::string html;
    // A paragraph is 35 bytes, so count is 1497965. The 16 spare bytes reserved below take the 12
    // of the unclosed last paragraph without another allocation.
    const size_t count = (50u << 20) / paragraph.size();
    html.reserve(count * paragraph.size() + 16);
    for (size_t i = 0; i < count; ++i)
        html += paragraph;
    html += "<p><b><i>end";
    const auto lines = htmlTextLines(html);
    ASSERT_TRUE(lines.has_value());
    // There are count + 1 paragraphs with a blank line between neighbours, so 2 * (count + 1) - 1
    // lines. From the back these are "end", a blank line and the last full paragraph, which is why
    // the check below looks at size - 3.
    ASSERT_EQ(lines->size(), 2 * (count + 1) - 1);
    EXPECT_EQ(lines->front(), "word bold & more");
    EXPECT_EQ((*lines)[lines->size() - 3], "word bold & more");
    EXPECT_EQ(lines->back(), "end");
}

TEST(HtmlTextHostile, LargeTextIsCutByTheParser)
{
    // One text of 50 MB: the parser stops at its limit for one text and
    // what it read shows.
    const std::string html = "<p>" + std::string(50u << 20, 'x');
    const auto lines = htmlTextLines(html);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 1u);
    // A lower bound only: the exact length is the parser's limit, not a rule of this code. The
    // check after it shows that no message or stray byte was mixed into the text.
    EXPECT_GT(lines->front().size(), 1000000u);
    EXPECT_EQ(lines->front().find_first_not_of('x'), std::string::npos);
}

} // namespace
