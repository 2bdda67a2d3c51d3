/*
 * Stands in for the user in widget tests: each call is logged first, then answered from values the
 * test set beforehand.
 */
#include "tests/widgets/support/recording_host.h"

#include <QApplication>
#include <cstdlib>

#include "widgets/dialog.h"

int CRecordingModalHost::MessageBox(QWidget* owner, const CString& text, const CString& caption,
                                    unsigned type) {
    m_messageBoxes.push_back(MessageBoxCall{text, caption, type, owner != nullptr});
    return m_nMessageBoxAnswer;
}

bool CRecordingModalHost::FileDialog(QWidget*, const FileDialogRequest& request, CString& path) {
    m_fileDialogs.push_back(request);
    if (m_fileAnswers.empty())
        return false;
    // Copied, not referenced, because pop_front destroys the queued element.
    const std::optional<CString> answer = m_fileAnswers.front();
    m_fileAnswers.pop_front();
    // Cancelling leaves `path` as the caller passed it.
    if (!answer)
        return false;
    path = *answer;
    return true;
}

int CRecordingModalHost::RunModal(CDialog& dialog) {
    // Logged before the callback runs, so a dialog opened from within it is listed after its
    // parent.
    m_modalCaptions.push_back(dialog.GetTemplate().caption);
    return m_onRunModal ? m_onRunModal(dialog) : IDCANCEL;
}

void EnsureQtApp() {
    // The test program's main (qt_test_main.cpp) made it.
    if (!QApplication::instance())
        std::abort();
}
