/*
 * Finds host files for a DOS-style search path. A pattern without wildcards is answered by a
 * single stat, while one with wildcards reads the whole directory at once into the entry's pending
 * list, which findNextFile then hands out one by one. Both ways apply the same attribute filter.
 * The entry carries the whole search state, so no directory stays open between calls.
 */
#include "platform/files/directory_search.h"

#include "platform/files/host_path.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

char foldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Compares the pattern from p with the name from n. It recurses only at a star, trying each
// possible length for it.
bool matchFrom(const std::string& pattern, size_t p, const std::string& name, size_t n)
{
    while (p < pattern.size()) {
        char c = pattern[p];
        if (c == '*') {
            while (p < pattern.size() && pattern[p] == '*')
                ++p;
            if (p == pattern.size())
                return true;
            // Starts with the star taking nothing and goes up to the end of the name. For "*.MFL"
            // and "mail01af.mfl" the match comes at k = 8, where ".MFL" meets ".mfl".
            for (size_t k = n; k <= name.size(); ++k)
                if (matchFrom(pattern, p, name, k))
                    return true;
            return false;
        }
        if (n == name.size())
            return false;
        if (c != '?' && foldCase(c) != foldCase(name[n]))
            return false;
        ++p;
        ++n;
    }
    return n == name.size();
}

uint8_t attributesOf(const struct stat& info, const std::string& name)
{
    uint8_t attributes = 0;
    if (S_ISDIR(info.st_mode))
        attributes |= DirectoryAttribute;
    else
        attributes |= ArchiveAttribute;
    if (!(info.st_mode & S_IWUSR))
        attributes |= ReadOnlyAttribute;
    if (!name.empty() && name[0] == '.')
        attributes |= HiddenAttribute;
    return attributes;
}

// Only the directory, hidden and system bits can exclude an entry; a read-only file is found even
// when 0 is asked. A hidden directory (0x12) needs both of its bits asked for.
bool wanted(uint8_t found, uint8_t asked)
{
    uint8_t special = found & (DirectoryAttribute | HiddenAttribute | SystemAttribute);
    return (special & ~asked) == 0;
}

} // namespace

bool matchesPattern(const std::string& pattern, const std::string& name)
{
    if (pattern == "*.*")
        return true;
    // DOS lets "NAME.*" match a name without an extension too.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
        return matchFrom(pattern.substr(0, pattern.size() - 2), 0, name, 0);
    return matchFrom(pattern, 0, name, 0);
}

int findFirstFile(const std::string& pattern, uint8_t attributes, SearchEntry& entry)
{
    // Drops matches left over from an earlier search with the same entry.
    entry = SearchEntry {};
    std::string path = hostPath(pattern);
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string namePattern = slash == std::string::npos ? path : path.substr(slash + 1);

    if (namePattern.find_first_of("*?") == std::string::npos) {
        struct stat info;
        if (namePattern.empty() || stat(path.c_str(), &info) != 0)
            return SearchFileNotFound;
        uint8_t found = attributesOf(info, namePattern);
        if (!wanted(found, attributes))
            return SearchFileNotFound;
        entry.name = namePattern;
        entry.attributes = found;
        return SearchFound;
    }

    DIR* dir = opendir(directory.c_str());
    if (!dir)
        return SearchPathNotFound;
    while (dirent* item = readdir(dir)) {
        std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        if (!matchesPattern(namePattern, name))
            continue;
        struct stat info;
        std::string full = directory;
        if (full.back() != '/')
            full += '/';
        full += name;
        // stat follows symbolic links, so a link whose target is gone is passed over.
        if (stat(full.c_str(), &info) != 0)
            continue;
        uint8_t found = attributesOf(info, name);
        if (wanted(found, attributes))
            entry.pending.emplace_back(name, found);
    }
    closedir(dir);
    // readdir order is arbitrary; a sorted listing keeps runs repeatable.
    std::sort(entry.pending.begin(), entry.pending.end());
    // Reversed because findNextFile takes from the back: a, b, c is stored as c, b, a and comes
    // out as a, b, c.
    std::reverse(entry.pending.begin(), entry.pending.end());
    // With nothing pending this gives SearchNoMoreFiles, whereas a missing exact name gives
    // SearchFileNotFound.
    return findNextFile(entry);
}

int findNextFile(SearchEntry& entry)
{
    if (entry.pending.empty())
        return SearchNoMoreFiles;
    entry.name = entry.pending.back().first;
    entry.attributes = entry.pending.back().second;
    entry.pending.pop_back();
    return SearchFound;
}
