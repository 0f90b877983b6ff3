#include "mime/media_type.h"

#include <magic.h>

namespace {

constexpr const char* UnknownType = "application/octet-stream";

// Loaded once for the run: the database takes a while to read.
magic_t magicCookie()
{
    static magic_t cookie = [] {
        magic_t made = magic_open(MAGIC_MIME_TYPE | MAGIC_ERROR);
        if (made && magic_load(made, nullptr) != 0) {
            magic_close(made);
            made = nullptr;
        }
        return made;
    }();
    return cookie;
}

} // namespace

std::string mediaTypeOf(std::string_view content)
{
    magic_t cookie = magicCookie();
    const char* type = cookie ? magic_buffer(cookie, content.data(), content.size()) : nullptr;
    // The type is "type/subtype"; anything else is no answer.
    if (!type || std::string_view(type).find('/') == std::string_view::npos)
        return UnknownType;
    return type;
}
