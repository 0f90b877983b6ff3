// A score file applied to the scan of a seeded group on the stack's INN, from
// the overview and from the header batches alike: the killed article is not
// listed, low ones are listed read, the high one is marked, a rule on a
// header the overview lacks (Newsgroups) is fetched with XHDR, a section for
// other groups does not apply, and NEWS.INI keeps killed and low articles
// read so the next scan does not list them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "news/news_session.h"
#include "news_fixture.h"
#include "support/stack.h"

namespace {

const char* const Group = "alt.test.corvane";
// The group's seeded articles 1 to 13 (1 is cross-posted from misc.test).
constexpr int32_t SeededArticles = 13;

const char* const Rules = "[alt.test.*]\n"
                          "% kills 2\n"
                          "Score: -9999\n"
                          "From: lena\\.castro@example\\.test\n"
                          "% 4 and 5 low\n"
                          "Score: -5\n"
                          "Subject: ^Corvane test 0[34]$\n"
                          "% 11 high, by the overview's Message-ID\n"
                          "Score: 10\n"
                          "Message-ID: ^<alt\\.10@seed\\.test\\.lan>$\n"
                          "% 1 low, by a header only XHDR gives\n"
                          "Score: -20\n"
                          "Newsgroups: misc\\.test\n"
                          "[misc.*]\n"
                          "Score: -9999\n"
                          "Subject: Corvane\n";

struct Listed {
    bool read = false;
    bool high = false;
};

class ScoredScan : public NewsTest {
protected:
    void SetUp() override
    {
        NewsTest::SetUp();
        settings().nntpHost = stackValue("CORVANE_NNTP_HOST");
        settings().timeout = 30;
        dir.write("SCORE", Rules);
    }

    // Scans the group from the read state in `newsIni` and saves the state
    // to OUT.INI; the seeded articles listed, by number.
    std::map<int32_t, Listed> scan(const std::string& newsIni)
    {
        Connection link;
        NewsSession session(link);
        dir.write("IN.INI", newsIni);
        session.loadReadState(dir.file("IN.INI"));
        EXPECT_TRUE(session.open().ok);
        session.selectGroup(0);
        session.scanGroup();
        std::map<int32_t, Listed> listed;
        for (int i = 0; i < session.articles().count(); ++i) {
            const ArticleItem& item = session.articles().at(i);
            if (item.number > SeededArticles)
                continue;
            listed[item.number] = { session.isArticleRead(i), item.high };
            // The list line shows the high mark after the read mark.
            EXPECT_EQ(session.formatArticleLine(i, 1, 255, 30).substr(0, 2),
                std::string(listed[item.number].read ? "\xBB" : " ") + (item.high ? "*" : " "));
        }
        session.saveReadState(dir.file("OUT.INI"));
        session.close();
        return listed;
    }
};

TEST_F(ScoredScan, KillsMarksReadAndMarksHighFromOverviewAndHeaderBatches)
{
    CORVANE_REQUIRE_STACK();
    for (const bool overview : { true, false }) {
        SCOPED_TRACE(overview ? "overview" : "header batches");
        settings().overview = overview;
        errors.clear();
        const std::map<int32_t, Listed> first = scan(std::string(Group) + " Y 0\r\n");
        EXPECT_TRUE(errors.empty()) << errors.front();
        std::map<int32_t, Listed> expected;
        for (int32_t n = 1; n <= SeededArticles; ++n)
            expected[n] = {};
        expected.erase(2);
        expected[1].read = expected[4].read = expected[5].read = true;
        expected[11].high = true;
        ASSERT_EQ(first.size(), expected.size());
        for (const auto& [number, listed] : expected) {
            SCOPED_TRACE(number);
            ASSERT_TRUE(first.count(number));
            EXPECT_EQ(first.at(number).read, listed.read);
            EXPECT_EQ(first.at(number).high, listed.high);
        }

        // From the saved state only the articles left unread come back.
        const std::map<int32_t, Listed> second = scan(dir.read("OUT.INI"));
        std::set<int32_t> again;
        for (const auto& [number, listed] : second) {
            again.insert(number);
            EXPECT_FALSE(listed.read);
        }
        EXPECT_EQ(again, (std::set<int32_t> { 3, 6, 7, 8, 9, 10, 11, 12, 13 }));
        EXPECT_TRUE(second.at(11).high);
    }
}

} // namespace
