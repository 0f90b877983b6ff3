#pragma once
// A fresh directory under $TMPDIR, removed with everything in it at the end of
// the test.
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Ends with '/'.
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + name; }

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const; // empty when missing

private:
    std::string m_path;
};
