/*
 * Applies the score rules to the article list of one group scan. begin fixes the group and the
 * clock and builds a scorer, the note methods collect values by article number, and score asks the
 * server for the headers still lacking before it judges the list. m_scorer is null when the scorer
 * would have nothing to do, and the note methods and score then return at once. m_values and
 * m_fetched last until the next begin, so rescore can apply changed rules without asking again for
 * a header already fetched.
 */
#include "news/scan_scoring.h"

#include <algorithm>
#include <ctime>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net/user_feedback.h"
#include "news/group_entry.h"
#include "news/scan_reply.h"
#include "settings/settings.h"
#include "text/textutil.h"

namespace {

// References run to thousands of characters.
constexpr size_t HeaderLineLimit = 65536;

} // namespace

ScanScoring::ScanScoring() = default;
ScanScoring::~ScanScoring() = default;

// The group and the time must be set before startScorer, which reads both.
void ScanScoring::begin(std::string_view group)
{
    m_values.clear();
    m_fetched.clear();
    m_group = std::string(group);
    m_now = int64_t(std::time(nullptr));
    startScorer();
}

void ScanScoring::startScorer()
{
    // The old scorer goes first, because rules() may replace the rule set in place and no scorer
    // should outlive the rules it was built from.
    m_scorer.reset();
    const ScoreRules& rules = m_keeper.rules(scoreFilePath(), m_now);
    const Settings& s = settings();
    auto scorer = std::make_unique<Scorer>(rules, m_group, ScoreMarks { s.scoreLow, s.scoreKill, s.scoreHigh });
    // An idle scorer is dropped here, which makes active() false and spares the scan the work of
    // parsing and keeping values.
    if (!scorer->idle())
        m_scorer = std::move(scorer);
}

void ScanScoring::noteOverview(int32_t number, std::string_view line, const OverviewFormat& format)
{
    if (!m_scorer)
        return;
    const OverviewScoreFields fields = parseOverviewScoreFields(line, format);
    Values& v = m_values[number];
    v.from = fields.from;
    v.messageId = fields.messageId;
    v.references = fields.references;
    v.bytes = fields.bytes;
    v.fromOverview = true;
    v.fromNoted = true;
}

// Sets only fromNoted, so fetchMissing still asks for Message-ID, References and Bytes when the
// rules need them.
void ScanScoring::noteFrom(int32_t number, std::string_view from)
{
    if (!m_scorer)
        return;
    Values& v = m_values[number];
    v.from = from;
    v.fromNoted = true;
}

// `listed` must be ascending and not empty: its ends give the XHDR range, and the reply lines are
// looked up in it by binary search.
bool ScanScoring::fetch(Connection& connection, const std::string& header, const std::vector<int32_t>& listed,
    const std::function<void(Values&, std::string&&)>& keep)
{
    const Reply reply = sendCommand(
        connection, "XHDR " + header + " " + numberText(listed.front()) + "-" + numberText(listed.back()));
    if (replyNeverCame(reply)) {
        reportError(reply.text());
        return false;
    }
    // Noted once any reply came, a refusal included, so a later score in the same scan does not
    // ask for this header again.
    m_fetched.insert(header);
    if (noArticlesInRange(reply))
        return true;
    if (!replyIs(reply, 221)) {
        // Rules on this header see it empty; the user is told why.
        reportError(
            "The news server did not give the " + header + " header that the score file looks at:\n" + reply.text());
        return true;
    }
    const bool ended = forEachBlockLine(
        connection,
        [&](std::string& line) {
            const int32_t number = takeNumber(line);
            // The range covers gaps in the list. With 5 and 9 listed the server is asked for 5-9
            // and may answer for 7, which must not get an entry in m_values.
            if (!std::binary_search(listed.begin(), listed.end(), number))
                return;
            keep(m_values[number], headerValue(line));
        },
        HeaderLineLimit);
    return ended || blockLineLost();
}

// Needs a scorer; score checks for one first. Headers are fetched over the whole range, so a
// single article without an overview line is enough to have a needed value fetched for all of
// them.
bool ScanScoring::fetchMissing(Connection& connection, const ArticleIndex& articles)
{
    std::vector<int32_t> listed;
    // What the scan noted: the overview gives all four values, the header
    // batches only From. A rule added after a scan that had none finds nothing.
    bool allFromOverview = true, allHaveFrom = true;
    for (int i = 0; i < articles.count(); ++i) {
        const int32_t number = articles.at(i).number;
        listed.push_back(number);
        auto found = m_values.find(number);
        allFromOverview = allFromOverview && found != m_values.end() && found->second.fromOverview;
        allHaveFrom = allHaveFrom && found != m_values.end() && found->second.fromNoted;
    }
    if (listed.empty())
        return true;
    // fetch relies on this order for the ends of the range and for its search.
    std::sort(listed.begin(), listed.end());
    const RuleNeeds& needs = m_scorer->needs();
    struct Standard {
        bool needed;
        const char* header;
        std::string Values::*field;
    };
    const Standard standard[] = {
        { needs.from && !allHaveFrom, "FROM", &Values::from },
        { needs.messageId && !allFromOverview, "MESSAGE-ID", &Values::messageId },
        { needs.references && !allFromOverview, "REFERENCES", &Values::references },
        { needs.bytes && !allFromOverview, "BYTES", &Values::bytes },
    };
    for (const Standard& s : standard) {
        if (!s.needed || m_fetched.count(s.header))
            continue;
        if (!fetch(
                connection, s.header, listed, [&s](Values& v, std::string&& value) { v.*s.field = std::move(value); }))
            return false;
    }
    // These values are appended, not assigned, so the check of m_fetched also keeps a second call
    // from storing the same header twice.
    for (const std::string& name : needs.headers) {
        if (m_fetched.count(name))
            continue;
        if (!fetch(connection, name, listed,
                [&name](Values& v, std::string&& value) { v.headers.emplace_back(name, std::move(value)); }))
            return false;
    }
    return true;
}

bool ScanScoring::score(Connection& connection, ArticleIndex& articles, GroupEntry& group)
{
    if (!m_scorer)
        return true;
    // Comes before any article is touched, so a lost connection leaves the list and the read marks
    // as they were.
    if (!fetchMissing(connection, articles))
        return false;
    Scorer& scorer = *m_scorer;
    ScoredArticle article;
    article.group = m_group;
    std::vector<int32_t> killed;
    for (int i = 0; i < articles.count(); ++i) {
        ArticleItem& item = articles.at(i);
        // An article the scan noted nothing for gets an empty entry here, and its rules then see
        // empty values.
        const Values& v = m_values[item.number];
        article.subject = item.subject;
        article.from = v.from;
        article.date = item.date;
        article.messageId = v.messageId;
        article.references = v.references;
        article.xref = item.xref;
        article.lines = item.lines;
        article.bytes = v.bytes;
        article.ageDays = ageInDays(item.date, m_now);
        // The one ScoredArticle serves the whole loop; without this the headers of the article
        // before would count for this one too.
        article.headers.clear();
        for (const auto& [name, value] : v.headers)
            article.headers.emplace_back(name, value);
        const ScoreVerdict verdict = scorer.verdict(scorer.score(article));
        // Assigned both ways, so scoring the list again also takes away a mark that no longer
        // holds.
        item.high = verdict == ScoreVerdict::High;
        if (verdict == ScoreVerdict::Kill)
            killed.push_back(item.number);
        if (verdict == ScoreVerdict::Kill || verdict == ScoreVerdict::Read) {
            if (!group.markArticle(item.number, true))
                reportError("Memory low - unable to complete operation");
        }
    }
    // Killed articles are removed only after the loop, as removing them inside it would shift the
    // positions that `i` walks through. The sort is for the binary search.
    std::sort(killed.begin(), killed.end());
    articles.removeIf(
        [&killed](const ArticleItem& item) { return std::binary_search(killed.begin(), killed.end(), item.number); });
    const std::string stopped = stoppedRulesText(scorer.stoppedRules());
    if (!stopped.empty())
        reportError(stopped);
    return true;
}

bool ScanScoring::target(Connection& connection, const ArticleItem& item, ScoreTarget& target)
{
    target.subject = item.subject;
    auto found = m_values.find(item.number);
    // A noted From alone is not enough: without an overview line all three values are asked for,
    // one command each.
    if (found != m_values.end() && found->second.fromOverview) {
        target.from = found->second.from;
        target.messageId = found->second.messageId;
        target.references = found->second.references;
        return true;
    }
    struct Wanted {
        const char* header;
        std::string* value;
    };
    const Wanted wanted[]
        = { { "FROM", &target.from }, { "MESSAGE-ID", &target.messageId }, { "REFERENCES", &target.references } };
    for (const Wanted& w : wanted) {
        const Reply reply = sendCommand(connection, std::string("XHDR ") + w.header + " " + numberText(item.number));
        if (replyNeverCame(reply)) {
            reportError(reply.text());
            return false;
        }
        // A refused header is no failure; that field of the target keeps what the caller put in
        // it.
        if (!replyIs(reply, 221))
            continue;
        const bool ended = forEachBlockLine(
            connection,
            [&](std::string& line) {
                if (takeNumber(line) == item.number)
                    *w.value = headerValue(line);
            },
            HeaderLineLimit);
        if (!ended)
            return blockLineLost();
    }
    return true;
}

// forget makes rules() read the file even if its size and time look unchanged. The noted and
// fetched values are kept, so only headers that the new rules add are asked for.
bool ScanScoring::rescore(Connection& connection, ArticleIndex& articles, GroupEntry& group)
{
    m_keeper.forget();
    m_now = int64_t(std::time(nullptr));
    startScorer();
    return score(connection, articles, group);
}
