/*
 * Keeps one account's ids in a set and everything else from the file as raw lines, so a rewrite
 * can put back what it did not interpret. load has to come first, since it sets the path and
 * account that save writes with. The changing methods update the set before they touch the file,
 * so a false result means the disk may lag behind memory, not that the change was undone.
 */
#include "mail/fetched_uids.h"

#include "mail/folder_reader.h"
#include "platform/files/file_handle.h"
#include "platform/files/host_path.h"
#include "platform/files/replace_file.h"
#include "text/fileutil.h"
#include "text/textutil.h"

#include <cerrno>

namespace {

constexpr size_t MaxUidLength = 70;

bool isUidCharacter(char c)
{
    return c >= '!' && c <= '~';
}

} // namespace

std::string popAccount(std::string_view username, std::string_view popHost)
{
    // Without a colon, find gives npos and the whole text is kept; "Mail:995" becomes "mail". The
    // user name keeps its case.
    std::string_view host = popHost.substr(0, popHost.find(':'));
    std::string account(username);
    account += '@';
    account += lowerCase(host);
    return account;
}

bool parseUidlLine(std::string_view line, int32_t& number, std::string& uid)
{
    size_t digits = 0;
    // Nine digits at most, so the value (up to 999999999) fits an int32_t; a tenth digit fails the
    // blank test below.
    while (digits < line.size() && digits < 9 && line[digits] >= '0' && line[digits] <= '9')
        ++digits;
    if (digits == 0 || digits == line.size() || line[digits] != ' ')
        return false;
    size_t start = line.find_first_not_of(' ', digits);
    if (start == std::string_view::npos)
        return false;
    std::string_view id = line.substr(start);
    // Some servers end the line with blanks; the id itself holds none.
    size_t end = id.find_last_not_of(' ');
    id = id.substr(0, end + 1);
    if (id.empty() || id.size() > MaxUidLength)
        return false;
    for (char c : id)
        if (!isUidCharacter(c))
            return false;
    // The outputs are written only after every check, so a rejected line leaves both untouched.
    number = 0;
    for (size_t i = 0; i < digits; ++i)
        number = number * 10 + (line[i] - '0');
    uid.assign(id);
    return true;
}

bool FetchedUids::load(const std::string& path, const std::string& account)
{
    m_path = path;
    m_account = account;
    // Cleared before the open, so a failed open leaves no ids of an earlier account behind.
    m_uids.clear();
    m_otherAccounts.clear();
    FileHandle file(openFile(path, "rb"));
    if (!file)
        return errno == ENOENT;
    FolderReader reader(file.get());
    std::string line;
    bool ok = true;
    while (ok && !reader.atEnd()) {
        ok = reader.readLine(line);
        if (!ok || line.empty())
            continue;
        // The id is the last word: an account (a user name) may hold blanks.
        size_t blank = line.rfind(' ');
        // "ann lee@host 17a" splits into the account "ann lee@host" and the id "17a". A line
        // without a blank is kept with the other accounts' lines.
        if (blank != std::string::npos && std::string_view(line).substr(0, blank) == m_account)
            m_uids.insert(line.substr(blank + 1));
        else
            m_otherAccounts.push_back(line);
    }
    return ok && !reader.failed();
}

bool FetchedUids::add(const std::string& uid)
{
    m_uids.insert(uid);
    return save();
}

bool FetchedUids::keepOnly(const std::set<std::string>& listed)
{
    bool forgot = false;
    for (auto it = m_uids.begin(); it != m_uids.end();) {
        if (listed.count(*it) == 0) {
            // erase returns the next element; the erased iterator must not be advanced.
            it = m_uids.erase(it);
            forgot = true;
        } else {
            ++it;
        }
    }
    return !forgot || save();
}

bool FetchedUids::forgetAll()
{
    m_uids.clear();
    if (!m_otherAccounts.empty())
        return save();
    // A file that was never there cannot be deleted, but its absence is the wanted outcome and
    // counts as success.
    return deleteFile(m_path) || !fileExists(m_path);
}

bool FetchedUids::save() const
{
    ReplacementFile file(m_path);
    if (!file.open(0600))
        return false;
    bool ok = true;
    for (const std::string& line : m_otherAccounts)
        ok = ok && file.write(line) && file.write("\r\n");
    for (const std::string& uid : m_uids)
        ok = ok && file.write(m_account) && file.write(" ") && file.write(uid) && file.write("\r\n");
    // After the first failed write ok skips the remaining ones, and the incomplete replacement is
    // abandoned instead of committed.
    if (!ok) {
        file.abandon();
        return false;
    }
    return file.commit();
}
