#pragma once
// The lines of a folder file's bytes as the store's reader hands them out,
// for tests that feed the line machines (scanner, loader, copy) directly.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "mail/folder_reader.h"

struct FolderLine {
    std::string text; // whole, at most 255 bytes
    int64_t position = 0;
    bool last = false; // no byte follows it
};

// At least one line: a read at the end of the file gives an empty one, as the
// store's own reads do.
inline std::vector<FolderLine> folderLines(const std::string& bytes)
{
    std::vector<FolderLine> lines;
    FILE* file = std::tmpfile();
    if (!file)
        return lines;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    FolderReader reader(file);
    do {
        FolderLine line;
        line.position = reader.position();
        if (!reader.readLine(line.text))
            break;
        line.last = reader.atEnd();
        lines.push_back(line);
    } while (!lines.back().last);
    std::fclose(file);
    return lines;
}
