// Transport figures on loopback: the CPU a silent wait costs, line throughput
// against a plain recv loop, and the latency of lock-step exchanges whose reply
// comes in two segments (status line, then body), as INN writes it.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/socket_endpoint.h"
#include "net/text_block.h"
#include "platform/wlibsock/wlibsock.h"
#include "settings/settings.h"

namespace {

using Clock = std::chrono::steady_clock;

// One-connection loopback server running `serve` on the accepted socket.
class LoopbackServer {
public:
    // The socket is bound, listening and its port read back before the thread starts, so a client
    // may connect as soon as the constructor returns; the backlog holds the connection until
    // accept runs.
    explicit LoopbackServer(std::function<void(int)> serve)
        : m_serve(std::move(serve))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays 0, which lets the kernel pick a free one; getsockname then tells which it
        // was.
        sockaddr_in in {};
        in.sin_family = AF_INET;
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&in), sizeof in);
        ::listen(m_listener, 4);
        socklen_t size = sizeof in;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&in), &size);
        m_port = ntohs(in.sin_port);
        m_thread = std::thread([this] {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd >= 0) {
                m_serve(fd);
                ::close(fd);
            }
        });
    }
    // The join blocks until `serve` has returned, so a client must have connected, and a `serve`
    // that reads until its peer closes needs that close first. The listener outlives the thread,
    // which uses it in accept.
    ~LoopbackServer()
    {
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }

private:
    std::function<void(int)> m_serve;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
};

// One send may take part of the data, so the loop advances by what was taken. MSG_NOSIGNAL makes a
// closed peer an error return instead of a SIGPIPE that would end the process. An error stops the
// sending without a report; the readers notice it by their line counts.
void sendAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        data += n;
        length -= static_cast<size_t>(n);
    }
}

// Waits until the peer closes.
void drain(int fd)
{
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, 0) > 0) { }
}

// In network byte order, ready for sin_addr.
uint32_t loopback()
{
    return htonl(INADDR_LOOPBACK);
}

// User and system time of the calling thread alone, so the work of the server's thread is not
// counted.
double threadCpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void BM_SilentWait(benchmark::State& state)
{
    setSocketLayerReady(true);
    settings().timeout = 3;
    for (auto _ : state) {
        LoopbackServer server([](int fd) { drain(fd); });
        Connection conn;
        conn.open(loopback(), server.port());
        std::string line;
        bool complete = false;
        const auto wallStart = Clock::now();
        const double cpuStart = threadCpuSeconds();
        // The peer keeps the connection open and sends nothing, so the time spent here is the wait
        // itself, and a line received fails the benchmark.
        const bool got = conn.readLine(line, 255, complete);
        const double cpu = threadCpuSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        // The close ends the recv loop in drain; without it the server's destructor would wait for
        // its thread forever.
        conn.close();
        if (got) {
            state.SkipWithError("a line came from a peer that sent nothing");
            break;
        }
        state.counters["wall_s"] = wall;
        state.counters["cpu_s"] = cpu;
        // For example, 0.003 s of CPU in a wait of 3 s gives 0.1.
        state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    }
}
BENCHMARK(BM_SilentWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int StreamLines = 200000;

// The stream's line `i`, without its line end.
std::string streamLine(int i)
{
    // Padded to 78 characters, so with CR LF each line takes 80 bytes, the figure streamBytes
    // reserves by: 200000 lines make 16,000,000 bytes. The number at the front tells the last line
    // from the others.
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(78, 'x');
    return line;
}

std::string streamBytes()
{
    std::string stream;
    stream.reserve(StreamLines * 80);
    for (int i = 0; i < StreamLines; ++i) {
        stream += streamLine(i);
        stream += "\r\n";
    }
    return stream;
}

// `lines` is the count of lines read, or -1 when the last one read is not the
// stream's last line.
double readWithConnection(const std::string& stream, int& lines)
{
    // The server's thread reads `stream` by reference; that holds because the server is destroyed,
    // and its thread joined, before this function returns.
    LoopbackServer server([&](int fd) { sendAll(fd, stream.data(), stream.size()); });
    Connection conn;
    conn.open(loopback(), server.port());
    std::string line;
    bool complete = false;
    lines = 0;
    // The server may already be sending when the clock starts. The plain loop starts its clock at
    // the same point, after connecting, so both readers have the same head start.
    const auto start = Clock::now();
    while (lines < StreamLines && conn.readLine(line, 255, complete))
        ++lines;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    conn.close();
    // A prefix test, so a line end left on the line does not matter. The -1 can never equal
    // StreamLines, which makes the caller reject the run.
    if (line.rfind(streamLine(StreamLines - 1), 0) != 0)
        lines = -1;
    return seconds;
}

// The baseline: it counts line feeds and copies no line out. A line split between two recv calls
// needs no care, since its one LF is in one of them.
double readWithPlainLoop(const std::string& stream, size_t bufferSize, int& lines)
{
    LoopbackServer server([&](int fd) { sendAll(fd, stream.data(), stream.size()); });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = loopback();
    in.sin_port = htons(server.port());
    ::connect(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
    std::vector<char> buffer(bufferSize);
    lines = 0;
    const auto start = Clock::now();
    for (;;) {
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        const char* p = buffer.data();
        const char* end = p + n;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p))))) {
            ++lines;
            ++p;
        }
        // Stops at the expected count without waiting for the server to close; a stream that ends
        // early leaves the count short for the caller to see.
        if (lines >= StreamLines)
            break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    return seconds;
}

void BM_LineThroughput(benchmark::State& state)
{
    setSocketLayerReady(true);
    settings().timeout = 60;
    const std::string stream = streamBytes();
    for (auto _ : state) {
        int connectionLines = 0, plainLines = 0, plainSmallLines = 0;
        const double connectionSeconds = readWithConnection(stream, connectionLines);
        const double plainSeconds = readWithPlainLoop(stream, 16384, plainLines);
        // With 1024 bytes a call the 16,000,000 bytes take at least 15625 recv calls, against 977
        // with 16384, so the two baselines differ in system calls, not in data.
        const double plainSmallSeconds = readWithPlainLoop(stream, 1024, plainSmallLines);
        if (connectionLines != StreamLines || plainLines != StreamLines || plainSmallLines != StreamLines) {
            state.SkipWithError("a reader did not read every line of the stream");
            break;
        }
        state.counters["lines"] = connectionLines;
        state.counters["readLine_lines_per_s"] = connectionLines / connectionSeconds;
        state.counters["plain16k_lines_per_s"] = plainLines / plainSeconds;
        state.counters["plain1k_lines_per_s"] = plainSmallLines / plainSmallSeconds;
        // Above 1 means that the Connection read more lines per second than the plain loop.
        state.counters["ratio_vs_plain16k"] = (connectionLines / connectionSeconds) / (plainLines / plainSeconds);
        state.counters["ratio_vs_plain1k"]
            = (connectionLines / connectionSeconds) / (plainSmallLines / plainSmallSeconds);
    }
}
BENCHMARK(BM_LineThroughput)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int Exchanges = 1000;

// Lock-step XHDR-like exchanges: status line and body in two writes, the
// server's Nagle left on, as a real server runs.
void exchangeLatency(benchmark::State& state, bool quickAck)
{
    setSocketLayerReady(true);
    settings().timeout = 60;
    setQuickAcknowledgement(quickAck);
    for (auto _ : state) {
        LoopbackServer server([](int fd) {
            std::string pending;
            char buffer[4096];
            for (;;) {
                // One reply goes out per LF received, whatever the command says; a command that
                // comes in pieces waits in `pending` until its LF is there.
                const size_t lf = pending.find('\n');
                if (lf == std::string::npos) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        return;
                    pending.append(buffer, static_cast<size_t>(n));
                    continue;
                }
                pending.erase(0, lf + 1);
                const char status[] = "221 Subject fields follow\r\n";
                const char body[] = "100 First subject\r\n101 Re: First subject\r\n102 Another one\r\n.\r\n";
                // Nagle holds the second small write until the first is acknowledged, so a client
                // that delays its acknowledgement stalls the body. The - 1 leaves out the
                // terminating NUL.
                sendAll(fd, status, sizeof status - 1);
                sendAll(fd, body, sizeof body - 1);
            }
        });
        Connection conn;
        conn.open(loopback(), server.port());
        std::vector<double> times;
        times.reserve(Exchanges);
        int lines = 0;
        for (int i = 0; i < Exchanges; ++i) {
            const auto start = Clock::now();
            const std::string reply = sendCommand(conn, "XHDR SUBJECT 100-102").text();
            TextBlockReader block(conn, LineTrace::On);
            std::string line;
            // The body has to be read to its end inside the timed span, or its remaining lines
            // would be taken for the next command's status.
            while (block.readLine(line) == BlockRead::Line)
                ++lines;
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (reply.compare(0, 3, "221") != 0)
                break;
        }
        conn.close();
        // Every exchange answered, each with its three body lines.
        if (times.size() != size_t(Exchanges) || lines != 3 * Exchanges) {
            state.SkipWithError("an exchange did not get its whole reply");
            break;
        }
        std::sort(times.begin(), times.end());
        state.counters["exchanges"] = Exchanges;
        state.counters["body_lines"] = lines;
        // Of 1000 sorted times this is index 500, and the p90 is index 900.
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p90_ms"] = times[times.size() * 9 / 10];
        state.counters["max_ms"] = times.back();
    }
    // Failures above leave the loop by break, not return, so quick acknowledgement is on again for
    // whatever runs next.
    setQuickAcknowledgement(true);
}

void BM_ExchangeLatency(benchmark::State& state)
{
    exchangeLatency(state, true);
}
BENCHMARK(BM_ExchangeLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without re-arming quick acknowledgement: the stall it avoids.
void BM_ExchangeLatencyDelayedAck(benchmark::State& state)
{
    exchangeLatency(state, false);
}
BENCHMARK(BM_ExchangeLatencyDelayedAck)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
