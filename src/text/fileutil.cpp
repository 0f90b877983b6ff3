/*
 * Wraps the platform's file operations with plain true or false results, and takes paths apart as
 * text. The splitting looks at characters alone and does not touch the disk.
 */
#include "text/fileutil.h"

#include "platform/files/directory_search.h"
#include "platform/files/host_path.h"

#include <cstdio>

bool fileExists(const std::string& path)
{
    SearchEntry entry;
    return findFirstFile(path, AnyAttribute, entry) == SearchFound;
}

bool deleteFile(const std::string& path)
{
    return std::remove(hostPath(path).c_str()) == 0;
}

bool renameFile(const std::string& oldPath, const std::string& newPath)
{
    // Whether an existing file at the new path is replaced depends on the platform's rename.
    return std::rename(hostPath(oldPath).c_str(), hostPath(newPath).c_str()) == 0;
}

// The path must not be one of the output strings, because directory is overwritten while path is
// still needed.
void splitPath(const std::string& path, std::string& directory, std::string& name, std::string& extension)
{
    size_t slash = path.find_last_of("/\\");
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // "SYS:NEWS.PRM": the volume belongs to the directory part.
    if (slash == std::string::npos) {
        size_t colon = path.find(':');
        if (colon != std::string::npos)
            nameStart = colon + 1;
    }
    directory = path.substr(0, nameStart);
    size_t dot = path.rfind('.');
    // A dot before the name belongs to a directory: "mail.d/inbox" has no extension. A name that
    // starts with its last dot, as ".prm", is all extension.
    if (dot == std::string::npos || dot < nameStart) {
        name = path.substr(nameStart);
        extension.clear();
    } else {
        name = path.substr(nameStart, dot - nameStart);
        extension = path.substr(dot);
    }
}

std::string directoryOf(const std::string& path)
{
    std::string directory, name, extension;
    splitPath(path, directory, name, extension);
    return directory;
}

std::string withTrailingSeparator(std::string directory)
{
    // An empty directory becomes "/".
    if (!directory.empty() && directory.back() == '\\')
        directory.back() = '/';
    else if (directory.empty() || directory.back() != '/')
        directory += '/';
    return directory;
}
