// Whole-process scans of the stack's test.big (10,000 articles): each reader
// is started as a process of its own, connects, reads the group's headers
// and quits, again and again, the readers taking turns. Wall time is from the
// start of the process to its end; CPU time is the process's user and system
// time (children included). Figures are medians.
//
//   Corvane, overview  this program with --scan-once overview: open, GROUP,
//                      the overview scan, QUIT (the probe included)
//   Corvane, XHDR      the same with nooverview: the ten-article XHDR batches
//   slrn               slrn under `script` (it needs a terminal), with a hook
//                      that selects the group at start-up, writes the number
//                      of headers it lists to a file and quits; a run counts
//                      only when that number is the group's article count
//   tin                tin -u (batch index update; cache_overview_files=ON),
//                      its index removed before every run
//   script alone       the terminal wrapper running `true`; its medians are
//                      taken off slrn's before slrn is compared
//
// slrn and tin are used when they are installed (Debian packages slrn, tin;
// scripts/setup.sh --bench installs them); a missing one is named.
// Needs the local server stack (stack.env); CORVANE_BENCH_RUNS sets the runs
// per reader (default 15). A reader with a failed run shows no figures, and
// the program then exits with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/connection.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

std::string env(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// Settings for a session with the stack's server, never the machine's resolver.
void setUpSession()
{
    static TempDir dir;
    setenv("EXCELAN", dir.path().c_str(), 1);
    resetSettings(settings());
    settings().maildir = dir.path();
    settings().nntpHost = env("CORVANE_NNTP_HOST", "127.0.0.1");
    // Every article of the group is listed: no question of how many.
    settings().scanAskAbove = 0;
    setSocketLayerReady(true);
}

// One scan as the program does it, without windows. Exit status 0 when every
// article of the group was listed without a report.
int scanOnce(bool overview)
{
    setUpSession();
    settings().overview = overview;
    int reports = 0;
    setErrorHook([&reports](const std::string& text) {
        if (!text.empty()) {
            std::fprintf(stderr, "%s\n", text.c_str());
            ++reports;
        }
    });
    Connection connection;
    NewsSession session(connection);
    if (!session.open().ok)
        return 2;
    auto entry = std::make_unique<GroupEntry>(env("CORVANE_SEED_BIG_GROUP", "test.big"));
    entry->setSubscribed(true);
    GroupEntry* group = entry.get();
    session.allGroups().insert(entry);
    session.subscribedGroups().insert(group);
    session.selectGroup(0);
    const NewsSession::GroupReply counted = session.groupCommand(*group);
    session.scanGroup();
    const int listed = session.articles().count();
    session.close();
    return counted.ok && listed == counted.count && reports == 0 ? 0 : 3;
}

// The group's article count as the server gives it; 0 when it did not answer.
int articlesInGroup(const std::string& name)
{
    setUpSession();
    Connection connection;
    NewsSession session(connection);
    if (!session.open().ok)
        return 0;
    const GroupEntry group(name.c_str());
    const NewsSession::GroupReply reply = session.groupCommand(group);
    session.close();
    return reply.ok ? reply.count : 0;
}

struct Reader {
    std::string name;
    std::vector<std::string> argv;
    std::vector<std::string> environment; // added to ours
    std::string before; // a directory removed before each run
    std::string proof; // a file (or a directory not empty) each run must leave behind
    std::vector<double> wall, cpu;
    int failures = 0;
    std::string countFile; // when set, each run must write `expected` here
    int expected = 0;
};

bool runOnce(Reader& reader)
{
    if (!reader.before.empty())
        std::filesystem::remove_all(reader.before);
    if (!reader.countFile.empty())
        std::filesystem::remove(reader.countFile);
    // The reader's own values replace ours (getenv takes the first of a name).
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
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (ok && !reader.proof.empty()) {
        std::error_code error;
        ok = std::filesystem::is_directory(reader.proof, error) ? !std::filesystem::is_empty(reader.proof, error)
                                                                : std::filesystem::file_size(reader.proof, error) > 0;
        ok = ok && !error;
    }
    if (ok && !reader.countFile.empty()) {
        int listed = -1;
        std::ifstream(reader.countFile) >> listed;
        ok = listed == reader.expected;
    }
    if (!ok) {
        ++reader.failures;
        return false;
    }
    reader.wall.push_back(wall);
    reader.cpu.push_back(cpu);
    return true;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool installed(const char* program)
{
    for (const char* dir : { "/usr/bin/", "/bin/", "/usr/local/bin/" })
        if (access((std::string(dir) + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

void write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "--scan-once")
        return scanOnce(!(argc >= 3 && std::string(argv[2]) == "xhdr"));

    const std::string host = env("CORVANE_NNTP_HOST");
    if (host.empty()) {
        std::printf("whole-process scan: CORVANE_NNTP_HOST is not set: start the stack and source stack.env\n");
        return 0;
    }
    const std::string group = env("CORVANE_SEED_BIG_GROUP", "test.big");
    const int articles = articlesInGroup(group);
    if (articles <= 0) {
        std::printf("whole-process scan: the server did not give the article count of %s\n", group.c_str());
        return 1;
    }
    const int runs = std::max(1, std::atoi(env("CORVANE_BENCH_RUNS", "15").c_str()));
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    TempDir home;

    std::vector<Reader> readers;
    readers.push_back({ "Corvane, overview", { self, "--scan-once", "overview" }, {}, "", "", {}, {}, 0, "", 0 });
    readers.push_back({ "Corvane, XHDR", { self, "--scan-once", "xhdr" }, {}, "", "", {}, {}, 0, "", 0 });
    const bool slrn = installed("slrn") && installed("script"), tin = installed("tin");
    if (slrn) {
        const std::string dir = home.path() + "slrn/";
        std::filesystem::create_directories(dir);
        write(dir + ".jnewsrc", group + ":\n");
        write(dir + ".slrnrc",
            "set query_read_group_cutoff 0\nset read_active 0\nset hostname \"test.lan\"\n"
            "set username \"bench\"\nset realname \"Bench\"\ninterpret \""
                + dir + "bench.sl\"\n");
        // The headers slrn lists, every thread opened, go to a file: the
        // proof that it read the whole group before it quit.
        const std::string listed = dir + "listed";
        write(dir + "bench.sl",
            "define group_mode_startup_hook ()\n{\n   variable listed = 0;\n   if (group_search (\"" + group
                + "\"))\n     {\n        if (0 == select_group ())\n          {\n"
                  "             uncollapse_threads ();\n             () = header_up (0x7FFFFFFF);\n"
                  "             listed = 1 + header_down (0x7FFFFFFF);\n          }\n     }\n"
                  "   variable fp = fopen (\""
                + listed + "\", \"w\");\n   () = fprintf (fp, \"%d\\n\", listed);\n   () = fclose (fp);\n"
                + "   quit (0);\n}\n");
        readers.push_back(
            { "slrn", { "script", "-qec", "slrn -n -f " + dir + ".jnewsrc -i " + dir + ".slrnrc", "/dev/null" },
                { "HOME=" + dir, "NNTPSERVER=" + host, "TERM=xterm" }, "", "", {}, {}, 0, listed, articles });
        readers.push_back(
            { "script alone", { "script", "-qec", "true", "/dev/null" }, { "TERM=xterm" }, "", "", {}, {}, 0, "", 0 });
    }
    if (tin) {
        const std::string dir = home.path() + "tin/";
        std::filesystem::create_directories(dir + ".tin");
        write(dir + "newsrc", group + ":\n");
        write(dir + ".tin/tinrc", "cache_overview_files=ON\n");
        const std::string index = dir + ".tin/.news-" + host;
        readers.push_back({ "tin -u", { "tin", "-r", "-g", host, "-Q", "-u", "-f", dir + "newsrc" },
            { "HOME=" + dir, "TERM=xterm" }, index, index, {}, {}, 0, "", 0 });
    }

    // Taking turns, so a drift of the server's speed falls on every reader.
    for (int run = 0; run < runs; ++run)
        for (Reader& reader : readers)
            runOnce(reader);

    std::printf("whole-process scan of %s (%d articles), %d runs each (median)\n", group.c_str(), articles, runs);
    std::printf("%-24s %10s %10s\n", "reader", "wall ms", "CPU ms");
    bool failed = false;
    for (const Reader& reader : readers) {
        if (reader.failures > 0) {
            std::printf("%-24s error: %d of %d runs failed\n", reader.name.c_str(), reader.failures, runs);
            failed = true;
        } else {
            std::printf(
                "%-24s %10.1f %10.1f\n", reader.name.c_str(), median(reader.wall) * 1e3, median(reader.cpu) * 1e3);
        }
    }
    // Medians of a reader all of whose runs did their work; none otherwise.
    struct Figures {
        double wall = 0, cpu = 0;
    };
    auto figures = [&readers](const char* name) -> std::optional<Figures> {
        for (const Reader& reader : readers)
            if (reader.name == name && reader.failures == 0 && !reader.wall.empty())
                return Figures { median(reader.wall), median(reader.cpu) };
        return std::nullopt;
    };
    std::optional<Figures> slrnAlone;
    if (auto slrnWrapped = figures("slrn"), wrapper = figures("script alone"); slrnWrapped && wrapper) {
        slrnAlone = Figures { slrnWrapped->wall - wrapper->wall, slrnWrapped->cpu - wrapper->cpu };
        std::printf("%-24s %10.1f %10.1f\n", "slrn less script alone", slrnAlone->wall * 1e3, slrnAlone->cpu * 1e3);
    }
    const std::optional<Figures> overview = figures("Corvane, overview");
    const std::pair<const char*, std::optional<Figures>> peers[] = {
        { "slrn", slrnAlone },
        { "tin -u", figures("tin -u") },
        { "Corvane, XHDR", figures("Corvane, XHDR") },
    };
    for (const auto& [name, peer] : peers) {
        if (!overview || !peer || peer->wall <= 0 || peer->cpu <= 0)
            continue;
        std::printf("overview scan / %-14s wall %.2f  CPU %.2f\n", name, overview->wall / peer->wall,
            overview->cpu / peer->cpu);
    }
    std::printf("targets against slrn: wall <= 0.50, CPU <= 1.00\n");
    // A figure that cannot be taken says so, rather than leaving its line out.
    if (!slrn)
        std::printf("slrn: not measured, slrn or script is not installed (scripts/setup.sh --bench)\n");
    if (!tin)
        std::printf("tin: not measured, tin is not installed (scripts/setup.sh --bench)\n");
    return failed ? 1 : 0;
}
