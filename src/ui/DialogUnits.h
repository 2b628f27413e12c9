#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QWidget>

// Converts dialog-template units to pixels for a window's font: a quarter of
// the average letter across, an eighth of the line height down.
class DialogUnits
{
public:
    explicit DialogUnits(const QWidget *widget)
        : m_x(widget->fontMetrics().averageCharWidth()), m_y(widget->fontMetrics().height())
    {
    }
    QRect rect(int x, int y, int w, int h) const { return QRect(x * m_x / 4, y * m_y / 8, w * m_x / 4, h * m_y / 8); }
    QSize size(int w, int h) const { return QSize(w * m_x / 4, h * m_y / 8); }

private:
    int m_x;
    int m_y;
};
