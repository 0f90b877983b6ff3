// Scanning group test.big (10,000 articles) of the local INN with scanGroup,
// against a minimal client that sends the same commands (GROUP, then the
// overview in steps of a thousand numbers, each request written before the
// reply ahead of it is read) and reads the replies without doing anything
// with them, and one XOVER of the whole range with that client. The ratio of
// the two scans comes from pairs timed back to back in one run. Needs the
// local server stack (stack.env).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/connection.h"
#include "net/socket_endpoint.h"
#include "news/news_session.h"
#include "paired_ratio.h"
#include "settings/settings.h"
#include "support/temp_dir.h"
#include "text/textutil.h"

namespace {

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

const char* const BigGroup = "test.big";

// Numbers per overview request, as the scan asks for them.
constexpr int64_t OverviewStep = 1000;

// The scan's figure against the minimal client's may be at most this.
constexpr double ScanTarget = 1.10;

int32_t articlesInGroup();

// A blocking NNTP client with the socket options and read policy of the
// program's socket layer: up to 16 KiB per recv(), quick acknowledgement
// re-armed before a read that has to wait.
class MinimalClient {
public:
    bool connect(const std::string& host)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in in {};
        in.sin_family = AF_INET;
        in.sin_port = htons(119);
        inet_pton(AF_INET, host.c_str(), &in.sin_addr);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0)
            return false;
        std::string greeting;
        return readLine(greeting) && greeting[0] == '2';
    }
    ~MinimalClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    void send(const std::string& text)
    {
        std::string line = text + "\r\n";
        size_t at = 0;
        while (at < line.size()) {
            ssize_t put = ::send(m_fd, line.data() + at, line.size() - at, MSG_NOSIGNAL);
            if (put <= 0)
                return;
            at += size_t(put);
        }
    }
    bool readLine(std::string& line)
    {
        line.clear();
        for (;;) {
            size_t lf = m_buffer.find('\n', m_head);
            if (lf != std::string::npos) {
                line.assign(m_buffer, m_head, lf - m_head);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                m_head = lf + 1;
                return true;
            }
            m_buffer.erase(0, m_head);
            m_head = 0;
            char chunk[16384];
            ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                const int on = 1;
                ::setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
                got = ::recv(m_fd, chunk, sizeof chunk, 0);
            }
            if (got <= 0)
                return false;
            m_buffer.append(chunk, size_t(got));
        }
    }
    // The status line, then the text up to "." when the code says one follows.
    long readReply(bool text)
    {
        std::string line;
        long lines = 0;
        if (!readLine(line))
            return -1;
        if (!text || line.rfind("2", 0) != 0)
            return 0;
        while (readLine(line) && line != ".")
            ++lines;
        return lines;
    }
    // As the scan's probe: CAPABILITIES, then LIST OVERVIEW.FMT. The word
    // the overview is asked for with (with its blank); empty when the
    // server offers none.
    std::string probeOverview()
    {
        send("CAPABILITIES");
        std::string line;
        if (!readLine(line))
            return "";
        std::string word = "XOVER ";
        if (line.rfind("101", 0) == 0) {
            word.clear();
            while (readLine(line) && line != ".")
                if (line == "OVER" || line.rfind("OVER ", 0) == 0)
                    word = "OVER ";
        }
        if (word.empty())
            return "";
        send("LIST OVERVIEW.FMT");
        return readReply(true) > 0 ? word : "";
    }

private:
    int m_fd = -1;
    std::string m_buffer;
    size_t m_head = 0;
};

struct GroupRange {
    int32_t count = 0, first = 0, last = 0;
};

GroupRange groupRange(MinimalClient& client)
{
    client.send(std::string("GROUP ") + BigGroup);
    std::string line;
    client.readLine(line);
    GroupRange range;
    takeNumber(line);
    range.count = takeNumber(line);
    range.first = takeNumber(line);
    range.last = takeNumber(line);
    return range;
}

void BM_ScanGroup(benchmark::State& state)
{
    std::string host = env("CORVANE_NNTP_HOST");
    if (host.empty()) {
        state.SkipWithError("CORVANE_NNTP_HOST is not set: start the stack and source stack.env");
        return;
    }
    setSocketLayerReady(true);
    settings().nntpHost = host;
    Connection connection;
    NewsSession session(connection);
    if (!session.open().ok) {
        state.SkipWithError("the news server did not answer");
        return;
    }
    auto entry = std::make_unique<GroupEntry>(BigGroup);
    entry->setSubscribed(true);
    GroupEntry* group = entry.get();
    session.allGroups().insert(entry);
    session.subscribedGroups().insert(group);
    const int32_t expected = articlesInGroup();
    int listed = 0;
    for (auto _ : state) {
        group->dropReadState(); // every article unread again
        session.selectGroup(0);
        session.scanGroup();
        listed = session.articles().count();
        if (expected <= 0 || listed != expected) {
            state.SkipWithError("the scan did not list every article of the group");
            break;
        }
    }
    state.counters["articles"] = listed;
    session.close();
}

// The group's article count as the server gives it; 0 when it did not answer.
int32_t articlesInGroup()
{
    MinimalClient client;
    if (!client.connect(env("CORVANE_NNTP_HOST")))
        return 0;
    return groupRange(client).count;
}

// The scan's commands with the minimal client: GROUP, then the overview in
// steps, the request for the next step always written before the reply to the
// one ahead of it is read. The overview lines read; -1 when a reply was lost.
long minimalScan(MinimalClient& client, const std::string& word)
{
    GroupRange range = groupRange(client);
    auto request = [&](int64_t from) {
        return word + std::to_string(from) + "-"
            + std::to_string(std::min<int64_t>(from + OverviewStep - 1, range.last));
    };
    long lines = 0;
    int64_t next = range.first;
    std::string requests = request(next);
    next += OverviewStep;
    int pending = 1;
    if (next <= range.last) {
        requests += "\r\n" + request(next);
        next += OverviewStep;
        ++pending;
    }
    client.send(requests);
    while (pending > 0) {
        const long read = client.readReply(true);
        if (read < 0)
            return -1;
        lines += read;
        --pending;
        if (pending > 0 && next <= range.last) {
            client.send(request(next));
            next += OverviewStep;
            ++pending;
        }
    }
    return lines;
}

// A minimal client ready to scan: connected, the overview probed.
struct ProbedClient {
    MinimalClient client;
    std::string word;
    bool ready = false;
    ProbedClient()
    {
        ready = client.connect(env("CORVANE_NNTP_HOST"));
        if (ready)
            word = client.probeOverview();
        ready = ready && !word.empty();
    }
};

void BM_MinimalClientSameCommands(benchmark::State& state)
{
    ProbedClient probed;
    if (!probed.ready) {
        state.SkipWithError("the news server did not answer, or offers no overview");
        return;
    }
    const int32_t expected = articlesInGroup();
    long lines = 0;
    for (auto _ : state) {
        lines = minimalScan(probed.client, probed.word);
        if (expected <= 0 || lines != expected) {
            state.SkipWithError("the minimal client did not read one overview line per article");
            break;
        }
    }
    state.counters["overview_lines"] = double(lines);
}

PairedRatios g_pairs;
const char* const ScanRatio = "scanGroup / minimal client";

// The server's speed drifts over seconds (other work on the machine), so
// two separate runs can see different servers. Here each iteration scans
// once with scanGroup and once with the minimal client, alternating which
// goes first; the median of the per-pair ratios is the figure. Its pairs
// count only when every scan of the run did its work in full.
void BM_PairedScanRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    setSocketLayerReady(true);
    settings().nntpHost = env("CORVANE_NNTP_HOST");
    Connection connection;
    NewsSession session(connection);
    ProbedClient probed;
    if (!session.open().ok || !probed.ready) {
        state.SkipWithError("the news server did not answer, or offers no overview");
        return;
    }
    auto entry = std::make_unique<GroupEntry>(BigGroup);
    entry->setSubscribed(true);
    GroupEntry* group = entry.get();
    session.allGroups().insert(entry);
    session.subscribedGroups().insert(group);
    const int32_t expected = articlesInGroup();
    std::vector<double> ratios, scans, minimal;
    bool scanFirst = true;
    bool whole = expected > 0;
    for (auto _ : state) {
        double seconds[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const bool scan = (turn == 0) == scanFirst;
            const auto start = Clock::now();
            if (scan) {
                group->dropReadState();
                session.selectGroup(0);
                session.scanGroup();
                whole = whole && session.articles().count() == expected;
            } else {
                whole = whole && minimalScan(probed.client, probed.word) == expected;
            }
            seconds[scan ? 0 : 1] = std::chrono::duration<double>(Clock::now() - start).count();
        }
        scanFirst = !scanFirst;
        if (!whole) {
            state.SkipWithError("a side of a pair did not do its work in full");
            break;
        }
        scans.push_back(seconds[0]);
        minimal.push_back(seconds[1]);
        ratios.push_back(seconds[0] / seconds[1]);
    }
    session.close();
    if (!whole)
        return;
    for (size_t pair = 0; pair < scans.size(); ++pair)
        g_pairs.add(ScanRatio, scans[pair], minimal[pair]);
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    state.counters["pairs"] = double(ratios.size());
    state.counters["scanGroup_median_ms"] = median(scans) * 1e3;
    state.counters["minimal_median_ms"] = median(minimal) * 1e3;
    state.counters["median_pair_ratio"] = median(ratios);
}

void BM_MinimalClientOneXover(benchmark::State& state)
{
    MinimalClient client;
    if (!client.connect(env("CORVANE_NNTP_HOST"))) {
        state.SkipWithError("the news server did not answer");
        return;
    }
    long lines = 0;
    for (auto _ : state) {
        GroupRange range = groupRange(client);
        client.send("XOVER " + std::to_string(range.first) + "-" + std::to_string(range.last));
        lines = client.readReply(true);
        if (range.count <= 0 || lines != range.count) {
            state.SkipWithError("XOVER did not give one line per article");
            break;
        }
    }
    state.counters["overview_lines"] = double(lines);
}

} // namespace

BENCHMARK(BM_ScanGroup)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_MinimalClientSameCommands)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_MinimalClientOneXover)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PairedScanRatio)->Unit(benchmark::kMillisecond)->Iterations(12)->UseRealTime();

int main(int argc, char** argv)
{
    // Never the machine's resolver: the host is a dotted quad, and EXCELAN
    // points at an empty directory.
    static TempDir dir;
    setenv("EXCELAN", dir.path().c_str(), 1);
    resetSettings(settings());
    settings().maildir = dir.path();
    // Every article of the group is listed: no question of how many.
    settings().scanAskAbove = 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\n");
    g_pairs.print(ScanRatio, ScanTarget);
    benchmark::Shutdown();
    return 0;
}
