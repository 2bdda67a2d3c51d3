#pragma once

#include "widgets/modal_host.h"
#include "widgets/win_styles.h"

// Answers every box without showing it and counts them: the generated inputs are valid, so
// none is expected.
class CSilentHost final : public CModalHost {
public:
    int MessageBox(QWidget*, const CString&, const CString&, unsigned) override {
        ++m_nMessageBoxes;
        return IDOK;
    }
    bool FileDialog(QWidget*, const FileDialogRequest&, CString&) override { return false; }
    int RunModal(CDialog&) override { return IDCANCEL; }
    int m_nMessageBoxes = 0;
};
