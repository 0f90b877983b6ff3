#pragma once
// A stream that closes itself: the handle owns the FILE and closes it when it
// goes, on every path out of a function. Where the outcome of the close
// matters (a written file, whose close flushes the last bytes), closeFile
// closes it early and says whether that worked.
#include <cstdio>
#include <memory>

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

using FileHandle = std::unique_ptr<FILE, FileCloser>;

// Closes the stream now; false when the handle was empty or fclose failed.
// The handle is empty afterwards either way.
bool closeFile(FileHandle& file);
