/*
 * Turns a torrent's facts and hash identity into the text of a properties dialog with a magnet
 * link that can be copied. PropertiesTemplate lays the controls out from one table of rows.
 * OnInitDialog then fills them in two stages: first the hashes and the link, which can explain
 * their absence through IdentityStateText, then the fields that need a loaded torrent. The link
 * stays in m_strMagnet, where the copy button's handler reads it later. Both input pointers must
 * be set before the dialog is initialised.
 */
#include "ui/properties_dlg.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>

#include "platform/string_format.h"
#include "text/convert.h"
#include "text/format.h"
#include "text_messages.h"
#include "widgets/qt_text.h"

namespace {

// The length comes from the array's type, so hashes of different sizes share this path.
template <size_t N>
CString HexOf(const std::array<std::uint8_t, N>& bytes) {
    return BytesToHex(bytes.data(), static_cast<std::int32_t>(N), CString());
}

CString KindText(TorrentKind kind) {
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a kind is added.
    switch (kind) {
        case TorrentKind::V1:
            return msg::kPropsKindV1;
        case TorrentKind::V2:
            return msg::kPropsKindV2;
        case TorrentKind::Hybrid:
            return msg::kPropsKindHybrid;
    }
    return CString();
}

}  // namespace

CString IdentityStateText(IdentityState state) {
    switch (state) {
        case IdentityState::Hashed:
            return CString();
        case IdentityState::NotLoaded:
            return msg::kPropsNotLoaded;
        case IdentityState::FileGone:
            return msg::kPropsFileGone;
        case IdentityState::FileUnreadable:
            return msg::kPropsFileUnreadable;
        case IdentityState::FileChanged:
            return msg::kPropsFileChanged;
        case IdentityState::NoInfo:
            return msg::kPropsNoInfo;
        case IdentityState::InfoNotWellFormed:
            return msg::kPropsInfoNotWellFormed;
        case IdentityState::HashFailed:
            return msg::kPropsHashFailed;
    }
    return CString();
}

CString NoV1HashReason(const CTorrentFacts& facts, const CTorrentIdentity& identity) {
    if (identity.m_bHasV1)
        return CString();
    // A v2-only torrent that hashed well needs its own message: IdentityStateText returns an empty
    // string for Hashed, which a caller would take to mean that nothing stands in the way.
    if (identity.m_state == IdentityState::Hashed && facts.m_kind == TorrentKind::V2)
        return msg::kTrackerNoV1Hash;
    return IdentityStateText(identity.m_state);
}

DialogTemplate PropertiesTemplate() {
    constexpr unsigned kLine = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER | WS_TABSTOP;
    // Fields and buttons share a right edge at 66 + 287 = 303 + 50 = 353, which leaves the 7-unit
    // margin of the 360-unit width. The link field is cut to 230 and ends at 296, 7 units before
    // its button.
    constexpr int kLabelX = 7, kLabelW = 56, kEditX = 66, kEditW = 287;
    DialogTemplate t;
    t.id = IDD_PROPERTIES;
    t.caption = msg::kPropsCaption;
    t.fontFace = msg::kDialogFont;
    t.fontPoints = 9;
    t.cx = 360;
    t.cy = 246;
    t.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Fields first (their tab order), the labels after them.
    const struct Row {
        int id;
        const char* label;
        int y;
    } rows[] = {
        {IDC_PROPS_KIND, msg::kPropsLabelKind, 7},
        {IDC_PROPS_HASH_V1, msg::kPropsLabelHashV1, 25},
        {IDC_PROPS_HASH_V2, msg::kPropsLabelHashV2, 43},
        {IDC_PROPS_MAGNET, msg::kPropsLabelMagnet, 61},
        {IDC_PROPS_PRIVATE, msg::kPropsLabelPrivate, 79},
        {IDC_PROPS_SOURCE, msg::kPropsLabelSource, 97},
        {IDC_PROPS_WEB_SEEDS, msg::kPropsLabelWebSeeds, 115},
        {IDC_PROPS_TOTAL_SIZE, msg::kPropsLabelTotalSize, 151},
        {IDC_PROPS_FILE_COUNT, msg::kPropsLabelFileCount, 169},
        {IDC_PROPS_PIECE_COUNT, msg::kPropsLabelPieceCount, 187},
    };
    for (const Row& row : rows) {
        if (row.id == IDC_PROPS_MAGNET) {
            t.controls.push_back({row.id, ControlKind::Edit, "", kEditX, row.y, 230, 14, kLine});
            // Added straight after the link field so that it also follows it in the tab order.
            t.controls.push_back({IDC_PROPS_COPY_MAGNET, ControlKind::Button, msg::kPropsButtonCopy,
                                  303, row.y, 50, 14, BS_PUSHBUTTON | WS_TABSTOP});
        } else if (row.id == IDC_PROPS_WEB_SEEDS) {
            t.controls.push_back({row.id, ControlKind::Edit, "", kEditX, row.y, kEditW, 32,
                                  ES_MULTILINE | ES_READONLY | ES_AUTOHSCROLL | WS_VSCROLL |
                                      WS_BORDER | WS_TABSTOP});
        } else {
            t.controls.push_back({row.id, ControlKind::Edit, "", kEditX, row.y, kEditW, 14, kLine});
        }
    }
    t.controls.push_back({IDC_PROPS_PIECES_NOTE, ControlKind::Static, "", kLabelX, 207, 346, 8,
                          SS_LEFT | SS_NOPREFIX});
    t.controls.push_back({IDCANCEL, ControlKind::Button, msg::kButtonClose, 303, 225, 50, 14,
                          BS_PUSHBUTTON | WS_TABSTOP});
    // The 3 units centre an 8-unit label beside a 14-unit field: (14 - 8) / 2.
    for (const Row& row : rows)
        t.controls.push_back(
            {IDC_STATIC, ControlKind::Static, row.label, kLabelX, row.y + 3, kLabelW, 8, SS_LEFT});
    return t;
}

CPropertiesDlg::CPropertiesDlg(CDialog* pParent) : CDialog(PropertiesTemplate(), pParent) {
    MapCommand(IDC_PROPS_COPY_MAGNET, [this] { OnCopyMagnet(); });
}

// Members are destroyed after this body but before the CDialog base, so a window left for the base
// to close would outlive the string.
CPropertiesDlg::~CPropertiesDlg() {
    // The copy button's handler reads the link member: the window goes first.
    DestroyWindow();
}

void CPropertiesDlg::OnCopyMagnet() {
    // The button is disabled while there is no link, but this method is public; the test keeps a
    // direct call from wiping the clipboard.
    if (!m_strMagnet.empty())
        QGuiApplication::clipboard()->setText(ToQString(m_strMagnet));
}

bool CPropertiesDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Disabled before the early return below, so the button stays off when there are no facts to
    // build a link from.
    if (auto* copy = qobject_cast<QPushButton*>(GetDlgItem(IDC_PROPS_COPY_MAGNET)))
        copy->setEnabled(false);
    // The focus goes to the close button, so no field opens with its text selected.
    if (QWidget* close = GetDlgItem(IDCANCEL))
        close->setFocus(Qt::OtherFocusReason);
    if (!m_pFacts || !m_pIdentity)
        return false;
    const CTorrentFacts& facts = *m_pFacts;
    const CTorrentIdentity& identity = *m_pIdentity;

    // Without a hash each hash field, and the link, says why.
    const CString reason = IdentityStateText(identity.m_state);
    // Separates two kinds of absence: a hashed v2-only torrent shows kPropsNoV1 in the v1 field,
    // while a torrent whose file is gone shows the reason in both.
    const bool hashed = identity.m_state == IdentityState::Hashed;
    SetDlgItemText(IDC_PROPS_HASH_V1, identity.m_bHasV1 ? HexOf(identity.m_v1)
                                      : hashed          ? CString(msg::kPropsNoV1)
                                                        : reason);
    SetDlgItemText(IDC_PROPS_HASH_V2, identity.m_bHasV2 ? HexOf(identity.m_v2)
                                      : hashed          ? CString(msg::kPropsNoV2)
                                                        : reason);
    // The link is ASCII throughout: its bytes read the same in every code page.
    m_strMagnet = MakeMagnetLink(identity, facts);
    // The reason goes only to the field, not into m_strMagnet, so the copy button cannot put an
    // explanation on the clipboard.
    SetDlgItemText(IDC_PROPS_MAGNET, m_strMagnet.empty() ? reason : m_strMagnet);
    if (auto* copy = qobject_cast<QPushButton*>(GetDlgItem(IDC_PROPS_COPY_MAGNET)))
        copy->setEnabled(!m_strMagnet.empty());
    // Only NotLoaded stops here. After other failures, such as FileGone, the facts are still shown
    // beside the reason.
    if (identity.m_state == IdentityState::NotLoaded)
        return false;

    if (facts.m_bHasInfo)
        SetDlgItemText(IDC_PROPS_KIND, KindText(facts.m_kind));
    SetDlgItemText(IDC_PROPS_PRIVATE, facts.m_bPrivate ? msg::kPropsYes : msg::kPropsNo);
    SetDlgItemText(IDC_PROPS_SOURCE, Utf8ToAnsi(facts.m_strSource));
    CString seeds;
    for (const std::string& seed : facts.m_arrWebSeeds) {
        if (!seeds.empty())
            seeds += "\r\n";
        seeds += Utf8ToAnsi(seed);
    }
    SetDlgItemText(IDC_PROPS_WEB_SEEDS, seeds);
    // The casts make the arguments match "%lld" whatever integer type the facts use; variable
    // arguments are not converted to fit the format.
    SetDlgItemText(IDC_PROPS_TOTAL_SIZE, FormatString(msg::kPropsFormatTotalSize,
                                                      FormatFileSize(facts.m_nTotalSize).c_str(),
                                                      static_cast<long long>(facts.m_nTotalSize)));
    SetDlgItemText(IDC_PROPS_FILE_COUNT,
                   facts.m_nPadFileCount > 0
                       ? FormatString(msg::kPropsFormatFileCountPad,
                                      static_cast<long long>(facts.m_nFileCount),
                                      static_cast<long long>(facts.m_nPadFileCount))
                       : FormatString("%lld", static_cast<long long>(facts.m_nFileCount)));
    SetDlgItemText(IDC_PROPS_PIECE_COUNT,
                   FormatString("%lld", static_cast<long long>(facts.m_nPieceCount)));
    if (facts.m_bPiecesPerFile)
        SetDlgItemText(IDC_PROPS_PIECES_NOTE, msg::kPropsPiecesPerFile);
    return false;
}
