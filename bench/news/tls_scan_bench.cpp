// What TLS costs a scan: the 10,000-article group scanned over a plain and a
// TLS connection to the stack's INN, in pairs (each iteration both, taking
// turns at going first), and the handshake alone on loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "net/connection.h"
#include "net/socket_endpoint.h"
#include "news/news_session.h"
#include "paired_ratio.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace {

const char* const BigGroup = "test.big";

std::string env(const char* name)
{
    // getenv gives null for an unset variable, which must not reach std::string; callers see an
    // empty string and test for that.
    const char* value = std::getenv(name);
    return value ? value : "";
}

// One end of the comparison, with a connection and session of its own. The connection is declared
// first because the session is built on it, and so it is also destroyed last.
struct ScanSide {
    Connection connection;
    NewsSession session { connection };
    // Null until open succeeds, so scan may be called only after that.
    GroupEntry* group = nullptr;

    // Host and TLS mode travel through the shared settings, so they are set right before the
    // session opens. Opening the second side overwrites the first one's values.
    bool open(const std::string& host, TlsMode mode)
    {
        settings().nntpHost = host;
        settings().nntpTls = mode;
        if (!session.open().ok)
            return false;
        auto entry = std::make_unique<GroupEntry>(BigGroup);
        entry->setSubscribed(true);
        // Taken before the insert, while entry is sure to hold the object.
        group = entry.get();
        session.allGroups().insert(entry);
        session.subscribedGroups().insert(group);
        return true;
    }
    int scan()
    {
        // Forgets what earlier scans recorded as read, so that each scan has the whole group to
        // list again.
        group->dropReadState();
        session.selectGroup(0);
        session.scanGroup();
        return session.articles().count();
    }
};

// Filled pair by pair during the run and printed by main afterwards; both places must use the same
// ratio name.
PairedRatios g_ratios;

void BM_PairedTlsScanRatio(benchmark::State& state)
{
    const std::string host = env("CORVANE_NNTP_HOST");
    if (host.empty() || env("CORVANE_TLS").empty()) {
        state.SkipWithError("the stack with TLS is not up: start it and source stack.env");
        return;
    }
    setSocketLayerReady(true);
    settings().tlsCaFile = env("CORVANE_TLS_CA_FILE");
    ScanSide plain, secure;
    if (!plain.open(host, TlsMode::Off) || !secure.open(host + ":" + env("CORVANE_NNTPS_PORT"), TlsMode::Implicit)) {
        state.SkipWithError("the news server did not answer on both ports");
        return;
    }
    std::vector<double> tlsTimes, plainTimes;
    bool tlsFirst = true;
    for (auto _ : state) {
        // Slot 0 is TLS and slot 1 plain, whichever went first.
        double seconds[2] = {};
        int listed[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            // With tlsFirst true, turn 0 gives true == true, TLS, and turn 1 gives false == true,
            // plain. With tlsFirst false the two swap.
            const bool tls = (turn == 0) == tlsFirst;
            const auto start = PairedRatios::Clock::now();
            listed[tls ? 0 : 1] = tls ? secure.scan() : plain.scan();
            seconds[tls ? 0 : 1] = PairedRatios::secondsSince(start);
        }
        tlsFirst = !tlsFirst;
        // Equal counts are not enough: two scans that both listed nothing would agree at 0. The
        // break, unlike a return, still reaches the counters and the closing of both sessions.
        if (listed[0] == 0 || listed[0] != listed[1]) {
            state.SkipWithError("the two scans did not list the same articles");
            break;
        }
        tlsTimes.push_back(seconds[0]);
        plainTimes.push_back(seconds[1]);
        g_ratios.add("TLS scan / plain scan", seconds[0], seconds[1]);
    }
    // Sorts its own copy. For an even count it takes the upper middle value: of 12 times, v[6],
    // the seventh smallest.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["tls_median_ms"] = median(tlsTimes) * 1e3;
    state.counters["plain_median_ms"] = median(plainTimes) * 1e3;
    plain.session.close();
    secure.session.close();
}

// Connect and handshake, no greeting read: what encryption adds to opening.
void BM_TlsHandshake(benchmark::State& state)
{
    const std::string port = env("CORVANE_NNTPS_PORT");
    if (port.empty()) {
        state.SkipWithError("the stack with TLS is not up: start it and source stack.env");
        return;
    }
    setSocketLayerReady(true);
    const std::string ca = env("CORVANE_TLS_CA_FILE");
    for (auto _ : state) {
        // New in each iteration, so every handshake starts from a fresh TCP connect.
        Connection connection;
        if (!connection.open(htonl(0x7F000001), static_cast<uint16_t>(std::stoi(port)))
            || !connection.startTls("127.0.0.1", ca).ok) {
            state.SkipWithError("the handshake failed");
            break;
        }
        // Inside the timed loop, so closing counts towards the figure too.
        connection.close();
    }
}

} // namespace

// Twelve is even, so each side goes first six times. Real time is used because waiting for the
// server costs hardly any CPU time.
BENCHMARK(BM_PairedTlsScanRatio)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();
BENCHMARK(BM_TlsHandshake)->Unit(benchmark::kMillisecond)->MinTime(1)->UseRealTime();

int main(int argc, char** argv)
{
    // Never the machine's resolver: the hosts are dotted quads, and EXCELAN
    // points at an empty directory.
    static TempDir dir;
    setenv("EXCELAN", dir.path().c_str(), 1);
    // Comes before the assignments below, which a later reset could undo.
    resetSettings(settings());
    settings().maildir = dir.path();
    // Every article of the group is listed: no question of how many.
    settings().scanAskAbove = 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    g_ratios.print("TLS scan / plain scan", 1.2);
    benchmark::Shutdown();
    return 0;
}
