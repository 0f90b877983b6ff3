/*
 * Extracts the unshown parts of a MIME message and saves them under cleaned names. mimeAttachments
 * copies names, types and decoded bytes out of the parsed message, so the result does not depend
 * on it. proposedFileName turns a sender's name into a plain file name, and saveAttachment writes
 * the bytes to the path it is given.
 */
#include "mime/attachments.h"

#include <cstdio>

#include "mime/part_walk.h"
#include "platform/files/file_handle.h"
#include "platform/files/host_path.h"
#include "text/utf8_lines.h"

std::vector<MimeAttachment> mimeAttachments(std::string_view message)
{
    GRef<GMimeMessage> parsed = parseMimeMessage(message);
    if (!parsed.p)
        return {};
    GMimeObject* body = g_mime_message_get_mime_part(parsed.p);
    if (!body)
        return {};
    PartWalk walk;
    walk.walk(body, 0);
    std::vector<MimeAttachment> attachments;
    for (GMimePart* part : walk.listedParts) {
        MimeAttachment attachment;
        if (const char* name = g_mime_part_get_filename(part))
            attachment.fileName = name;
        if (GMimeContentType* type = g_mime_object_get_content_type(GMIME_OBJECT(part))) {
            // This string is newly allocated and must be freed here, unlike the file name above,
            // which belongs to the part.
            char* text = g_mime_content_type_get_mime_type(type);
            attachment.type = text ? text : "";
            g_free(text);
        }
        attachment.content = decodedContent(part);
        attachments.push_back(std::move(attachment));
    }
    return attachments;
}

namespace {

// U+202A to U+202E and U+2066 to U+2069 in UTF-8: the embeddings, overrides
// and isolates that make a name show in another order than its bytes
// ("\u202Etxt.exe" shows as "exe.txt").
bool isBidiControlAt(std::string_view text, size_t at)
{
    // The caller keeps at below text.size(), so the subtraction cannot wrap.
    if (text.size() - at < 3 || text[at] != '\xE2')
        return false;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    const auto third = static_cast<unsigned char>(text[at + 2]);
    return (second == 0x80 && third >= 0xAA && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

std::string withoutBidiControls(std::string_view text)
{
    std::string out;
    for (size_t at = 0; at < text.size();) {
        if (isBidiControlAt(text, at)) {
            at += 3;
            continue;
        }
        out += text[at++];
    }
    return out;
}

} // namespace

std::string proposedFileName(std::string_view givenName, int position)
{
    // Removed before the dots are trimmed; otherwise a control in front of ".profile" would shield
    // its leading dot.
    const std::string fileName = withoutBidiControls(givenName);
    const size_t slash = fileName.find_last_of("/\\");
    std::string_view last
        = slash == std::string::npos ? std::string_view(fileName) : std::string_view(fileName).substr(slash + 1);
    std::string name;
    for (char c : last) {
        // Testing the output rather than the position also catches a dot after a skipped control
        // byte: ". .rc" becomes "rc".
        const auto byte = static_cast<unsigned char>(c);
        // A leading dot would hide the file, or name "." or "..".
        if (name.empty() && (c == '.' || c == ' '))
            continue;
        if (byte < 32 || byte == 127)
            continue;
        name += c;
    }
    while (!name.empty() && (name.back() == ' ' || name.back() == '.'))
        name.pop_back();
    name = std::string(utf8Cut(name, 255));
    // A name such as "dir/" or "..." ends up empty here; for position 2 it becomes "attachment2".
    if (name.empty())
        name = "attachment" + std::to_string(position);
    return name;
}

bool saveAttachment(const MimeAttachment& attachment, const std::string& path)
{
    FileHandle file(openFile(path, "wb"));
    if (!file)
        return false;
    const std::string& bytes = attachment.content;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Buffered bytes may fail to reach the disk only at the close, so its result counts too. It
    // stands first so that it runs even after a short write.
    return closeFile(file) && written;
}
