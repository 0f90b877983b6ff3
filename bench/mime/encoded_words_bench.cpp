// Decoding the header texts of a group's article list, one text at a time:
// the subjects and authors of the encoded-list benchmark (Q-encoded Latin-1,
// two adjacent B-encoded UTF-8 words), against the same call on ASCII text
// of the same length, which only copies.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "mime/encoded_words.h"

namespace {

struct Sample {
    std::string text, decoded;
};

const std::vector<Sample>& encodedSamples()
{
    static const std::vector<Sample> samples {
        { "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln,_sch=F6ne_Tage?= 1234", "Grüße aus Köln, schöne Tage 1234" },
        { "Re: =?UTF-8?B?0J/RgNC40LLQtdGCLCDQvNC40YAh?= =?UTF-8?B?INCn0YLQviDQvdC+0LLQvtCz0L4/?= 1235",
            "Re: Привет, мир! Что нового? 1235" },
        { "=?ISO-8859-1?Q?J=F6rg_M=FCller?= <j@example.test>", "Jörg Müller <j@example.test>" },
        { "=?UTF-8?B?0JjQstCw0L0g0J/QtdGC0YDQvtCy?= <i@example.test>", "Иван Петров <i@example.test>" },
    };
    return samples;
}

// ASCII text of the same lengths, which decodes to itself.
std::vector<Sample> asciiSamples()
{
    std::vector<Sample> samples;
    for (const Sample& sample : encodedSamples()) {
        const std::string text = std::string(sample.text.size() - 20, 'a') + " and so on, and so on";
        samples.push_back({ text, text });
    }
    return samples;
}

using Decoder = std::string (*)(std::string_view);

// Every text decoded once, checked against the text it must give; then the
// timed passes, each of which must give the same number of bytes.
void decodeAll(benchmark::State& state, const std::vector<Sample>& samples, Decoder decode)
{
    size_t expected = 0;
    for (const Sample& sample : samples) {
        if (decode(sample.text) != sample.decoded) {
            state.SkipWithError(("wrong decoding of " + sample.text).c_str());
            return;
        }
        expected += sample.decoded.size();
    }
    for (auto _ : state) {
        size_t bytes = 0;
        for (const Sample& sample : samples)
            bytes += decode(sample.text).size();
        if (bytes != expected) {
            state.SkipWithError("a timed pass decoded to a different length");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations() * samples.size()));
}

void BM_DecodeEncodedTexts(benchmark::State& state)
{
    decodeAll(state, encodedSamples(), decodeHeaderText);
}

void BM_DecodeAsciiTexts(benchmark::State& state)
{
    decodeAll(state, asciiSamples(), decodeHeaderText);
}

void BM_DecodeInFull(benchmark::State& state)
{
    decodeAll(state, encodedSamples(), decodeHeaderTextInFull);
}

} // namespace

BENCHMARK(BM_DecodeEncodedTexts);
BENCHMARK(BM_DecodeAsciiTexts);
BENCHMARK(BM_DecodeInFull);
BENCHMARK_MAIN();
