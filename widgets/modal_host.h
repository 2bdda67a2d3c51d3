#pragma once

#include <QString>
#include <filesystem>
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
    // The same with the path as the file system names it, also outside code page 936. The
    // base asks FileDialog and widens its answer.
    virtual bool FileDialogPath(QWidget* owner, const FileDialogRequest& request, QString& path);
    // Runs an already created dialog modally; the id that ended it.
    virtual int RunModal(CDialog& dialog) = 0;
};

// Keeps whatever Qt itself would save (the file dialog's history and view) in memory only:
// the program writes no settings file. Called before the first file dialog.
void KeepQtSettingsInMemory();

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
    // The chosen path in code page 936 (characters outside it become "?").
    CString GetPathName() const { return m_strPath; }
    // The chosen path as the user reads it, and as the file system's own bytes.
    QString GetPathText() const { return m_qstrPath; }
    std::filesystem::path GetFileSystemPath() const { return FileSystemPath(m_qstrPath); }

    // The file-system bytes of a path shown as `text`. A name that is not valid UTF-8 shows
    // with replacement characters; such a component is found again by listing its folder.
    static std::filesystem::path FileSystemPath(const QString& text);

private:
    FileDialogRequest m_request;
    CDialog* m_pParent;
    CString m_strPath;
    QString m_qstrPath;
};
