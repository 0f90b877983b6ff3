#pragma once
// Makes every write past `limit` bytes of a regular file fail with EFBIG, as
// on a full disk, while the object lives (RLIMIT_FSIZE with SIGXFSZ
// ignored). The limit covers the whole process: keep the scope to the one
// write under test.
#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set; the test should stop then.
    bool active() const { return m_active; }

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_active = false;
};
