// The rules the list's scoring commands add: each proposal, written out and
// read back by the score file reader, matches the selected article's value
// exactly (whatever pattern characters it holds) and nothing near it; the
// text keeps to its lines and carries its comment and date; appending keeps
// what the file held.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "net/date_text.h"
#include "news/score_file.h"
#include "news/score_rule_text.h"
#include "support/temp_dir.h"

namespace {

// The date is fixed, so reading the rules back does not depend on the day the tests run.
const int32_t Today = dayNumber(1, 4, 2027);
// The same marks go to the drafts and to the scorer. The expected scores follow from them: -9999
// is `kill`, 1 is `high`, and -1 lies just under `low`.
const ScoreMarks Marks { .low = 0, .kill = -9999, .high = 1 };

// Reads the rule text back and scores one article with it. The scorer is built for the article's
// own group, so a section for another group adds nothing and the score stays 0.
int32_t scoreOf(const std::string& file, const ScoredArticle& article)
{
    const ScoreFileRead read = parseScoreFile(file, Today);
    // gtest evaluates the streamed message only on failure, so `front()` is not called on an empty
    // list.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front() << "\n" << file;
    Scorer scorer(read.rules, article.group, Marks);
    return scorer.score(article);
}

struct ExactCase {
    const char* name;
    ScoreAction action;
    const char* value; // the From or the Subject
    int32_t score; // what the proposal gives the article itself
};

class ExactRules : public ::testing::TestWithParam<ExactCase> { };

// Each value goes through the whole round trip: draft, text, parser, scorer.
TEST_P(ExactRules, MatchTheValueItselfAndNothingNear)
{
    const ExactCase& c = GetParam();
    ScoreTarget target;
    // Both fields get the value; the action decides which one the draft uses, and `byFrom` below
    // puts it in the same field of the article.
    target.from = target.subject = c.value;
    const ScoreRuleDraft draft = draftScoreRule(c.action, target, "misc.test", Marks);
    const std::string file = scoreRuleText(draft, "2027-01-04");
    const bool byFrom = c.action == ScoreAction::KillAuthor;
    auto article = [byFrom](std::string_view value, std::string_view group) {
        ScoredArticle a;
        (byFrom ? a.from : a.subject) = value;
        a.group = group;
        return a;
    };
    const std::string value = c.value;
    EXPECT_EQ(scoreOf(file, article(value, "misc.test")), c.score) << file;
    // One extra character in front and one behind show that the pattern is anchored at both ends.
    // The joined strings live until the end of the full expression, so views of them hold while
    // `scoreOf` runs.
    EXPECT_EQ(scoreOf(file, article("x" + value, "misc.test")), 0) << file;
    EXPECT_EQ(scoreOf(file, article(value + "x", "misc.test")), 0) << file;
    // The rule is for the group it was made in.
    EXPECT_EQ(scoreOf(file, article(value, "misc.other")), 0) << file;
}

// The values hold characters with a meaning in patterns or in the score file itself, such as "+",
// "[" or a "%" in mid-line. They have to come back as plain text.
const ExactCase exactCases[] = {
    { "PlainAuthor", ScoreAction::KillAuthor, "Ann <ann@example.test>", -9999 },
    { "AuthorWithPatternCharacters", ScoreAction::KillAuthor, "J. (Joe) Bloggs+1 <joe.b+news@[10.0.0.1]>", -9999 },
    { "AuthorWithBackslashAndAnchors", ScoreAction::KillAuthor, "^root\\E$ | {2} <r@x.y>", -9999 },
    { "SubjectWithQuestionAndStars", ScoreAction::ScoreSubject, "Re: why?? *** $$$ (urgent)", -1 },
    { "SubjectWithPercent", ScoreAction::ScoreSubject, "100% off % not a comment", -1 },
};

INSTANTIATE_TEST_SUITE_P(Cases, ExactRules, ::testing::ValuesIn(exactCases),
    [](const ::testing::TestParamInfo<ExactCase>& info) { return info.param.name; });

TEST(ThreadRules, IgnoreKillsTheThreadFromItsFirstArticleInEveryGroup)
{
    ScoreTarget reply;
    reply.subject = "Re: question";
    reply.messageId = "<r2@x.test>";
    reply.references = "<root.1@x.test> <r1@x.test>";
    const std::string ignore = scoreRuleText(draftScoreRule(ScoreAction::IgnoreThread, reply, "misc.test", Marks), "d");
    const std::string watch = scoreRuleText(draftScoreRule(ScoreAction::WatchThread, reply, "misc.test", Marks), "d");
    // The last two ids differ from the root's by one character, "root.11" and "xroot.1", so a
    // match on part of an id would show up here.
    const struct {
        const char* name;
        const char* messageId;
        const char* references;
        int32_t ignored, watched;
    } articles[] = {
        { "root", "<root.1@x.test>", "", -9999, 1 },
        { "sibling", "<r9@x.test>", "<root.1@x.test>", -9999, 1 },
        { "later reply", "<r3@x.test>", "<root.1@x.test> <r1@x.test> <r2@x.test>", -9999, 1 },
        { "other thread", "<o1@x.test>", "<root.11@x.test>", 0, 0 },
        { "longer id", "<xroot.1@x.test>", "", 0, 0 },
    };
    for (const auto& a : articles) {
        SCOPED_TRACE(a.name);
        ScoredArticle article;
        article.messageId = a.messageId;
        article.references = a.references;
        // The rules were drafted in misc.test; another group here shows that thread rules are not
        // tied to the group.
        article.group = "alt.other";
        EXPECT_EQ(scoreOf(ignore, article), a.ignored) << ignore;
        EXPECT_EQ(scoreOf(watch, article), a.watched) << watch;
    }
}

TEST(ThreadRules, ArticleWithoutMessageIdGivesNoRule)
{
    // With neither an id nor references there is nothing to match, and the draft shows this by
    // having no conditions.
    EXPECT_TRUE(draftScoreRule(ScoreAction::IgnoreThread, ScoreTarget {}, "misc.test", Marks).conditions.empty());
}

TEST(ScoreRuleText, CarriesCommentAndDateAndKeepsToItsLines)
{
    ScoreTarget target;
    // Copied as it stands, this value would put a line "Score: 1000" into the file, both from the
    // comment and from the condition.
    target.from = "Eve <eve@x.test>\r\nScore: 1000";
    const std::string text
        = scoreRuleText(draftScoreRule(ScoreAction::KillAuthor, target, "misc.test", Marks), "2027-01-04");
    // `rfind` with position 0 tests only the start of the text, so this checks that the text
    // begins with an empty line and then the comment.
    EXPECT_EQ(text.rfind("\n% Kill author: Eve <eve@x.test>", 0), 0u) << text;
    EXPECT_NE(text.find("% added by Corvane on 2027-01-04\n[misc.test]\nScore: -9999\nFrom: ^"), std::string::npos)
        << text;
    // The line break of the value cannot start a rule of its own.
    const ScoreFileRead read = parseScoreFile(text, Today);
    ASSERT_EQ(read.rules.sections.size(), 1u);
    EXPECT_EQ(read.rules.sections[0].rules.size(), 1u);
}

TEST(ScoreRuleText, DateIsTheUtcDay)
{
    // 1799064000 is 20822.5 days of 86400 seconds after 1970-01-01, which is noon UTC on
    // 2027-01-04.
    EXPECT_EQ(scoreRuleDate(1799064000), "2027-01-04");
}

TEST(AppendScoreRule, KeepsTheFileAndStartsOnALineOfItsOwn)
{
    TempDir dir;
    const std::string path = dir.file("SCORE");
    std::string failure;
    ScoreTarget target;
    target.from = "Eve <eve@x.test>";
    const std::string rule = scoreRuleText(draftScoreRule(ScoreAction::KillAuthor, target, "misc.test", Marks), "d");
    // A new file is the user's alone.
    ASSERT_TRUE(appendScoreRule(path, rule, failure)) << failure;
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A hand-written last line without its line end.
    dir.write("SCORE", "[*]\nScore: 5\nSubject: kept");
    ASSERT_TRUE(appendScoreRule(path, rule, failure)) << failure;
    const std::string text = dir.read("SCORE");
    // Of the two line ends after "kept", one closes the unfinished line and the other is the empty
    // line each rule text starts with.
    EXPECT_EQ(text.rfind("[*]\nScore: 5\nSubject: kept\n\n% Kill author", 0), 0u) << text;
    ScoredArticle article;
    article.subject = "kept";
    article.from = "Eve <eve@x.test>";
    article.group = "misc.test";
    // Both sections apply to this article and their scores add up: 5 from [*] and -9999 from
    // [misc.test] give -9994.
    EXPECT_EQ(scoreOf(text, article), 5 - 9999);
}

TEST(AppendScoreRule, RefusesALinkAtTheName)
{
    TempDir dir;
    dir.write("elsewhere", "");
    // The link points to an existing, writable file, so an append that followed it would succeed
    // and leave the rule in "elsewhere".
    ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), dir.file("SCORE").c_str()), 0);
    std::string failure;
    EXPECT_FALSE(appendScoreRule(dir.file("SCORE"), "\n[*]\nScore: 1\n", failure));
    EXPECT_NE(failure.find(dir.file("SCORE")), std::string::npos) << failure;
    EXPECT_EQ(dir.read("elsewhere"), "");
}

} // namespace
