#pragma once
// Where the lines of NEWS.INI and NEWS.GRP come from: a text in memory or an
// open file, handed out in pieces so that a line of any length is read with
// bounded room.
#include <cstdio>
#include <memory>
#include <string_view>

#include "news/plain_ranges.h"

// The lines of a text, handed out in pieces. A line ends at LF, CR or CR LF.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Moves to the next line (skipping what is left of the current one).
    // False at the end of the input.
    virtual bool nextLine() = 0;
    // Copies at most `max` further characters of the current line to `out`
    // and returns their count; sets `lineEnded` once the line's end has been
    // consumed.
    virtual size_t readPiece(char* out, size_t max, bool& lineEnded) = 0;
    // When the rest of the current line lies whole in the source's memory,
    // consumes it with its line end and sets `line` to it; the character
    // just past `line` is then readable and is CR, LF or NUL. False, with
    // nothing consumed, otherwise.
    virtual bool takeRestOfLine(std::string_view& line)
    {
        (void)line;
        return false;
    }
    // After takeRestOfLine: true when the PlainRangesReadAhead bytes from
    // the character just past the line on are readable too (their values
    // are not the line's), so the line can be read many bytes at a time to
    // its end.
    virtual bool roomAfterLine() const { return false; }
    // True after an input error.
    virtual bool failed() const { return false; }
};

class StringLineSource : public LineSource {
public:
    explicit StringLineSource(std::string_view text)
        : m_text(text)
    {
    }
    bool nextLine() override;
    size_t readPiece(char* out, size_t max, bool& lineEnded) override;
    bool takeRestOfLine(std::string_view& line) override;
    bool roomAfterLine() const override { return m_afterLine >= PlainRangesReadAhead; }

private:
    void skipLine();

    std::string_view m_text;
    size_t m_position = 0;
    size_t m_afterLine = 0; // bytes from the end of the line last taken whole
    bool m_inLine = false;
};

// Reads from an open file; does not close it.
class FileLineSource : public LineSource {
public:
    explicit FileLineSource(FILE* file)
        : m_file(file)
        , m_buffer(new char[BufferSize + 1 + PlainRangesReadAhead]())
    {
    }
    bool nextLine() override;
    size_t readPiece(char* out, size_t max, bool& lineEnded) override;
    bool takeRestOfLine(std::string_view& line) override;
    bool roomAfterLine() const override { return true; }
    bool failed() const override { return m_failed; }

    // Lines up to this long are read in place. Large, so that a file costs
    // few reads.
    static constexpr size_t BufferSize = 65536;

private:
    int peekByte();
    void dropByte() { ++m_head; }
    void skipLine();
    // Reads behind what the buffer holds (moved to its start) until it is
    // full or the file ends.
    void fillBuffer();

    FILE* m_file;
    // A NUL after the last byte read, and PlainRangesReadAhead bytes of room
    // after the NUL of a full buffer.
    std::unique_ptr<char[]> m_buffer;
    size_t m_head = 0, m_tail = 0;
    bool m_inLine = false;
    bool m_failed = false;
    bool m_eof = false;
};
