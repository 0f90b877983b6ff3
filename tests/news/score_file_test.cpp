// Score files against literal article headers: the score each rule mix gives,
// the lines the reader refuses (and that the rest still applies), the limits
// that stop a runaway pattern and refuse a file that is not a score file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/date_text.h"
#include "news/score_file.h"
#include "news/scorer.h"

namespace {

// Monday 4 January 2027, 12:00 UTC.
constexpr int64_t Now = 1799064000;
// Month, day, year: 4 January 2027, the same day as Now, so expiry dates and article ages are
// judged from one moment. A rule with "Expires: 1/4/2027" is already out on this day, one with
// "Expires: 5-1-2027" (5 January, day first) still counts.
const int32_t Today = dayNumber(1, 4, 2027);

// An article as its header lines; the scorer sees the values after "Name: ".
struct Headers {
    // Kept in the order written, so lines[0] is the Subject of each article below; the runaway
    // pattern test overwrites it by that position.
    std::vector<std::pair<std::string, std::string>> lines;

    // The first header of exactly this name wins, case included. A missing header gives an empty
    // view, the same as a header with an empty value. The view points into `lines` and is good
    // only while that string is neither changed nor destroyed.
    std::string_view get(std::string_view name) const
    {
        for (const auto& [n, v] : lines) {
            if (n == name)
                return v;
        }
        return {};
    }
};

// Splits at the first ": " only, so "Subject: Re: BUY NOW" keeps "Re: BUY NOW" as its value. Each
// line must hold ": ", and folded continuation lines are not joined.
Headers parseHeaders(const std::string& text)
{
    Headers headers;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The literals below have no newline after their last header; without this the last line
        // would have no valid end.
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t colon = line.find(": ");
        headers.lines.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        // Steps over the newline. After a last line without one, `at` is one past the size, which
        // also ends the loop.
        at = end + 1;
    }
    return headers;
}

// Fills the article from the headers by name; a header the text lacks leaves its field empty. The
// group comes from the caller, not from Xref or Newsgroups, as it does for a group being scanned.
ScoredArticle scored(const Headers& h, std::string_view group)
{
    ScoredArticle a;
    a.subject = h.get("Subject");
    a.from = h.get("From");
    a.date = h.get("Date");
    a.messageId = h.get("Message-ID");
    a.references = h.get("References");
    a.xref = h.get("Xref");
    a.lines = h.get("Lines");
    a.bytes = h.get("Bytes");
    a.group = group;
    // Measured against the fixed Now, so the Age cases don't depend on the day the tests run:
    // Linus's article is 2 days old, Bill's 64. Shouting's "garbage" date yields no age, and
    // neither "Age: 7" nor "Age: >7" takes it.
    a.ageDays = ageInDays(a.date, Now);
    // Newsgroups has no field of its own and travels in the list of other headers, under a
    // lower-case name. It is added only when present, so that "~Newsgroups:" can be tried on an
    // article that really lacks it.
    if (!h.get("Newsgroups").empty())
        a.headers.emplace_back("newsgroups", h.get("Newsgroups"));
    return a;
}

// Has neither Bytes nor Newsgroups. Its 40 lines sit just above the ">39" case, and its Message-ID
// is the first reference in Reply.
const char* const Linus = "Subject: Swap, swap, swap\n"
                          "From: Linus Torvalds <torvalds@example.org>\n"
                          "Date: Sat, 2 Jan 2027 09:00:00 GMT\n"
                          "Message-ID: <k1@example.org>\n"
                          "Lines: 40\n"
                          "Xref: news.example comp.os.linux.misc:12 comp.os.linux.advocacy:7";
// The three lines meet "~Lines: 3" exactly and "<4" by one. The "$$$" is there for patterns with
// an escaped dollar sign.
const char* const Bill = "Subject: Earn $$$ working from home\n"
                         "From: bill@somewhere.example (Bill)\n"
                         "Date: Sun, 1 Nov 2026 09:00:00 GMT\n"
                         "Message-ID: <spam.1@somewhere.example>\n"
                         "Lines: 3\n"
                         "Bytes: 900\n"
                         "Newsgroups: misc.invest.stocks,alt.test\n"
                         "Xref: news.example misc.invest.stocks:99 comp.os.linux.advocacy:8";
// Exactly 150 lines, to show that a bare "Lines: 150" does not take it while "Lines: 100" does.
// The subject's "agent" holds "age" as a part of a word, for the word boundary cases.
const char* const Reply = "Subject: Re: the agent of change\n"
                          "From: Ann <ann@example.net>\n"
                          "Date: Mon, 4 Jan 2027 08:00:00 GMT\n"
                          "Message-ID: <r2@example.net>\n"
                          "References: <k1@example.org> <r1@example.net>\n"
                          "Lines: 150";
// The only lower-case letter in the subject is the "e" of "Re:", which a plain search for [a-z]
// still finds; hence the rule with a group of conditions.
const char* const Shouting = "Subject: Re: BUY NOW\n"
                             "From: x@example.com\n"
                             "Date: garbage\n"
                             "Lines: 1";

// `group` serves twice: it picks the sections that apply, and it is the text a Newsgroup condition
// is matched against. It need not be a group the article's Xref names.
struct ScoreCase {
    const char* name;
    const char* file;
    const char* group;
    const char* article;
    int32_t expected;
};

// Empty on purpose: it only ties the row type to the suite name that the instantiation below must
// repeat.
class ScoreFileRules : public ::testing::TestWithParam<ScoreCase> { };

TEST_P(ScoreFileRules, GiveTheScoreWrittenOut)
{
    const ScoreCase& c = GetParam();
    const ScoreFileRead read = parseScoreFile(c.file, Today);
    // The message is evaluated only when the check fails, that is when there is a problem, so
    // front() is never called on an empty list.
    EXPECT_TRUE(read.problems.empty()) << read.problems.front();
    Scorer scorer(read.rules, c.group, ScoreMarks {});
    const Headers headers = parseHeaders(c.article);
    EXPECT_EQ(scorer.score(scored(headers, c.group)), c.expected);
    // A stopped rule adds nothing, just like one that doesn't match. Without this check a row
    // expecting 0 could pass for the wrong reason.
    EXPECT_TRUE(scorer.stoppedRules().empty());
}

// Backslashes are doubled for C++: "\\$" reaches the reader as \$. In MatchingRulesAddUp, -10 for
// "swap" and 50 for Linus give 40, the SunOS rule adding nothing. In FinalScoreEndsTheSum, "=1000"
// replaces the 5 gathered so far and the -9999 after it is never added. In
// RuleWithoutConditionsTakesEveryArticle both sections fit the group: -50 + 1 = -49.
const ScoreCase scoreCases[] = {
    { "PatternIgnoresCaseByDefault", "[*]\nScore: -10\nSubject: SWAP\n", "comp.os.linux.misc", Linus, -10 },
    { "TwoColonsMatchCaseExactly", "[*]\nScore: -10\nSubject:: SWAP\n", "comp.os.linux.misc", Linus, 0 },
    { "AllConditionsMustHold", "[*]\nScore: 50\nFrom: Linus\nSubject: swap\n", "comp.os.linux.misc", Linus, 50 },
    { "OneFailedConditionGivesNothing", "[*]\nScore: 50\nFrom: Linus\nSubject: gizmo\n", "comp.os.linux.misc", Linus,
        0 },
    { "AnyConditionWithTwoColons", "[*]\nScore:: -9999\nSubject: Earn Money\nSubject: Earn \\$\n", "misc.test", Bill,
        -9999 },
    { "MatchingRulesAddUp",
        "[comp.os.linux.*]\nScore: -10\nSubject: swap\n\nScore: 20\nSubject: SunOS\n\n"
        "Score: 50\nFrom: Linus\n",
        "comp.os.linux.misc", Linus, 40 },
    { "NegatedConditionSparesTheAuthor",
        "[*]\n% cross-posted to advocacy\nScore: -9999\nXref: advocacy\n~From: Linus\n", "comp.os.linux.misc", Linus,
        0 },
    { "NegatedConditionKillsTheOthers", "[*]\nScore: -9999\nXref: advocacy\n~From: Linus\n", "misc.invest.stocks", Bill,
        -9999 },
    { "FinalScoreEndsTheSum",
        "[*]\nScore: 5\nSubject: agent\nScore: =1000 % the good ones\nFrom: ann@\n"
        "Score: -9999\nSubject: agent\n",
        "news.software.readers", Reply, 1000 },
    { "FinalRuleThatFailsLeavesTheSum", "[*]\nScore: =1000\nFrom: nobody\nScore: 7\nSubject: agent\n", "misc.test",
        Reply, 7 },
    { "SectionForOtherGroupsDoesNotApply", "[comp.os.linux.*]\nScore: -10\nSubject: swap\n", "misc.test", Linus, 0 },
    { "RulesAboveAnySectionApplyEverywhere", "Score: -10\nSubject: swap\n[misc.*]\nScore: 3\nSubject: swap\n",
        "comp.os.linux.misc", Linus, -10 },
    { "GroupPatternIgnoresCase", "[COMP.OS.*]\nScore: -10\nSubject: swap\n", "comp.os.linux.misc", Linus, -10 },
    { "NegatedSectionSkipsTheGroupsItNames", "[~misc.invest.*, misc.taxes]\nScore: -9999\nSubject: Earn\n",
        "misc.invest.stocks", Bill, 0 },
    { "NegatedSectionAppliesToOthers", "[~misc.invest.*, misc.taxes]\nScore: -9999\nSubject: Earn\n", "alt.test", Bill,
        -9999 },
    { "ExcludedPatternTakesAGroupOut", "[comp.*, !comp.os.linux.*]\nScore: -10\nSubject: swap\n", "comp.os.linux.misc",
        Linus, 0 },
    { "ExcludedPatternLeavesTheRest", "[comp.*, !comp.lang.*]\nScore: -10\nSubject: swap\n", "comp.os.linux.misc",
        Linus, -10 },
    { "BareLinesMeansMoreThan", "[*]\nScore: -5\nLines: 100\n", "misc.test", Reply, -5 },
    { "BareLinesEqualIsNotMore", "[*]\nScore: -5\nLines: 150\n", "misc.test", Reply, 0 },
    { "NegatedLinesMeansAtMost", "[*]\nScore: -5\n~Lines: 3\n", "misc.test", Bill, -5 },
    { "LinesBelow", "[*]\nScore: -5\nLines: <4\n", "misc.test", Bill, -5 },
    { "LinesAbove", "[*]\nScore: -5\nLines: >39\n", "misc.test", Linus, -5 },
    { "BytesAbove", "[*]\nScore: -5\nBytes: 800\n", "misc.test", Bill, -5 },
    { "AgeAtMostDaysOld", "[*]\nScore: 10\nAge: 7\n", "misc.test", Linus, 10 },
    { "AgeOlderIsNotYoung", "[*]\nScore: 10\nAge: 7\n", "misc.test", Bill, 0 },
    { "NegatedAgeMeansOlder", "[*]\nScore: -10\n~Age: 30\n", "misc.test", Bill, -10 },
    { "UnreadableDateHasNoAge", "[*]\nScore: 10\nAge: 7\n\nScore: 20\nAge: >7\n", "misc.test", Shouting, 0 },
    { "ExpiredRuleIsLeftOut", "[*]\nScore: -10\nExpires: 1/4/2027\nSubject: swap\n", "misc.test", Linus, 0 },
    { "RuleBeforeItsExpiryApplies", "[*]\nScore: -10\nExpires: 5-1-2027\nSubject: swap\n", "misc.test", Linus, -10 },
    { "ReferencesFindTheThread", "[*]\nScore: -9999\nReferences: <k1@example\\.org>\n", "misc.test", Reply, -9999 },
    { "MessageIdExact", "[*]\nScore: 9\nMessage-ID: ^<k1@example\\.org>$\n", "misc.test", Linus, 9 },
    { "NewsgroupIsTheScannedGroup", "[*]\nScore: -9999\nFrom: someone\n\nScore: 4\nNewsgroup: development\n",
        "comp.os.linux.development", Linus, 4 },
    { "OtherHeaderByName", "[*]\nScore: -100\nNewsgroups: alt\\.test\n", "misc.invest.stocks", Bill, -100 },
    { "MissingHeaderNegatedMatches", "[*]\nScore: 3\n~Newsgroups: alt\\.test\n", "misc.test", Linus, 3 },
    { "WordBoundaries", "[*]\nScore: -9999\nSubject: \\<agent\\>\n", "misc.test", Reply, -9999 },
    { "WordBoundariesRefuseAPartOfAWord", "[*]\nScore: -9999\nSubject: \\<age\\>\n", "misc.test", Reply, 0 },
    { "RuleWithoutConditionsTakesEveryArticle", "[alt.binaries.*]\nScore: -50\n[*]\nScore: 1\n", "alt.binaries.misc",
        Linus, -49 },
    // A subject shouted throughout, after an optional "Re:".
    { "GroupOfConditions", "[*]\nScore:: -1000\n~Subject:: [a-z]\n{:\n  Subject: ^Re:\n  ~Subject:: ^Re:.*[a-z]\n}\n",
        "misc.test", Shouting, -1000 },
    { "GroupOfConditionsSparesMixedCase",
        "[*]\nScore:: -1000\n~Subject:: [a-z]\n{:\n  Subject: ^Re:\n  ~Subject:: ^Re:.*[a-z]\n}\n", "misc.test", Reply,
        0 },
    { "AnyGroupInsideAllRule", "[*]\nScore: 2\nFrom: ann\n{::\nSubject: nothing\nLines: 100\n}\n", "misc.test", Reply,
        2 },
    { "CommentsBlankLinesAndIndentation", "% my rules\n\n  [ * ]  \n\t Score: 8   % name\n\t Subject: swap\r\n",
        "misc.test", Linus, 8 },
};

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits only; googletest rejects spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ScoreFileRules, ::testing::ValuesIn(scoreCases),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return info.param.name; });

struct BadLineCase {
    const char* name;
    // A std::string, unlike in ScoreCase, because the overlong line is built from ScoreLineLimit
    // at run time.
    std::string file;
    const char* problem; // the start of the one problem reported
    int32_t expected; // the score of Linus's article from the rules that remain
};

class ScoreFileBadLines : public ::testing::TestWithParam<BadLineCase> { };

// One bad line must give one problem, not a second one for the conditions that follow it in the
// dropped rule.
TEST_P(ScoreFileBadLines, AreReportedOnceAndTheRestApplies)
{
    const BadLineCase& c = GetParam();
    const ScoreFileRead read = parseScoreFile(c.file, Today);
    // ASSERT, not EXPECT: the next check calls front(), which needs an entry. The message prints
    // the last problem, since with too many the extra one is at the end.
    ASSERT_EQ(read.problems.size(), 1u) << (read.problems.empty() ? "" : read.problems.back());
    // rfind with position 0 is a prefix test: the line number is held fixed, the wording after the
    // prefix may change.
    EXPECT_EQ(read.problems.front().rfind(c.problem, 0), 0u) << read.problems.front();
    EXPECT_FALSE(read.refused);
    Scorer scorer(read.rules, "comp.os.linux.misc", ScoreMarks {});
    // Mostly 1, from the good rule. In StrayBrace the brace falls inside that very rule and takes
    // it along, so 0 is left. The temporary Headers lives until the whole expression ends, so its
    // views hold during score().
    EXPECT_EQ(scorer.score(scored(parseHeaders(Linus), "comp.os.linux.misc")), c.expected);
}

// Every file ends with a good rule worth 1 that must still apply.
const BadLineCase badLineCases[] = {
    // A kill rule whose only condition is misspelt must not kill everything.
    { "MisspeltConditionDropsItsRule", "[*]\nScore: -9999\nSubjct swap\nScore: 1\nFrom: linus\n", "line 3:", 1 },
    { "BadPatternDropsItsRule", "[*]\nScore: -9999\nSubject: (swap\nScore: 1\nFrom: linus\n", "line 3: the pattern",
        1 },
    { "BadScore", "[*]\nScore: lots\nSubject: swap\nScore: 1\nFrom: linus\n", "line 2:", 1 },
    { "ConditionBeforeAnyScore", "[*]\nSubject: swap\nScore: 1\nFrom: linus\n", "line 2:", 1 },
    { "NumberKeywordWithoutNumber", "[*]\nScore: -9\nLines: many\nScore: 1\nFrom: linus\n", "line 3:", 1 },
    { "ExpiresNotAfterScore", "[*]\nScore: -9\nSubject: swap\nExpires: 1/1/2030\nScore: 1\nFrom: linus\n",
        "line 4:", 1 },
    { "ExpiresBadDate", "[*]\nScore: -9\nExpires: 13/1/2030\nSubject: swap\nScore: 1\nFrom: linus\n", "line 3:", 1 },
    { "UnclosedSection", "[comp.*\nScore: -9\nSubject: swap\n[*]\nScore: 1\nFrom: linus\n", "line 1:", 1 },
    { "EmptySection", "[ ]\nScore: -9\nSubject: swap\n[*]\nScore: 1\nFrom: linus\n", "line 1:", 1 },
    { "UnclosedGroup", "[*]\nScore: -9\n{:\nSubject: swap\n[*]\nScore: 1\nFrom: linus\n", "line 3:", 1 },
    { "StrayBrace", "[*]\nScore: 1\nFrom: linus\n}\n", "line 4:", 0 },
    { "Include", "include /etc/other.score\n[*]\nScore: 1\nFrom: linus\n", "line 1: include", 1 },
    { "OverlongLine", "[*]\nScore: -9\nSubject: " + std::string(ScoreLineLimit, 'x') + "\nScore: 1\nFrom: linus\n",
        "line 3:", 1 },
};

INSTANTIATE_TEST_SUITE_P(Cases, ScoreFileBadLines, ::testing::ValuesIn(badLineCases),
    [](const ::testing::TestParamInfo<BadLineCase>& info) { return info.param.name; });

TEST(ScoreFileProblems, ManyBadLinesAreKeptBoundedAndCounted)
{
    std::string file = "[*]\n";
    for (int i = 0; i < 100; ++i)
        file += "nonsense\n";
    file += "Score: 1\nFrom: linus\n";
    const ScoreFileRead read = parseScoreFile(file, Today);
    EXPECT_EQ(read.problems.size(), ScoreProblemsKept);
    EXPECT_EQ(read.problemsNotKept, 100 - ScoreProblemsKept);
    EXPECT_EQ(read.problems.front().rfind("line 2:", 0), 0u);
    const std::string text = scoreProblemsText("/home/u/SCORE", read);
    EXPECT_NE(text.find("/home/u/SCORE"), std::string::npos);
    // 100 bad lines less the 20 kept. The 80 is written out, so a change to ScoreProblemsKept
    // needs a change here too.
    EXPECT_NE(text.find("and 80 more"), std::string::npos);
    Scorer scorer(read.rules, "misc.test", ScoreMarks {});
    EXPECT_EQ(scorer.score(scored(parseHeaders(Linus), "misc.test")), 1);
}

TEST(ScoreFileLimits, RunawayPatternIsStoppedAndReportedAndTheOthersApply)
{
    // Nested repetition with an anchor backtracks exponentially on a subject
    // that almost matches.
    const ScoreFileRead read = parseScoreFile("[*]\nScore: -9999\nSubject: ^(a+)+$\nScore: 2\nFrom: linus\n", Today);
    // The pattern is valid and is accepted on reading; the stop comes only when it is matched.
    ASSERT_TRUE(read.problems.empty());
    Scorer scorer(read.rules, "misc.test", ScoreMarks {});
    Headers headers = parseHeaders(Linus);
    // The "!" makes the anchor fail, and 60 letters can be split among the nested repeats in 2^59
    // ways, far beyond what any limit would let run.
    headers.lines[0].second = std::string(60, 'a') + "!";
    EXPECT_EQ(scorer.score(scored(headers, "misc.test")), 2);
    // A rule is known by the line of its Score, here 2, not by the line of the pattern, which is
    // 3.
    EXPECT_EQ(scorer.stoppedRules(), std::vector<int> { 2 });
    // Left out from then on, even where it would match at once.
    headers.lines[0].second = "aaa";
    // "aaa" matches the pattern, so a rule still in use would give -9999 + 2 = -9997. The same
    // Scorer must be used for both calls, as it holds which rules were stopped.
    EXPECT_EQ(scorer.score(scored(headers, "misc.test")), 2);
    // Still a single entry: a stopped rule is not listed again for later articles.
    EXPECT_EQ(scorer.stoppedRules(), std::vector<int> { 2 });
    EXPECT_NE(stoppedRulesText(scorer.stoppedRules()).find("line 2"), std::string::npos);
}

// Checks both sides of each mark. Kill takes its own value and below, High its own value and
// above, while Read starts just below `low`; with these marks 0 is the only score left as Plain.
TEST(ScoreMarks, DecideWhatTheScoreDoes)
{
    const ScoreRules none;
    const Scorer scorer(none, "misc.test", ScoreMarks { .low = 0, .kill = -9999, .high = 1 });
    EXPECT_EQ(scorer.verdict(-10000), ScoreVerdict::Kill);
    EXPECT_EQ(scorer.verdict(-9999), ScoreVerdict::Kill);
    EXPECT_EQ(scorer.verdict(-9998), ScoreVerdict::Read);
    EXPECT_EQ(scorer.verdict(-1), ScoreVerdict::Read);
    EXPECT_EQ(scorer.verdict(0), ScoreVerdict::Plain);
    EXPECT_EQ(scorer.verdict(1), ScoreVerdict::High);
}

// Gives each test a directory of its own and the path of a score file in it. The file doesn't
// exist until the test calls write().
class ScoreFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps the tests of one run apart even when the seed is the same for all
        // of them.
        dir = std::filesystem::temp_directory_path()
            / ("score_file_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // No error if the directory is still there from a run that was cut short.
        std::filesystem::create_directories(dir);
        path = (dir / "SCORE").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Binary mode keeps NUL bytes and line ends as given on every platform. The stream is a
    // temporary, closed at the end of the statement, so the text is on disk before the test reads
    // it; each call replaces the former content.
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    std::filesystem::path dir;
    std::string path;
};

// No write() here: a user without a score file is the normal case and must not see a message.
TEST_F(ScoreFileOnDisk, MissingFileIsNoRulesAndNoProblem)
{
    const ScoreFileRead read = readScoreFile(path, Today);
    EXPECT_TRUE(read.rules.empty());
    EXPECT_TRUE(read.problems.empty());
    EXPECT_FALSE(read.refused);
}

TEST_F(ScoreFileOnDisk, IsReadAndApplied)
{
    write("[*]\nScore: -10\nSubject: swap\n");
    const ScoreFileRead read = readScoreFile(path, Today);
    Scorer scorer(read.rules, "misc.test", ScoreMarks {});
    EXPECT_EQ(scorer.score(scored(parseHeaders(Linus), "misc.test")), -10);
}

TEST_F(ScoreFileOnDisk, BinaryOrHugeFileIsRefusedWithAMessage)
{
    // The length 33 is needed because a plain literal would end at the first NUL, leaving a valid
    // file: 29 bytes of rule, the three control bytes and the literal's own terminator. The huge
    // file is 29 bytes over the limit.
    const struct {
        const char* name;
        std::string text;
        const char* says;
    } cases[] = {
        { "binary", std::string("[*]\nScore: -10\nSubject: swap\n\0\x01\x02", 33), "binary" },
        { "huge", "[*]\nScore: -10\nSubject: swap\n" + std::string(ScoreFileLimitBytes, '%'), "too large" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.text);
        const ScoreFileRead read = readScoreFile(path, Today);
        EXPECT_TRUE(read.refused);
        // Both files open with a complete, valid rule; a refused file must not apply even that.
        EXPECT_TRUE(read.rules.empty());
        const std::string text = scoreProblemsText(path, read);
        EXPECT_NE(text.find(path), std::string::npos) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
    }
}

} // namespace

namespace {

// A literal taken wrongly would keep a rule from matching what it should:
// each must be text every match holds.
struct LiteralCase {
    const char* name;
    const char* pattern;
    // In lower case whatever the pattern's case, and empty when no text can be promised.
    const char* literal;
};

class RequiredLiterals : public ::testing::TestWithParam<LiteralCase> { };

// Compares for equality, so a literal that is correct but shorter than the expected one fails as
// well.
TEST_P(RequiredLiterals, AreTextEveryMatchHolds)
{
    EXPECT_EQ(requiredLiteral(GetParam().pattern), GetParam().literal);
}

// "colou?r" gives "colo", as the u may be absent; "ab+c" gives "ab", as more b's may come before
// the c. "\\x41bcdef" gives nothing, since the digits of the code could run on into the letters
// after it. Alternatives inside a group only end the run before them, but at the top level no
// branch is certain and the result is empty.
const LiteralCase literalCases[] = {
    { "Plain", "Swap", "swap" },
    { "EscapedSign", "Earn \\$", "earn $" },
    { "AnchorsAndClassEndIt", "^Re:.*[a-z]", "re:" },
    { "GroupWithAlternativesIsSkipped", "spammer1@(junk|bulk)\\.invalid", "spammer1@" },
    { "TopLevelAlternatives", "Earn Money|Earn \\$", "" },
    { "OptionalCharacterLeftOut", "colou?r", "colo" },
    { "RepeatedCharacterEndsTheRun", "ab+c", "ab" },
    { "WordBoundaries", "\\<agent\\>", "agent" },
    { "InlineOptions", "(?x) a b c", "" },
    { "CodeOfUnknownLength", "\\x41bcdef", "" },
    { "PosixClassInsideClass", "[[:alpha:]]+ foo", " foo" },
    { "CountedRepeat", "a{2}bcd", "" },
    { "UnclosedGroup", "ab(cd", "" },
};

INSTANTIATE_TEST_SUITE_P(Cases, RequiredLiterals, ::testing::ValuesIn(literalCases),
    [](const ::testing::TestParamInfo<LiteralCase>& info) { return info.param.name; });

} // namespace
