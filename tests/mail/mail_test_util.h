#pragma once
// Helpers shared by the mail tests.
#include <initializer_list>
#include <string>
#include <vector>

#include "net/user_feedback.h"

// Lines joined with CR LF, each line ended.
inline std::string crlfLines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Collects every reportError text while alive.
class ErrorLog {
public:
    ErrorLog()
    {
        setErrorHook([this](const std::string& text) { texts.push_back(text); });
    }
    ~ErrorLog() { setErrorHook({}); }
    std::vector<std::string> texts;
};

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A loopback port that nobody listens on: bound once and released.
inline uint16_t unusedPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}
