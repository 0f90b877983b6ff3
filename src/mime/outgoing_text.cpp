/*
 * Rewrites in place only the lines that hold 8-bit bytes, and reports whether it met one.
 */
#include "mime/outgoing_text.h"

#include "mime/encoded_words.h"
#include "text/windows1252.h"

bool makeOutgoingText(std::vector<std::string>& lines)
{
    bool eightBit = false;
    for (std::string& line : lines) {
        if (holdsEightBit(line)) {
            line = utf8AsRead(line);
            eightBit = true;
        }
    }
    return eightBit;
}
