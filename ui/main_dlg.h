#pragma once

#include <QIcon>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>

#include "platform/cstring.h"
#include "torrent/loaded_source.h"
#include "torrent/torrent_file.h"
#include "tracker/tracker_query.h"
#include "ui/file_icon_list.h"
#include "widgets/dialog.h"
#include "widgets/list_ctrl.h"

// What a piece row carries: its 20 bytes in the document's piece-hash buffer.
using PieceHash = std::span<const std::uint8_t, 20>;
class QString;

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
    // The same for a path as the file system names it (any name, also outside code page 936).
    void OpenTorrent(const std::filesystem::path& file);
    // A file chosen outside the file dialog (command line, drop) or in it: its path into 1013
    // as the user reads it, then OpenTorrent behind the wait cursor.
    void OpenChosenFile(const std::filesystem::path& file);
    // Opens `file` as chosen once the window runs (the file named on the command line). Its
    // bytes are read and parsed meanwhile, beside the window's own start.
    void OpenWhenShown(const std::filesystem::path& file);
    void ClearDisplay();
    void AddFileRow(CFileEntry* pEntry);
    // A row per entry, in order, as AddFileRow gives them.
    void AddFileRows(const CFileEntryList& entries);

    // List notifications.
    void OnColumnClickFileList(const ListNotify& notify);
    void OnItemChangedTrackerList(const ListNotify& notify);
    void OnItemChangedFileList(const ListNotify& notify);
    void OnItemChangedPieceList(const ListNotify& notify);
    void OnRClickList(const ListNotify& notify);
    // Announces the selected piece's value to the tracker of 1020 (else the main tracker) and
    // shows the answer or the error.
    void OnDblClkPieceList(const ListNotify& notify);
    // Order of two file rows; `param`: direction (1 ascending) in the high 16 bits, column in
    // the low 16.
    static int CompareFileRows(const CFileEntry* a, const CFileEntry* b, SortParam param);

    void OnSysCommand(unsigned id, std::intptr_t param) override;

    // The torrent properties dialog (system menu, Ctrl+I): hashes the info value of the file
    // last loaded, read again.
    void OnProperties();
    // Announces the torrent's own v1 info hash to the double-clicked alternative tracker.
    void OnDblClkTrackerList(const ListNotify& notify);

    CTypedListCtrl<PieceHash> m_listPieces;
    CListCtrl m_listTrackers;
    CTypedListCtrl<const CFileEntry*> m_listFiles;
    QIcon m_hIcon;
    std::unique_ptr<CFileIconList> m_pIconList;
    CTorrentFile m_torrent;
    std::int32_t m_bSortAscending = 0;
    CString m_strPeerId;
    // The file the document was last loaded from, as it was then.
    CLoadedSource m_loadedSource;

    // Test seam, no setting of the program: sees the set-up of each tracker query before the
    // query is made, so that a test can shorten its waits or make it trust a test CA.
    std::function<void(CQuerySetup&)> m_onPrepareQuery;

    std::filesystem::path m_fileAtStart;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;

private:
    // The file list's image for files with extension `ext`: 1 for "exe", else its type's
    // icon or 0.
    int ImageOfExtension(std::string_view ext);
    // What a load left for the display to follow.
    struct CLoadResult {
        bool bLoaded = false;
        bool bStamped = false;
        CFileStamp stamp;               // the file as it was before the load, when bStamped
        bool bDocumentChanged = false;  // a failed load that changed the document
    };
    // Loads `file` into m_torrent; touches no window, so it may run beside the window's start.
    CLoadResult LoadDocument(const std::filesystem::path& file);
    // Shows what LoadDocument left: the document, or the parse-failed box.
    void ShowLoadResult(const std::filesystem::path& file, const CLoadResult& result);
    // Waits for the early load of the start file and ends it: what it left, when `file` is
    // the start file (any other open drops it, and the start file is loaded again then).
    std::optional<CLoadResult> TakeStartLoad(const std::filesystem::path& file);

    // The early load of m_fileAtStart: the document is its own until it is joined.
    std::thread m_startLoad;
    std::optional<CLoadResult> m_startResult;

    // Announces `infoHash` (20 bytes) with the piece length as `left` to `url`, then shows the
    // peers or the error.
    void QueryTracker(const CString& url, const std::uint8_t* infoHash);
    void SetPathText(const QString& text);
    void ShowDocument();
    // Leaves the document empty, as a failed parse does, and frees what it held.
    void EmptyDocument();
    CString PieceText(const std::optional<PieceHash>& piece, int subItem) const;
};

// "%04d-%02d-%02d %02d:%02d:%02d" of a 32-bit time value in local time.
CString FormatCreationDate(std::int32_t seconds);
