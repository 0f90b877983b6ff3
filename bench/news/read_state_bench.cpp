// NEWS.INI with 16,380 groups of 20 ranges each: loading and saving it,
// against reading and writing the same bytes with plain buffered I/O. Also
// the growth of one large unread set: a mark far ahead, and a sparse scan.
// Baselines: reading is stdio's fgets line by line; writing is fwrite line by
// line into a new file that is then closed, and, since the save must be
// durable, the same bytes written, fsynced, renamed over the target and the
// directory fsynced, as the save does. The source file is in the page cache
// for both sides of the read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "net/connection.h"
#include "news/news_session.h"
#include "paired_ratio.h"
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

// The load alone: the session is released with the clock stopped, as the
// baseline frees nothing either. BM_LoadAndReleaseReadState keeps the release
// in the time.
void BM_LoadReadState(benchmark::State& state)
{
    Connection connection;
    for (auto _ : state) {
        auto session = std::make_unique<NewsSession>(connection);
        session->loadReadState(sourcePath());
        if (session->allGroups().count() != MaxCollectionSize)
            state.SkipWithError("not every group was read");
        benchmark::DoNotOptimize(session->allGroups().count());
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

void BM_LoadAndReleaseReadState(benchmark::State& state)
{
    Connection connection;
    for (auto _ : state) {
        NewsSession session(connection);
        session.loadReadState(sourcePath());
        benchmark::DoNotOptimize(session.allGroups().count());
    }
}

// The baseline a careful program would use to read the same lines: stdio's
// buffered fgets into a line buffer, counting the bytes so the loop stays.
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

// The same bytes, line by line through stdio, into a file created afresh as
// the save creates its twin; closed, so the kernel's part of the close counts
// on both sides. Not synced: BM_PlainWriteSyncedRename adds that.
void writePlain(const std::string& path)
{
    std::remove(path.c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    const std::string& bytes = sourceBytes();
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start) + 1;
        std::fwrite(bytes.data() + start, 1, end - start, file);
        start = end;
    }
    std::fclose(file);
}

void BM_PlainWrite(benchmark::State& state)
{
    std::string target = directory().file("PLAIN.INI");
    for (auto _ : state) {
        writePlain(target);
    }
}

// As the save does it for safety: the twin synced to disk, renamed over the
// target, and the directory synced so the rename itself is durable.
void writePlainSyncedRenamed(const std::string& target)
{
    const std::string twin = directory().file("PLAIN.$$$");
    FILE* file = std::fopen(twin.c_str(), "wb");
    std::fwrite(sourceBytes().data(), 1, sourceBytes().size(), file);
    std::fflush(file);
    ::fsync(fileno(file));
    std::fclose(file);
    std::rename(twin.c_str(), target.c_str());
    int folder = ::open(directory().path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void BM_PlainWriteSyncedRename(benchmark::State& state)
{
    const std::string target = directory().file("PLAIN.INI");
    for (auto _ : state)
        writePlainSyncedRenamed(target);
}

PairedRatios g_pairs;

// A load and a plain read, then a save and a synced plain write, in each
// iteration; the ratios of each pair go to g_pairs.
void BM_PairedRatios(benchmark::State& state)
{
    Connection connection;
    NewsSession saved(connection);
    saved.loadReadState(sourcePath());
    const std::string target = directory().file("SAVED.INI");
    const std::string plainTarget = directory().file("PLAIN.INI");
    for (auto _ : state) {
        auto start = PairedRatios::Clock::now();
        auto session = std::make_unique<NewsSession>(connection);
        session->loadReadState(sourcePath());
        const double load = PairedRatios::secondsSince(start);
        const bool loaded = session->allGroups().count() == MaxCollectionSize;
        session.reset();
        start = PairedRatios::Clock::now();
        FILE* file = std::fopen(sourcePath().c_str(), "rb");
        char line[4096];
        size_t bytes = 0;
        while (file && std::fgets(line, sizeof line, file))
            bytes += std::char_traits<char>::length(line);
        if (file)
            std::fclose(file);
        const double read = PairedRatios::secondsSince(start);

        start = PairedRatios::Clock::now();
        saved.saveReadState(target);
        const double save = PairedRatios::secondsSince(start);
        start = PairedRatios::Clock::now();
        writePlainSyncedRenamed(plainTarget);
        const double write = PairedRatios::secondsSince(start);
        if (!loaded || bytes != sourceBytes().size() || directory().read("SAVED.INI") != sourceBytes()) {
            state.SkipWithError("a side of a pair did not do its work in full");
            break;
        }
        state.SetIterationTime(load + read + save + write);
        g_pairs.add("load / plain read", load, read);
        g_pairs.add("save / plain write, synced and renamed", save, write);
    }
}

// Marking an article far ahead of readTo: the numbers passed over (about
// four million, 15,625 blocks) go into the unread set in one range.
void BM_MarkFarAhead(benchmark::State& state)
{
    for (auto _ : state) {
        GroupEntry group("misc.far");
        if (!group.markArticle(4000000, true))
            state.SkipWithError("the mark was refused");
        benchmark::DoNotOptimize(group.readState()->unread.blockCount());
    }
}

// A scan of a sparse group: one unread number per block, added one at a
// time in ascending order, up to the block limit.
void BM_AddOneNumberPerBlock(benchmark::State& state)
{
    for (auto _ : state) {
        ArticleSet set;
        for (int32_t block = 1; block <= MaxCollectionSize; ++block)
            if (!set.add(block * 256 + 7))
                state.SkipWithError("a block was refused");
        benchmark::DoNotOptimize(set.blockCount());
    }
}

} // namespace

BENCHMARK(BM_MarkFarAhead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddOneNumberPerBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReadState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndReleaseReadState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveReadState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWriteSyncedRename)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedRatios)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

int main(int argc, char** argv)
{
    writeSource();
    // The source's pages go to disk before any timing, so no write-back of
    // them lands in a timed save.
    (void)std::system("sync");
    std::printf("NEWS.INI: %d groups, 20 ranges each, %zu bytes\n", MaxCollectionSize, sourceBytes().size());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npaired:\n");
    g_pairs.print("load / plain read", 3);
    g_pairs.print("save / plain write, synced and renamed", 3);
    std::printf("separate runs:\n");
    reporter.printRatio("load / plain read", "BM_LoadReadState", "BM_PlainRead");
    reporter.printRatio("load and release / plain read", "BM_LoadAndReleaseReadState", "BM_PlainRead");
    reporter.printRatio("save / plain write, not synced", "BM_SaveReadState", "BM_PlainWrite");
    reporter.printRatio("save / plain write, synced and renamed", "BM_SaveReadState", "BM_PlainWriteSyncedRename");
    benchmark::Shutdown();
    return 0;
}
