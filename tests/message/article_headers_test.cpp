/*
 * Runs matchArticleHeader over a table of sample lines and checks which ArticleHeaders field each
 * one leads to, if any, and whether that header is shown in an article and in a message.
 */
#include "message/article_headers.h"

#include <gtest/gtest.h>

namespace {

TEST(ArticleHeaders, TheElevenNamesMatchAsTheExactStartOfALine)
{
    struct Row {
        const char* line;
        // A pointer to member names the field without an ArticleHeaders object, so it can be
        // compared directly with the one in the matched entry.
        std::string ArticleHeaders::*value; // nullptr: no header of the eleven
        bool shownInArticle;
        bool shownInMessage;
    };
    const Row rows[] = {
        { "From: Ann <ann@example.org>", &ArticleHeaders::from, true, true },
        { "Date: Mon, 1 Jan 1996 10:00:00 GMT", &ArticleHeaders::date, true, true },
        { "Subject: Hello", &ArticleHeaders::subject, true, true },
        { "Keywords: a, b", &ArticleHeaders::keywords, true, true },
        { "Summary: short", &ArticleHeaders::summary, true, true },
        { "Reply-To: ann@example.org", &ArticleHeaders::replyTo, false, true },
        { "Newsgroups: misc.test", &ArticleHeaders::newsgroups, false, false },
        { "References: <a@b>", &ArticleHeaders::references, false, false },
        { "Distribution: world", &ArticleHeaders::distribution, false, false },
        { "Message-ID: <a@b>", &ArticleHeaders::messageId, false, false },
        { "Followup-To: poster", &ArticleHeaders::followupTo, false, false },
        // The exact start, case included: a longer name matches its prefix.
        { "Fromage: cheese", &ArticleHeaders::from, true, true },
        { "from: ann", nullptr, false, false },
        { "Message-Id: <a@b>", nullptr, false, false },
        { " Subject: folded", nullptr, false, false },
        { "X-Subject: other", nullptr, false, false },
        { "", nullptr, false, false },
    };
    for (const Row& row : rows) {
        const ArticleHeaderName* header = matchArticleHeader(row.line);
        // A row without a field expects no match, so its two flags are not read, and the null
        // header must not reach the checks below.
        if (!row.value) {
            EXPECT_EQ(header, nullptr) << row.line;
            continue;
        }
        // This has to be an ASSERT because the next lines dereference header; a failure here ends
        // the test and leaves the later rows unchecked.
        ASSERT_NE(header, nullptr) << row.line;
        EXPECT_EQ(header->value, row.value) << row.line;
        EXPECT_EQ(header->shownInArticle, row.shownInArticle) << row.line;
        EXPECT_EQ(header->shownInMessage, row.shownInMessage) << row.line;
    }
}

} // namespace
