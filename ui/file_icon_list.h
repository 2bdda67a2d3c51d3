#pragma once

#include <QIcon>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/cstring.h"
#include "widgets/image_list.h"

// One extension asked for, with the image the file list shows for it.
class CFileIconEntry {
public:
    CString m_strExt;  // as the caller gave it, without the dot
    QIcon m_hIcon;     // what the shell gave; null when nothing
    int m_nImage = 0;  // index in the image list; 0 when the shell gave no icon
};

// The file-type icons of the file list: an image list with two fixed images (0: a file of
// unknown type, 1: an executable program) and one image per distinct extension, each asked
// of the desktop's MIME database and icon theme once, case-insensitively.
class CFileIconList {
public:
    // Where per-type icons come from: GetShellSmallIcon unless a test says otherwise.
    using ShellIconSource = std::function<QIcon(const CString& ext)>;

    CFileIconList();
    explicit CFileIconList(ShellIconSource shell);
    virtual ~CFileIconList();
    CFileIconList(const CFileIconList&) = delete;
    CFileIconList& operator=(const CFileIconList&) = delete;

    // Creates the image list and its two fixed images; always true.
    bool LoadStartupIcons();
    // The entry of `ext` (case-insensitive), or null; adds nothing.
    CFileIconEntry* Find(const CString& ext) const;
    // The entry of `ext`, added (and the shell asked) when the extension is new; never null.
    CFileIconEntry* Lookup(const CString& ext);
    // The small icon of files named "*.<ext>", or null when the type is unknown.
    static QIcon GetShellSmallIcon(const CString& ext);

    std::unique_ptr<CImageList> m_pImageList;
    std::list<std::unique_ptr<CFileIconEntry>> m_entries;  // in the order first asked for

private:
    ShellIconSource m_shell;
    // The entries by their case-folded extension (AppendMbsICmpKey): a torrent may name a
    // hundred thousand distinct "extensions" (every name without a dot is one).
    std::unordered_map<std::string, CFileIconEntry*> m_byKey;
};
