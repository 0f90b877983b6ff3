// The article list of a 10,000-article scan whose subjects and authors are
// encoded words, against the same list with ASCII subjects and authors, in
// one run: each round scans the groups from an in-process scripted server
// (XOVER) and formats every list line as the news window does; the median of
// the per-round ratios is reported.
//
// Two ASCII lists: one whose overview lines are as long as the encoded ones
// (the subjects padded), so the ratio shows what decoding adds to the same
// traffic (target at most 1.2); and one with the decoded texts spelt in
// ASCII, shorter on the wire, which also counts the bytes the encoding adds
// (no target). The formatting alone is reported too.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "net/connection.h"
#include "net/socket_endpoint.h"
#include "news/news_session.h"
#include "paired_ratio.h"
#include "settings/settings.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace {

constexpr int Articles = 10000;
constexpr int Step = 1000; // the overview scan's step
constexpr int ItemLineLimit = 255;
constexpr int AuthorWidth = 30;

// Half Q-encoded Latin-1, half B-encoded UTF-8, a reply now and then: what a
// German or Russian group looks like. A number ends each subject.
std::string encodedText(int i)
{
    return i % 2 == 0 ? "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln,_sch=F6ne_Tage?="
                      : "=?UTF-8?B?0J/RgNC40LLQtdGCLCDQvNC40YAh?= =?UTF-8?B?INCn0YLQviDQvdC+0LLQvtCz0L4/?=";
}

std::string asciiText(int i)
{
    return i % 2 == 0 ? "Gruesse aus Koeln, schoene Tage" : "Privet, mir! Chto novogo?";
}

// As long as the encoded text: the same bytes on the wire, and the subjects
// alike up to the number, as the encoded ones are (the subject threading
// compares them).
std::string paddedText(int i)
{
    std::string text = asciiText(i);
    while (text.size() < encodedText(i).size())
        text += " and so on";
    text.resize(encodedText(i).size());
    return text;
}

// Every third article answers the one before it, so the subject threading
// finds its parent as it does in a real group.
std::string subject(int i, std::string (*text)(int))
{
    return i % 3 == 0 ? "Re: " + text(i - 1) + " " + std::to_string(i - 1) : text(i) + " " + std::to_string(i);
}

std::string encodedFrom(int i)
{
    return i % 2 == 0 ? "=?ISO-8859-1?Q?J=F6rg_M=FCller?= <j@example.test>"
                      : "=?UTF-8?B?0JjQstCw0L0g0J/QtdGC0YDQvtCy?= <i@example.test>";
}

std::string asciiFrom(int i)
{
    return i % 2 == 0 ? "Joerg Mueller <j@example.test>" : "Ivan Petrov <i@example.test>";
}

// The address grows, the name stays.
std::string paddedFrom(int i)
{
    std::string from = asciiFrom(i);
    const size_t at = from.find('@');
    from.insert(at, encodedFrom(i).size() - from.size(), 'x');
    return from;
}

enum class List { Encoded, AsciiSameLength, AsciiSameText };

std::string overviewReply(int from, List list)
{
    std::string out = "S: 224 Overview information follows\n";
    for (int n = from; n < from + Step; ++n) {
        std::string (*text)(int) = list == List::Encoded ? encodedText
            : list == List::AsciiSameLength              ? paddedText
                                                         : asciiText;
        const std::string author = list == List::Encoded ? encodedFrom(n)
            : list == List::AsciiSameLength              ? paddedFrom(n)
                                                         : asciiFrom(n);
        out += "S: " + std::to_string(n) + "\t" + subject(n, text) + "\t" + author + "\tMon, 1 Jan 1996 10:00:00 GMT\t<"
            + std::to_string(n) + "@test.lan>\t\t1234\t12\tXref: news.test.lan misc.test:" + std::to_string(n) + "\n";
    }
    return out + "S: .\n";
}

std::string range(int from)
{
    return std::to_string(from) + "-" + std::to_string(from + Step - 1);
}

// The session's exchange for one scan of 1-10000: two requests written ahead,
// then one more after each reply until the last.
std::string scanScript(List list)
{
    std::string script = "S: 200 news.test.lan ready (posting ok)\nC: MODE READER\nS: 200 ready (posting ok)\n"
        + CapabilitiesWithoutCompress
        + "C: GROUP misc.test\nS: 211 10000 1 10000 misc.test\n"
          "C: CAPABILITIES\nS: 500 What?\n"
          "C: LIST OVERVIEW.FMT\nS: 215 Order of fields in overview database\n"
          "S: Subject:\nS: From:\nS: Date:\nS: Message-ID:\nS: References:\nS: Bytes:\nS: Lines:\n"
          "S: Xref:full\nS: .\n";
    script += "C: XOVER " + range(1) + "\nC: XOVER " + range(1 + Step) + "\n";
    for (int from = 1; from <= Articles; from += Step) {
        script += overviewReply(from, list);
        if (from + 2 * Step <= Articles)
            script += "C: XOVER " + range(from + 2 * Step) + "\n";
    }
    return script + "C: QUIT\nS: 205 bye\n";
}

struct ListRun {
    double scanAndList = -1; // seconds; -1 when the scan did not go as scripted
    double listOnly = 0;
    int listed = 0;
    std::string firstLine;
};

ListRun scanAndList(const std::string& script)
{
    ListRun run;
    ScriptedServer server(script);
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    Connection connection;
    NewsSession session(connection);
    if (!session.open().ok)
        return run;
    auto entry = std::make_unique<GroupEntry>("misc.test");
    entry->setSubscribed(true);
    GroupEntry* group = entry.get();
    session.allGroups().insert(entry);
    session.subscribedGroups().insert(group);
    session.selectGroup(0);

    const auto start = PairedRatios::Clock::now();
    session.scanGroup();
    const auto listStart = PairedRatios::Clock::now();
    const int count = session.articles().count();
    size_t bytes = 0;
    for (int i = 0; i < count; ++i) {
        const std::string line = session.formatArticleLine(i, settings().titleFormat, ItemLineLimit, AuthorWidth);
        bytes += line.size();
        if (i == 0)
            run.firstLine = line;
    }
    benchmark::DoNotOptimize(bytes);
    run.listOnly = PairedRatios::secondsSince(listStart);
    const double seconds = PairedRatios::secondsSince(start);
    run.listed = count;
    session.close();
    if (server.problems().empty())
        run.scanAndList = seconds;
    return run;
}

PairedRatios g_ratios;

void BM_PairedEncodedListRatio(benchmark::State& state)
{
    setSocketLayerReady(true);
    const std::string scripts[3]
        = { scanScript(List::Encoded), scanScript(List::AsciiSameLength), scanScript(List::AsciiSameText) };
    int round = 0;
    for (auto _ : state) {
        // Each round starts with another list, so none is always first.
        ListRun runs[3];
        for (int turn = 0; turn < 3; ++turn) {
            const int which = (round + turn) % 3;
            runs[which] = scanAndList(scripts[which]);
        }
        ++round;
        // The full work: every article listed on each side, and the encoded
        // words really decoded in the lines.
        bool complete = runs[0].firstLine.find("=?") == std::string::npos
            && runs[0].firstLine.find("Привет, мир! Что нового? 1") != std::string::npos;
        for (const ListRun& run : runs)
            complete = complete && run.scanAndList >= 0 && run.listed == Articles;
        if (!complete) {
            state.SkipWithError("the scans did not list every article with its subject decoded");
            break;
        }
        g_ratios.add("encoded / ASCII, same bytes", runs[0].scanAndList, runs[1].scanAndList);
        g_ratios.add("encoded / ASCII, same text", runs[0].scanAndList, runs[2].scanAndList);
        g_ratios.add("formatting alone, encoded / ASCII", runs[0].listOnly, runs[1].listOnly);
        g_ratios.add("scan alone, encoded / ASCII, same bytes", runs[0].scanAndList - runs[0].listOnly,
            runs[1].scanAndList - runs[1].listOnly);
        state.counters["encoded_ms"] = runs[0].scanAndList * 1e3;
        state.counters["same_bytes_ms"] = runs[1].scanAndList * 1e3;
        state.counters["same_text_ms"] = runs[2].scanAndList * 1e3;
        state.counters["encoded_list_ms"] = runs[0].listOnly * 1e3;
        state.counters["ascii_list_ms"] = runs[1].listOnly * 1e3;
    }
    setSocketLayerReady(false);
}

} // namespace

BENCHMARK(BM_PairedEncodedListRatio)->Unit(benchmark::kMillisecond)->Iterations(31)->UseRealTime();

int main(int argc, char** argv)
{
    static TempDir dir;
    setenv("EXCELAN", dir.path().c_str(), 1);
    resetSettings(settings());
    settings().maildir = dir.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    g_ratios.print("encoded / ASCII, same bytes", 1.2);
    for (const char* name : { "encoded / ASCII, same text", "formatting alone, encoded / ASCII",
             "scan alone, encoded / ASCII, same bytes" }) {
        const double value = g_ratios.median(name);
        if (value > 0)
            std::printf("%-44s %6.2f  (no target)\n", name, value);
    }
    benchmark::Shutdown();
    return 0;
}
