// Articles and mail come from anyone: any bytes must give display lines (or
// the answer that they are no message) without undefined behaviour, and no
// display line may hold a line end. The same bytes as a header value must
// decode. The quicker readings of common text must match the library's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mime/encoded_words.h"
#include "mime/mime_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto lines = mimeBodyLines(bytes);
    if (lines) {
        for (const std::string& line : *lines)
            if (line.find('\n') != std::string::npos)
                __builtin_trap();
    }
    // The quick paths must read everything as the library reads it.
    if (lines != mimeBodyLinesInFull(bytes))
        __builtin_trap();
    if (decodeHeaderText(bytes) != decodeHeaderTextInFull(bytes))
        __builtin_trap();
    (void)encodeHeaderText(bytes);
    return 0;
}
