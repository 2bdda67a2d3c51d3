#include "widgets/resources.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTranslator>
#include <memory>

#include "text_messages.h"
#include "widgets/qt_text.h"

// The standard buttons of message boxes and file dialogs speak the program's language.
TEST(QtTexts, StandardButtonsReadInChinese) {
    std::unique_ptr<QTranslator> translator(InstallChineseQtTexts());
    ASSERT_NE(translator, nullptr) << "qtbase_zh_CN.qm missing (qt6-translations-l10n)";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), ToQString(msg::kAboutOk));
}
