/*
 * Turns the font description and colour value held in the settings into Qt fonts and colours, and
 * chosen ones back into stored form. The viewer font is cached, so a changed description takes
 * effect only when makeViewerFont runs again. Drawing and measuring go through drawingFont, which
 * picks the cached or the fixed font by a shared flag.
 */
#include "ui/viewer_display.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "settings/settings.h"

bool FixedFontOn = false;

namespace {

// The fonts live until the program ends and are never destroyed: a QFont
// must not outlive the application object, which goes before the statics.
std::optional<QFont>& viewerFontStore()
{
    static auto* font = new std::optional<QFont>;
    return *font;
}

constexpr uint8_t FixedPitch = 1;
constexpr uint8_t VariablePitch = 2;
constexpr uint8_t FamilyModern = 0x30;

} // namespace

LogFont& ViewerLogFont()
{
    return settings().viewerFont;
}

uint32_t& ViewerColour()
{
    return settings().viewerColour;
}

const QFont& ViewerFont()
{
    if (!viewerFontStore())
        makeViewerFont();
    return *viewerFontStore();
}

void makeViewerFont()
{
    // Once a font exists this assigns to it in place, so references handed out by ViewerFont stay
    // valid and see the new font.
    viewerFontStore() = fontFromLogFont(ViewerLogFont());
}

const QFont& FixedFont()
{
    static const QFont* font = new QFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return *font;
}

const QFont& drawingFont()
{
    return FixedFontOn ? FixedFont() : ViewerFont();
}

QFont fontFromLogFont(const LogFont& logFont)
{
    QFont font;
    if (logFont.faceName.empty() || logFont.faceName == "system")
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    else
        font.setFamily(QString::fromLatin1(logFont.faceName.data(), qsizetype(logFont.faceName.size())));
    // Either sign gives a pixel size: -16 and 16 both become 16. Zero is skipped, as Qt wants a
    // size above zero.
    if (logFont.height != 0)
        font.setPixelSize(logFont.height < 0 ? -logFont.height : logFont.height);
    if (logFont.weight > 0)
        font.setWeight(QFont::Weight(std::clamp(int(logFont.weight), 1, 1000)));
    font.setItalic(logFont.italic != 0);
    font.setUnderline(logFont.underline != 0);
    font.setStrikeOut(logFont.strikeOut != 0);
    // The low two bits hold the pitch and the high four the family; either one is enough to ask
    // for a monospaced font.
    if ((logFont.pitchAndFamily & 3) == FixedPitch || (logFont.pitchAndFamily & 0xF0) == FamilyModern) {
        font.setFixedPitch(true);
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}

LogFont logFontFromFont(const QFont& font, const LogFont& base)
{
    LogFont result = base;
    // "system" is kept while the family is still the interface font's, so the setting goes on
    // following the platform.
    if (font.family() != QFontDatabase::systemFont(QFontDatabase::GeneralFont).family() || base.faceName != "system") {
        QByteArray face = font.family().toLatin1();
        result.faceName.assign(face.constData(), size_t(std::min<qsizetype>(face.size(), FaceNameLimit)));
    }
    int pixels = font.pixelSize();
    if (pixels <= 0) {
        // Point sizes are kept as the pixel height they have on this screen.
        double dpi = DefaultLogPixelsY;
        if (QScreen* screen = QGuiApplication::primaryScreen())
            dpi = screen->logicalDotsPerInchY();
        // 10 points at 96 dpi give 13.33, plus 0.5 is 13.83, cut to 13.
        pixels = int(font.pointSizeF() * dpi / 72.0 + 0.5);
    }
    result.height = int16_t(-pixels);
    result.weight = int16_t(font.weight());
    result.italic = font.italic() ? 1 : 0;
    result.underline = font.underline() ? 1 : 0;
    result.strikeOut = font.strikeOut() ? 1 : 0;
    // Only the two pitch bits change: 0x22 with a fixed-pitch font becomes 0x21.
    result.pitchAndFamily = uint8_t((base.pitchAndFamily & 0xFC) | (font.fixedPitch() ? FixedPitch : VariablePitch));
    return result;
}

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
QColor colourFromValue(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

uint32_t valueFromColour(const QColor& colour)
{
    return uint32_t(colour.red()) | (uint32_t(colour.green()) << 8) | (uint32_t(colour.blue()) << 16);
}

uint32_t windowTextColourValue()
{
    return valueFromColour(QApplication::palette().color(QPalette::Active, QPalette::Text));
}

QColor windowBackgroundColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}
