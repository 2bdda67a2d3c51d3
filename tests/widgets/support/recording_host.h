#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/cstring.h"
#include "widgets/modal_host.h"
#include "widgets/win_styles.h"

// Answers and records every modal box, file dialog and modal dialog of the dialogs it is
// installed on (CDialog::SetModalHost). Nothing waits for a user.
class CRecordingModalHost final : public CModalHost {
public:
    struct MessageBoxCall {
        CString strText;
        CString strCaption;
        unsigned type = 0;
        bool bOwned = false;  // an owner window was given
    };

    int MessageBox(QWidget* owner, const CString& text, const CString& caption,
                   unsigned type) override;
    bool FileDialog(QWidget* owner, const FileDialogRequest& request, CString& path) override;
    int RunModal(CDialog& dialog) override;

    std::vector<MessageBoxCall> m_messageBoxes;
    int m_nMessageBoxAnswer = IDOK;

    std::vector<FileDialogRequest> m_fileDialogs;
    // One answer per file dialog, in order: a path confirms, nullopt (or none left) cancels.
    std::deque<std::optional<CString>> m_fileAnswers;

    // Captions of the dialogs run modally; m_onRunModal sees each created dialog (after its
    // OnInitDialog) and returns the id that ends it (IDCANCEL when unset).
    std::vector<CString> m_modalCaptions;
    std::function<int(CDialog&)> m_onRunModal;
};

// Checks that the test program's QApplication exists (support/qt_test_main.cpp makes it).
void EnsureQtApp();
