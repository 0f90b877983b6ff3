#pragma once
// Directory search with DOS semantics: a pattern with '*' or '?' in its name
// part matches names without regard to case ("*.MFL" finds "mail01af.mfl");
// a pattern without wildcards names one entry exactly.
#include <cstdint>
#include <string>
#include <vector>

enum FileAttribute : uint8_t {
    ReadOnlyAttribute = 0x01,
    HiddenAttribute = 0x02,
    SystemAttribute = 0x04,
    VolumeLabelAttribute = 0x08,
    DirectoryAttribute = 0x10,
    ArchiveAttribute = 0x20,
    AnyAttribute = 0x3F,
};

// DOS error codes the search reports.
enum : int {
    SearchFound = 0,
    SearchFileNotFound = 2,
    SearchPathNotFound = 3,
    SearchNoMoreFiles = 18,
};

struct SearchEntry {
    std::string name;
    uint8_t attributes = 0;

    // Search state: the matches not yet returned.
    std::vector<std::pair<std::string, uint8_t>> pending;
};

// Fills `entry` with the first match. Directories (and hidden files, names
// starting with '.') are returned only when `attributes` asks for them.
int findFirstFile(const std::string& pattern, uint8_t attributes, SearchEntry& entry);
int findNextFile(SearchEntry& entry);

// The DOS wildcard match used above, exposed for tests.
bool matchesPattern(const std::string& pattern, const std::string& name);
