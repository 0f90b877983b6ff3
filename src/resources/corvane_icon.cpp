/*
 * Draws the program icon in code at six sizes. corvaneIcon is registered as a function, not as a
 * finished icon, so its pixmaps are painted when it is called; QPixmap needs a QGuiApplication by
 * then.
 */
#include "resources/program_resources.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// A folded news sheet with a red ribbon, drawn at each size so it stays sharp.
QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so the corners outside the rounded tile need this.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // All coordinates below use a 32-unit grid; at size 64 the factor is 2.
    painter.scale(size / 32.0, size / 32.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1d, 0x4e, 0x89));
    painter.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);

    painter.setBrush(QColor(0xf4, 0xf1, 0xe8));
    painter.drawRect(QRectF(7, 6, 18, 21));
    painter.setPen(QPen(QColor(0x1d, 0x4e, 0x89), 1.6));
    painter.drawLine(QPointF(10, 10), QPointF(22, 10));
    painter.setPen(QPen(QColor(0x55, 0x5b, 0x66), 1.0));
    for (double y = 14; y <= 23; y += 3)
        painter.drawLine(QPointF(10, y), QPointF(22, y));

    // The triangle's right angle lies on the sheet's corner: 7 + 18 = 25 and 6 + 21 = 27.
    QPainterPath ribbon;
    ribbon.moveTo(18, 27);
    ribbon.lineTo(25, 20);
    ribbon.lineTo(25, 27);
    ribbon.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc8, 0x32, 0x2d));
    painter.drawPath(ribbon);
    return pixmap;
}

} // namespace

QIcon corvaneIcon()
{
    QIcon icon;
    for (int size : { 16, 24, 32, 48, 64, 128 })
        icon.addPixmap(drawIcon(size));
    return icon;
}
