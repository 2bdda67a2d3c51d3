// The wait that keeps the window thread's event loop running without user input.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/widgets/support/recording_host.h"
#include "ui/input_free_wait.h"

namespace {

// Waits up to five seconds for `flag`.
bool WaitFor(const std::atomic<bool>& flag) {
    for (int i = 0; i < 500 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Read once more, so a flag set during the last sleep still counts.
    return flag;
}

}  // namespace

TEST(InputFreeWait, WorkRunsElsewhereWhileTimersRunAndInputIsGone) {
    EnsureQtApp();
    QPushButton button;
    button.resize(80, 24);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });

    std::atomic<bool> timerRan{false};
    std::thread::id workThread;
    // A zero timer fires only when an event loop runs, here the one inside the wait, so the click
    // and the key press arrive while input is shut off.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        timerRan = true;
    });
    bool sawTimer = false;
    RunWithoutUserInput([&] {
        workThread = std::this_thread::get_id();
        // The work holds on until the timer has run; were the window thread blocked, this would
        // give up after five seconds and return false.
        sawTimer = WaitFor(timerRan);
    });
    EXPECT_TRUE(sawTimer);
    EXPECT_NE(workThread, std::this_thread::get_id());
    // Dropped, not held back for later.
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks, 0);

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(InputFreeWait, AnExceptionOfTheWorkReachesTheCaller) {
    EnsureQtApp();
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
    // The work throws on another thread, so the exception has to be carried over to the calling
    // thread before it can be caught here.
    EXPECT_THROW(RunWithoutUserInput([] { throw std::runtime_error("failed"); }),
                 std::runtime_error);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);  // input flows again
}
