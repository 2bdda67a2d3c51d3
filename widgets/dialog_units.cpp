/*
 * Converts dialog units to pixels in steps that feed each other: a face name and size give a font,
 * its metrics give the base units, and MulDiv scales each coordinate by them.
 */
#include "widgets/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>
#include <cstdlib>

#include "text_messages.h"
#include "widgets/qt_text.h"

QFont MakeDialogFont(const CString& face, int points) {
    QStringList families;
    const QString name = ToQString(face);
    if (face == msg::kDialogFont ||
        name.compare(QLatin1String("SimSun"), Qt::CaseInsensitive) == 0) {
        families << QStringLiteral("SimSun") << ToQString(msg::kDialogFont)
                 << QStringLiteral("AR PL UMing CN") << QStringLiteral("Noto Serif CJK SC")
                 << QStringLiteral("Noto Sans CJK SC");
    } else {
        families << name << QStringLiteral("Noto Sans CJK SC");
    }
    QFont font;
    font.setFamilies(families);
    font.setPointSize(points);
    font.setStyleHint(QFont::Serif);
    return font;
}

BaseUnits GetDialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // width / 26 is twice the average letter width, and adding one before halving rounds it: 338
    // pixels give 13, then 14 / 2 = 7.
    return BaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    // Rounds on magnitudes and restores the sign last: 7 * 6 / 4 is (42 + 2) / 4 = 11, and -7
    // gives -11. c must not be zero.
    const long long half = std::llabs(c) / 2;
    const bool negative = (product < 0) != (c < 0);
    const long long magnitude = (std::llabs(product) + half) / std::llabs(c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect MapDialogRect(const BaseUnits& base, int x, int y, int cx, int cy) {
    return QRect(MulDiv(x, base.cx, 4), MulDiv(y, base.cy, 8), MulDiv(cx, base.cx, 4),
                 MulDiv(cy, base.cy, 8));
}
