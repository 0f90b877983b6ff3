#pragma once
// The stack's trials mailbox on Dovecot, filled and emptied by writing its
// Maildir directly: numbered messages of 1 KB to about 50 KB that name
// themselves in an X-Trial-Id header. Within one ctest run the integration
// lock keeps its users apart; the mailbox lock below keeps apart the runs of
// other checkouts against the same stack.
#include <map>
#include <string>

// Message `i` as the server holds it (LF line ends), with a "From " line and
// dot lines in its body.
std::string trialsServerMessage(int i);
// The X-Trial-Id of a message text, -1 when it has none.
int trialsMessageId(const std::string& text);

// Held while a trial fills and empties the mailbox (an flock on a file
// beside it).
class TrialsMailboxLock {
public:
    explicit TrialsMailboxLock(const std::string& maildir);
    ~TrialsMailboxLock();
    TrialsMailboxLock(const TrialsMailboxLock&) = delete;
    TrialsMailboxLock& operator=(const TrialsMailboxLock&) = delete;

private:
    int m_fd = -1;
};

class TrialsMailbox {
public:
    explicit TrialsMailbox(std::string maildir)
        : m_maildir(std::move(maildir))
    {
    }
    // Removes every message and Dovecot's index files.
    void empty();
    // Empties the mailbox, then gives it messages 0 .. count-1, in order.
    void seed(int count);
    // Trial id -> number of copies the server holds.
    std::map<int, int> ids() const;

private:
    std::string m_maildir;
};

// Counts the whole copies of each trials message in the bytes of an "Incoming
// Mail" folder file into `ids` (trial id -> copies), comparing each with its
// text in `expected` (as a whole fetch stored it). Returns what is wrong, or
// an empty text: a changed title line, stray bytes, a partial or altered
// message, or a deleted one before the last. `abandonedAnywhere`: deleted
// messages (appends cut off by a kill) may stand between whole ones, as
// after a fetch that followed a kill.
std::string storedTrialsMessages(const std::string& folderBytes, const std::map<int, std::string>& expected,
    std::map<int, int>& ids, bool abandonedAnywhere);
