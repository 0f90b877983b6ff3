// Display-line cutting runs for every line of every article shown with word
// wrap on; this keeps an eye on its cost per line.
#include "text/textutil.h"

#include <benchmark/benchmark.h>

static void BM_TakeWrappedLine(benchmark::State& state)
{
    std::string text;
    while (text.size() < 250)
        text += "quick brown fox\tjumps ";
    for (auto _ : state) {
        std::string rest = text;
        int lines = 0;
        while (!rest.empty()) {
            benchmark::DoNotOptimize(takeWrappedLine(rest, 80));
            ++lines;
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_TakeWrappedLine);

BENCHMARK_MAIN();
