/*
 * Turns script text into trimmed steps, decodes the escapes in a step, and wraps the socket calls
 * for binding to a free port and for waiting with a limit.
 */
#include "support/script_steps.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <sstream>

std::string unescape(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'r' ? '\r' : c == 'n' ? '\n' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string> scriptLines(const std::string& script)
{
    std::vector<std::string> lines;
    std::istringstream in(script);
    std::string line;
    while (std::getline(in, line)) {
        // Only spaces are trimmed and only at the front, so "  S: ok " becomes "S: ok ".
        const size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos)
            lines.push_back(line.substr(start));
    }
    return lines;
}

int listenOn(int type, uint16_t& port, uint32_t address)
{
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(address);
    in.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&in), sizeof in);
    if (type == SOCK_STREAM)
        ::listen(fd, 4);
    socklen_t size = sizeof in;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&in), &size);
    port = ntohs(in.sin_port);
    return fd;
}

bool waitReadable(int fd, int ms)
{
    pollfd p { fd, POLLIN, 0 };
    // A hang-up or error also counts as readable; the caller's next read then reports it.
    return ::poll(&p, 1, ms) > 0;
}
