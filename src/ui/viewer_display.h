#pragma once
// The program-wide display values of the article panes, shared by both reader
// windows, the composition dialogs' body editor and printing.
#include <QColor>
#include <QFont>
#include <cstdint>

#include "settings/viewer_font.h"

// The description of the viewer font: the viewer-font field of the settings.
LogFont& ViewerLogFont();
// The font made from ViewerLogFont; valid once makeViewerFont has run (the
// first call makes it on demand).
const QFont& ViewerFont();
// Re-creates ViewerFont from ViewerLogFont; each reader window does this when
// it is constructed, and the Font command after a change.
void makeViewerFont();
// The platform's fixed-width font.
const QFont& FixedFont();
// When set the article panes draw with FixedFont; not stored.
extern bool FixedFontOn;
// Text colour of the panes and background of selected text, 0x00BBGGRR: the
// viewer-colour field of the settings.
uint32_t& ViewerColour();

// The font that draws and measures article text at the moment.
const QFont& drawingFont();

// Height < 0 is the pixel size of the characters, > 0 the cell height, 0 the
// default size; weight 400 normal, 700 bold; the face "system" is the
// platform's interface font.
QFont fontFromLogFont(const LogFont& logFont);
// The description of a chosen font; fields Qt does not know keep the values
// of `base`.
LogFont logFontFromFont(const QFont& font, const LogFont& base);

QColor colourFromValue(uint32_t value);
uint32_t valueFromColour(const QColor& colour);

// The window text colour of the platform, as a colour value.
uint32_t windowTextColourValue();
// The window background colour (the unselected text background).
QColor windowBackgroundColour();
