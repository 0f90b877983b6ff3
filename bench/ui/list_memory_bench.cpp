// Resident memory after listing 65,536 articles, the most the article list
// holds, against slrn's after reading the same articles. The stack's
// alt.huge is read to just below its newest 65,536, so every reader lists
// exactly those; each reader is a process of its own, started again for
// every run, and reports its own resident set (VmRSS of /proc/self/status)
// before the group is read and after it is listed, and its peak (VmHWM).
//
//   Corvane, window    the news window offscreen, as the main frame puts it
//                      up: NEWS.INI loaded, Return on the group, the overview
//                      scan and the items pane filled
//   Corvane, session   the session alone: open, the same scan, no window
//   slrn               slrn under `script` (it needs a terminal), with a hook
//                      that reads its own figures before and after it selects
//                      the group and counts the headers it lists
//
// A run counts only when the reader listed every one of the 65,536 (and
// Corvane reported nothing); a reader with a failed run shows no figures and
// the program exits with status 1. Figures are medians of
// CORVANE_BENCH_RUNS runs (default 5) with their lowest and highest.
// Needs the local server stack (stack.env) and slrn (scripts/setup.sh --bench).
#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/static_text.h"
#include "net/connection.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "support/news_window_fixture.h"
#include "support/temp_dir.h"
#include "ui/news_window.h"
#include "ui/reader_list_box.h"

extern char** environ;

namespace {

constexpr int32_t Listed = ArticleIndex::Limit;

std::string env(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// A field of /proc/self/status in KiB; -1 when it is not there.
long statusKib(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string label = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(label, 0) == 0)
            return std::atol(line.c_str() + label.size());
    return -1;
}

// What a reader writes when it has listed the group: its resident set before
// and after, its peak, and how many articles it listed.
struct Figures {
    long beforeKib = -1, afterKib = -1, peakKib = -1, listed = -1;
};

void writeFigures(const std::string& path, const Figures& f)
{
    std::ofstream(path) << f.beforeKib << ' ' << f.afterKib << ' ' << f.peakKib << ' ' << f.listed << '\n';
}

std::optional<Figures> readFigures(const std::string& path)
{
    Figures f;
    std::ifstream in(path);
    if (!(in >> f.beforeKib >> f.afterKib >> f.peakKib >> f.listed))
        return std::nullopt;
    return f;
}

// The read state that leaves exactly the newest `Listed` articles unread.
void writeNewsIni(const std::string& path, const std::string& group, int32_t last)
{
    std::ofstream(path, std::ios::binary) << group << " Y " << (last - Listed) << "\r\n";
}

// The common settings of a Corvane reader: the stack's server, never the
// machine's resolver, every unread article listed without the question.
void setUpCorvane(const std::string& dir)
{
    setenv("EXCELAN", env("CORVANE_EXCELAN", dir.c_str()).c_str(), 1);
    resetSettings(settings());
    settings().maildir = dir;
    settings().newsIniPath = dir + "NEWS.INI";
    settings().nntpHost = env("CORVANE_NNTP_HOST");
    settings().scanAskAbove = 0;
}

int measureSession(const std::string& dir, const std::string& out)
{
    setUpCorvane(dir);
    setSocketLayerReady(true);
    int reports = 0;
    setErrorHook([&reports](const std::string& text) { reports += !text.empty(); });
    Connection connection;
    NewsSession session(connection);
    session.loadReadState(settings().newsIniPath);
    if (!session.open().ok || session.subscribedGroups().count() != 1)
        return 2;
    Figures f;
    f.beforeKib = statusKib("VmRSS");
    session.selectGroup(0);
    session.scanGroup();
    f.afterKib = statusKib("VmRSS");
    f.peakKib = statusKib("VmHWM");
    f.listed = session.articles().count();
    session.close();
    if (reports > 0)
        return 3;
    writeFigures(out, f);
    return 0;
}

int measureWindow(int argc, char** argv, const std::string& dir, const std::string& out)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    setUpCorvane(dir);
    int reports = 0;
    setErrorHook([&reports](const std::string& text) { reports += !text.empty(); });
    NewsWindowFixture window;
    window.showNewsWindow();
    NewsWindow* news = window.news;
    news->OpenNews();
    if (news->StatusLine->text().substr(0, 4) != "200 " || news->GroupsPane->count() != 1)
        return 2;
    news->GroupsPane->SetSelIndex(0);
    news->GroupChanged();
    news->GroupsPane->setFocus();
    QCoreApplication::processEvents();
    Figures f;
    f.beforeKib = statusKib("VmRSS");
    QTest::keyClick(news->GroupsPane, Qt::Key_Return);
    // The list painted: what the scan listed is on the screen.
    QCoreApplication::processEvents();
    f.afterKib = statusKib("VmRSS");
    f.peakKib = statusKib("VmHWM");
    f.listed = news->ItemsPane->count() == news->session().articles().count() ? news->ItemsPane->count() : -1;
    news->CloseNews();
    window.removeNewsWindow();
    if (reports > 0)
        return 3;
    writeFigures(out, f);
    return 0;
}

struct Reader {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> environment; // added to ours, replacing ours of the same name
    std::string figuresFile;
    std::vector<Figures> runs;
    int failures = 0;
};

bool runOnce(Reader& reader)
{
    std::filesystem::remove(reader.figuresFile);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string text = *e;
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : reader.environment)
            replaced = replaced || own.rfind(name, 0) == 0;
        if (!replaced)
            envText.push_back(text);
    }
    envText.insert(envText.end(), reader.environment.begin(), reader.environment.end());
    std::vector<char*> envp, argv;
    for (std::string& text : envText)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    for (std::string& arg : reader.argv)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    const bool exited
        = spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const std::optional<Figures> f = exited ? readFigures(reader.figuresFile) : std::nullopt;
    // Every article listed, and figures that can be figures.
    if (!f || f->listed != Listed || f->beforeKib <= 0 || f->afterKib <= 0 || f->peakKib < f->afterKib) {
        ++reader.failures;
        return false;
    }
    reader.runs.push_back(*f);
    return true;
}

struct Spread {
    double median = 0, lowest = 0, highest = 0;
};

template <typename Value>
Spread spreadOf(const std::vector<Figures>& runs, Value value)
{
    std::vector<double> values;
    for (const Figures& f : runs)
        values.push_back(value(f));
    std::sort(values.begin(), values.end());
    if (values.empty())
        return {};
    return { values[values.size() / 2], values.front(), values.back() };
}

double afterKib(const Figures& f)
{
    return double(f.afterKib);
}

double bytesPerArticle(const Figures& f)
{
    return double(f.afterKib - f.beforeKib) * 1024.0 / Listed;
}

void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

bool installed(const char* program)
{
    for (const char* dir : { "/usr/bin/", "/bin/", "/usr/local/bin/" })
        if (access((std::string(dir) + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// The group's last article as the server gives it; 0 when it did not answer.
int32_t lastArticle(const std::string& dir, const std::string& group)
{
    setUpCorvane(dir);
    setSocketLayerReady(true);
    Connection connection;
    NewsSession session(connection);
    if (!session.open().ok)
        return 0;
    const NewsSession::GroupReply reply = session.groupCommand(GroupEntry(group.c_str()));
    session.close();
    setSocketLayerReady(false);
    return reply.ok && reply.count >= Listed && reply.last - reply.first + 1 == reply.count ? reply.last : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--measure") {
        const std::string kind = argv[2], dir = argv[3], out = argv[4];
        return kind == "window" ? measureWindow(argc, argv, dir, out) : measureSession(dir, out);
    }
    const std::string host = env("CORVANE_NNTP_HOST");
    if (host.empty()) {
        std::printf("list memory: CORVANE_NNTP_HOST is not set: start the stack and source stack.env\n");
        return 0;
    }
    const std::string group = env("CORVANE_SEED_HUGE_GROUP", "alt.huge");
    TempDir home;
    const std::string corvaneDir = home.path() + "corvane/";
    std::filesystem::create_directories(corvaneDir);
    // The numbers must run without a gap, so that the newest 65,536 numbers
    // are 65,536 articles for every reader.
    const int32_t last = lastArticle(corvaneDir, group);
    if (last <= 0) {
        std::printf("list memory: %s is not on the server with %d articles or more, numbered without gaps\n",
            group.c_str(), Listed);
        return 1;
    }
    writeNewsIni(corvaneDir + "NEWS.INI", group, last);
    const int runs = std::max(1, std::atoi(env("CORVANE_BENCH_RUNS", "5").c_str()));
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    std::vector<Reader> readers;
    for (const char* kind : { "window", "session" }) {
        const std::string out = home.path() + kind + ".figures";
        readers.push_back(
            { std::string("Corvane, ") + kind, { self, "--measure", kind, corvaneDir, out }, {}, out, {}, 0 });
    }
    const bool slrn = installed("slrn") && installed("script");
    if (slrn) {
        const std::string dir = home.path() + "slrn/";
        std::filesystem::create_directories(dir);
        write(dir + ".jnewsrc", group + ": 1-" + std::to_string(last - Listed) + "\n");
        write(dir + ".slrnrc",
            "set query_read_group_cutoff 0\nset read_active 0\nset hostname \"test.lan\"\n"
            "set username \"bench\"\nset realname \"Bench\"\ninterpret \""
                + dir + "bench.sl\"\n");
        // Its own figures before and after the group, and the headers it
        // lists with every thread opened: the proof that it read them all.
        const std::string out = dir + "figures";
        write(dir + "bench.sl",
            "define status_kib (field)\n{\n   variable fp = fopen (\"/proc/self/status\", \"r\");\n"
            "   variable line, kib = -1;\n   while (-1 != fgets (&line, fp))\n     {\n"
            "        if (0 == strncmp (line, field + \":\", strlen (field) + 1))\n"
            "          () = sscanf (line[[strlen (field) + 1:]], \"%d\", &kib);\n     }\n"
            "   () = fclose (fp);\n   return kib;\n}\n"
            "define group_mode_startup_hook ()\n{\n   variable listed = 0;\n"
            "   variable before = status_kib (\"VmRSS\");\n   if (group_search (\""
                + group
                + "\"))\n     {\n        if (0 == select_group ())\n          {\n"
                  "             uncollapse_threads ();\n             () = header_up (0x7FFFFFFF);\n"
                  "             listed = 1 + header_down (0x7FFFFFFF);\n          }\n     }\n"
                  "   variable after = status_kib (\"VmRSS\"), peak = status_kib (\"VmHWM\");\n"
                  "   variable fp = fopen (\""
                + out
                + "\", \"w\");\n   () = fprintf (fp, \"%d %d %d %d\\n\", before, after, peak, listed);\n"
                  "   () = fclose (fp);\n   quit (0);\n}\n");
        readers.push_back(
            { "slrn", { "script", "-qec", "slrn -n -f " + dir + ".jnewsrc -i " + dir + ".slrnrc", "/dev/null" },
                { "HOME=" + dir, "NNTPSERVER=" + host, "TERM=xterm" }, out, {}, 0 });
    }

    // Taking turns, so a change on the server side falls on every reader.
    for (int run = 0; run < runs; ++run)
        for (Reader& reader : readers)
            runOnce(reader);

    std::printf(
        "resident memory after listing the newest %d articles of %s, %d runs each\n", Listed, group.c_str(), runs);
    std::printf("%-18s %24s %24s %26s %10s\n", "reader", "after KiB (low-high)", "before KiB (low-high)",
        "bytes/article (low-high)", "peak KiB");
    bool failed = false;
    for (const Reader& reader : readers) {
        if (reader.failures > 0 || reader.runs.empty()) {
            std::printf(
                "%-18s error: %d of %d runs did not list every article\n", reader.name.c_str(), reader.failures, runs);
            failed = true;
            continue;
        }
        const Spread after = spreadOf(reader.runs, afterKib);
        const Spread before = spreadOf(reader.runs, [](const Figures& f) { return double(f.beforeKib); });
        const Spread perArticle = spreadOf(reader.runs, bytesPerArticle);
        const Spread peak = spreadOf(reader.runs, [](const Figures& f) { return double(f.peakKib); });
        std::printf("%-18s %8.0f (%6.0f-%6.0f) %8.0f (%6.0f-%6.0f) %8.1f (%6.1f-%6.1f) %10.0f\n", reader.name.c_str(),
            after.median, after.lowest, after.highest, before.median, before.lowest, before.highest, perArticle.median,
            perArticle.lowest, perArticle.highest, peak.median);
    }
    auto find = [&readers](const std::string& name) -> const Reader* {
        for (const Reader& reader : readers)
            if (reader.name == name && reader.failures == 0 && !reader.runs.empty())
                return &reader;
        return nullptr;
    };
    if (const Reader* peer = find("slrn")) {
        for (const char* name : { "Corvane, window", "Corvane, session" }) {
            const Reader* own = find(name);
            if (!own)
                continue;
            const double total = spreadOf(own->runs, afterKib).median / spreadOf(peer->runs, afterKib).median;
            const double growth
                = spreadOf(own->runs, bytesPerArticle).median / spreadOf(peer->runs, bytesPerArticle).median;
            std::printf("%-18s / slrn  resident after %.2f%s  growth per article %.2f%s  (target <= 1.00)\n", name,
                total, total <= 1.0 ? "" : " MISSED", growth, growth <= 1.0 ? "" : " MISSED");
        }
    } else {
        std::printf("slrn: not measured, slrn or script is not installed (scripts/setup.sh --bench)\n");
    }
    return failed ? 1 : 0;
}
