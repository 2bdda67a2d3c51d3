#pragma once

#include "platform/cstring.h"
#include "torrent/torrent_facts.h"
#include "torrent/torrent_identity.h"
#include "widgets/dialog.h"

constexpr int IDD_PROPERTIES = 130;
constexpr int IDC_PROPS_KIND = 1040;
constexpr int IDC_PROPS_HASH_V1 = 1041;
constexpr int IDC_PROPS_HASH_V2 = 1042;
constexpr int IDC_PROPS_MAGNET = 1043;
constexpr int IDC_PROPS_COPY_MAGNET = 1044;
constexpr int IDC_PROPS_PRIVATE = 1045;
constexpr int IDC_PROPS_SOURCE = 1046;
constexpr int IDC_PROPS_WEB_SEEDS = 1047;
constexpr int IDC_PROPS_TOTAL_SIZE = 1048;
constexpr int IDC_PROPS_FILE_COUNT = 1049;
constexpr int IDC_PROPS_PIECE_COUNT = 1050;
constexpr int IDC_PROPS_PIECES_NOTE = 1051;

// The properties dialog's template.
DialogTemplate PropertiesTemplate();

// The torrent's identity and the keys every inspector shows: kind, info hashes, magnet link
// (with a copy button), private flag, source, web seeds, total size, file and piece counts.
// It only reads the facts and the identity, which the caller keeps alive until DoModal
// returns. Without facts every field stays empty.
class CPropertiesDlg : public CDialog {
public:
    explicit CPropertiesDlg(CDialog* pParent = nullptr);
    ~CPropertiesDlg() override;

    // Puts the magnet link on the clipboard.
    void OnCopyMagnet();

    const CTorrentFacts* m_pFacts = nullptr;
    const CTorrentIdentity* m_pIdentity = nullptr;

protected:
    bool OnInitDialog() override;

private:
    CString m_strMagnet;
};

// Why the identity holds no hash (empty when it was hashed).
CString IdentityStateText(IdentityState state);
// The reason a tracker cannot be asked about the torrent's v1 info hash (empty when it can).
CString NoV1HashReason(const CTorrentFacts& facts, const CTorrentIdentity& identity);
