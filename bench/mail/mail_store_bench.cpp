// The folder store against the plain tools on the same folder of as many
// messages as a folder lists (about 6 KB each), generated at run time in a
// temporary directory:
//   scanFolder            against grep -c '^From '      (target: ratio <= 2)
//   compressFolder        against cp of the file, synced, with a quarter of
//                         the messages deleted            (target: ratio <= 3)
//   loadItem of the last message against the first      (target: ratio <= 2)
// Every benchmark fails unless its work was done in full (every message
// listed, every live message kept). The ratios are printed after the table:
// the paired medians (both sides timed back to back in each iteration), then
// the quotients of the separate runs.
#include "mail/mail_store.h"
#include "net/user_feedback.h"
#include "paired_ratio.h"
#include "platform/collections/collection.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A folder lists at most ItemCollectionLimit messages; a larger folder would
// time a scan that stops early.
constexpr int MessageCount = ItemCollectionLimit;
constexpr int LiveAfterCompress = MessageCount - MessageCount / 4;

PairedRatios g_pairs;

std::string g_dir;
std::string g_full; // every message live
std::string g_quartered; // every fourth message deleted

std::string dateFor(int i)
{
    // Increasing dates, so index order is file order.
    static const char* months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    char text[64];
    std::snprintf(text, sizeof text, "Mon, %d %s %d %02d:%02d:%02d GMT", 1 + (i / 24) % 28, months[(i / 672) % 12],
        1996 + i / 8064, i % 24, i % 60, i % 60);
    return text;
}

void generateFolders()
{
    char pattern[] = "/tmp/corvane_mail_bench.XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_dir = std::string(pattern) + "/";
    g_full = g_dir + "FULL.MFL";
    g_quartered = g_dir + "QUARTER.MFL";
    FILE* full = std::fopen(g_full.c_str(), "wb");
    FILE* quartered = std::fopen(g_quartered.c_str(), "wb");
    std::string title = "/title Bench\r\n";
    std::fwrite(title.data(), 1, title.size(), full);
    std::fwrite(title.data(), 1, title.size(), quartered);
    const std::string bodyLine = "The quick brown fox jumps over the lazy dog, again and again and again.\r\n";
    for (int i = 0; i < MessageCount; ++i) {
        std::string date = dateFor(i);
        std::string separator = "From user" + std::to_string(i) + "@site " + date + "\r\n";
        std::string rest = "From: User " + std::to_string(i) + " <user" + std::to_string(i) + "@site>\r\n"
            + "Subject: Message number " + std::to_string(i) + "\r\nDate: " + date + "\r\nMessage-ID: <"
            + std::to_string(i) + "@site>\r\n\r\n";
        for (int line = 0; line < 70; ++line)
            rest += bodyLine;
        rest += ">From a quoted line\r\n";
        std::fwrite(separator.data(), 1, separator.size(), full);
        std::fwrite(rest.data(), 1, rest.size(), full);
        if (i % 4 == 3)
            separator = "From " + std::string(separator.size() - 7, '*') + "\r\n";
        std::fwrite(separator.data(), 1, separator.size(), quartered);
        std::fwrite(rest.data(), 1, rest.size(), quartered);
    }
    std::fclose(full);
    std::fclose(quartered);
}

void copyFile(const std::string& from, const std::string& to)
{
    std::string command = "cp '" + from + "' '" + to + "'";
    if (std::system(command.c_str()) != 0)
        std::abort();
}

// Lists the folders and selects the one kept in `fileName`.
void openFolder(MailStore& store, const std::string& fileName)
{
    store.init(g_dir);
    store.loadFolders();
    for (int i = 0; i < store.folders().count(); ++i)
        if (store.folders().at(i)->fileName == fileName)
            store.selectFolder(i);
    if (!store.currentFolder())
        std::abort();
}

void BM_ScanFolder(benchmark::State& state)
{
    MailStore store;
    openFolder(store, "FULL.MFL");
    for (auto _ : state) {
        if (!store.scanFolder() || store.items().count() != MessageCount) {
            state.SkipWithError("the scan did not list every message");
            return;
        }
    }
    state.counters["items"] = store.items().count();
}

void BM_GrepCount(benchmark::State& state)
{
    // Not to /dev/null: GNU grep stops at the first match when its output goes nowhere.
    std::string command = "grep -c '^From ' '" + g_full + "' > '" + g_dir + "grep.out'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("grep failed");
    }
    FILE* out = std::fopen((g_dir + "grep.out").c_str(), "r");
    int counted = 0;
    if (!out || std::fscanf(out, "%d", &counted) != 1 || counted != MessageCount)
        state.SkipWithError("grep did not count every message");
    if (out)
        std::fclose(out);
}

void BM_CompressFolder(benchmark::State& state)
{
    const std::string work = g_dir + "MAIL0001.MFL";
    MailStore store;
    for (auto _ : state) {
        state.PauseTiming();
        copyFile(g_quartered, work);
        openFolder(store, "MAIL0001.MFL");
        state.ResumeTiming();
        if (!store.compressFolder()) {
            state.SkipWithError("compress failed");
            break;
        }
        state.PauseTiming();
        const bool whole = store.scanFolder() && store.items().count() == LiveAfterCompress;
        state.ResumeTiming();
        if (!whole) {
            state.SkipWithError("the compressed folder does not hold every live message");
            break;
        }
    }
    state.counters["items"] = store.items().count();
    unlink(work.c_str());
    unlink((g_dir + "MAIL0001.MFB").c_str());
}

void BM_CopyFile(benchmark::State& state)
{
    const std::string target = g_dir + "COPY.TMP";
    for (auto _ : state)
        copyFile(g_quartered, target);
    unlink(target.c_str());
}

// The compress flushes its new file to disk before the rename (the shared
// replacement rule); this is cp held to the same rule.
void BM_CopyFileSynced(benchmark::State& state)
{
    const std::string target = g_dir + "COPY.TMP";
    const std::string command = "cp '" + g_quartered + "' '" + target + "' && sync '" + target + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("cp failed");
    }
    unlink(target.c_str());
}

// One scan and one grep, then one compress and one synced cp, in each
// iteration; the ratios of each pair go to g_pairs.
void BM_PairedRatios(benchmark::State& state)
{
    const std::string work = g_dir + "MAIL0001.MFL";
    const std::string copy = g_dir + "COPY.TMP";
    const std::string grep = "grep -c '^From ' '" + g_full + "' > '" + g_dir + "grep.out'";
    const std::string cp = "cp '" + g_quartered + "' '" + copy + "' && sync '" + copy + "'";
    MailStore scanned;
    openFolder(scanned, "FULL.MFL");
    for (auto _ : state) {
        auto start = PairedRatios::Clock::now();
        const bool listed = scanned.scanFolder() && scanned.items().count() == MessageCount;
        const double scan = PairedRatios::secondsSince(start);
        start = PairedRatios::Clock::now();
        const bool grepped = std::system(grep.c_str()) == 0;
        const double grepTime = PairedRatios::secondsSince(start);

        copyFile(g_quartered, work);
        (void)std::system("sync");
        MailStore store;
        openFolder(store, "MAIL0001.MFL");
        start = PairedRatios::Clock::now();
        const bool compressed = store.compressFolder();
        const double compress = PairedRatios::secondsSince(start);
        std::remove(copy.c_str());
        start = PairedRatios::Clock::now();
        const bool copied = std::system(cp.c_str()) == 0;
        const double cpTime = PairedRatios::secondsSince(start);
        const bool whole = compressed && store.scanFolder() && store.items().count() == LiveAfterCompress;
        if (!listed || !grepped || !whole || !copied) {
            state.SkipWithError("a side of a pair did not do its work in full");
            break;
        }
        state.SetIterationTime(scan + grepTime + compress + cpTime);
        g_pairs.add("scanFolder / grep -c", scan, grepTime);
        g_pairs.add("compressFolder / cp and sync", compress, cpTime);
    }
    unlink(work.c_str());
    unlink(copy.c_str());
    unlink((g_dir + "MAIL0001.MFB").c_str());
}

void loadItemAt(benchmark::State& state, bool last)
{
    MailStore store;
    openFolder(store, "QUARTER.MFL");
    if (!store.scanFolder() || store.items().count() == 0)
        std::abort();
    int pick = 0;
    for (int i = 0; i < store.items().count(); ++i) {
        int32_t offset = store.items().at(i)->offset;
        int32_t chosen = store.items().at(pick)->offset;
        if (last ? offset > chosen : offset < chosen)
            pick = i;
    }
    store.selectItem(pick);
    for (auto _ : state) {
        if (!store.loadItem(false))
            state.SkipWithError("load failed");
    }
    state.counters["offset"] = store.items().at(pick)->offset;
    state.counters["lines"] = store.text().count();
}

void BM_LoadFirstItem(benchmark::State& state)
{
    loadItemAt(state, false);
}
void BM_LoadLastItem(benchmark::State& state)
{
    loadItemAt(state, true);
}

BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressFolder)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_CopyFileSynced)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_PairedRatios)->Unit(benchmark::kMillisecond)->Iterations(8)->UseManualTime();
BENCHMARK(BM_LoadFirstItem)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadLastItem)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Reports of the store go nowhere here; a benchmark that failed says so.
    setErrorHook([](const std::string&) {});
    generateFolders();
    // The generated folders go to disk before any timing: write-back of their
    // pages must not land in a timed compress or copy.
    (void)std::system("sync");
    std::printf("folder: %d messages, every fourth deleted in the compressed copy\n", MessageCount);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    g_pairs.print("scanFolder / grep -c", 2);
    g_pairs.print("compressFolder / cp and sync", 3);
    std::printf("separate runs:\n");
    reporter.printRatio("scanFolder / grep -c", "BM_ScanFolder", "BM_GrepCount", 2);
    reporter.printRatio("compressFolder / cp", "BM_CompressFolder/iterations:8", "BM_CopyFile/iterations:8", 3);
    reporter.printRatio(
        "compressFolder / cp and sync", "BM_CompressFolder/iterations:8", "BM_CopyFileSynced/iterations:8", 3);
    reporter.printRatio("loadItem last / first", "BM_LoadLastItem", "BM_LoadFirstItem", 2);
    std::string cleanup = "rm -rf '" + g_dir + "'";
    (void)std::system(cleanup.c_str());
    benchmark::Shutdown();
    return 0;
}
