/*
 * Checks the text form of a font, a face name and thirteen numbers separated by commas, by parsing
 * it, formatting it back and asking for the default font.
 */
#include "settings/viewer_font.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewerFont, ParsesFaceAndThirteenNumbers)
{
    LogFont font = ParseViewerFont("Courier New,-13,0,0,0,700,1,0,1,0,3,2,1,49");
    EXPECT_EQ(font.faceName, "Courier New");
    EXPECT_EQ(font.height, -13);
    EXPECT_EQ(font.weight, 700);
    EXPECT_EQ(font.italic, 1);
    EXPECT_EQ(font.strikeOut, 1);
    EXPECT_EQ(font.clipPrecision, 2);
    EXPECT_EQ(font.pitchAndFamily, 49);
    EXPECT_EQ(FormatViewerFont(font), "Courier New,-13,0,0,0,700,1,0,1,0,3,2,1,49");
}

TEST(ViewerFont, ShortOrOddValuesGiveZeros)
{
    LogFont font = ParseViewerFont("Helv");
    EXPECT_EQ(font.faceName, "Helv");
    EXPECT_EQ(font.height, 0);
    // The "x" is not a number, so the width becomes 0, while the height before it is kept.
    LogFont partial = ParseViewerFont("Fixed,-12,x,3");
    EXPECT_EQ(partial.height, -12);
    EXPECT_EQ(partial.width, 0);
    LogFont longFace = ParseViewerFont(std::string(40, 'f') + ",1");
    EXPECT_EQ(longFace.faceName.size(), 31u);
}

TEST(ViewerFont, DefaultIsNinePointSystem)
{
    // Nine points at 96 dots per inch are 9 * 96 / 72 = 12 pixels, and at 120 they are 15; the
    // height is stored negative.
    LogFont font = defaultViewerFont(96);
    EXPECT_EQ(font.faceName, "system");
    EXPECT_EQ(font.height, -12);
    EXPECT_EQ(defaultViewerFont(120).height, -15);
}

} // namespace
