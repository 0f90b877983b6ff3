/*
 * Fills a mail server's mailbox by writing Maildir files directly, and checks what the server or a
 * client's folder file holds afterwards. The number in each generated message ties the steps
 * together: seeding writes it, and both checks parse it back to count copies. The mailbox methods
 * take no lock themselves, so the caller holds the lock object around them.
 */
#include "trials_mailbox.h"

#include "kill_trial.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TrialsMailboxLock::TrialsMailboxLock(const std::string& maildir)
{
    // The lock file lies in the Maildir's parent, so emptying the mailbox never removes it.
    m_fd = ::open((maildir + "/../trials.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX);
}

TrialsMailboxLock::~TrialsMailboxLock()
{
    // Closing the descriptor gives up the flock; close-on-exec keeps programs started meanwhile
    // from holding it longer.
    if (m_fd >= 0)
        ::close(m_fd);
}

std::string trialsServerMessage(int i)
{
    std::string text = "From: Trial Sender " + std::to_string(i) + " <sender" + std::to_string(i) + "@test.lan>\n";
    text += "Subject: fetch trial " + std::to_string(i) + "\n";
    text += "Date: Mon, 1 Jan 1996 10:" + std::string(i < 10 ? "0" : "") + std::to_string(i % 60) + ":00 GMT\n";
    text += "Message-ID: <trial." + std::to_string(i) + "@test.lan>\n";
    text += "X-Trial-Id: " + std::to_string(i) + "\n\n";
    text += "From the start of message " + std::to_string(i) + "\n.\n..two dots\n";
    // 1 KB to about 50 KB, so some messages take many reads.
    const size_t size = 1000 + size_t(i * 997 % 50000);
    // The text depends on the number alone, so it can be generated again for comparison. Message 0
    // stops at the first line reaching 1000 bytes, message 50 at 50850, and message 51 wraps round
    // to 1847.
    for (int line = 0; text.size() < size; ++line)
        text += "message " + std::to_string(i) + " line " + std::to_string(line) + " of the fetch trial body\n";
    return text;
}

int trialsMessageId(const std::string& text)
{
    // The leading line feed ties the match to a line start; the searched text is 13 characters
    // long, hence the offset below.
    size_t at = text.find("\nX-Trial-Id: ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 13);
}

void TrialsMailbox::empty()
{
    for (const char* sub : { "/new/", "/cur/", "/tmp/" })
        for (const std::string& name : directoryNames(m_maildir + sub))
            std::remove((m_maildir + sub + name).c_str());
    for (const std::string& name : directoryNames(m_maildir))
        if (name.rfind("dovecot", 0) == 0)
            removeTree(m_maildir + "/" + name);
}

void TrialsMailbox::seed(int count)
{
    empty();
    for (int i = 0; i < count; ++i) {
        // Dovecot lists new mail by the time stamp that begins the name.
        std::string name = std::to_string(1000000000 + i) + ".M" + std::to_string(i) + "P1.trial";
        std::string temporary = m_maildir + "/tmp/" + name;
        writeWholeFile(temporary, trialsServerMessage(i));
        ::chmod(temporary.c_str(), 0666);
        // Renaming from tmp/ lets the server see only complete messages in new/.
        std::rename(temporary.c_str(), (m_maildir + "/new/" + name).c_str());
    }
}

std::map<int, int> TrialsMailbox::ids() const
{
    // Dovecot moves a message from new/ to cur/ when a session opens the
    // mailbox, and the session of a killed client may still be doing so: a
    // file that went between the listing and the read is looked for again.
    std::map<int, int> ids;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Each attempt counts from zero, or a retry would add the same files again.
        ids.clear();
        bool vanished = false;
        for (const char* sub : { "/new/", "/cur/" }) {
            for (const std::string& name : directoryNames(m_maildir + sub)) {
                bool exists = false;
                std::string text = readWholeFile(m_maildir + sub + name, &exists);
                vanished = vanished || !exists;
                ++ids[trialsMessageId(text)];
            }
        }
        if (!vanished)
            break;
        ::usleep(10000);
    }
    return ids;
}

std::string storedTrialsMessages(const std::string& folderBytes, const std::map<int, std::string>& expected,
    std::map<int, int>& ids, bool abandonedAnywhere)
{
    FolderFile folder = splitFolder(folderBytes);
    if (folder.titleLine != "/title Incoming Mail\r\n" || !folder.strayLeadIn.empty())
        return "the folder's title line changed";
    for (size_t m = 0; m < folder.messages.size(); ++m) {
        const StoredMessage& message = folder.messages[m];
        if (message.deleted) {
            // With three messages, a deleted one passes at index 2 but not at index 1.
            if (!abandonedAnywhere && m + 1 != folder.messages.size())
                return "a deleted message before the last one";
            continue;
        }
        int id = trialsMessageId(message.text);
        auto found = expected.find(id);
        if (found == expected.end() || found->second != message.text)
            return "a partial or altered message (id " + std::to_string(id) + ")";
        // Counts add to what the caller passed in, and those made before an error stay.
        ++ids[id];
    }
    return "";
}
