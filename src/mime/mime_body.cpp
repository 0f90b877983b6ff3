/*
 * Parses a raw message, walks its top MIME part and hands back the lines gathered. Both public
 * body functions share that path and differ only in the quickText flag.
 */
#include "mime/mime_body.h"

#include "mime/part_walk.h"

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

} // namespace

bool isMimeHeaderLine(std::string_view line)
{
    // Each prefix includes the colon, so "Content-Type-X:" does not match.
    return startsWithNoCase(line, "MIME-Version:") || startsWithNoCase(line, "Content-Type:")
        || startsWithNoCase(line, "Content-Transfer-Encoding:");
}

namespace {

std::optional<std::vector<std::string>> bodyLines(std::string_view message, bool quickText)
{
    GRef<GMimeMessage> parsed = parseMimeMessage(message);
    if (!parsed.p)
        return std::nullopt;
    // Borrowed from the message, so `parsed` must outlive the walk.
    GMimeObject* body = g_mime_message_get_mime_part(parsed.p);
    if (!body)
        return std::nullopt;
    PartWalk walk;
    walk.quickText = quickText;
    walk.walk(body, 0);
    // May be an empty list, which differs from nullopt: no parsed message or no body part.
    return std::move(walk.lines);
}

} // namespace

std::optional<std::vector<std::string>> mimeBodyLines(std::string_view message)
{
    return bodyLines(message, true);
}

std::optional<std::vector<std::string>> mimeBodyLinesInFull(std::string_view message)
{
    return bodyLines(message, false);
}
