#pragma once
// Line reading for folder files and other mail text files. A line ends at
// CR LF, LF or a lone CR; it is handed out without its end and cut to its
// first 255 bytes (the rest of a longer line is skipped, so a cut-off tail can
// never pose as a separator). The reader keeps the byte position of the next
// unread byte, which is how message offsets are found.
//
// The reader does not own the FILE; it switches the stream's own buffering
// off and buffers by itself, so it must be the only reader of the stream.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class FolderReader {
public:
    // `bufferSize` bytes are read from the file at a time.
    explicit FolderReader(FILE* file, size_t bufferSize = 4096);

    // Reads the next line into `line`. At the end of the file `line` is empty
    // and the result is true, as with a text file's read; false only on a read
    // error.
    bool readLine(std::string& line) { return readLine(line, 255); }
    // The same, keeping only the first `limit` bytes of the line: fewer for a
    // scan that only needs to know how a body line begins, more for a MIME
    // body that is decoded from whole lines.
    bool readLine(std::string& line, size_t limit);

    // True when no byte is left to read (reads ahead when needed). A read
    // error also counts as the end.
    bool atEnd();

    // Byte offset of the next line to be read.
    int64_t position() const { return m_offset; }

    // Positions the reader at `offset`; false when the file cannot seek there.
    bool seek(int64_t offset);

    bool failed() const { return m_failed; }

private:
    bool fill();

    FILE* m_file;
    std::vector<char> m_buffer;
    size_t m_start = 0;
    size_t m_end = 0;
    int64_t m_offset = 0;
    bool m_failed = false;
    bool m_eof = false;
};
