/*
 * Maps volume paths to host paths through one shared resolver and opens files on the result. Until
 * a resolver is set, paths pass through unchanged. openPrivateDescriptor does no mapping, so its
 * callers map first.
 */
#include "platform/files/host_path.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

VolumeResolver& resolver()
{
    static VolumeResolver instance;
    return instance;
}

} // namespace

void setVolumeResolver(VolumeResolver r)
{
    resolver() = std::move(r);
}

std::string hostPath(std::string_view path)
{
    size_t colon = path.find(':');
    // A volume name is at least two characters, so "C:" style drive letters
    // and plain paths with a colon further on are left alone.
    if (colon == std::string_view::npos || colon < 2 || !resolver())
        return std::string(path);
    // Another character before the colon, as the slashes in "/tmp/a:b", means this is no volume
    // name.
    for (size_t i = 0; i < colon; ++i) {
        char c = path[i];
        bool nameChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!nameChar)
            return std::string(path);
    }
    // Upper-cased so that "sys:" and "SYS:" ask the resolver for the same volume.
    std::string volume;
    for (size_t i = 0; i < colon; ++i) {
        char c = path[i];
        volume += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    }
    std::optional<std::string> root = resolver()(volume);
    if (!root)
        return std::string(path);
    std::string rest(path.substr(colon + 1));
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    // Leading separators go, so with root "/vol/sys" both "SYS:MAIL" and "SYS:\MAIL" give
    // "/vol/sys/MAIL".
    while (!rest.empty() && rest.front() == '/')
        rest.erase(0, 1);
    std::string result = *root;
    if (result.empty() || result.back() != '/')
        result += '/';
    return result + rest;
}

FILE* openFile(const std::string& path, const char* mode)
{
    return std::fopen(hostPath(path).c_str(), mode);
}

int openPrivateDescriptor(const std::string& hostFilePath, int flags, mode_t mode)
{
    return ::open(hostFilePath.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

FILE* openPrivateFile(const std::string& path, const char* mode)
{
    int flags = 0;
    // The letter is tested before '+', since "w+" holds both. A plain "r+" gets no O_CREAT, so the
    // file must already exist.
    if (std::strchr(mode, 'w'))
        flags = O_CREAT | O_TRUNC | (std::strchr(mode, '+') ? O_RDWR : O_WRONLY);
    else if (std::strchr(mode, 'a'))
        flags = O_CREAT | O_APPEND | (std::strchr(mode, '+') ? O_RDWR : O_WRONLY);
    else if (std::strchr(mode, '+'))
        flags = O_RDWR;
    else
        return openFile(path, mode);
    const int fd = openPrivateDescriptor(hostPath(path), flags, 0600);
    if (fd < 0)
        return nullptr;
    // fdopen neither creates nor truncates; the flags above have done that. If it fails, the
    // descriptor is still open and must be closed here.
    FILE* file = ::fdopen(fd, mode);
    if (!file)
        ::close(fd);
    return file;
}
