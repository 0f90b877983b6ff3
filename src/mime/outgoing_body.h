#pragma once
// The body of an article or mail written by the user as it goes out: its
// text flowed where the editor broke lines (mime/flowed_text.h), the MIME
// header lines that say what it is, and the files attached to a mail as a
// multipart/mixed message, each part base64 with its media type and its name.
#include <string>
#include <vector>

struct OutgoingAttachment {
    // The file's name without its directories, UTF-8; a name that is not
    // ASCII goes out as an RFC 2231 parameter.
    std::string name;
    std::string content;
};

struct OutgoingBody {
    // The MIME header lines, each one line as sent (long ones folded); none
    // for a text of plain ASCII that is not flowed and has no attachments.
    std::vector<std::string> headerLines;
    // The body lines before dot stuffing.
    std::vector<std::string> lines;
};

// `text` holds the body lines and then the signature lines as read. With
// `headerEightBit` (a header value holds 8-bit text) the text is declared
// UTF-8 even when it is ASCII, as it always was.
OutgoingBody outgoingBody(
    std::vector<std::string> text, bool headerEightBit, const std::vector<OutgoingAttachment>& attachments = {});
