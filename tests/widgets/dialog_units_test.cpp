/*
 * Checks how dialog units become pixels: the rounding division, the mapping of a rectangle with
 * given base units, and the base units taken from a font. The first two need only numbers; the
 * font tests call EnsureQtApp first, because Qt's font classes need the application object.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QStringList>

#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "widgets/dialog_units.h"

TEST(DialogUnits, MulDivRoundsHalfAwayFromZero) {
    struct Case {
        int a, b, c, expected;
    } const cases[] = {
        {13, 6, 4, 20},                    // 19.5 rounds up
        {53, 6, 4, 80},                    // 79.5
        {7, 12, 8, 11},                    // 10.5
        {-7, 12, 8, -11},                  // symmetric for negatives
        {0, 6, 4, 0},     {10, 7, 4, 18},  // 17.5
        {9, 7, 4, 16},                     // 15.75
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(DialogUnits, MapsEachFieldOnItsOwn) {
    const BaseUnits base{6, 12};
    // Horizontal units are quarters of the base width, vertical ones eighths of the base height:
    // 53*6/4 = 79.5 gives 80 and 531*6/4 = 796.5 gives 797. Mapping the right edge instead would
    // give 584*6/4 = 876 and a width of 796.
    EXPECT_EQ(MapDialogRect(base, 53, 13, 531, 14), QRect(80, 20, 797, 21));
    EXPECT_EQ(MapDialogRect(base, 0, 0, 632, 403), QRect(0, 0, 948, 605));
    const BaseUnits odd{7, 15};
    EXPECT_EQ(MapDialogRect(odd, 1, 1, 1, 1), QRect(2, 2, 2, 2));
}

TEST(DialogUnits, BaseUnitsFollowTheFont) {
    EnsureQtApp();
    for (int points : {9, 12, 20}) {
        const QFont font = MakeDialogFont(msg::kDialogFont, points);
        const QFontMetrics metrics(font);
        const int letters = metrics.horizontalAdvance(
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        const BaseUnits base = GetDialogBaseUnits(font);
        // The average width of the 52 letters, rounded to the nearest pixel: letters / 26 is twice
        // the average, so 338 gives 13 and then (13 + 1) / 2 = 7.
        EXPECT_EQ(base.cx, (letters / 26 + 1) / 2) << points;
        EXPECT_EQ(base.cy, metrics.height()) << points;
    }
    // Larger fonts give proportionally larger dialogs.
    EXPECT_GT(GetDialogBaseUnits(MakeDialogFont(msg::kDialogFont, 20)).cy,
              GetDialogBaseUnits(MakeDialogFont(msg::kDialogFont, 9)).cy);
}

TEST(DialogUnits, SongTiFaceUsesAnInstalledChineseSerif) {
    EnsureQtApp();
    const QFont font = MakeDialogFont(msg::kDialogFont, 9);
    const QStringList families = font.families();
    ASSERT_GE(families.size(), 4);
    EXPECT_EQ(families[0], QStringLiteral("SimSun"));
    EXPECT_TRUE(families.contains(QStringLiteral("AR PL UMing CN")));
    EXPECT_EQ(font.pointSize(), 9);
    // A CJK glyph must come from a real font, not a box: its advance is a full em.
    EXPECT_GE(QFontMetrics(font).horizontalAdvance(QString::fromUtf8("\xe5\x88\x9b")), 11);
}
