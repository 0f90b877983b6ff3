// Display-line cutting runs for every line of every article shown with word
// wrap on; this keeps an eye on its cost per line.
#include "text/textutil.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int WrapWidth = 80;

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The lines the text wraps into; 0 unless every line fits the width and the
// lines hold the text's words in their order.
int checkedLineCount(const std::string& text)
{
    std::string rest = text, joined;
    int lines = 0;
    while (!rest.empty()) {
        const std::string line = takeWrappedLine(rest, WrapWidth);
        if (line.size() > size_t(WrapWidth))
            return 0;
        joined += line + " ";
        ++lines;
    }
    return wordsOf(joined) == wordsOf(text) ? lines : 0;
}

void BM_TakeWrappedLine(benchmark::State& state)
{
    std::string text;
    while (text.size() < 250)
        text += "quick brown fox\tjumps ";
    const int expected = checkedLineCount(text);
    if (expected < 2) {
        state.SkipWithError("the text was not wrapped into lines that fit and keep its words");
        return;
    }
    for (auto _ : state) {
        std::string rest = text;
        int lines = 0;
        while (!rest.empty()) {
            benchmark::DoNotOptimize(takeWrappedLine(rest, WrapWidth));
            ++lines;
        }
        if (lines != expected) {
            state.SkipWithError("the text wrapped into a different number of lines");
            break;
        }
    }
    state.counters["lines"] = expected;
}

} // namespace

BENCHMARK(BM_TakeWrappedLine);

BENCHMARK_MAIN();
