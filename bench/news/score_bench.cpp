// The scan of test.big (10,000 articles in threads of five) on the local INN
// with a 200-rule score file against the same scan with none, timed in pairs
// back to back in one run, and the reading of a 10,000-rule score file. The
// rules are a realistic mix: 150 From and Subject patterns, 30 References, 20
// Lines and Age bounds. Two of them hit: one kills thread 0000 (five
// articles), one raises thread 0042. Before a figure is printed every pair is
// checked: the plain scan listed every article, the scored one every article
// but the five killed, and exactly the five of thread 0042 are marked.
// Needs the local server stack (stack.env).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "net/connection.h"
#include "net/date_text.h"
#include "net/socket_endpoint.h"
#include "news/news_session.h"
#include "news/score_file.h"
#include "paired_ratio.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace {

const char* const BigGroup = "test.big";
constexpr double ScanTarget = 1.15;
constexpr double LoadTargetMs = 50;
constexpr int LoadRules = 10000;
const char* const KilledThread = "Benchmark topic 0000";
const char* const RaisedThread = "Benchmark topic 0042";

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Rule k of a mix that, apart from the two hits, matches nothing of test.big.
std::string mixedRule(int k)
{
    const std::string n = std::to_string(k);
    switch (k % 10) {
    case 0:
    case 1:
    case 2:
    case 3:
        return "Score: -9999\nFrom: spammer" + n + "@(junk|bulk)\\.invalid\n";
    case 4:
    case 5:
    case 6:
        return "Score: -50\nSubject: (make money|cheap pills) fast " + n + "\n";
    case 7:
        return "Score:: -9999\nMessage-ID: ^<gone." + n + "@elsewhere\\.invalid>$\nReferences: <gone." + n
            + "@elsewhere\\.invalid>\n";
    case 8:
        return "Score: -10\nLines: >" + std::to_string(100000 + k) + "\n";
    default:
        return "Score: 3\n~Age: " + std::to_string(100000 + k) + "\n";
    }
}

std::string benchmarkRules()
{
    std::string text = "[test.*]\n";
    // 150 From/Subject (one of them the raise), 30 References (one the kill),
    // 20 Lines/Age.
    int from = 0, refs = 0, bounds = 0;
    for (int k = 0; from + refs + bounds < 198; ++k) {
        const int kind = k % 10;
        if (kind <= 6 && from < 149) {
            ++from;
        } else if (kind == 7 && refs < 29) {
            ++refs;
        } else if (kind >= 8 && bounds < 20) {
            ++bounds;
        } else {
            continue;
        }
        text += mixedRule(k);
    }
    text += "Score: 5\nSubject: ^(Re: )?" + std::string(RaisedThread) + "$\n";
    text += "Score:: -9999\nMessage-ID: ^<big\\.0@seed\\.test\\.lan>$\nReferences: <big\\.0@seed\\.test\\.lan>\n";
    return text;
}

struct Listing {
    std::set<int32_t> numbers;
    std::set<int32_t> marked;
    std::set<int32_t> inThread[2]; // killed thread, raised thread
};

Listing listing(NewsSession& session)
{
    Listing l;
    for (int i = 0; i < session.articles().count(); ++i) {
        const ArticleItem& item = session.articles().at(i);
        l.numbers.insert(item.number);
        if (item.high)
            l.marked.insert(item.number);
        for (int t = 0; t < 2; ++t) {
            if (item.subject.find(t == 0 ? KilledThread : RaisedThread) != std::string::npos)
                l.inThread[t].insert(item.number);
        }
    }
    return l;
}

struct ScanSide {
    Connection connection;
    NewsSession session { connection };
    GroupEntry* group = nullptr;
    std::string scoreFile;

    bool open(const std::string& file)
    {
        scoreFile = file;
        if (!session.open().ok)
            return false;
        auto entry = std::make_unique<GroupEntry>(BigGroup);
        entry->setSubscribed(true);
        group = entry.get();
        session.allGroups().insert(entry);
        session.subscribedGroups().insert(group);
        return true;
    }
    double scan()
    {
        settings().scoreFile = scoreFile;
        const auto start = PairedRatios::Clock::now();
        group->dropReadState(); // every article unread again
        session.selectGroup(0);
        session.scanGroup();
        return PairedRatios::secondsSince(start);
    }
};

PairedRatios g_pairs;
const char* const ScanRatio = "scan with 200 rules / without";
double g_loadMs = -1;

void BM_PairedScoredScan(benchmark::State& state)
{
    static TempDir dir;
    dir.write("SCORE", benchmarkRules());
    setSocketLayerReady(true);
    settings().nntpHost = env("CORVANE_NNTP_HOST");
    ScanSide plain, scored;
    if (settings().nntpHost.empty() || !plain.open(dir.file("NONE")) || !scored.open(dir.file("SCORE"))) {
        state.SkipWithError("the news server did not answer: start the stack and source stack.env");
        return;
    }
    std::vector<std::pair<double, double>> pairs;
    bool plainFirst = true;
    for (auto _ : state) {
        double seconds[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const bool plainTurn = (turn == 0) == plainFirst;
            seconds[plainTurn ? 1 : 0] = (plainTurn ? plain : scored).scan();
        }
        plainFirst = !plainFirst;
        // The work checked: every article listed without rules; with them the
        // killed thread gone, the raised one marked, nothing else changed.
        const Listing all = listing(plain.session), kept = listing(scored.session);
        std::set<int32_t> expectedKept = all.numbers;
        for (int32_t n : all.inThread[0])
            expectedKept.erase(n);
        const bool whole = all.numbers.size() == size_t(plain.session.currentGroup()->readState()->readTo)
            && all.inThread[0].size() == 5 && all.inThread[1].size() == 5 && all.marked.empty()
            && kept.numbers == expectedKept && kept.marked == all.inThread[1];
        if (!whole) {
            state.SkipWithError("a side of a pair did not list what it should");
            return;
        }
        pairs.emplace_back(seconds[0], seconds[1]);
    }
    std::vector<double> withRules, without;
    for (const auto& [measured, baseline] : pairs) {
        g_pairs.add(ScanRatio, measured, baseline);
        withRules.push_back(measured);
        without.push_back(baseline);
    }
    auto medianMs = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2] * 1e3;
    };
    state.counters["pairs"] = double(pairs.size());
    state.counters["with_rules_ms"] = medianMs(withRules);
    state.counters["without_ms"] = medianMs(without);
}

void BM_LoadTenThousandRules(benchmark::State& state)
{
    std::string text;
    for (int k = 0; k < LoadRules; ++k) {
        if (k % 500 == 0)
            text += "[group" + std::to_string(k / 500) + ".*]\n";
        text += mixedRule(k);
    }
    const int32_t today = dayNumber(1, 4, 2027);
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = PairedRatios::Clock::now();
        const ScoreFileRead read = parseScoreFile(text, today);
        const double took = PairedRatios::secondsSince(start) * 1e3;
        size_t rules = 0;
        for (const ScoreSection& section : read.rules.sections)
            rules += section.rules.size();
        if (!read.problems.empty() || rules != size_t(LoadRules)) {
            state.SkipWithError("the file did not read as 10,000 rules");
            return;
        }
        ms.push_back(took);
    }
    std::sort(ms.begin(), ms.end());
    g_loadMs = ms.empty() ? -1 : ms[ms.size() / 2];
    state.counters["median_ms"] = g_loadMs;
}

} // namespace

BENCHMARK(BM_PairedScoredScan)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();
BENCHMARK(BM_LoadTenThousandRules)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    // Never the machine's resolver: the host is a dotted quad, and EXCELAN
    // points at an empty directory.
    static TempDir dir;
    setenv("EXCELAN", dir.path().c_str(), 1);
    resetSettings(settings());
    settings().maildir = dir.path();
    // Every article of the group is listed: no question of how many.
    settings().scanAskAbove = 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    g_pairs.print(ScanRatio, ScanTarget);
    if (g_loadMs >= 0)
        std::printf("%-44s %6.1f ms  median (target <= %.0f ms)%s\n", "reading 10,000 rules", g_loadMs, LoadTargetMs,
            g_loadMs <= LoadTargetMs ? "" : "  MISSED");
    else
        std::printf("%-44s not measured\n", "reading 10,000 rules");
    benchmark::Shutdown();
    return 0;
}
