// A group scan in the running program: the news window, offscreen, connected
// to the stack's INN, with the 10,000-article test.big subscribed; the time
// from Return on the group to its article list painted, with the busy dialog
// and the status texts the program shows on the way, hooked up as the main
// frame hooks them. The overview scan and the XHDR batches
// (nooverview) take turns, on one connection as in a session. Wall time and
// the process's CPU time; medians. A run counts only when the list holds
// every article of the group, each once and with its subject.
//
// Needs the local server stack (stack.env, as scripts/bench.sh sources it);
// CORVANE_BENCH_RUNS sets the runs of each kind (default 15).
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/busy_dialog.h"
#include "framework/mdi_frame.h"
#include "framework/static_text.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "support/news_window_fixture.h"
#include "support/temp_dir.h"
#include "ui/news_window.h"
#include "ui/operation_busy_dialog.h"
#include "ui/reader_list_box.h"

namespace {

std::string env(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Kind {
    const char* name;
    bool overview;
    std::vector<double> wall, cpu;
    int failures = 0;
    std::string firstFailure = {};
};

// Why the scan's list is not the group as the server gave it: every article
// number from `group.first` to `group.last` that the server counted, each
// once, with its subject. Empty when it is.
std::string listProblem(NewsSession& session, const NewsSession::GroupReply& group)
{
    ArticleIndex& articles = session.articles();
    std::vector<int32_t> numbers;
    for (int i = 0; i < articles.count(); ++i) {
        if (articles.at(i).subject.empty())
            return "article " + std::to_string(articles.at(i).number) + " is listed without its subject";
        numbers.push_back(articles.at(i).number);
    }
    std::sort(numbers.begin(), numbers.end());
    if (std::adjacent_find(numbers.begin(), numbers.end()) != numbers.end())
        return "an article is listed twice";
    if (int32_t(numbers.size()) != group.count)
        return std::to_string(numbers.size()) + " articles listed of " + std::to_string(group.count);
    if (!numbers.empty() && (numbers.front() < group.first || numbers.back() > group.last))
        return "an article outside " + std::to_string(group.first) + "-" + std::to_string(group.last) + " is listed";
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    const std::string host = env("CORVANE_NNTP_HOST");
    if (host.empty()) {
        std::printf("news window scan: CORVANE_NNTP_HOST is not set: start the stack and source stack.env\n");
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string group = env("CORVANE_SEED_BIG_GROUP", "test.big");
    const int runs = std::max(1, std::atoi(env("CORVANE_BENCH_RUNS", "15").c_str()));

    TempDir dir;
    dir.write("NEWS.INI", group + " Y\r\n");
    resetSettings(settings());
    settings().maildir = dir.path();
    settings().newsIniPath = dir.file("NEWS.INI");
    settings().nntpHost = host;
    // Every article of the group is listed: no question of how many.
    settings().scanAskAbove = 0;
    // The stack's resolver configuration; never the machine's nameserver.
    setenv("EXCELAN", env("CORVANE_EXCELAN", dir.path().c_str()).c_str(), 1);
    std::vector<std::string> reports;
    setErrorHook([&reports](const std::string& text) { reports.push_back(text); });

    NewsWindowFixture window;
    window.showNewsWindow();
    MdiFrame* frame = window.frame;
    NewsWindow* news = window.news;
    // As the main frame does: a busy dialog with Cancel around the scan, and
    // every status text ("Scanning n") sent to the window and the dialog.
    std::unique_ptr<BusyDialog> busy;
    std::vector<std::string> captions;
    setBusyHooks(
        [&busy, &captions, frame](const std::string& caption, bool abortable) {
            captions.push_back(caption);
            busy.reset();
            busy = makeOperationBusyDialog(frame, caption, abortable);
        },
        [&busy] { busy.reset(); });
    setStatusHook([&busy, news](const std::string& text) {
        news->showStatusText(text);
        if (busy)
            busy->showStatusText(text);
    });
    news->OpenNews();
    if (!reports.empty() || news->StatusLine->text().substr(0, 4) != "200 ") {
        std::printf("news window scan: no connection to %s: %s\n", host.c_str(),
            reports.empty() ? news->StatusLine->text().c_str() : reports.front().c_str());
        return 1;
    }
    GroupEntry* entry = news->session().allGroups().find(group);
    const NewsSession::GroupReply served = entry ? news->session().groupCommand(*entry) : NewsSession::GroupReply {};
    const int expected = served.ok ? served.count : 0;
    if (expected <= 0) {
        std::printf("news window scan: %s is not on the server or not in NEWS.INI\n", group.c_str());
        return 1;
    }

    std::vector<Kind> kinds { { "overview scan", true, {}, {} }, { "XHDR batches", false, {}, {} } };
    for (int run = 0; run < runs; ++run)
        for (Kind& kind : kinds) {
            settings().overview = kind.overview;
            news->SetViewMode(false);
            news->GroupsPane->SetSelIndex(news->GroupsPane->selectString(group));
            news->GroupChanged();
            news->GroupsPane->setFocus();
            QCoreApplication::processEvents();
            reports.clear();
            captions.clear();
            const double wall = wallSeconds(), cpu = cpuSeconds();
            QTest::keyClick(news->GroupsPane, Qt::Key_Return);
            // The list painted: what the scan put in it is on the screen.
            QCoreApplication::processEvents();
            const double wallTaken = wallSeconds() - wall, cpuTaken = cpuSeconds() - cpu;
            const bool scanned = captions == std::vector<std::string> { "Scanning group" };
            std::string problem = listProblem(news->session(), served);
            if (problem.empty() && news->ItemsPane->count() != expected)
                problem
                    = std::to_string(news->ItemsPane->count()) + " lines in the list of " + std::to_string(expected);
            if (problem.empty() && !reports.empty())
                problem = "reported: " + reports.front();
            if (problem.empty() && (!scanned || busy))
                problem = "the busy dialog did not show once and close";
            if (!problem.empty()) {
                if (kind.failures++ == 0)
                    kind.firstFailure = problem;
                continue;
            }
            kind.wall.push_back(wallTaken);
            kind.cpu.push_back(cpuTaken);
        }
    news->CloseNews();
    setStatusHook({});
    setBusyHooks({}, {});
    busy.reset();
    window.removeNewsWindow();

    std::printf("news window, Return on %s (%d articles) to the list painted, %d runs each (median)\n", group.c_str(),
        expected, runs);
    std::printf("%-16s %10s %10s %9s\n", "scan", "wall ms", "CPU ms", "failed");
    for (const Kind& kind : kinds) {
        if (kind.wall.empty())
            std::printf("%-16s %10s %10s %9d\n", kind.name, "-", "-", kind.failures);
        else
            std::printf("%-16s %10.1f %10.1f %9d\n", kind.name, 1000 * median(kind.wall), 1000 * median(kind.cpu),
                kind.failures);
        if (kind.failures > 0)
            std::printf("  %s, first failed run: %s\n", kind.name, kind.firstFailure.c_str());
    }
    if (!kinds[0].wall.empty() && !kinds[1].wall.empty())
        std::printf("overview scan / XHDR batches  wall %.2f  CPU %.2f\n",
            median(kinds[0].wall) / median(kinds[1].wall), median(kinds[0].cpu) / median(kinds[1].cpu));
    return kinds[0].failures + kinds[1].failures == 0 ? 0 : 1;
}
