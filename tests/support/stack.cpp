/*
 * Reads the stack's values from the environment and counts articles by speaking NNTP over an IPv4
 * socket. stackArticlesAbove sends GROUP and then XHDR, reading the replies through readSocketLine
 * with one buffer kept for the whole connection. Its count starts at -1 and changes only on a
 * complete answer, so a failure at any step is reported as -1.
 */
#include "support/stack.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

bool stackRequired()
{
    // A variable that is set but empty counts as not set.
    const char* value = std::getenv("CORVANE_STACK");
    return value && *value;
}

std::string stackValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

namespace {

// Reads one line (without CR LF) from a socket, waiting at most five seconds
// for each piece; false when the peer closes or falls silent.
bool readSocketLine(int fd, std::string& buffer, std::string& line)
{
    // One recv may bring several lines or part of one. What follows the first LF stays in `buffer`
    // for the next call, so the caller must pass the same buffer each time.
    for (;;) {
        const size_t lf = buffer.find('\n');
        if (lf != std::string::npos) {
            line = buffer.substr(0, lf);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            buffer.erase(0, lf + 1);
            return true;
        }
        pollfd waiting { fd, POLLIN, 0 };
        if (::poll(&waiting, 1, 5000) <= 0)
            return false;
        char chunk[4096];
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        buffer.append(chunk, size_t(got));
    }
}

} // namespace

int stackArticlesAbove(const std::string& group, int above)
{
    const std::string host = stackValue("CORVANE_NNTP_HOST");
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(119);
    // inet_pton takes a dotted address only; a host name gives -1.
    if (host.empty() || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int count = -1;
    std::string buffer, line;
    // MSG_NOSIGNAL turns a closed connection into an error where SIGPIPE would end the test
    // program. A partial send counts as failure.
    auto send = [fd](const std::string& text) {
        const std::string bytes = text + "\r\n";
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    };
    // The greeting is read first so that the next line is the reply to GROUP. With `above` 41 the
    // range sent is "42-", which is open at the end.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && readSocketLine(fd, buffer, line)
        && send("GROUP " + group) && readSocketLine(fd, buffer, line) && line.rfind("211 ", 0) == 0
        && send("XHDR SUBJECT " + std::to_string(above + 1) + "-") && readSocketLine(fd, buffer, line)) {
        if (line.rfind("221", 0) == 0) {
            int lines = 0;
            // Only the closing "." makes the count valid; if the lines stop earlier, -1 stays.
            while (readSocketLine(fd, buffer, line)) {
                if (line == ".") {
                    count = lines;
                    break;
                }
                ++lines;
            }
        } else if (line.rfind("420", 0) == 0) {
            count = 0; // no article in the range
        }
        send("QUIT");
    }
    ::close(fd);
    return count;
}
