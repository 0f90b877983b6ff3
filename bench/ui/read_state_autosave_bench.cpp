// The save a reader does not see: after a mark, ReadStateAutosave writes
// NEWS.INI of 16,380 groups with 20 ranges each (as many as the old bound of
// every collection allowed) through the ".$$$" twin, synced and renamed, on
// the program's one thread, as its timer does while the user reads. The time
// of one save is the time the window cannot answer a key; the figures are the
// median and the longest of the saves, against the tenth of a second in which
// a pause starts to show.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/connection.h"
#include "news/news_session.h"
#include "news/read_state_writer.h"
#include "paired_ratio.h"
#include "read_state_source.h"
#include "settings/settings.h"
#include "support/temp_dir.h"
#include "ui/read_state_autosave.h"

namespace {

constexpr int Groups = 16380;
// A pause shorter than this does not show.
constexpr double VisiblePauseSeconds = 0.1;

TempDir& directory()
{
    static TempDir dir;
    return dir;
}

std::vector<double> g_saves;
// Set once the file on disk was found to hold what the session holds.
bool g_checked = false;

// What the session holds, as NEWS.INI would have it.
std::string expectedFile(NewsSession& session)
{
    std::string text;
    for (const auto& entry : session.allGroups())
        appendReadStateLine(text, *entry);
    return text;
}

void BM_SaveAfterMark(benchmark::State& state)
{
    Connection connection;
    NewsSession session(connection);
    session.loadReadState(directory().file("SOURCE.INI"));
    if (session.allGroups().count() != Groups) {
        state.SkipWithError("not every group was read");
        return;
    }
    settings().newsIniSavePath = directory().file("NEWS.INI");
    ReadStateAutosave autosave(session);
    int mark = 0;
    for (auto _ : state) {
        // One article of one group read, as a key does, in a different group
        // each time.
        GroupEntry& group = session.allGroups().at(mark * 997 % Groups);
        group.markArticle(90000 + mark % 20 * 97 + (mark * 997 % Groups) % 13, true);
        session.setModified(true);
        ++mark;
        const auto start = PairedRatios::Clock::now();
        autosave.saveNow();
        const double seconds = PairedRatios::secondsSince(start);
        if (session.modified()) {
            state.SkipWithError("the save failed");
            return;
        }
        state.SetIterationTime(seconds);
        g_saves.push_back(seconds);
    }
    if (directory().read("NEWS.INI") != expectedFile(session)) {
        state.SkipWithError("NEWS.INI does not hold the session's read state");
        return;
    }
    g_checked = true;
}

} // namespace

BENCHMARK(BM_SaveAfterMark)->Unit(benchmark::kMillisecond)->Iterations(41)->UseManualTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const std::string source = readStateSourceText(Groups);
    directory().write("SOURCE.INI", source);
    // The source's pages go to disk before any timing, so no write-back of
    // them lands in a timed save.
    (void)std::system("sync");
    std::printf("NEWS.INI: %d groups, 20 ranges each, %zu bytes\n", Groups, source.size());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_checked && !g_saves.empty()) {
        std::vector<double> sorted = g_saves;
        std::sort(sorted.begin(), sorted.end());
        const double median = sorted[sorted.size() / 2], longest = sorted.back();
        std::printf("save after a mark: %.1f ms median, %.1f ms longest of %zu (target: every one <= %.0f ms)%s\n",
            1000 * median, 1000 * longest, sorted.size(), 1000 * VisiblePauseSeconds,
            longest <= VisiblePauseSeconds ? "" : "  MISSED");
    }
    benchmark::Shutdown();
    return 0;
}
