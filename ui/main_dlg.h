#pragma once

#include <QIcon>
#include <cstdint>
#include <memory>

#include "platform/cstring.h"
#include "torrent/torrent_file.h"
#include "ui/file_icon_list.h"
#include "widgets/dialog.h"
#include "widgets/list_ctrl.h"

// The main window (template 102): picks a .torrent, loads it into the document it owns and
// shows every field, the alternative trackers, the files and the pieces.
class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CDialog* pParent = nullptr);
    ~CMainDlg() override;

    // Button "...": the file dialog, then the chosen path into 1013 and OpenTorrent.
    void OnBrowse();
    // Loads `path` into m_torrent and shows it; a failure shows the parse-failed box.
    void OpenTorrent(const CString& path);
    void ClearDisplay();
    void AddFileRow(CFileEntry* pEntry);

    CListCtrl m_listPieces;
    CListCtrl m_listTrackers;
    CListCtrl m_listFiles;
    QIcon m_hIcon;
    std::unique_ptr<CFileIconList> m_pIconList;
    CTorrentFile m_torrent;
    std::int32_t m_bSortAscending = 0;
    CString m_strPeerId;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;

private:
    void ShowDocument();
    CString PieceText(ItemData data, int subItem) const;
};

// "%04d-%02d-%02d %02d:%02d:%02d" of a 32-bit time value in local time.
CString FormatCreationDate(std::int32_t seconds);
