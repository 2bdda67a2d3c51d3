#pragma once

#include <vector>

#include "platform/cstring.h"

class QString;
class QWidget;
class CDialog;

// What a file dialog is asked for.
struct FileDialogRequest {
    bool bOpen = true;
    CString strDefExt;
    CString strFileName;
    unsigned flags = 0;
    CString strFilter;  // "description|patterns|...||"
};

// One entry of a "description|patterns|" filter text; patterns separated by ";".
struct FileFilterEntry {
    CString strDescription;
    CString strPatterns;
};
std::vector<FileFilterEntry> ParseFileFilter(const CString& filter);

// Everything that waits for the user goes through here: message boxes, file dialogs and
// modal dialogs. The program uses the real host; tests install one that answers and records
// (CDialog::SetModalHost), and every dialog and control below that dialog uses it.
class CModalHost {
public:
    virtual ~CModalHost() = default;
    // The id of the button that closed the box (IDOK, IDCANCEL, IDYES, IDNO).
    virtual int MessageBox(QWidget* owner, const CString& text, const CString& caption,
                           unsigned type) = 0;
    // True with the chosen path (code page 936) when the user confirmed.
    virtual bool FileDialog(QWidget* owner, const FileDialogRequest& request, CString& path) = 0;
    // Runs an already created dialog modally; the id that ended it.
    virtual int RunModal(CDialog& dialog) = 0;
};

// Real Qt message boxes, file dialogs and modal loops.
CModalHost& RealModalHost();

// The least width of a message box `box` whose caption is `caption`: room for the caption
// in a window manager's title bar, whatever the box's text (even none).
int MessageBoxMinimumWidth(const QWidget& box, const QString& caption);

// The host of the nearest dialog that holds `widget` (the real one when there is none).
CModalHost& ModalHostFor(const QWidget* widget);

// A message box owned by `owner`: MB_OK / MB_OKCANCEL / MB_YESNO with MB_ICON*.
int ShowMessageBox(QWidget* owner, const CString& text, const CString& caption, unsigned type);
// The same with the application's title (the program file's base name) as caption.
int AfxMessageBox(QWidget* owner, const CString& text, unsigned type);

// The file-open / file-save dialog.
class CFileDialog {
public:
    CFileDialog(bool bOpen, const CString& defExt, const CString& fileName, unsigned flags,
                const CString& filter, CDialog* pParent);
    // IDOK when the user chose a file, else IDCANCEL.
    int DoModal();
    CString GetPathName() const { return m_strPath; }

private:
    FileDialogRequest m_request;
    CDialog* m_pParent;
    CString m_strPath;
};
