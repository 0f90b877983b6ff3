#pragma once
// The parts of a MIME article or message that are not shown as text: the
// ones its display lists as "[name: type, N bytes]" lines, in that order.
// They are what Save attachments offers, one file per part.
#include <string>
#include <string_view>
#include <vector>

struct MimeAttachment {
    // The part's file name as the message gives it, decoded to UTF-8; it may
    // be empty or name directories, so never use it as a path (see
    // proposedFileName).
    std::string fileName;
    // "application/pdf"
    std::string type;
    // The part's bytes with its transfer encoding undone.
    std::string content;
};

// `message` as mimeBodyLines takes it. None for bytes that are not a message
// or a message without such parts.
std::vector<MimeAttachment> mimeAttachments(std::string_view message);

// The name proposed in the file-name dialog for a part: the last component of
// its own name (after any '/' or '\'), without control characters (the
// bidirectional ones included) or leading dots and blanks, at most 255 bytes
// cut between characters. A name that leaves nothing becomes "attachment"
// followed by `position` (1 for the first part), so every part still gets one
// of its own.
std::string proposedFileName(std::string_view fileName, int position);

// Writes the part's bytes as the whole of the file at `path`. False when the
// file could not be created or a write or the close failed.
bool saveAttachment(const MimeAttachment& attachment, const std::string& path);
