#include "platform/files/data_directory_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DataDirectoryLock::DataDirectoryLock(const std::string& directory)
    : m_path(directory + FileName)
{
    retry();
}

DataDirectoryLock::~DataDirectoryLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
}

DataDirectoryLock::State DataDirectoryLock::retry()
{
    if (m_state == State::Held)
        return m_state;
    if (m_fd < 0) {
        // The file holds nothing; only its lock matters. Not followed when a
        // link stands in its place, and not handed to programs started later.
        m_fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_state = State::Unavailable;
            return m_state;
        }
    }
    int result;
    do {
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        m_state = State::Held;
    else
        m_state = errno == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
    return m_state;
}
