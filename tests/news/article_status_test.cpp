#include <gtest/gtest.h>

#include "news/article_status.h"

namespace {

struct StatusCase {
    const char* name;
    std::string subject, author, date;
    std::string want;
};

class ArticleStatus : public ::testing::TestWithParam<StatusCase> { };

TEST_P(ArticleStatus, ShowsSubjectAuthorAndDate)
{
    const StatusCase& c = GetParam();
    ArticleItem item;
    item.subject = c.subject;
    item.author = c.author;
    item.date = c.date;
    EXPECT_EQ(articleStatusText(item), c.want);
}

const StatusCase statusCases[] = {
    { "Ascii", "Hello", "Ann", "Mon, 1 Jan 1996", "  Hello, by Ann,  Mon, 1 Jan 1996" },
    // The blank between two encoded words is not text.
    { "EncodedSubjectAndAuthor", "Re: =?UTF-8?B?R3LDvMOfZQ==?= =?ISO-8859-1?Q?aus_K=F6ln?=", "=?KOI8-R?B?8NLJ18XU?=",
        "d", "  Re: Grüßeaus Köln, by Привет,  d" },
    // The date is never header text to decode, and bytes that are no
    // encoded word stay as they came.
    { "OnlyWordsAreDecoded", "half =?bad", "", "=?UTF-8?Q?x?=", "  half =?bad, by ,  =?UTF-8?Q?x?=" },
    // Raw 8-bit bytes beside a word are read as Latin-1, as the window would
    // show them anyway.
    { "EightBitBesideAWord", "caf\xE9 =?UTF-8?Q?=E2=9C=93?=", "", "", "  caf\xC3\xA9 \xE2\x9C\x93, by ,  " },
};
INSTANTIATE_TEST_SUITE_P(News, ArticleStatus, ::testing::ValuesIn(statusCases),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
