#pragma once
// The rules of a score file as read: sections of group patterns, each with its
// rules in file order. A rule gives its score when its conditions hold (all of
// them, or any one); a final rule ("=") ends the scoring of the article with
// its score. Conditions test a header value against a pattern, a number
// (Lines, Bytes, Age) against a bound, or a group of further conditions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "news/score_pattern.h"

// What a condition looks at. Header names any other header, fetched for the
// rule when the overview lacks it.
enum class ScoreField { Subject, From, Date, MessageId, References, Xref, Lines, Bytes, Age, Newsgroup, Header };

// The values of one article a rule can look at. Views into the caller's
// texts; headers holds lower-case names of the other headers with values.
struct ScoredArticle {
    std::string_view subject;
    std::string_view from;
    std::string_view date;
    std::string_view messageId;
    std::string_view references;
    std::string_view xref;
    std::string_view lines;
    std::string_view bytes;
    std::string_view group; // the group being scanned
    std::vector<std::pair<std::string_view, std::string_view>> headers;
    int64_t ageDays = -1; // -1: the date could not be read

    std::string_view value(ScoreField field, std::string_view header) const;
};

enum class Bound { Above, Below, AtMost };

struct ScoreCondition {
    enum class Kind { Pattern, Number, Group };
    Kind kind = Kind::Pattern;
    ScoreField field = ScoreField::Subject;
    std::string header; // lower case; for ScoreField::Header
    bool negated = false;
    ScorePattern pattern;
    // The adjacent character pairs (see pairSignature) of a text every match
    // of the pattern holds; 0 when none is known. A value that lacks one of
    // them cannot match, and the pattern is not run.
    uint64_t requiredPairs = 0;
    Bound bound = Bound::Above;
    int64_t number = 0;
    bool any = false; // a group: one member suffices
    std::vector<ScoreCondition> members;
};

struct ScoreRule {
    int32_t score = 0;
    bool final = false; // "=": this score, and no further rules
    bool any = false; // "Score::": one condition suffices
    int line = 0; // of its Score line, for messages
    std::vector<ScoreCondition> conditions;
};

// A group pattern of a section: '*' stands for any text; excluded patterns
// ("!name") take a group out again.
struct GroupPattern {
    std::string pattern; // lower case
    bool excluded = false;
};

struct ScoreSection {
    std::vector<GroupPattern> groups;
    bool negated = false; // "[~...]": every group the patterns do not name
    std::vector<ScoreRule> rules;

    bool appliesTo(std::string_view group) const;
};

// The values a set of rules looks at beyond those every listed article has
// (subject, date, lines, xref and the group).
struct RuleNeeds {
    bool from = false;
    bool messageId = false;
    bool references = false;
    bool bytes = false;
    std::vector<std::string> headers; // lower-case names of other headers
};

struct ScoreRules {
    std::vector<ScoreSection> sections;

    bool empty() const { return sections.empty(); }
    // The rules for one group, in file order.
    std::vector<const ScoreRule*> forGroup(std::string_view group) const;
    // What the group's rules look at.
    RuleNeeds needsFor(std::string_view group) const;
};

// The outcome of one condition or rule: a pattern stopped by the match
// limits counts as not matching and is reported by the caller.
struct RuleOutcome {
    bool matched = false;
    bool stopped = false;
};

// Which adjacent character pairs a text holds, letters without regard to
// case, folded into 64 bits.
uint64_t pairSignature(std::string_view text);

// The longest run of plain characters that every match of the pattern must
// contain, lower-cased; empty when the pattern's form leaves that unsure.
std::string requiredLiteral(std::string_view pattern);

// The pair signatures of one article's values, worked out when a condition
// first asks for them.
class ValueSignatures {
public:
    explicit ValueSignatures(const ScoredArticle& article)
        : m_article(article)
    {
    }
    uint64_t of(ScoreField field);

private:
    static constexpr size_t FieldCount = size_t(ScoreField::Header) + 1;
    const ScoredArticle& m_article;
    uint64_t m_signatures[FieldCount] = {};
    bool m_known[FieldCount] = {};
};

RuleOutcome evaluateRule(
    const ScoreRule& rule, const ScoredArticle& article, ValueSignatures& signatures, const PatternScratch& scratch);

// '*' matches any text (also none); letters without regard to case.
bool wildcardMatch(std::string_view pattern, std::string_view text);
