// NEWS.INI with 16,380 groups of 20 ranges each (as many as the old bound of
// every collection allowed), and with 300,000 groups as a large server's user
// may have: loading and saving it, against reading and writing the same bytes
// with plain buffered I/O. Also
// the growth of one large unread set: a mark far ahead, and a sparse scan.
// Baselines: reading is stdio's fgets line by line; writing is fwrite line by
// line into a new file that is then closed, and, since the save must be
// durable, the same bytes written, fsynced, renamed over the target and the
// directory fsynced, as the save does. The source file is in the page cache
// for both sides of the read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "net/connection.h"
#include "news/news_session.h"
#include "paired_ratio.h"
#include "platform/files/replace_file.h"
#include "ratio_reporter.h"
#include "read_state_source.h"
#include "support/temp_dir.h"

namespace {

TempDir& directory()
{
    static TempDir dir;
    return dir;
}

// The two files: their names in the directory and their group counts.
struct Source {
    const char* name;
    int groups;
};
constexpr Source Segment { "NEWS.INI", 16380 };
constexpr Source LargeServer { "LARGE.INI", 300000 };

std::string sourcePath(const Source& source = Segment)
{
    return directory().file(source.name);
}

void writeSource(const Source& source)
{
    directory().write(source.name, readStateSourceText(source.groups));
}

const std::string& sourceBytes(const Source& source = Segment)
{
    static std::string segment = directory().read(Segment.name);
    static std::string large;
    if (&source == &Segment)
        return segment;
    if (large.empty())
        large = directory().read(LargeServer.name);
    return large;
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
        if (session->allGroups().count() != Segment.groups)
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
        if (session.allGroups().count() != Segment.groups) {
            state.SkipWithError("not every group was read");
            break;
        }
    }
}

// The baseline a careful program would use to read the same lines: stdio's
// buffered fgets into a line buffer, counting the bytes so the loop stays.
void BM_PlainRead(benchmark::State& state)
{
    const size_t expected = sourceBytes().size();
    for (auto _ : state) {
        FILE* file = std::fopen(sourcePath().c_str(), "rb");
        char line[4096];
        size_t bytes = 0;
        while (file && std::fgets(line, sizeof line, file))
            bytes += std::char_traits<char>::length(line);
        if (file)
            std::fclose(file);
        if (bytes != expected) {
            state.SkipWithError("the plain read did not read the whole file");
            break;
        }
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

// A plain write's figure counts only when the file it left is the source's bytes.
void checkPlainTarget(benchmark::State& state)
{
    if (directory().read("PLAIN.INI") != sourceBytes())
        state.SkipWithError("the plain write did not write the whole file");
}

void BM_PlainWrite(benchmark::State& state)
{
    std::string target = directory().file("PLAIN.INI");
    for (auto _ : state) {
        writePlain(target);
    }
    checkPlainTarget(state);
}

// As the save does it for safety: the twin synced to disk, renamed over the
// target, and the directory synced so the rename itself is durable.
void writePlainSyncedRenamed(const std::string& target, const Source& source = Segment)
{
    const std::string twin = directory().file("PLAIN.$$$");
    FILE* file = std::fopen(twin.c_str(), "wb");
    std::fwrite(sourceBytes(source).data(), 1, sourceBytes(source).size(), file);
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
    checkPlainTarget(state);
}

PairedRatios g_pairs;

// A load and a plain read (in turn, which first alternates), then a save and a
// synced plain write, in each iteration; the ratios of each pair go to g_pairs
// under the source's name, the load and save times (seconds) to g_times.
std::map<std::string, std::vector<double>> g_times;

// Page faults of this process so far: a load's fresh memory costs one per
// page touched first, which a plain read does not pay.
long pageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void pairedRatios(benchmark::State& state, const Source& source, bool withSaves = true)
{
    const std::string prefix = std::string(source.name) + " ";
    Connection connection;
    NewsSession saved(connection);
    if (withSaves)
        saved.loadReadState(sourcePath(source));
    const std::string target = directory().file("SAVED.INI");
    const std::string plainTarget = directory().file("PLAIN.INI");
    // Which side of a pair runs first alternates, so neither always finds
    // the caches as the other left them.
    bool loadFirst = true;
    for (auto _ : state) {
        double load = 0, read = 0;
        bool loaded = false;
        size_t bytes = 0;
        long faults = 0;
        auto timeLoad = [&] {
            const long faultsBefore = pageFaults();
            const auto start = PairedRatios::Clock::now();
            auto session = std::make_unique<NewsSession>(connection);
            session->loadReadState(sourcePath(source));
            load = PairedRatios::secondsSince(start);
            faults = pageFaults() - faultsBefore;
            loaded = session->allGroups().count() == source.groups;
        };
        auto timeRead = [&] {
            const auto start = PairedRatios::Clock::now();
            FILE* file = std::fopen(sourcePath(source).c_str(), "rb");
            char line[4096];
            while (file && std::fgets(line, sizeof line, file))
                bytes += std::char_traits<char>::length(line);
            if (file)
                std::fclose(file);
            read = PairedRatios::secondsSince(start);
        };
        if (loadFirst) {
            timeLoad();
            timeRead();
        } else {
            timeRead();
            timeLoad();
        }
        loadFirst = !loadFirst;
        if (!withSaves) {
            if (!loaded || bytes != sourceBytes(source).size()) {
                state.SkipWithError("a side of a pair did not do its work in full");
                break;
            }
            state.SetIterationTime(load + read);
            g_pairs.add(prefix + "load / plain read, no saves between", load, read);
            continue;
        }

        auto start = PairedRatios::Clock::now();
        saved.saveReadState(target);
        const double save = PairedRatios::secondsSince(start);
        start = PairedRatios::Clock::now();
        writePlainSyncedRenamed(plainTarget, source);
        const double write = PairedRatios::secondsSince(start);
        if (!loaded || bytes != sourceBytes(source).size() || directory().read("SAVED.INI") != sourceBytes(source)) {
            state.SkipWithError("a side of a pair did not do its work in full");
            break;
        }
        state.SetIterationTime(load + read + save + write);
        g_pairs.add(prefix + "load / plain read", load, read);
        g_pairs.add(prefix + "save / plain write, synced and renamed", save, write);
        g_times[prefix + "load"].push_back(load);
        g_times[prefix + "save"].push_back(save);
        g_times[prefix + "faults"].push_back(double(faults));
    }
}

void BM_PairedRatios(benchmark::State& state)
{
    pairedRatios(state, Segment);
}

// The large file is written only when a benchmark of it runs.
void writeLargeSourceOnce()
{
    static bool written = false;
    if (!written) {
        writeSource(LargeServer);
        (void)std::system("sync");
        std::printf("%s: %d groups, 20 ranges each, %zu bytes\n", LargeServer.name, LargeServer.groups,
            sourceBytes(LargeServer).size());
        written = true;
    }
}

void BM_PairedRatiosLargeServer(benchmark::State& state)
{
    writeLargeSourceOnce();
    pairedRatios(state, LargeServer);
}

// The large file's loads and reads alone, one pair after another: the pairs
// above follow a synced save, after which this machine often runs slower for
// a while, and a load, which is mostly computation, slows more than a read.
void BM_PairedLoadsLargeServer(benchmark::State& state)
{
    writeLargeSourceOnce();
    pairedRatios(state, LargeServer, false);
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
        for (int32_t block = 1; block <= DefaultCollectionLimit; ++block)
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
BENCHMARK(BM_PairedRatios)->Unit(benchmark::kMillisecond)->Iterations(31)->UseManualTime();
BENCHMARK(BM_PairedRatiosLargeServer)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();
BENCHMARK(BM_PairedLoadsLargeServer)->Unit(benchmark::kMillisecond)->Iterations(15)->UseManualTime();

int main(int argc, char** argv)
{
    writeSource(Segment);
    // The source's pages go to disk before any timing, so no write-back of
    // them lands in a timed save.
    (void)std::system("sync");
    std::printf("%s: %d groups, 20 ranges each, %zu bytes\n", Segment.name, Segment.groups, sourceBytes().size());
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npaired:\n");
    for (const Source* source : { &Segment, &LargeServer }) {
        const std::string prefix = std::string(source->name) + " ";
        g_pairs.print(prefix + "load / plain read", 3);
        g_pairs.print(prefix + "save / plain write, synced and renamed", 3);
        if (source == &LargeServer)
            g_pairs.print(prefix + "load / plain read, no saves between", 3);
        if (!g_times[prefix + "load"].empty())
            std::printf("%-44s %6.1f ms load, %6.1f ms save, %.0f page faults a load (medians)\n", source->name,
                1000 * median(g_times[prefix + "load"]), 1000 * median(g_times[prefix + "save"]),
                median(g_times[prefix + "faults"]));
    }
    std::printf("separate runs:\n");
    reporter.printRatio("load / plain read", "BM_LoadReadState", "BM_PlainRead");
    reporter.printRatio("load and release / plain read", "BM_LoadAndReleaseReadState", "BM_PlainRead");
    reporter.printRatio("save / plain write, not synced", "BM_SaveReadState", "BM_PlainWrite");
    reporter.printRatio("save / plain write, synced and renamed", "BM_SaveReadState", "BM_PlainWriteSyncedRename");
    benchmark::Shutdown();
    return 0;
}
