#pragma once
// What the lines of a folder file make, worked out one line at a time with no
// I/O: the caller reads the file and feeds each line, the scanner says when a
// message is complete. The store's scan is this machine plus a reader.
//
// A line is fed without its line end, with the byte offset where it starts
// and whether the file ends after it. The first line may be a "/title" line;
// then each message is a separator, header lines up to an empty line (or the
// next separator, or the end of the file) and body lines up to the next
// separator. A separator that is the file's last line starts no message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mail/folder_format.h"
#include "text/textutil.h"

// One message as the folder's index lists it.
struct ScannedMessage {
    // The sender's name from a From: header, else the separator's sender word.
    std::string from;
    std::string subject;
    // The Date: header, else the separator's date text.
    std::string date;
    int64_t offset = 0; // where its separator line starts
    bool deleted = false; // the separator carries the deletion mark
};

class FolderScanner {
public:
    FolderScanner() = default;
    // It points into itself (the value a continuation line goes on).
    FolderScanner(const FolderScanner&) = delete;
    FolderScanner& operator=(const FolderScanner&) = delete;

    // What the caller does next.
    struct Step {
        // message() holds a message that just ended.
        bool message = false;
        // The line fed was cut short and is the next separator: read it again
        // from its start, whole, and feed it once more.
        bool rereadWhole = false;
    };

    // How many bytes of the next line the scan needs; a longer line may be
    // fed cut to that. A body line only matters by how it begins.
    size_t lineLimit() const { return m_state == State::Body ? SeparatorPrefix : MaxText; }

    // Feeds the next line. Not to be called once done().
    Step feed(std::string_view line, int64_t position, bool last)
    {
        // Inline for the lines most of a folder is made of: body lines that
        // end nothing.
        if (m_state == State::Body && !last && !isSeparator(line))
            return {};
        return feedLine(line, position, last);
    }

    // The message that ended at the last feed that said so; valid until the
    // next feed.
    const ScannedMessage& message() const { return m_finished; }

    // True once the scan takes no more lines: the file ended, or a line stood
    // where a separator was due.
    bool done() const { return m_state == State::Done; }

    // Once done: whether every message of the file was seen, that is the
    // scan reached the end of the file and nothing but a title stood before
    // the first separator.
    bool sawWholeFile() const { return m_sawWholeFile; }

private:
    enum class State { FirstLine, Separator, Header, Body, Done };

    // Enough of a body line to tell a separator; every other line is wanted
    // whole.
    static constexpr size_t SeparatorPrefix = 5;

    Step feedLine(std::string_view line, int64_t position, bool last);

    Step expectSeparator(std::string_view line, int64_t position, bool last);
    Step header(std::string_view line, int64_t position, bool last);
    Step body(std::string_view line, bool last);
    void finishMessage();
    void stop(bool sawWholeFile);

    State m_state = State::FirstLine;
    bool m_enteredMessages = false;
    bool m_sawWholeFile = false;
    ScannedMessage m_current;
    ScannedMessage m_finished;
    // The From value as written (the list shows only the name in it), and
    // the value that a continuation line goes on, if any.
    std::string m_fromValue;
    std::string* m_foldedValue = nullptr;
};
