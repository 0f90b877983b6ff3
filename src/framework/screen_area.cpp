/*
 * Fits a window to its screen: keepOnScreen takes the available area, has fittedInto shrink and
 * shift the frame, then applies the result to the window.
 */
#include "framework/screen_area.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QRect availableAreaFor(const QWidget* widget)
{
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect fittedInto(const QRect& wanted, const QRect& area)
{
    if (area.isEmpty())
        return wanted;
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(area.size()));
    // QRect::right() is left + width - 1, hence the + 1: in an area from 0 to 1919, a frame 800
    // wide starts at 1120 at most.
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() - fitted.height() + 1));
    return fitted;
}

void keepOnScreen(QWidget& window)
{
    const QRect area = availableAreaFor(&window);
    const QRect frame = window.frameGeometry();
    if (area.isEmpty() || area.contains(frame))
        return;
    // The frame's decorations are the window system's: the window itself
    // gives up what the frame needs beyond the area.
    const QSize decorations = frame.size() - window.size();
    const QRect fittedFrame = fittedInto(frame, area);
    // The minimum size wins over the area, so such a window may still reach past the right or
    // bottom edge.
    const QSize inside = (fittedFrame.size() - decorations).expandedTo(window.minimumSize());
    if (inside != window.size())
        window.resize(inside);
    window.move(fittedFrame.topLeft());
}
