/*
 * Lowers just the soft limit, so the destructor can raise it again without privileges before it
 * restores the signal handler.
 */
#include "support/file_size_limit.h"

FileSizeLimit::FileSizeLimit(rlim_t limit)
{
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (getrlimit(RLIMIT_FSIZE, &m_old) != 0)
        return;
    rlimit next = m_old;
    next.rlim_cur = limit;
    m_active = setrlimit(RLIMIT_FSIZE, &next) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_active)
        setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
}
