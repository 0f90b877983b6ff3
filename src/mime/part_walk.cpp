/*
 * Parses a message in place and walks its tree of parts, appending to `lines` what a reader sees.
 * walk calls itself for multiparts and enclosed messages; a leaf ends either as text or as a
 * bracketed part line, and a part listed that way also goes into `listedParts`. The pieces share
 * `lines`: separate looks at its last entry, and flowed text is rejoined at its tail. The pointers
 * in `listedParts` hold no reference, so the parsed message must outlive their use, and the
 * caller's bytes must outlive the message.
 */
#include "mime/part_walk.h"

#include "mime/encoded_words.h"
#include "mime/flowed_text.h"
#include "mime/gmime_library.h"
#include "mime/html_text.h"
#include "mime/mime_body.h"
#include "mime/text_part_lines.h"
#include "text/textutil.h"

namespace {

// Takes over a string GLib allocated and frees it; null becomes an empty string.
std::string takeString(char* text)
{
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

bool isAttachment(GMimeObject* object)
{
    // A part without a Content-Disposition counts as inline.
    GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
    return disposition && g_mime_content_disposition_is_attachment(disposition);
}

// text/plain where there is one; else the first part that holds one
// further down; else the first part.
GMimeObject* chooseAlternative(GMimeMultipart* multipart, int count)
{
    for (int i = 0; i < count; ++i) {
        GMimeObject* part = g_mime_multipart_get_part(multipart, i);
        GMimeContentType* type = g_mime_object_get_content_type(part);
        if (type && g_mime_content_type_is_type(type, "text", "plain"))
            return part;
    }
    // A nested multipart is taken by its kind alone, without looking inside: of text/html followed
    // by multipart/mixed, the mixed part is chosen.
    for (int i = 0; i < count; ++i) {
        GMimeObject* part = g_mime_multipart_get_part(multipart, i);
        if (GMIME_IS_MULTIPART(part))
            return part;
    }
    return g_mime_multipart_get_part(multipart, 0);
}

// Counted without keeping the bytes: a part may be tens of megabytes.
int64_t decodedSize(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return 0;
    // The null stream throws the bytes away but counts them, and writing the content to it undoes
    // the transfer encoding, so the count is the size after decoding.
    GRef<GMimeStream> counter(g_mime_stream_null_new());
    g_mime_data_wrapper_write_to_stream(content, counter.p);
    return int64_t(GMIME_STREAM_NULL(counter.p)->written);
}

} // namespace

GRef<GMimeMessage> parseMimeMessage(std::string_view bytes)
{
    ensureGMime();
    // Read in place, not copied: an article may be megabytes. The stream
    // only reads the bytes and never frees them; the array's own header is
    // freed with the stream.
    static char nothing = 0;
    // An empty view may hold a null pointer; the static byte gives the array a real address with
    // length 0.
    auto* data = reinterpret_cast<guint8*>(const_cast<char*>(bytes.empty() ? &nothing : bytes.data()));
    GByteArray* borrowed = g_byte_array_new_take(data, bytes.size());
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(borrowed));
    // A stream that owned the array would free the caller's bytes along with it.
    g_mime_stream_mem_set_owner(GMIME_STREAM_MEM(stream.p), FALSE);
    g_object_set_data_full(G_OBJECT(stream.p), "borrowed-bytes", borrowed,
        [](gpointer array) { g_byte_array_free(static_cast<GByteArray*>(array), FALSE); });
    GRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    g_mime_parser_set_format(parser.p, GMIME_FORMAT_MESSAGE);
    return GRef<GMimeMessage>(g_mime_parser_construct_message(parser.p, nullptr));
}

void PartWalk::addText(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool last = end == std::string_view::npos;
        // For a last line without LF, `end` becomes the text's size and `start` then passes it,
        // which ends the loop. A text that ends in LF gives no extra empty line: "a\n\nb\n" is
        // "a", "" and "b".
        if (last)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
}

// Most text is in one of a few charsets: its lines are made in one pass
// over the part's bytes, many times faster than the library's stream
// conversion and without a copy of the whole text; the rest is left to it.
void PartWalk::addTextPart(GMimeTextPart* part)
{
    // Marks where this part's lines begin, so that joining leaves earlier parts alone. When the
    // quick way gives up it has put `lines` back to this length, so the library's text starts at
    // the same place.
    const size_t first = lines.size();
    if (!quickText || !appendCommonTextLines(part, lines)) {
        // Split straight from the library's buffer: a text part may be large.
        char* text = g_mime_text_part_get_text(part);
        addText(text ? std::string_view(text) : std::string_view());
        g_free(text);
    }
    joinIfFlowed(GMIME_OBJECT(part), first);
}

// Flowed text's paragraphs become one line each, for the viewer to wrap.
void PartWalk::joinIfFlowed(GMimeObject* part, size_t first)
{
    GMimeContentType* type = g_mime_object_get_content_type(part);
    const char* format = type ? g_mime_content_type_get_parameter(type, "format") : nullptr;
    if (!format || g_ascii_strcasecmp(format, "flowed") != 0)
        return;
    // With delsp=yes the blank that marks a soft line break is not part of the text; without the
    // parameter it is kept.
    const char* delSp = g_mime_content_type_get_parameter(type, "delsp");
    const bool deleteSpace = delSp && g_ascii_strcasecmp(delSp, "yes") == 0;
    std::vector<std::string> joined
        = joinFlowedLines(std::vector<std::string>(lines.begin() + long(first), lines.end()), deleteSpace);
    // The part's split lines are cut off before the joined ones go in their place; entries before
    // `first` stay.
    lines.resize(first);
    lines.insert(lines.end(), std::make_move_iterator(joined.begin()), std::make_move_iterator(joined.end()));
}

// An empty line between two shown pieces, so parts do not run together.
void PartWalk::separate()
{
    // Adds nothing at the very start or after a line that is already empty, so calls in a row
    // leave one empty line at most.
    if (!lines.empty() && !lines.back().empty())
        lines.emplace_back();
}

void PartWalk::walk(GMimeObject* object, int depth)
{
    // A part at depth 32 is still opened and one at 33 is only listed, which bounds the recursion.
    if (depth > MaxPartDepth) {
        addPartLine(object);
        return;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* message = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (!message) {
            addPartLine(object);
            return;
        }
        separate();
        addHeaders(GMIME_OBJECT(message));
        // Ends the headers; the separate call of the body's first piece then finds an empty line
        // and adds none.
        lines.emplace_back();
        if (GMimeObject* body = g_mime_message_get_mime_part(message))
            walk(body, depth + 1);
        return;
    }
    if (GMIME_IS_MULTIPART(object)) {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multipart);
        GMimeContentType* type = g_mime_object_get_content_type(object);
        // Only the chosen alternative is walked; the others are neither shown nor listed. The
        // count must be above zero because the choice falls back to part 0.
        if (type && g_mime_content_type_is_type(type, "multipart", "alternative") && count > 0) {
            walk(chooseAlternative(multipart, count), depth + 1);
            return;
        }
        for (int i = 0; i < count; ++i)
            walk(g_mime_multipart_get_part(multipart, i), depth + 1);
        return;
    }
    // Text sent as an attachment skips this branch and is listed below, which also makes it one of
    // the parts that can be saved.
    if (GMIME_IS_TEXT_PART(object) && !isAttachment(object)) {
        separate();
        GMimeContentType* type = g_mime_object_get_content_type(object);
        if (type && g_mime_content_type_is_type(type, "text", "html")) {
            const std::string text = takeString(g_mime_text_part_get_text(GMIME_TEXT_PART(object)));
            if (auto shown = htmlTextLines(text)) {
                for (std::string& line : *shown)
                    lines.push_back(std::move(line));
                return;
            }
            // The HTML gave no text, so its source is shown.
            addText(text);
            return;
        }
        addTextPart(GMIME_TEXT_PART(object));
        return;
    }
    addPartLine(object);
}

void PartWalk::addHeaders(GMimeObject* message)
{
    // The lines come in this order whatever the message's own order; headers it lacks are left
    // out.
    static const char* const shown[] = { "From", "To", "Cc", "Date", "Subject" };
    GMimeHeaderList* headers = g_mime_object_get_header_list(message);
    for (const char* name : shown) {
        GMimeHeader* header = g_mime_header_list_get_header(headers, name);
        const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
        if (!raw)
            continue;
        // The raw value may be folded over several lines, so it is unfolded before it is trimmed
        // and decoded.
        std::string value = takeString(g_mime_utils_header_unfold(raw));
        addText(std::string(name) + ": " + decodeHeaderText(trimBlanks(value)));
    }
}

// A leaf gives for example "[notes.pdf: application/pdf, 1200 bytes]". A multipart nested too deep
// gives "[multipart/mixed]", with no size and no entry in `listedParts`.
void PartWalk::addPartLine(GMimeObject* object)
{
    std::string line = "[";
    if (GMIME_IS_PART(object)) {
        if (const char* name = g_mime_part_get_filename(GMIME_PART(object)); name && *name)
            line += std::string(name) + ": ";
    }
    GMimeContentType* type = g_mime_object_get_content_type(object);
    line += type ? takeString(g_mime_content_type_get_mime_type(type)) : std::string("application/octet-stream");
    if (GMIME_IS_PART(object)) {
        line += ", " + std::to_string(decodedSize(GMIME_PART(object))) + " bytes";
        // Added together with its line, so the order of `listedParts` is the order in which the
        // reader sees the parts.
        listedParts.push_back(GMIME_PART(object));
    }
    line += "]";
    separate();
    lines.push_back(line);
}

std::string decodedContent(GMimePart* part)
{
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GRef<GMimeStream> memory(g_mime_stream_mem_new());
    g_mime_data_wrapper_write_to_stream(content, memory.p);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory.p));
    // The bytes belong to the memory stream, which goes when this returns, so they are copied into
    // the result.
    return bytes ? std::string(reinterpret_cast<const char*>(bytes->data), bytes->len) : std::string();
}
