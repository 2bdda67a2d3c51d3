#pragma once

#include <QFont>
#include <QRect>

#include "platform/cstring.h"

// The dialog font for a template's face name and point size. "宋体"/SimSun maps onto the
// installed fonts that look like it.
QFont MakeDialogFont(const CString& face, int points);

// Dialog base units of a font the way Windows computes them: horizontal = average width of
// the 52 Latin letters (rounded), vertical = font height in pixels.
struct BaseUnits {
    int cx = 0;
    int cy = 0;
};
BaseUnits GetDialogBaseUnits(const QFont& font);

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c);

// Dialog units to pixels: x and width by cx / 4, y and height by cy / 8, each on its own.
QRect MapDialogRect(const BaseUnits& base, int x, int y, int cx, int cy);
