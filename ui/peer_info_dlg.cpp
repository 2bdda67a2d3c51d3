/*
 * Builds a dialog of read-only fields and fills them from a tracker answer. The constructor hands
 * the template to CDialog, CreateControl replaces the peer list's plain edit with a
 * CReadOnlyTextBox, and OnInitDialog copies the answer into the controls. The peer list goes
 * through MakePeerText, which renders it as one string that is then moved into the box. Set
 * m_pAnswer before the dialog is initialised: OnInitDialog reads it there, and with a null pointer
 * it fills in nothing.
 */
#include "ui/peer_info_dlg.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "text/format.h"
#include "text_messages.h"
#include "tracker/tracker_answer.h"
#include "widgets/read_only_text_box.h"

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

QWidget* CPeerInfoDlg::CreateControl(const ControlTemplate& control, const QRect& rect,
                                     QWidget* parent) {
    // The template declares the list as an ordinary Edit, so the id has to pick it out here;
    // OnInitDialog looks for the type this branch makes.
    if (control.id == IDC_PEER_LIST)
        return CreateReadOnlyTextBox(control, rect, parent);
    return CDialog::CreateControl(control, rect, parent);
}

namespace {

// "%s" of the address stops at a NUL, as printf does; port 0 keeps the whole text.
std::string_view AddressPart(const CPeerAddress& peer) {
    // Both results are views into the peer's own string, so nothing is copied and the peer must
    // outlive them.
    return peer.m_nPort == 0 ? std::string_view(peer.m_strAddress)
                             : std::string_view(peer.m_strAddress.c_str());
}

size_t DecimalDigits(unsigned value) {
    // Starts at one so that 0 counts as a digit; 6881 goes to 688, 68 and 6, which gives 4.
    size_t digits = 1;
    while (value >= 10) {
        value /= 10;
        ++digits;
    }
    return digits;
}

}  // namespace

CString MakePeerText(const CTrackerAnswer& answer) {
    // Sized exactly first: a text of millions of lines is then written once, in place.
    size_t size = 0;
    for (const auto& peer : answer.m_peers) {
        size += (size == 0 ? 0 : 2) + AddressPart(*peer).size();
        if (peer->m_nPort != 0)
            size += 1 + DecimalDigits(peer->m_nPort);
    }
    CString text;
    text.resize(size);
    char* out = text.data();
    for (const auto& peer : answer.m_peers) {
        if (out != text.data()) {
            *out++ = '\r';
            *out++ = '\n';
        }
        const std::string_view address = AddressPart(*peer);
        out = std::copy(address.begin(), address.end(), out);
        if (peer->m_nPort != 0) {
            *out++ = ':';
            unsigned port = peer->m_nPort;
            char* end = out + DecimalDigits(port);
            // Digits come out lowest first, so they are stored backwards from the end: 6881 is
            // written as 1, 8, 8, 6 from right to left.
            for (char* p = end; p != out; port /= 10) *--p = static_cast<char>('0' + port % 10);
            out = end;
        }
    }
    return text;
}

bool CPeerInfoDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_pAnswer)
        return true;
    SetDlgItemText(IDC_PEER_TRACKER, m_pAnswer->m_strTracker);
    CString peers = MakePeerText(*m_pAnswer);
    if (auto* box = dynamic_cast<CReadOnlyTextBox*>(GetDlgItem(IDC_PEER_LIST)))
        box->SetText(std::move(peers));
    else
        SetDlgItemText(IDC_PEER_LIST, peers);
    SetDlgItemText(IDC_PEER_INFO_HASH,
                   BytesToHex(m_pAnswer->m_infoHash.data(),
                              static_cast<std::int32_t>(m_pAnswer->m_infoHash.size()), ""));
    // Shown as the signed 32-bit numbers the low halves make.
    SetDlgItemInt(IDC_PEER_INTERVAL, static_cast<std::int32_t>(m_pAnswer->m_interval), true);
    SetDlgItemInt(IDC_PEER_MIN_INTERVAL, static_cast<std::int32_t>(m_pAnswer->m_minInterval), true);
    return true;
}
