#pragma once
// Runs the trial driver (trial_driver.cpp) as a child process and kills it with
// SIGKILL at a point drawn from a seeded random number generator, then lets
// the trial look at the files. The seed is printed with every report, so a run
// that found a fault can be repeated; the kill point is a delay after the
// child's "ready" line, so the same seed lands near, not exactly at, the same
// byte on another machine.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

struct DriverRun {
    // The child was killed before it ended by itself.
    bool killed = false;
    // Exit status when it ended by itself; -1 when killed or it never
    // started.
    int exitStatus = -1;
    // Its standard output after the "ready" line.
    std::string output;
    // Microseconds from "ready" to its end (or to the kill).
    int64_t microseconds = 0;
};

// Runs the driver with `args` to its end.
DriverRun runDriver(const std::vector<std::string>& args);
// Runs the driver and kills it `delayMicroseconds` after its "ready" line
// (when it has not ended by then).
DriverRun runDriverKilledAfter(const std::vector<std::string>& args, int64_t delayMicroseconds);
// Another driver program (one that needs the window side) to its end.
DriverRun runProgram(const std::string& program, const std::vector<std::string>& args);
// The same for another driver program (one that needs the window side).
DriverRun runProgramKilledAfter(
    const std::string& program, const std::vector<std::string>& args, int64_t delayMicroseconds);

// The number of runs of each trial kind: CORVANE_TRIALS_RUNS, else `fallback`.
int trialRuns(int fallback);
// The seed: CORVANE_TRIALS_SEED, else a fresh random one.
uint32_t trialSeed();

// Per-kind tally, printed and appended to $CORVANE_TRIALS_REPORT (when set)
// as one tab-separated line: kind, runs, killed mid-operation, failures,
// seed, what was checked.
struct TrialReport {
    std::string kind;
    std::string checked;
    uint32_t seed = 0;
    int runs = 0;
    int killedMidOperation = 0;
    int failures = 0;
    std::vector<std::string> firstFailures; // a few, for the test output
    std::string note; // a further figure of the kind, printed with the rest

    void fail(int run, const std::string& why);
    void write() const;
};

// --- Files ----------------------------------------------------------------
std::string readWholeFile(const std::string& path, bool* exists = nullptr);
void writeWholeFile(const std::string& path, const std::string& bytes);
bool pathExists(const std::string& path);
// Permission bits of a file, or -1.
int fileMode(const std::string& path);
// Names of the entries of a directory (no "." entries).
std::vector<std::string> directoryNames(const std::string& path);
void removeTree(const std::string& path);

// --- Folder files, read independently of the store -------------------------
// One message of a folder file: its separator line and everything up to the
// next separator, line ends included.
struct StoredMessage {
    std::string separator;
    std::string text; // separator line included
    bool deleted = false;
};

struct FolderFile {
    std::string titleLine; // with its line end; empty when the file has none
    std::vector<StoredMessage> messages;
    // Bytes before the first separator other than the title line (a broken
    // file).
    std::string strayLeadIn;
};

FolderFile splitFolder(const std::string& bytes);
// The message with its separator turned into the deleted form.
std::string deletedForm(const std::string& messageText);

// The common loop: `runs` times, `prepare` the files, run the driver with
// `args` and kill it at a point drawn uniformly from [0, window] microseconds
// after "ready", then `check` (an empty text when all is well, else what is
// wrong). A driver that ends by itself must end with status 0.
TrialReport killRepeatedly(const std::string& kind, const std::string& checked, const std::vector<std::string>& args,
    int64_t windowMicroseconds, const std::function<void()>& prepare, const std::function<std::string()>& check);
