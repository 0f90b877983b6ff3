#include "framework/caption_room.h"

#include <QFontMetrics>

namespace {
// An icon, the minimize, maximize and close buttons, and the padding about
// them, as the common window managers draw a title bar.
constexpr int TitleBarDecorationWidth = 110;
} // namespace

int widthForCaption(const QString& caption, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(caption) + TitleBarDecorationWidth;
}
