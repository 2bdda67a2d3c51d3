/*
 * Takes the application object through start and exit with a real window, once under a recording
 * host that stands in for the modal loop and once under the real Qt loop, ended by a key event
 * queued beforehand. Both runs expect InitInstance to return false, because the window's whole
 * life falls inside that call, and ExitInstance to return 0 after it.
 */
#include "ui/main_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "tests/widgets/support/recording_host.h"
#include "text_messages.h"
#include "tracker/curl_library.h"
#include "ui/main_dlg.h"

TEST(MainApp, RunsTheMainWindowModallyThenCleansUp) {
    EnsureQtApp();
    CMainApp app;
    CRecordingModalHost host;
    app.m_pModalHost = &host;
    bool sawWindow = false;
    host.m_onRunModal = [&](CDialog& dialog) {
        sawWindow = app.m_pMainWnd == &dialog && dialog.GetWindow() != nullptr;
        // The network layer answers while the window runs (loaded at this first use).
        const CurlLibrary* curl = Curl();
        EXPECT_NE(curl, nullptr);
        if (curl) {
            CURL* handle = curl->easyInit();
            EXPECT_NE(handle, nullptr);
            curl->easyCleanup(handle);
        }
        return IDCANCEL;
    };
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    ASSERT_EQ(host.m_modalCaptions.size(), 1u);
    EXPECT_EQ(host.m_modalCaptions[0], CString(msg::kMainCaption));
    EXPECT_EQ(app.ExitInstance(), 0);
}

TEST(MainApp, EscapeEndsTheRealModalLoop) {
    EnsureQtApp();
    CMainApp app;
    // The real loop: Escape on the main window ends it as Cancel.
    QTimer::singleShot(0, [&] {
        ASSERT_NE(app.m_pMainWnd, nullptr);
        // Sent straight to the window, so the result does not depend on keyboard focus.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(app.m_pMainWnd->GetWindow(), &escape);
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 0);
}
