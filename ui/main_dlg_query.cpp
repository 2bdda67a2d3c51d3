// The main window's tracker queries (a piece's value, or the torrent's own info hash) and its
// system-menu commands, the torrent properties among them.
#include <cstdint>

#include "text_messages.h"
#include "torrent/torrent_facts.h"
#include "torrent/torrent_identity.h"
#include "ui/about_dlg.h"
#include "ui/input_free_wait.h"
#include "ui/main_dlg.h"
#include "ui/peer_info_dlg.h"
#include "ui/properties_dlg.h"
#include "ui/resource.h"
#include "widgets/wait_cursor.h"

void CMainDlg::OnDblClkPieceList(const ListNotify&) {
    CWaitCursor wait;
    const int row = m_listPieces.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        SetDlgItemText(IDC_EDIT_PIECE_HEX, CString());
        SetDlgItemText(IDC_EDIT_PIECE_URL, CString());
        return;
    }
    SetDlgItemText(IDC_EDIT_PIECE_HEX, m_listPieces.GetItemText(row, 1));
    // The span points into the document's piece buffer and copies nothing, so the document must
    // not be reloaded until the query is over.
    const std::optional<PieceHash> piece = m_listPieces.GetItemData(row);
    if (!piece)
        return;
    const std::uint8_t* hash = piece->data();
    // This field follows the selection in the tracker list and is empty when no tracker is
    // selected; the main announce address then takes its place.
    CString url = GetDlgItemText(IDC_EDIT_TRACKER);
    if (url.empty())
        url = m_torrent.m_strAnnounce;

    QueryTracker(url, hash);
}

void CMainDlg::QueryTracker(const CString& url, const std::uint8_t* infoHash) {
    CQuerySetup setup;
    // The hook has to run before the setup is moved into the query, since later changes would not
    // reach it.
    if (m_onPrepareQuery)
        m_onPrepareQuery(setup);
    CTrackerAnswer answer;
    CTrackerQuery query(std::move(setup));
    const std::int64_t left = m_torrent.m_info.m_nPieceLength;
    bool succeeded = false;
    // The exchange may take a minute: the window keeps painting meanwhile, but takes no input,
    // so the document the hash points into stays as it is.
    RunWithoutUserInput([&] {
        // The lambda writes to locals by reference, and the result is read right after the wait
        // returns.
        succeeded = query.Run(url, infoHash, m_strPeerId.c_str(), &answer, left, 0, 0, 0, 0, 0);
    });
    if (succeeded) {
        CPeerInfoDlg peers(this);
        // The dialog borrows the answer, which lives in this frame; that holds because DoModal
        // returns only once the dialog is closed.
        peers.m_pAnswer = &answer;
        peers.DoModal();
    } else {
        MessageBox(query.GetError(), msg::kPrompt, MB_OK | MB_ICONERROR);
    }
}

void CMainDlg::OnSysCommand(unsigned id, std::intptr_t param) {
    // Windows uses the low four bits of a system command id itself, so they are masked off before
    // comparing: 0xF012 becomes 0xF010.
    if ((id & 0xFFF0u) == IDM_ABOUTBOX) {
        CAboutDlg about(this);
        about.DoModal();
        return;
    }
    if ((id & 0xFFF0u) == IDM_PROPERTIES) {
        OnProperties();
        return;
    }
    CDialog::OnSysCommand(id, param);
}

void CMainDlg::OnProperties() {
    CTorrentFacts facts;
    CTorrentIdentity identity;
    {
        // The inner block ends the wait cursor before the dialog opens. The facts come first
        // because identifying the torrent takes them as input.
        CWaitCursor wait;
        facts = ReadTorrentFacts(m_torrent.m_root);
        identity = IdentifyLoadedTorrent(m_loadedSource, facts);
    }
    CPropertiesDlg properties(this);
    properties.m_pFacts = &facts;
    properties.m_pIdentity = &identity;
    properties.DoModal();
}

void CMainDlg::OnDblClkTrackerList(const ListNotify&) {
    CWaitCursor wait;
    const int row = m_listTrackers.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    const CString url = m_listTrackers.GetItemText(row, 0);
    const CTorrentFacts facts = ReadTorrentFacts(m_torrent.m_root);
    const CTorrentIdentity identity = IdentifyLoadedTorrent(m_loadedSource, facts);
    // Without a v1 hash there are no 20 bytes to announce, so the reason is shown and no tracker
    // is contacted.
    if (!identity.m_bHasV1) {
        MessageBox(NoV1HashReason(facts, identity), msg::kPrompt, MB_OK | MB_ICONERROR);
        return;
    }
    // The hash belongs to the local identity, which outlives this call.
    QueryTracker(url, identity.m_v1.data());
}
