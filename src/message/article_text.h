#pragma once
// The loaded text of one article or mail message: its display lines and the
// eleven header values the rest of the program needs (replies, follow-ups,
// forwarding, saving, archiving, printing). News and mail fill the same type.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/collections/collection.h"

// Header values in their fixed order. A value is the text of the header's
// first line after the name and the blanks after it, at most 255 characters;
// a header that did not occur leaves its value empty.
struct ArticleHeaders {
    std::string newsgroups;
    std::string from;
    std::string subject;
    std::string messageId;
    std::string keywords;
    std::string summary;
    std::string references;
    std::string distribution;
    std::string replyTo;
    std::string date;
    std::string followupTo; // where follow-ups go: group names, or "poster"
};

class ArticleText {
public:
    ArticleText();

    // Releases all lines, sets the widest line to 0 and empties the header
    // values, the header line count and the MIME source.
    void clear();

    // Appends a copy of `text` (cut to 255 characters) as the last line, unless
    // the low-memory reserve is in use, in which case the line is dropped. A
    // line the collection cannot take leaves the overflow mark set for the
    // caller (takeOverflow). The widest line grows to the text's length in
    // every case.
    void addLine(std::string_view text);

    // Writes every line followed by CR LF to `fileName`, appending or
    // replacing. Stops at the first output error. True when the file could be
    // opened and every write and the close succeeded.
    bool writeLines(const std::string& fileName, bool append) const;

    int count() const { return m_lines.count(); }
    bool empty() const { return m_lines.empty(); }
    // An index outside the lines is fatal (run-time error 212).
    const std::string& line(int index) const { return m_lines.at(index); }
    const Collection<std::string>& lines() const { return m_lines; }
    uint16_t widestLine() const { return m_widest; }

    bool takeOverflow() { return m_lines.takeOverflow(); }

    ArticleHeaders headers;
    // How many of the first lines show the message's header, the empty line
    // that ends it included; the body's lines follow. 0 for a text given
    // without its header.
    int headerLines = 0;
    // The whole article or message as it came (header lines, an empty line,
    // the body; lines end in LF) when it is MIME, so its parts can be saved;
    // empty for a plain one. The display lines are decoded from it.
    std::string mimeSource;

private:
    Collection<std::string> m_lines;
    uint16_t m_widest = 0;
};
