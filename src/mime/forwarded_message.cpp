/*
 * Builds a multipart/mixed entity in GMime from the user's text and, when it parses, the forwarded
 * message. The tree is written to one string, which is then cut at its first empty line into
 * header lines and body lines.
 */
#include "mime/forwarded_message.h"

#include "mime/encoded_words.h"
#include "mime/output_lines.h"
#include "mime/part_walk.h"

namespace {

// A new reference, for the caller to own.
GMimeObject* textPart(const std::vector<std::string>& text)
{
    std::string joined;
    bool eightBit = false;
    for (const std::string& line : text) {
        joined += line;
        joined += '\n';
        // One line with a byte above 127 is enough to label the whole part UTF-8 and 8bit;
        // otherwise it is US-ASCII and 7bit.
        eightBit = eightBit || holdsEightBit(line);
    }
    GMimeObject* part = GMIME_OBJECT(g_mime_text_part_new_with_subtype("plain"));
    g_mime_object_set_content_type_parameter(part, "charset", eightBit ? "UTF-8" : "US-ASCII");
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(joined.data(), joined.size()));
    GRef<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.p, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(GMIME_PART(part), content.p);
    g_mime_part_set_content_encoding(
        GMIME_PART(part), eightBit ? GMIME_CONTENT_ENCODING_8BIT : GMIME_CONTENT_ENCODING_7BIT);
    return part;
}

} // namespace

MimeEntity forwardingEntity(const std::vector<std::string>& text, std::string_view message)
{
    GRef<GMimeMessage> forwarded = parseMimeMessage(message);
    GRef<GMimeObject> mixed(GMIME_OBJECT(g_mime_multipart_new_with_subtype("mixed")));
    GRef<GMimeObject> typed(textPart(text));
    g_mime_multipart_add(GMIME_MULTIPART(mixed.p), typed.p);
    if (forwarded.p) {
        GRef<GMimeObject> part(GMIME_OBJECT(g_mime_message_part_new_with_message("rfc822", forwarded.p)));
        g_mime_object_set_disposition(part.p, GMIME_DISPOSITION_INLINE);
        g_mime_object_set_header(part.p, "Content-Description", "Forwarded message", nullptr);
        g_mime_multipart_add(GMIME_MULTIPART(mixed.p), part.p);
    }
    // A copy of the default options, so the newline format changes for this write alone. The
    // search for "\n\n" below depends on Unix line ends.
    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_UNIX);
    char* written = g_mime_object_to_string(mixed.p, options);
    g_mime_format_options_free(options);
    const std::string whole = written ? written : "";
    g_free(written);

    MimeEntity entity;
    // The first empty line ends the outer header, as the parts come after it. Without one, substr
    // takes the whole text as header and the body stays empty.
    const size_t headerEnd = whole.find("\n\n");
    entity.headerLines.push_back("MIME-Version: 1.0");
    for (std::string& line : outputLines(std::string_view(whole).substr(0, headerEnd)))
        entity.headerLines.push_back(std::move(line));
    // A part with 8-bit text makes the whole mail 8-bit.
    if (holdsEightBit(whole))
        entity.headerLines.push_back("Content-Transfer-Encoding: 8bit");
    // Steps over both line ends: in "A: b\n\nText" headerEnd is 4 and the body starts at 6.
    if (headerEnd != std::string::npos)
        entity.bodyLines = outputLines(std::string_view(whole).substr(headerEnd + 2));
    return entity;
}
