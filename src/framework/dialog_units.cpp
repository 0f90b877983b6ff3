#include "framework/dialog_units.h"

#include <QFontMetrics>

DialogUnits::DialogUnits(const QFont& font)
{
    QFontMetrics metrics(font);
    // The average over the letters, as the window system measures it.
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    m_baseWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    m_baseHeight = metrics.height();
    if (m_baseWidth < 1)
        m_baseWidth = 1;
    if (m_baseHeight < 1)
        m_baseHeight = 1;
}
