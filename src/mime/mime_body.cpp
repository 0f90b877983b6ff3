#include "mime/mime_body.h"

#include <gmime/gmime.h>

#include "mime/encoded_words.h"
#include "mime/gmime_library.h"
#include "text/textutil.h"

namespace {

bool startsWithNoCase(std::string_view line, std::string_view prefix)
{
    if (line.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (g_ascii_tolower(line[i]) != g_ascii_tolower(prefix[i]))
            return false;
    return true;
}

// Owns one GObject reference.
template <typename T>
struct Ref {
    explicit Ref(T* object)
        : p(object)
    {
    }
    ~Ref()
    {
        if (p)
            g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    T* p;
};

std::string takeString(char* text)
{
    std::string result = text ? text : "";
    g_free(text);
    return result;
}

class BodyWriter {
public:
    std::vector<std::string> lines;

    void addText(std::string_view text)
    {
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            const bool last = end == std::string_view::npos;
            if (last)
                end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            lines.emplace_back(line);
            start = end + 1;
        }
    }

    // An empty line between two shown pieces, so parts do not run together.
    void separate()
    {
        if (!lines.empty() && !lines.back().empty())
            lines.emplace_back();
    }

    void walk(GMimeObject* object, int depth)
    {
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
            lines.emplace_back();
            if (GMimeObject* body = g_mime_message_get_mime_part(message))
                walk(body, depth + 1);
            return;
        }
        if (GMIME_IS_MULTIPART(object)) {
            GMimeMultipart* multipart = GMIME_MULTIPART(object);
            const int count = g_mime_multipart_get_count(multipart);
            GMimeContentType* type = g_mime_object_get_content_type(object);
            if (type && g_mime_content_type_is_type(type, "multipart", "alternative") && count > 0) {
                walk(chooseAlternative(multipart, count), depth + 1);
                return;
            }
            for (int i = 0; i < count; ++i)
                walk(g_mime_multipart_get_part(multipart, i), depth + 1);
            return;
        }
        if (GMIME_IS_TEXT_PART(object) && !isAttachment(object)) {
            separate();
            addText(takeString(g_mime_text_part_get_text(GMIME_TEXT_PART(object))));
            return;
        }
        addPartLine(object);
    }

private:
    static bool isAttachment(GMimeObject* object)
    {
        GMimeContentDisposition* disposition = g_mime_object_get_content_disposition(object);
        return disposition && g_mime_content_disposition_is_attachment(disposition);
    }

    // text/plain where there is one; else the first part that holds one
    // further down; else the first part.
    static GMimeObject* chooseAlternative(GMimeMultipart* multipart, int count)
    {
        for (int i = 0; i < count; ++i) {
            GMimeObject* part = g_mime_multipart_get_part(multipart, i);
            GMimeContentType* type = g_mime_object_get_content_type(part);
            if (type && g_mime_content_type_is_type(type, "text", "plain"))
                return part;
        }
        for (int i = 0; i < count; ++i) {
            GMimeObject* part = g_mime_multipart_get_part(multipart, i);
            if (GMIME_IS_MULTIPART(part))
                return part;
        }
        return g_mime_multipart_get_part(multipart, 0);
    }

    void addHeaders(GMimeObject* message)
    {
        static const char* const shown[] = { "From", "To", "Cc", "Date", "Subject" };
        GMimeHeaderList* headers = g_mime_object_get_header_list(message);
        for (const char* name : shown) {
            GMimeHeader* header = g_mime_header_list_get_header(headers, name);
            const char* raw = header ? g_mime_header_get_raw_value(header) : nullptr;
            if (!raw)
                continue;
            std::string value = takeString(g_mime_utils_header_unfold(raw));
            addText(std::string(name) + ": " + decodeHeaderText(trimBlanks(value)));
        }
    }

    void addPartLine(GMimeObject* object)
    {
        std::string line = "[";
        if (GMIME_IS_PART(object)) {
            if (const char* name = g_mime_part_get_filename(GMIME_PART(object)); name && *name)
                line += std::string(name) + ": ";
        }
        GMimeContentType* type = g_mime_object_get_content_type(object);
        line += type ? takeString(g_mime_content_type_get_mime_type(type)) : std::string("application/octet-stream");
        if (GMIME_IS_PART(object))
            line += ", " + std::to_string(decodedSize(GMIME_PART(object))) + " bytes";
        line += "]";
        separate();
        lines.push_back(line);
    }

    // The part's content after its transfer encoding is undone.
    static int64_t decodedSize(GMimePart* part)
    {
        GMimeDataWrapper* content = g_mime_part_get_content(part);
        if (!content)
            return 0;
        Ref<GMimeStream> counter(g_mime_stream_null_new());
        g_mime_data_wrapper_write_to_stream(content, counter.p);
        return int64_t(GMIME_STREAM_NULL(counter.p)->written);
    }
};

} // namespace

bool isMimeHeaderLine(std::string_view line)
{
    return startsWithNoCase(line, "MIME-Version:") || startsWithNoCase(line, "Content-Type:")
        || startsWithNoCase(line, "Content-Transfer-Encoding:");
}

std::optional<std::vector<std::string>> mimeBodyLines(std::string_view message)
{
    ensureGMime();
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.data(), message.size()));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    g_mime_parser_set_format(parser.p, GMIME_FORMAT_MESSAGE);
    Ref<GMimeMessage> parsed(g_mime_parser_construct_message(parser.p, nullptr));
    if (!parsed.p)
        return std::nullopt;
    GMimeObject* body = g_mime_message_get_mime_part(parsed.p);
    if (!body)
        return std::nullopt;
    BodyWriter writer;
    writer.walk(body, 0);
    return std::move(writer.lines);
}
