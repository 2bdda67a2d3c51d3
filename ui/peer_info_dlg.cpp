#include "ui/peer_info_dlg.h"

#include <cstdint>

#include "platform/string_format.h"
#include "text/format.h"
#include "text_messages.h"
#include "tracker/tracker_answer.h"

DialogTemplate PeerInfoTemplate() {
    constexpr unsigned kLine = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP;
    constexpr unsigned kNumber = ES_READONLY | ES_NUMBER | WS_BORDER | WS_TABSTOP;
    DialogTemplate t;
    t.id = IDD_PEER_INFO;
    t.caption = msg::kPeerCaption;
    t.fontFace = msg::kDialogFont;
    t.fontPoints = 9;
    t.cx = 226;
    t.cy = 227;
    t.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.controls = {
        {IDC_PEER_TRACKER, ControlKind::Edit, "", 7, 9, 211, 14, kLine},
        {IDC_PEER_INFO_HASH, ControlKind::Edit, "", 8, 27, 211, 14, kLine},
        {IDC_PEER_INTERVAL, ControlKind::Edit, "", 44, 46, 54, 14, kNumber},
        {IDC_PEER_MIN_INTERVAL, ControlKind::Edit, "", 165, 46, 54, 14, kNumber},
        {IDC_PEER_LIST, ControlKind::Edit, "", 7, 64, 212, 138,
         ES_MULTILINE | ES_READONLY | ES_WANTRETURN | ES_AUTOHSCROLL | WS_VSCROLL | WS_BORDER |
             WS_TABSTOP},
        {IDCANCEL, ControlKind::Button, msg::kButtonClose, 169, 206, 50, 14,
         BS_PUSHBUTTON | WS_TABSTOP},
        {IDC_STATIC, ControlKind::Static, msg::kLabelInterval, 7, 48, 33, 8, SS_LEFT},
        {IDC_STATIC, ControlKind::Static, msg::kLabelMinInterval, 109, 48, 49, 8, SS_LEFT},
    };
    return t;
}

CPeerInfoDlg::CPeerInfoDlg(CDialog* pParent) : CDialog(PeerInfoTemplate(), pParent) {}

CPeerInfoDlg::~CPeerInfoDlg() = default;

bool CPeerInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_pAnswer)
        return true;
    SetDlgItemText(IDC_PEER_TRACKER, m_pAnswer->m_strTracker);
    CString peers;
    for (const auto& peer : m_pAnswer->m_peers) {
        const CString line = peer->m_nPort == 0 ? peer->m_strAddress
                                                : FormatString("%s:%u", peer->m_strAddress.c_str(),
                                                               unsigned{peer->m_nPort});
        // Appended in place: a copy per line would make a long answer quadratic.
        if (!peers.empty())
            peers += "\r\n";
        peers += line;
    }
    SetDlgItemText(IDC_PEER_LIST, peers);
    SetDlgItemText(IDC_PEER_INFO_HASH,
                   BytesToHex(m_pAnswer->m_infoHash.data(),
                              static_cast<std::int32_t>(m_pAnswer->m_infoHash.size()), ""));
    // Shown as the signed 32-bit numbers the low halves make.
    SetDlgItemInt(IDC_PEER_INTERVAL, static_cast<std::int32_t>(m_pAnswer->m_interval), true);
    SetDlgItemInt(IDC_PEER_MIN_INTERVAL, static_cast<std::int32_t>(m_pAnswer->m_minInterval), true);
    return true;
}
