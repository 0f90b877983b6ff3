/*
 * Collects the unshown parts of a message as self-contained copies, proposes a file name for one
 * and writes its bytes to disk. mimeAttachments parses the message and lets PartWalk choose the
 * parts; the name it stores is raw and has to go through proposedFileName before it becomes part
 * of a path for saveAttachment.
 */
#include "mime/attachments.h"

#include <cstdio>

#include "mime/part_walk.h"
#include "platform/files/file_handle.h"
#include "platform/files/host_path.h"
#include "text/utf8_lines.h"

std::vector<MimeAttachment> mimeAttachments(std::string_view message)
{
    // The body and the listed parts belong to this message, so it has to stay alive until the loop
    // has copied what it needs from them.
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
            // GMime allocates this string for the caller, hence the g_free once it has been
            // copied.
            char* text = g_mime_content_type_get_mime_type(type);
            attachment.type = text ? text : "";
            g_free(text);
        }
        attachment.content = decodedContent(part);
        attachments.push_back(std::move(attachment));
    }
    return attachments;
}

std::string proposedFileName(std::string_view fileName, int position)
{
    // Both slashes count on every platform: "C:\docs\a.pdf" gives "a.pdf", while "docs/" leaves
    // nothing and becomes "attachment2" at position 2.
    const size_t slash = fileName.find_last_of("/\\");
    std::string_view last = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    std::string name;
    for (char c : last) {
        // Unsigned, so that UTF-8 bytes above 127 are not taken for control characters where char
        // is signed.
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
    // The close comes first so that it happens even after a failed write; buffered bytes may reach
    // the disk only then, so its result counts too.
    return closeFile(file) && written;
}
