#pragma once
// The unique ids (POP3 UIDL) of the messages that read-only fetches have
// stored, so that the next read-only fetch skips them: a server that never
// marks a message "Status: RO" would otherwise hand out every message again
// at every fetch.
//
// The file (mailDir + FetchedUidsName, mode 0600) holds one line per message:
// the account, one blank, the unique id. An account is the POP user name,
// "@" and the POP host without its port (the same mailbox over POP3 and POP3S
// is one account). Lines of other accounts are kept as they stand. The file is
// rewritten whole through its ".$$$" twin, so a crash leaves the old list or
// the new one.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* FetchedUidsName = "POPUIDL.TXT";
// The same form, for the messages a deleting fetch stored whose deletion the
// server has not confirmed yet (no answer to QUIT): digests of the stored
// bytes instead of unique ids, which a deleting fetch never asks for.
inline constexpr const char* UnconfirmedDeletesName = "POPDELE.TXT";

// The account text for a POP user name and a pop-host value ("host:port").
std::string popAccount(std::string_view username, std::string_view popHost);

// One line of a UIDL listing: message number, one or more blanks, unique id
// (1 to 70 characters from "!" to "~"). False for anything else.
bool parseUidlLine(std::string_view line, int32_t& number, std::string& uid);

class FetchedUids {
public:
    // Reads the list of `account` from `path`. A missing file is an empty
    // list; false when the file exists but cannot be read.
    bool load(const std::string& path, const std::string& account);

    bool contains(const std::string& uid) const { return m_uids.count(uid) != 0; }
    bool empty() const { return m_uids.empty(); }

    // Records a stored message and rewrites the file at once, so a fetch that
    // breaks off later still remembers it. False when the file could not be
    // written (the id stays recorded in memory).
    bool add(const std::string& uid);

    // Forgets the account's ids that the server no longer lists (messages
    // deleted since), so the file does not grow without end. The file is
    // rewritten only when something was forgotten.
    bool keepOnly(const std::set<std::string>& listed);

    // Forgets every id of the account; the file goes when no other account
    // has lines in it.
    bool forgetAll();

    // Rewrites the file with what is recorded now.
    bool save() const;

private:
    std::string m_path;
    std::string m_account;
    std::set<std::string> m_uids;
    std::vector<std::string> m_otherAccounts; // whole lines, in file order
};
