// The threaded insert of 16,380 items: the article index against the plain
// backward search it replaced (tests/news/thread_subjects.h), in the same run
// and on the same subjects: a group as servers hold them, and the streams
// that make the backward search go all the way back. Then the index alone at
// the list's full size of 65,536 items, with its own targets.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "news/article_index.h"
#include "news/thread_subjects.h"
#include "ratio_reporter.h"

namespace {

using namespace thread_subjects;

constexpr size_t Items = 16380;

struct Stream {
    const char* name;
    // A plain function pointer, so a maker in the table may be a lambda only as long as it
    // captures nothing.
    std::vector<std::string> (*make)(size_t count);
    // The bound for Items items, and a strict one: a time equal to it counts as missed, while one
    // equal to largeTargetSeconds passes.
    double targetSeconds;
    double largeTargetSeconds; // at LargeIndex items
};

constexpr size_t LargeIndex = 65536;

// Each name becomes the tail of a benchmark name, and main looks the times up by that same text,
// so the names must stay distinct.
const Stream streams[] = {
    { "Realistic", [](size_t n) { return realisticGroup(n, 1994); }, 0.050, 0.060 },
    { "NoTwoRelated", [](size_t n) { return noTwoRelated(n, 1994); }, 1.0, 1.0 },
    { "EveryReplyMatchesTheFirst", [](size_t n) { return everyReplyMatchesFirst(n, 1994); }, 1.0, 1.0 },
    { "ReplyChains", [](size_t n) { return replyChains(n, 1994); }, 1.0, 1.0 },
    { "LongSubjectsOfFewLetters", [](size_t n) { return tinyAlphabet(n, 1994, 255); }, 1.0, 1.0 },
};

// The subjects are made once, before the loop. Each iteration then fills an index that starts
// empty, and the clock runs for the inserts but not for building the items or tearing the index
// down.
void BM_Index(benchmark::State& state, const Stream& stream, size_t count)
{
    const std::vector<std::string> subjects = stream.make(count);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<ArticleItem>> items;
        for (size_t i = 0; i < subjects.size(); ++i) {
            items.push_back(std::make_unique<ArticleItem>());
            items.back()->number = int32_t(i);
            items.back()->subject = subjects[i];
        }
        auto index = std::make_unique<ArticleIndex>();
        state.ResumeTiming();
        for (auto& item : items)
            if (!index->insert(item))
                state.SkipWithError("the index refused an item");
        // Uses the result, so that the compiler cannot treat the inserts as work without effect.
        benchmark::DoNotOptimize(index->count());
        state.PauseTiming();
        index.reset();
        // The clock has to run again before the loop comes round, because the next iteration
        // begins by pausing it.
        state.ResumeTiming();
    }
    state.counters["items"] = double(count);
}

// Takes the bare subjects, with no ArticleItem around them. Nothing is paused here, so creating
// and destroying the ScanThreading is part of the time.
void BM_BackwardSearch(benchmark::State& state, const Stream& stream, size_t count)
{
    const std::vector<std::string> subjects = stream.make(count);
    for (auto _ : state) {
        ScanThreading threading;
        for (const std::string& s : subjects)
            threading.insert(s);
        benchmark::DoNotOptimize(threading.count());
    }
    state.counters["items"] = double(count);
}

} // namespace

int main(int argc, char** argv)
{
    for (const Stream& stream : streams) {
        benchmark::RegisterBenchmark((std::string("BM_Index/") + stream.name).c_str(), BM_Index, stream, Items)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            (std::string("BM_BackwardSearch/") + stream.name).c_str(), BM_BackwardSearch, stream, Items)
            ->Unit(benchmark::kMillisecond);
    }
    // The index at its largest, when the collection bound allows it.
    if (size_t(ItemCollectionLimit) >= LargeIndex)
        for (const Stream& stream : streams)
            benchmark::RegisterBenchmark(
                (std::string("BM_Index65536/") + stream.name).c_str(), BM_Index, stream, LargeIndex)
                ->Unit(benchmark::kMillisecond);

    // Reads the library's own flags, such as a filter. A stream filtered out has no time to report
    // and gets a "not measured" row below.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nthreaded insert of %zu items:\n", Items);
    for (const Stream& stream : streams) {
        const double index = reporter.seconds(std::string("BM_Index/") + stream.name);
        const double old = reporter.seconds(std::string("BM_BackwardSearch/") + stream.name);
        // Both times are needed, as the row divides one by the other.
        if (index <= 0 || old <= 0) {
            std::printf("%-28s not measured\n", stream.name);
            continue;
        }
        // With an index time of 0.040 s and a search time of 2 s, the Realistic row shows 40.000
        // ms, 2000.000 ms and 50.0x, and meets its 50 ms target.
        std::printf("%-28s index %9.3f ms  backward search %9.3f ms  %7.1fx  (target < %.0f ms)%s\n", stream.name,
            index * 1e3, old * 1e3, old / index, stream.targetSeconds * 1e3,
            index < stream.targetSeconds ? "" : "  MISSED");
    }
    // Printed even when the collection limit kept the large runs from being registered; each row
    // then reads "not measured".
    std::printf("\nthreaded insert of %zu items:\n", LargeIndex);
    for (const Stream& stream : streams) {
        const double index = reporter.seconds(std::string("BM_Index65536/") + stream.name);
        if (index <= 0) {
            std::printf("%-28s not measured\n", stream.name);
            continue;
        }
        std::printf("%-28s index %9.3f ms  (target <= %.0f ms)%s\n", stream.name, index * 1e3,
            stream.largeTargetSeconds * 1e3, index <= stream.largeTargetSeconds ? "" : "  MISSED");
    }
    benchmark::Shutdown();
    // A missed target shows only in the text: the exit status stays 0.
    return 0;
}
