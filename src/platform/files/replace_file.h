#pragma once
// Replacing a file that must never be left half written (NEWS.PRM, NEWS.INI,
// NEWS.GRP, a compressed mail folder): the new contents go to the ".$$$" twin
// in the same directory, are flushed to disk, and the twin is renamed over the
// old file in one step. The old file is never deleted first, so a crash at any
// point leaves either the old file or the new one.
#include <cstdio>
#include <string>
#include <string_view>
#include <sys/types.h>

// "dir/NEWS.PRM" -> "dir/NEWS.$$$".
std::string temporaryTwin(const std::string& path);

class ReplacementFile {
public:
    explicit ReplacementFile(std::string targetPath);
    ~ReplacementFile(); // abandons an uncommitted twin
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Creates the twin afresh with the given permission bits, removing
    // whatever had its name (a twin left by a crash, a planted link).
    bool open(mode_t mode = 0600);
    bool isOpen() const { return m_stream != nullptr; }
    FILE* stream() { return m_stream; }
    bool write(std::string_view bytes);

    // Flushes, syncs and renames the twin over the target. On any failure the
    // twin is deleted and the target is left as it was; returns false.
    bool commit();
    // Deletes the twin; the target is untouched.
    void abandon();

    const std::string& twinPath() const { return m_twin; }

private:
    std::string m_target;
    std::string m_twin;
    FILE* m_stream = nullptr;
    bool m_failed = false;
};
