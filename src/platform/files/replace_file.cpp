#include "platform/files/replace_file.h"

#include "platform/files/host_path.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string temporaryTwin(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // A dot inside a directory name starts no extension: "mail.d/NEWS" becomes "mail.d/NEWS.$$$",
    // not "mail.$$$".
    if (dot == std::string::npos || dot < nameStart)
        return path + ".$$$";
    return path.substr(0, dot) + ".$$$";
}

// The twin is derived from the mapped path, so both names lie in one directory, as the rename
// needs.
ReplacementFile::ReplacementFile(std::string targetPath)
    : m_target(hostPath(targetPath))
    , m_twin(temporaryTwin(m_target))
{
}

ReplacementFile::~ReplacementFile()
{
    if (m_stream)
        abandon();
}

bool ReplacementFile::open(mode_t mode)
{
    // A twin left over from a crash, or a link planted at its name, goes
    // first; the twin is then made afresh (O_EXCL, which neither opens a file
    // that is there nor follows a link), so the commit's rename can only put
    // this file in the target's place.
    ::unlink(m_twin.c_str());
    int fd = openPrivateDescriptor(m_twin, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd < 0)
        return false;
    // The umask must not take bits from the mode asked for (a folder's own).
    fchmod(fd, mode);
    m_stream = fdopen(fd, "wb");
    if (!m_stream) {
        ::close(fd);
        ::unlink(m_twin.c_str());
        return false;
    }
    m_failed = false;
    return true;
}

bool ReplacementFile::write(std::string_view bytes)
{
    if (!m_stream || m_failed)
        return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), m_stream) != bytes.size())
        m_failed = true;
    return !m_failed;
}

bool ReplacementFile::commit()
{
    if (!m_stream)
        return false;
    // fflush hands the stdio buffer to the kernel first, since fsync cannot reach bytes still held
    // in the stream.
    bool ok = !m_failed && std::fflush(m_stream) == 0 && !std::ferror(m_stream) && ::fsync(fileno(m_stream)) == 0;
    // fclose stands before the && so that the stream is closed even when an earlier step failed.
    ok = std::fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
    if (ok)
        ok = std::rename(m_twin.c_str(), m_target.c_str()) == 0;
    if (!ok) {
        ::unlink(m_twin.c_str());
        return false;
    }
    // Make the rename itself durable.
    size_t slash = m_target.rfind('/');
    std::string directory = slash == std::string::npos ? "." : m_target.substr(0, slash + 1);
    int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void ReplacementFile::abandon()
{
    if (m_stream) {
        std::fclose(m_stream);
        m_stream = nullptr;
    }
    ::unlink(m_twin.c_str());
}
