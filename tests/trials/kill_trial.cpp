/*
 * Starts a driver program as a child, can kill it at a timed moment after it says "ready", and
 * gives trials the tools to lay out files and judge what was left. All four run functions go
 * through one fork-and-exec routine that reports either a kill or an exit status. The repeated
 * trial loop draws delays from a seeded generator and alternates preparation, killed run and
 * check, tallying into a report. The folder splitter and the deleted form agree on one notation,
 * so a text made by one is recognised by the other.
 */
#include "kill_trial.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifndef CORVANE_TRIAL_DRIVER
#error "CORVANE_TRIAL_DRIVER names the driver executable"
#endif

namespace {

using Clock = std::chrono::steady_clock;

int64_t microsecondsSince(Clock::time_point start)
{
    // The clock is steady, so setting the system time during a run cannot distort the measured
    // window.
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

// Reads what is there on `fd` without blocking into `out`; false at its end.
bool drain(int fd, std::string& out)
{
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            out.append(buffer, size_t(got));
            continue;
        }
        if (got == 0)
            return false;
        // True here means the pipe is still open with nothing to read now, or the read was
        // interrupted; the caller polls before trying again.
        return errno == EAGAIN || errno == EINTR;
    }
}

// A negative `killDelay` means no kill. When the pipe or the fork fails, the untouched result
// comes back with status -1, which the trial loop counts as a failure.
DriverRun run(const std::string& program, const std::vector<std::string>& args, int64_t killDelay)
{
    DriverRun result;
    int pipeFds[2];
    // Both ends close at exec, while the copy that dup2 makes as descriptor 1 stays open. The
    // child thus holds the pipe only as its standard output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return result;
    }
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        std::vector<char*> argv;
        std::string driver = program;
        argv.push_back(driver.data());
        // execv wants writable pointers, so `argv` points into these copies. They must stay alive
        // and unchanged until the exec.
        std::vector<std::string> copies = args;
        for (std::string& arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(driver.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    int fd = pipeFds[0];

    // Up to "ready": the driver's own preparation is not under trial. A
    // driver that ends without it has failed to prepare.
    std::string head;
    bool open = true;
    // One byte at a time, so nothing printed after "ready" is swallowed here; it stays in the pipe
    // for `output`.
    while (open && head.find("ready\n") == std::string::npos) {
        char c;
        ssize_t got = ::read(fd, &c, 1);
        if (got == 1)
            head.push_back(c);
        else if (got == 0 || errno != EINTR)
            open = false;
    }
    Clock::time_point start = Clock::now();
    if (open && killDelay >= 0) {
        // The kill point itself: a delay, not a wait for some condition.
        timespec delay { time_t(killDelay / 1000000), long(killDelay % 1000000) * 1000 };
        // An interrupted sleep writes the remaining time back into `delay`, so the repeat sleeps
        // only the rest. A child that has already ended is not yet waited for, so its process id
        // cannot have passed to another process when the kill is sent.
        while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &delay, &delay) == EINTR) { }
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    result.microseconds = microsecondsSince(start);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    while (drain(fd, result.output)) {
        // A process the child started may still hold the pipe open, so the end may not come.
        // Polling with no timeout takes what is there and leaves.
        pollfd p { fd, POLLIN, 0 };
        if (::poll(&p, 1, 0) <= 0)
            break;
    }
    ::close(fd);
    if (WIFSIGNALED(status)) {
        // Death by another signal, such as a crash, leaves `killed` false and the status -1, so it
        // is not mistaken for the trial's own kill.
        result.killed = WTERMSIG(status) == SIGKILL;
    } else if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    }
    if (!open && !result.killed && result.exitStatus == 0)
        result.exitStatus = 126; // ended without saying ready
    return result;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // A nonzero result stops the tree walk at the entry that could not be removed.
    return ::remove(path);
}

} // namespace

DriverRun runDriver(const std::vector<std::string>& args)
{
    return run(CORVANE_TRIAL_DRIVER, args, -1);
}

DriverRun runDriverKilledAfter(const std::vector<std::string>& args, int64_t delayMicroseconds)
{
    // A negative delay is raised to 0, since below zero it would mean a run without a kill.
    return run(CORVANE_TRIAL_DRIVER, args, delayMicroseconds < 0 ? 0 : delayMicroseconds);
}

DriverRun runProgram(const std::string& program, const std::vector<std::string>& args)
{
    return run(program, args, -1);
}

DriverRun runProgramKilledAfter(
    const std::string& program, const std::vector<std::string>& args, int64_t delayMicroseconds)
{
    return run(program, args, delayMicroseconds < 0 ? 0 : delayMicroseconds);
}

int trialRuns(int fallback)
{
    const char* value = std::getenv("CORVANE_TRIALS_RUNS");
    // Text that is not a number reads as 0 and so falls back as well.
    int runs = value ? std::atoi(value) : 0;
    return runs > 0 ? runs : fallback;
}

uint32_t trialSeed()
{
    if (const char* value = std::getenv("CORVANE_TRIALS_SEED"))
        return uint32_t(std::strtoul(value, nullptr, 10));
    return std::random_device {}();
}

void TrialReport::fail(int run, const std::string& why)
{
    // Each failure is counted, but only the first five are kept as text.
    ++failures;
    if (firstFailures.size() < 5)
        firstFailures.push_back("run " + std::to_string(run) + ": " + why);
}

void TrialReport::write() const
{
    std::printf("trial %s: %d runs, %d killed mid-operation, %d failures, seed %u\n  checked: %s\n", kind.c_str(), runs,
        killedMidOperation, failures, seed, checked.c_str());
    if (!note.empty())
        std::printf("  %s\n", note.c_str());
    for (const std::string& failure : firstFailures)
        std::printf("  %s\n", failure.c_str());
    if (const char* path = std::getenv("CORVANE_TRIALS_REPORT")) {
        if (FILE* file = std::fopen(path, "a")) {
            // The note joins the last column after "; ", so the line keeps its six columns.
            std::fprintf(file, "%s\t%d\t%d\t%d\t%u\t%s%s%s\n", kind.c_str(), runs, killedMidOperation, failures, seed,
                checked.c_str(), note.empty() ? "" : "; ", note.c_str());
            std::fclose(file);
        }
    }
}

std::string readWholeFile(const std::string& path, bool* exists)
{
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    // An empty result alone cannot tell an empty file from one that did not open; `exists` does.
    if (exists)
        *exists = file != nullptr;
    if (!file)
        return bytes;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

void writeWholeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    ::chmod(path.c_str(), 0600);
}

bool pathExists(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0;
}

int fileMode(const std::string& path)
{
    struct stat info { };
    // The mask keeps the set-id and sticky bits too. Printed in decimal, 0600 shows as 384.
    return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

std::vector<std::string> directoryNames(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// Contents go before their directory, and symbolic links are removed themselves, not followed.
void removeTree(const std::string& path)
{
    ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// No byte is dropped: title line, stray lead-in and message texts, joined in order, give back
// `bytes`.
FolderFile splitFolder(const std::string& bytes)
{
    FolderFile folder;
    size_t position = 0;
    auto lineEnd = [&](size_t from) {
        size_t lf = bytes.find('\n', from);
        // Just past the line feed, or the end of the data for an unterminated last line: in
        // "ab\ncd", 0 gives 3 and 3 gives 5.
        return lf == std::string::npos ? bytes.size() : lf + 1;
    };
    if (bytes.compare(0, 7, "/title ") == 0) {
        position = lineEnd(0);
        folder.titleLine = bytes.substr(0, position);
    }
    while (position < bytes.size()) {
        size_t end = lineEnd(position);
        // The space matters: a "From:" header does not start a message, but any line beginning
        // with "From " does.
        bool separator = bytes.compare(position, 5, "From ") == 0;
        if (separator) {
            StoredMessage message;
            message.separator = bytes.substr(position, end - position);
            while (!message.separator.empty() && (message.separator.back() == '\n' || message.separator.back() == '\r'))
                message.separator.pop_back();
            // Deleted means at least one character after "From " and nothing but stars there. The
            // line end was stripped first, as a CR would count as another character.
            message.deleted
                = message.separator.size() > 5 && message.separator.find_first_not_of('*', 5) == std::string::npos;
            folder.messages.push_back(std::move(message));
        }
        if (folder.messages.empty())
            folder.strayLeadIn.append(bytes, position, end - position);
        else
            folder.messages.back().text.append(bytes, position, end - position);
        position = end;
    }
    return folder;
}

std::string deletedForm(const std::string& messageText)
{
    std::string text = messageText;
    size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos)
        end = text.size();
    // Overwriting in place keeps the length, so later messages keep their offsets: "From ann"
    // becomes "From ***".
    for (size_t i = 5; i < end; ++i)
        text[i] = '*';
    return text;
}

TrialReport killRepeatedly(const std::string& kind, const std::string& checked, const std::vector<std::string>& args,
    int64_t windowMicroseconds, const std::function<void()>& prepare, const std::function<std::string()>& check)
{
    TrialReport report;
    report.kind = kind;
    report.checked = checked;
    report.seed = trialSeed();
    report.runs = trialRuns(10);
    std::mt19937_64 random(report.seed);
    // A run that ends before its kill shows the operation is quicker than the
    // first, measured run (a cold cache, a server's first login): the window
    // shrinks to it, so the kills keep landing inside the operation. While
    // none has, up to twice the runs more are made.
    const int planned = report.runs, limit = planned * 3;
    int run = 0;
    // With 10 planned runs the loop ends at 10 if a kill has landed, otherwise at the first one
    // that does, or at 30.
    for (; run < planned || (report.killedMidOperation == 0 && run < limit); ++run) {
        // Needed before each run, since the previous one may have changed the files.
        prepare();
        // Built anew each time because the window may have shrunk.
        std::uniform_int_distribution<int64_t> point(0, windowMicroseconds);
        DriverRun killed = runDriverKilledAfter(args, point(random));
        if (killed.killed) {
            ++report.killedMidOperation;
        } else if (killed.exitStatus != 0) {
            report.fail(run, "the driver failed by itself (status " + std::to_string(killed.exitStatus) + ")");
        } else if (killed.microseconds > 0) {
            // A run that ended by itself after 5000 microseconds cuts a window of 11000 to 5500.
            // The minimum keeps a slow run from widening it.
            windowMicroseconds = std::min(windowMicroseconds, killed.microseconds + killed.microseconds / 10);
        }
        // Checked however the run ended, so a driver that failed by itself can add two failures
        // for one run.
        std::string problem = check();
        if (!problem.empty())
            report.fail(run, problem);
    }
    // The runs really made, which may exceed the planned number.
    report.runs = run;
    return report;
}
