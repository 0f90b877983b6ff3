#pragma once
// The window system draws a window's caption in its title bar, beside the
// window's icon and buttons, and cuts it where the window is narrower than
// that. A dialog or a box of the program is made wide enough for its whole
// caption, as far as the screen allows.
#include <QFont>
#include <QString>

// The width a window needs for the caption in a title bar drawn in the bold
// face of font, with room for the icon and three buttons beside it.
int widthForCaption(const QString& caption, const QFont& font);
