#pragma once
// The score file's part in a group scan. The scan notes the values of each
// listed article that its list does not keep (the whole From, Message-ID,
// References, Bytes); once the list is complete, score fetches with XHDR
// what the rules need and the scan did not give, and applies each article's
// score: killed articles leave the list and count as read, low ones are
// marked read, high ones are marked in the list. Without rules for the group
// the scan notes nothing and nothing changes.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "news/article_index.h"
#include "news/overview.h"
#include "news/score_keeper.h"
#include "news/score_rule_text.h"
#include "news/scorer.h"

class Connection;
class GroupEntry;

class ScanScoring {
public:
    ScanScoring();
    ~ScanScoring();

    // A scan of `group` starts: reads the score file when it changed.
    void begin(std::string_view group);
    bool active() const { return m_scorer != nullptr; }

    // The overview line of a listed article.
    void noteOverview(int32_t number, std::string_view line, const OverviewFormat& format);
    void noteFrom(int32_t number, std::string_view from);

    // Scores the listed articles (after the scan set readTo). False when a
    // reply or line of a fetch never came (reported); the list then stays
    // as the scan left it.
    bool score(Connection& connection, ArticleIndex& articles, GroupEntry& group);
    // The values of a listed article as the rules see them: those the scan
    // noted, else fetched with XHDR. False when a reply never came (reported).
    bool target(Connection& connection, const ArticleItem& item, ScoreTarget& target);
    // The score file changed under a listed group (a rule was added): reads
    // it again and scores the list again.
    bool rescore(Connection& connection, ArticleIndex& articles, GroupEntry& group);

private:
    struct Values {
        std::string from;
        std::string messageId;
        std::string references;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> headers; // lower-case name, value
        bool fromOverview = false;
        bool fromNoted = false;
    };
    // Fetches one header over the listed range into each listed article's
    // values. False when it never came.
    bool fetch(Connection& connection, const std::string& header, const std::vector<int32_t>& listed,
        const std::function<void(Values&, std::string&&)>& keep);
    bool fetchMissing(Connection& connection, const ArticleIndex& articles);
    void startScorer();

    ScoreKeeper m_keeper;
    std::unique_ptr<Scorer> m_scorer;
    std::string m_group;
    int64_t m_now = 0;
    std::unordered_map<int32_t, Values> m_values;
    // Headers fetched over the listed range in this scan.
    std::set<std::string> m_fetched;
};
