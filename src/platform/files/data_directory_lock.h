#pragma once
// One running program for each data directory: the program holds an exclusive
// flock on CORVANE.LCK in the directory for as long as it runs. A second start
// on the same files finds the lock held and must not read or write them; the
// kernel releases the lock when the holder ends, however it ends, so a crash
// leaves no stale lock behind.
#include <string>

class DataDirectoryLock {
public:
    enum class State {
        Held, // this object holds the lock
        HeldElsewhere, // another process holds it: the files are in use
        Unavailable, // no lock file can be had (read-only directory, a link
                     // in its place, a file system without locks)
    };

    static constexpr const char* FileName = "CORVANE.LCK";

    // Tries once, without waiting. directory ends with '/' (a host path).
    explicit DataDirectoryLock(const std::string& directory);
    // Releases the lock. The file stays: removing it would let a start that
    // has it open lock a name that no longer leads to the file a third start
    // creates.
    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

    State state() const { return m_state; }
    // Tries again after HeldElsewhere (the holder may have ended meanwhile).
    State retry();

private:
    std::string m_path;
    int m_fd = -1;
    State m_state = State::Unavailable;
};
