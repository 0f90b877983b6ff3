#pragma once
// The logical font record of the article viewers, kept field for field.
#include <cstdint>
#include <string>
#include <string_view>

struct LogFont {
    int16_t height = 0;
    int16_t width = 0;
    int16_t escapement = 0;
    int16_t orientation = 0;
    int16_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    std::string faceName; // at most 31 characters

    bool operator==(const LogFont&) const = default;
};

inline constexpr size_t FaceNameLimit = 31;
// Screen resolution used for point sizes when the GUI has not said otherwise.
inline constexpr int DefaultLogPixelsY = 96;

// Face "system", 9 points at the given vertical resolution.
LogFont defaultViewerFont(int logPixelsY = DefaultLogPixelsY);

// "face,height,width,escapement,orientation,weight,italic,underline,
//  strikeout,charset,outprecision,clipprecision,quality,pitchandfamily"
LogFont ParseViewerFont(std::string_view value);
std::string FormatViewerFont(const LogFont& font);
