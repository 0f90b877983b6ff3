#pragma once
// Dialog units: a quarter of the font's average character width across, an
// eighth of its height down.
#include <QFont>
#include <QRect>

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int x(int units) const { return (units * m_baseWidth + 2) / 4; }
    int y(int units) const { return (units * m_baseHeight + 4) / 8; }
    QRect rect(int left, int top, int width, int height) const { return { x(left), y(top), x(width), y(height) }; }

private:
    int m_baseWidth;
    int m_baseHeight;
};
