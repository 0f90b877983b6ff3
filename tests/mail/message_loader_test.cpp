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
    ArticleHeaders values;
};

// Feeds the lines after the separator until the loader has had the message.
ArticleText load(const std::string& bytes, Headers headers)
{
    ArticleText text;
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

const std::string header = "From: Alice <a@x>\r\nMessage-ID: <1@x>\r\nX-Mailer: m\r\nSubject: Hi\r\n"
                           "Reply-To: r@x\r\nReferences: <0@x>\r\n\r\nbody\tline\r\n";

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
    EXPECT_FALSE(loader.feed("From x y", false));
    EXPECT_EQ(linesOf(text), (std::vector<std::string> { "Subject: S", "", "b" }));

    ArticleText other;
    MessageLoader atEnd(other, Headers::Short);
    EXPECT_FALSE(atEnd.feed("Subject: S", true));
}

} // namespace
