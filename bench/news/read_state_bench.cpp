// NEWS.INI with 16,380 groups of 20 ranges each: loading and saving it,
// against reading and writing the same bytes with plain buffered I/O.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "net/connection.h"
#include "news/news_session.h"
#include "platform/files/replace_file.h"
#include "ratio_reporter.h"
#include "support/temp_dir.h"

namespace {

TempDir& directory()
{
    static TempDir dir;
    return dir;
}

std::string sourcePath()
{
    return directory().file("NEWS.INI");
}

void writeSource()
{
    std::string text;
    for (int g = 0; g < MaxCollectionSize; ++g) {
        text += "comp.bench.group" + std::to_string(100000 + g) + " Y 100000";
        for (int r = 0; r < 20; ++r) {
            int first = 90000 + r * 97 + g % 13;
            text += " " + std::to_string(first) + "-" + std::to_string(first + 1 + r % 5);
        }
        text += "\r\n";
    }
    directory().write("NEWS.INI", text);
}

void BM_LoadReadState(benchmark::State& state)
{
    Connection connection;
    for (auto _ : state) {
        NewsSession session(connection);
        session.loadReadState(sourcePath());
        if (session.allGroups().count() != MaxCollectionSize)
            state.SkipWithError("not every group was read");
        benchmark::DoNotOptimize(session.allGroups().count());
    }
}

void BM_PlainRead(benchmark::State& state)
{
    for (auto _ : state) {
        FILE* file = std::fopen(sourcePath().c_str(), "rb");
        char line[4096];
        size_t bytes = 0;
        while (std::fgets(line, sizeof line, file))
            bytes += std::char_traits<char>::length(line);
        std::fclose(file);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_SaveReadState(benchmark::State& state)
{
    Connection connection;
    NewsSession session(connection);
    session.loadReadState(sourcePath());
    std::string target = directory().file("SAVED.INI");
    for (auto _ : state)
        session.saveReadState(target);
    if (directory().read("SAVED.INI") != directory().read("NEWS.INI"))
        state.SkipWithError("the saved file differs from the one read");
}

std::string& sourceBytes()
{
    static std::string bytes = directory().read("NEWS.INI");
    return bytes;
}

// The same bytes, line by line through stdio.
void writePlain(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    const std::string& bytes = sourceBytes();
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start) + 1;
        std::fwrite(bytes.data() + start, 1, end - start, file);
        start = end;
    }
    std::fflush(file);
}

void BM_PlainWrite(benchmark::State& state)
{
    std::string target = directory().file("PLAIN.INI");
    for (auto _ : state) {
        writePlain(target);
    }
}

// As the save does it for safety: the twin synced to disk and renamed over.
void BM_PlainWriteSyncedRename(benchmark::State& state)
{
    std::string target = directory().file("PLAIN.INI");
    std::string twin = directory().file("PLAIN.$$$");
    for (auto _ : state) {
        FILE* file = std::fopen(twin.c_str(), "wb");
        std::fwrite(sourceBytes().data(), 1, sourceBytes().size(), file);
        std::fflush(file);
        ::fsync(fileno(file));
        std::fclose(file);
        std::rename(twin.c_str(), target.c_str());
    }
}

} // namespace

BENCHMARK(BM_LoadReadState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReadState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteSyncedRename)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    writeSource();
    std::printf("NEWS.INI: %d groups, 20 ranges each, %zu bytes\n", MaxCollectionSize, sourceBytes().size());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.printRatio("load / plain read (target <= 3)", "BM_LoadReadState", "BM_PlainRead");
    reporter.printRatio("save / plain write (target <= 3)", "BM_SaveReadState", "BM_PlainWrite");
    reporter.printRatio("save / plain write, synced and renamed", "BM_SaveReadState", "BM_PlainWriteSyncedRename");
    benchmark::Shutdown();
    return 0;
}
