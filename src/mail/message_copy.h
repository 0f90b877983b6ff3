#pragma once
// The stored form of one message as a copy writes it (a compress, a move to
// another folder): its separator and every line after it up to the next
// separator or the end of the file, each cut to 255 bytes and ended with
// CR LF. Lines keep their ">" quoting. No I/O: the caller reads the lines,
// feeds them and writes what gathered.
#include <string>
#include <string_view>

#include "mail/folder_format.h"

class MessageCopy {
public:
    // The stored lines are appended to `out`, which the caller keeps.
    explicit MessageCopy(std::string& out)
        : m_out(out)
    {
    }

    // Feeds the next line, the message's separator first, with whether the
    // file ends after it. False once the message has ended; a separator
    // after the first line belongs to the next message and is not copied.
    // Inline: a compress feeds every line of the folder.
    bool feed(std::string_view line, bool last)
    {
        if (!m_first && isSeparator(line))
            return false;
        m_first = false;
        appendStoredLine(m_out, line);
        return !last;
    }

private:
    std::string& m_out;
    bool m_first = true;
};
