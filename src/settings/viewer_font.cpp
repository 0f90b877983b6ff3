/*
 * Converts the viewer font to and from one comma-separated text: the face name, then thirteen
 * numbers in an order that ParseViewerFont and FormatViewerFont must share. Parsing reports no
 * failure; numbers missing at the end become 0.
 */
#include "settings/viewer_font.h"

#include "text/textutil.h"

// At 96 pixels per inch the height is -((864 + 36) / 72) = -12; the 36 is half the divisor and
// rounds to the nearest.
LogFont defaultViewerFont(int logPixelsY)
{
    LogFont font;
    font.faceName = "system";
    // -MulDiv(9, LOGPIXELSY, 72), rounded as MulDiv rounds.
    font.height = int16_t(-((9 * logPixelsY + 36) / 72));
    return font;
}

LogFont ParseViewerFont(std::string_view value)
{
    LogFont font;
    std::string rest(value);
    std::string face;
    splitAt(face, rest, ',');
    assignBounded(font.faceName, face, FaceNameLimit);
    // takeNumber skips blanks behind a number but stops at a comma. It also leaves text it cannot
    // read in place, so later fields become 0 too.
    for (char& c : rest)
        if (c == ',')
            c = ' ';
    font.height = int16_t(takeNumber(rest));
    font.width = int16_t(takeNumber(rest));
    font.escapement = int16_t(takeNumber(rest));
    font.orientation = int16_t(takeNumber(rest));
    font.weight = int16_t(takeNumber(rest));
    font.italic = uint8_t(takeNumber(rest));
    font.underline = uint8_t(takeNumber(rest));
    font.strikeOut = uint8_t(takeNumber(rest));
    font.charSet = uint8_t(takeNumber(rest));
    font.outPrecision = uint8_t(takeNumber(rest));
    font.clipPrecision = uint8_t(takeNumber(rest));
    font.quality = uint8_t(takeNumber(rest));
    font.pitchAndFamily = uint8_t(takeNumber(rest));
    return font;
}

std::string FormatViewerFont(const LogFont& font)
{
    std::string out = font.faceName;
    for (int v : { int(font.height), int(font.width), int(font.escapement), int(font.orientation), int(font.weight),
             int(font.italic), int(font.underline), int(font.strikeOut), int(font.charSet), int(font.outPrecision),
             int(font.clipPrecision), int(font.quality), int(font.pitchAndFamily) }) {
        out += ',';
        out += std::to_string(v);
    }
    return out;
}
