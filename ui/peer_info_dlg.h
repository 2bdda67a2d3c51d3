#pragma once

#include "widgets/dialog.h"

class CTrackerAnswer;

constexpr int IDD_PEER_INFO = 129;
constexpr int IDC_PEER_TRACKER = 1026;
constexpr int IDC_PEER_LIST = 1027;
constexpr int IDC_PEER_INTERVAL = 1028;
constexpr int IDC_PEER_MIN_INTERVAL = 1029;
constexpr int IDC_PEER_INFO_HASH = 1030;

// Dialog template 129.
DialogTemplate PeerInfoTemplate();

// Shows a tracker's answer: the tracker, the info hash sent, both intervals and the peers.
// It only reads the answer, which the caller keeps alive until DoModal returns.
class CPeerInfoDlg : public CDialog {
public:
    explicit CPeerInfoDlg(CDialog* pParent = nullptr);
    ~CPeerInfoDlg() override;

    const CTrackerAnswer* m_pAnswer = nullptr;

protected:
    bool OnInitDialog() override;
    // The peer box holds its text once and lays out only the lines on screen.
    QWidget* CreateControl(const ControlTemplate& control, const QRect& rect,
                           QWidget* parent) override;
};

// The peers one per line: "address:port", the address alone for port 0, joined by "\r\n".
CString MakePeerText(const CTrackerAnswer& answer);
