/*
 * Builds each new identifier from the user name, a counter kept in NEWS.ID, a time value and the
 * site name.
 */
#include "message/new_message_id.h"

#include <cstdio>

#include "platform/clock/dos_clock.h"
#include "platform/files/host_path.h"
#include "settings/settings.h"
#include "text/fileutil.h"
#include "text/textutil.h"

std::string makeMessageId(uint32_t timeValue)
{
    const Settings& s = settings();
    std::string idPath = s.maildir + "NEWS.ID";
    int32_t count = 0;
    if (FILE* file = openFile(idPath, "rb")) {
        char buffer[64] = {};
        if (std::fgets(buffer, sizeof buffer, file)) {
            std::string text = trimBlanks(buffer);
            count = takeNumber(text);
        }
        std::fclose(file);
    }
    // A missing or empty file leaves count at 0, so the first identifier gets 1. Adding as
    // unsigned avoids signed overflow at 2147483647.
    count = int32_t(uint32_t(count) + 1u);
    if (FILE* file = openPrivateFile(idPath, "wb")) {
        std::string line = numberText(count) + "\r\n";
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
    if (timeValue == 0)
        timeValue = ticksSinceMidnight();
    return "<" + s.user + "." + numberText(count) + "." + eightHexDigits(timeValue) + "@" + s.site + ">";
}
