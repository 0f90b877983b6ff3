/*
 * Builds what goes out for one article or mail, by one of two routes. outgoingBody first readies
 * the text as UTF-8, then lets it be flowed, and records both outcomes in a TextForm. Without
 * attachments the header lines are put together by hand and the text lines pass straight through.
 * With attachments a GMime multipart is built, written to memory and cut back into header lines
 * and body lines.
 */
#include "mime/outgoing_body.h"

#include <gmime/gmime.h>

#include <string_view>

#include "mime/flowed_text.h"
#include "mime/gmime_library.h"
#include "mime/media_type.h"
#include "mime/outgoing_text.h"
#include "mime/output_lines.h"
#include "mime/part_walk.h"

namespace {

// Read by the hand-written header and by the GMime text part alike, so both routes declare the
// same text the same way.
struct TextForm {
    bool eightBit;
    bool flowed;
};

std::string textContentType(TextForm form)
{
    // With both flags set this gives "text/plain; charset=UTF-8; format=flowed; delsp=no".
    std::string type = form.eightBit ? "text/plain; charset=UTF-8" : "text/plain; charset=US-ASCII";
    if (form.flowed)
        type += "; format=flowed; delsp=no";
    return type;
}

const char* transferEncoding(TextForm form)
{
    return form.eightBit ? "8bit" : "7bit";
}

std::string joinedText(const std::vector<std::string>& lines)
{
    std::string text;
    // The last line gets its LF too: "a" and "b" become "a\nb\n".
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A part whose content is `bytes`, written with `encoding`.
void setPartContent(GMimePart* part, const std::string& bytes, GMimeContentEncoding encoding)
{
    // The memory stream copies `bytes`, so the caller may pass a temporary.
    GRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size()));
    // DEFAULT says the stream holds the content not yet encoded; `encoding` is applied only when
    // the part is written.
    GRef<GMimeDataWrapper> wrapper(g_mime_data_wrapper_new_with_stream(stream.p, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, wrapper.p);
    g_mime_part_set_content_encoding(part, encoding);
}

// The caller owns the one reference returned, as with filePart, and must drop it.
GMimePart* textPart(const std::vector<std::string>& lines, TextForm form)
{
    GMimeTextPart* part = g_mime_text_part_new_with_subtype("plain");
    GMimeObject* object = GMIME_OBJECT(part);
    g_mime_object_set_content_type_parameter(object, "charset", form.eightBit ? "UTF-8" : "US-ASCII");
    if (form.flowed) {
        g_mime_object_set_content_type_parameter(object, "format", "flowed");
        g_mime_object_set_content_type_parameter(object, "delsp", "no");
    }
    setPartContent(
        GMIME_PART(part), joinedText(lines), form.eightBit ? GMIME_CONTENT_ENCODING_8BIT : GMIME_CONTENT_ENCODING_7BIT);
    return GMIME_PART(part);
}

// A name parameter that is not ASCII goes as RFC 2231 UTF-8, which every
// reader takes, rather than in the narrowest charset that holds it.
void nameInUtf8(GMimeParamList* params, const char* name)
{
    if (GMimeParam* param = params ? g_mime_param_list_get_parameter(params, name) : nullptr) {
        g_mime_param_set_charset(param, "UTF-8");
        g_mime_param_set_encoding_method(param, GMIME_PARAM_ENCODING_METHOD_RFC2231);
    }
}

GMimePart* filePart(const OutgoingAttachment& attachment)
{
    const std::string type = mediaTypeOf(attachment.content);
    // mediaTypeOf returns a string with a slash in every case, so both halves exist: "image/png"
    // gives "image" and "png".
    const size_t slash = type.find('/');
    GMimePart* part = g_mime_part_new_with_type(type.substr(0, slash).c_str(), type.substr(slash + 1).c_str());
    g_mime_part_set_filename(part, attachment.name.c_str());
    GMimeObject* object = GMIME_OBJECT(part);
    // Setting the file name fills two parameters, "name" of Content-Type and "filename" of
    // Content-Disposition. Both exist only after that call, and each needs its own encoding
    // choice.
    nameInUtf8(g_mime_content_type_get_parameters(g_mime_object_get_content_type(object)), "name");
    if (GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object))
        nameInUtf8(g_mime_content_disposition_get_parameters(disposition), "filename");
    setPartContent(part, attachment.content, GMIME_CONTENT_ENCODING_BASE64);
    return part;
}

// The multipart/mixed body: its header lines (as GMime folds them) and the
// lines after them.
OutgoingBody mixedBody(
    const std::vector<std::string>& lines, TextForm form, const std::vector<OutgoingAttachment>& attachments)
{
    ensureGMime();
    GRef<GMimeMultipart> multipart(g_mime_multipart_new_with_subtype("mixed"));
    {
        // The multipart takes its own reference when the part is added; the block's end drops
        // ours.
        GRef<GMimePart> text(textPart(lines, form));
        g_mime_multipart_add(multipart.p, GMIME_OBJECT(text.p));
    }
    for (const OutgoingAttachment& attachment : attachments) {
        GRef<GMimePart> file(filePart(attachment));
        g_mime_multipart_add(multipart.p, GMIME_OBJECT(file.p));
    }
    GRef<GMimeStream> out(g_mime_stream_mem_new());
    g_mime_object_write_to_stream(GMIME_OBJECT(multipart.p), nullptr, out.p);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.p));
    std::vector<std::string> written
        = outputLines(std::string_view(reinterpret_cast<const char*>(bytes->data), bytes->len));

    OutgoingBody body;
    // GMime adds this line to a whole message, not to a bare multipart, so it is put in here.
    body.headerLines.push_back("MIME-Version: 1.0");
    size_t at = 0;
    // Folded continuation lines start with a blank and so are not empty; the first empty line is
    // the header's end.
    while (at < written.size() && !written[at].empty())
        body.headerLines.push_back(written[at++]);
    if (at < written.size())
        ++at; // the empty line that ends GMime's header
    body.lines.assign(written.begin() + long(at), written.end());
    return body;
}

} // namespace

OutgoingBody outgoingBody(
    std::vector<std::string> text, bool headerEightBit, const std::vector<OutgoingAttachment>& attachments)
{
    // This must come before flowing, so that flowedLines works on the converted lines that are
    // really sent.
    const bool textEightBit = makeOutgoingText(text);
    TextForm form { headerEightBit || textEightBit, false };
    if (std::optional<std::vector<std::string>> flowed = flowedLines(text)) {
        text = std::move(*flowed);
        form.flowed = true;
    }
    if (!attachments.empty())
        return mixedBody(text, form, attachments);
    OutgoingBody body;
    if (form.eightBit || form.flowed) {
        body.headerLines = { "MIME-Version: 1.0", "Content-Type: " + textContentType(form),
            std::string("Content-Transfer-Encoding: ") + transferEncoding(form) };
    }
    body.lines = std::move(text);
    return body;
}
