// Memory of the article index and of the unread set: peak resident memory
// for a full ArticleIndex (65,536 items) with typical header values, and the
// heap bytes one unread block of an ArticleSet costs.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "news/article_index.h"
#include "news/article_set.h"

namespace {

// The kernel keeps this as a high-water mark, in KiB on Linux, so it never falls when memory is
// freed.
long peakResidentKb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Counts what malloc has handed out, including its rounding and per-chunk overhead, so differences
// between two readings exceed the sum of the requested sizes.
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Values vary with i so that string lengths differ as in real headers: i = 4 gives number 100004,
// "Re: Question about mail folders (part 4)" and 14 lines.
std::unique_ptr<ArticleItem> typicalItem(int i)
{
    static const char* topics[] = { "modem speeds", "printer drivers", "a news reader for Windows", "packet drivers",
        "mail folders", "long file names" };
    auto item = std::make_unique<ArticleItem>();
    item->number = 100000 + i;
    item->subject = std::string(i % 3 ? "Re: " : "") + "Question about " + topics[i % 6] + " (part "
        + std::to_string(i % 17) + ")";
    item->author = "Dieter Kowalski";
    item->lines = std::to_string(10 + i % 90);
    item->date = "Tue, 01 Mar 1994 08:00:00 GMT";
    item->xref = "news.test.lan misc.test:" + std::to_string(100000 + i);
    return item;
}

void BM_ArticleIndexMemory(benchmark::State& state)
{
    long peakBefore = peakResidentKb();
    size_t heapAfter = 0, heapBefore = 0;
    for (auto _ : state) {
        heapBefore = heapInUse();
        ArticleIndex index;
        for (int i = 0; i < ItemCollectionLimit; ++i) {
            auto item = typicalItem(i);
            if (!index.insert(item))
                state.SkipWithError("the index refused an item");
        }
        // Must be read while index is still in scope, since its destructor would give the items
        // back.
        heapAfter = heapInUse();
        benchmark::DoNotOptimize(index.count());
    }
    state.counters["items"] = ItemCollectionLimit;
    state.counters["heap_bytes_per_item"] = double(heapAfter - heapBefore) / ItemCollectionLimit;
    state.counters["heap_KiB"] = double(heapAfter - heapBefore) / 1024.0;
    state.counters["peak_rss_KiB"] = double(peakResidentKb());
    // Shows only growth beyond the earlier peak; memory reused below that mark does not appear.
    state.counters["peak_rss_growth_KiB"] = double(peakResidentKb() - peakBefore);
}

// Numbers 7, 263, 519 and so on fall into separate stretches of 256, so each add needs a block of
// its own. The argument must not be zero, as it divides the heap growth.
void BM_UnreadBlockMemory(benchmark::State& state)
{
    const int blocks = int(state.range(0));
    size_t heapAfter = 0, heapBefore = 0;
    for (auto _ : state) {
        heapBefore = heapInUse();
        ArticleSet set;
        // Scattered unread articles: one per stretch of 256 numbers.
        for (int b = 0; b < blocks; ++b)
            set.add(b * 256 + 7);
        heapAfter = heapInUse();
        benchmark::DoNotOptimize(set.blockCount());
    }
    state.counters["blocks"] = blocks;
    state.counters["block_record_bytes"] = sizeof(ArticleSet::Block);
    state.counters["heap_bytes_per_block"] = double(heapAfter - heapBefore) / blocks;
}

} // namespace

BENCHMARK(BM_ArticleIndexMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
// The small counts show the set's fixed cost, which the large ones spread over many blocks; the
// highest number added, 16379 * 256 + 7 = 4193031, still fits an int.
BENCHMARK(BM_UnreadBlockMemory)->Arg(1)->Arg(4)->Arg(100)->Arg(16380)->Iterations(1);

BENCHMARK_MAIN();
