#pragma once

// Checks of what a screenshot proves: something drawn inside a control's rectangle, and
// text in real glyphs rather than the boxes of a font that lacks them.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <algorithm>

// True when `rect` (clipped to the image) holds more than one colour: something was drawn.
inline bool HasInk(const QImage& image, const QRect& rect) {
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return false;
    const QRgb first = image.pixel(r.topLeft());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != first)
                return true;
    return false;
}

// True when `rect` holds a pixel that is not a shade of grey.
inline bool HasColour(const QImage& image, const QRect& rect) {
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                return true;
        }
    return false;
}

// True when the two rectangles, taken from their top-left corners at the smaller size, hold
// the same pixels. Two different texts of equal length drawn in one font look the same
// only when every character became the same missing-glyph box.
inline bool SamePixels(const QImage& image, const QRect& a, const QRect& b) {
    const QSize size(std::min(a.width(), b.width()), std::min(a.height(), b.height()));
    return image.copy(QRect(a.topLeft(), size)) == image.copy(QRect(b.topLeft(), size));
}

// The rectangle of `widget` in the coordinates of `window` (a grab of it).
inline QRect RectIn(const QWidget* window, const QWidget* widget) {
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}
