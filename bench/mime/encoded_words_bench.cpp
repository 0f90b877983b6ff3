// Decoding the header texts of a group's article list, one text at a time:
// the subjects and authors of the encoded-list benchmark (Q-encoded Latin-1,
// two adjacent B-encoded UTF-8 words), against the same call on ASCII text
// of the same length, which only copies.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mime/encoded_words.h"

namespace {

const std::vector<std::string>& encodedTexts()
{
    static const std::vector<std::string> texts {
        "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln,_sch=F6ne_Tage?= 1234",
        "Re: =?UTF-8?B?0J/RgNC40LLQtdGCLCDQvNC40YAh?= =?UTF-8?B?INCn0YLQviDQvdC+0LLQvtCz0L4/?= 1235",
        "=?ISO-8859-1?Q?J=F6rg_M=FCller?= <j@example.test>",
        "=?UTF-8?B?0JjQstCw0L0g0J/QtdGC0YDQvtCy?= <i@example.test>",
    };
    return texts;
}

std::vector<std::string> asciiTexts()
{
    std::vector<std::string> texts;
    for (const std::string& text : encodedTexts())
        texts.push_back(std::string(text.size() - 20, 'a') + " and so on, and so on");
    return texts;
}

void decodeAll(benchmark::State& state, const std::vector<std::string>& texts)
{
    size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& text : texts)
            bytes += decodeHeaderText(text).size();
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(int64_t(state.iterations() * texts.size()));
}

void BM_DecodeEncodedTexts(benchmark::State& state)
{
    decodeAll(state, encodedTexts());
}

void BM_DecodeAsciiTexts(benchmark::State& state)
{
    decodeAll(state, asciiTexts());
}

void BM_DecodeInFull(benchmark::State& state)
{
    size_t bytes = 0;
    for (auto _ : state)
        for (const std::string& text : encodedTexts())
            bytes += decodeHeaderTextInFull(text).size();
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(int64_t(state.iterations() * encodedTexts().size()));
}

} // namespace

BENCHMARK(BM_DecodeEncodedTexts);
BENCHMARK(BM_DecodeAsciiTexts);
BENCHMARK(BM_DecodeInFull);
BENCHMARK_MAIN();
