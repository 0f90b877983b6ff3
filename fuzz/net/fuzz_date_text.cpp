// Date headers come from other people's articles and mail: any bytes must give
// a value without undefined behaviour, and the header written for that value
// must read back as the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/date_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const uint32_t seconds = parseDateText(text);
    int month = 0, day = 0, year = 0;
    calendarDate(static_cast<int32_t>(seconds / 86400 + 2440588), month, day, year);
    if (month < 1 || month > 12 || day < 1 || day > 31)
        __builtin_trap();
    if (parseDateText(dateHeaderFromSeconds(seconds)) != seconds)
        __builtin_trap();
    return 0;
}
