#pragma once
// The room a window has on its screen: the available area (without panels
// and docks) of the screen it opens on. No window of the program opens
// larger than that or partly off it.
#include <QRect>

class QWidget;

// The available area of the widget's screen, else of the primary screen;
// an empty rectangle without any screen.
QRect availableAreaFor(const QWidget* widget);

// wanted made no larger than area and moved inside it; an empty area leaves
// wanted as it is.
QRect fittedInto(const QRect& wanted, const QRect& area);

// Shrinks (as far as its minimum size allows) and moves a shown top-level
// window so that its frame lies on the available area of its screen.
void keepOnScreen(QWidget& window);
