// main of the widget test programs: one QApplication for the whole run, destroyed before
// the process exits (a static one outlives the platform plugin's objects).
#include <gtest/gtest.h>

#include <QApplication>

#include "widgets/resources.h"

int main(int argc, char** argv) {
    // Test discovery runs without the test environment; never reach for a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PrepareIconTheme();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
