#include "ui/main_dlg.h"

#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <functional>
#include <new>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/codepage.h"
#include "platform/mbcs_compare.h"
#include "platform/parallel.h"
#include "platform/string_format.h"
#include "text/convert.h"
#include "text/format.h"
#include "text_messages.h"
#include "tracker/peer_id.h"
#include "ui/drop_target.h"
#include "ui/main_dialog_template.h"
#include "ui/resource.h"
#include "ui/window_placement.h"
#include "widgets/key_sort.h"
#include "widgets/modal_host.h"
#include "widgets/resources.h"
#include "widgets/wait_cursor.h"

namespace {

constexpr int kHashSize = 20;

// Sort keys of a file row: its path in _mbsicmp order, its length as a signed number.
void AppendNameKey(const CFileEntry* entry, std::string& key) {
    if (entry)
        AppendMbsICmpKey(entry->m_strPath, key);
}

void AppendLengthKey(const CFileEntry* entry, std::string& key) {
    if (entry)
        AppendInt64Key(entry->m_nLength, key);
}

// The extension by the file list's rule: after the last ".", or the whole path without one.
std::string_view ExtensionOf(std::string_view path) {
    const size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

// What the window shows of a document: its texts by hash, the buffers that rows point into
// by identity. Taking it allocates nothing, so it works when memory has run out too.
struct ShownDocument {
    size_t texts;
    std::int32_t creationDate, pieceLength, piecesLen;
    const void* pieces;
    const void* entries;
    size_t entryCount;
    const void* trackers;
    size_t trackerCount;
    const void* nodeHosts;
    size_t nodeHostCount;
    size_t nodePortCount;

    static ShownDocument Of(const CTorrentFile& t) {
        const CInfoSection& i = t.m_info;
        size_t texts = 0;
        for (const CString* text : {&t.m_strAnnounce, &t.m_strComment, &t.m_strCreatedBy,
                                    &i.m_strName, &i.m_strPublisher, &i.m_strPublisherUrl})
            texts = texts * 31 + std::hash<CString>{}(*text);
        return {texts,
                t.m_tCreationDate,
                i.m_nPieceLength,
                i.m_nPiecesLen,
                i.m_pPieces.get(),
                i.m_listEntries.data(),
                i.m_listEntries.size(),
                t.m_arrAnnounceList.data(),
                t.m_arrAnnounceList.size(),
                t.m_arrNodeHosts.data(),
                t.m_arrNodeHosts.size(),
                t.m_arrNodePorts.size()};
    }
    bool operator==(const ShownDocument&) const = default;
};

}  // namespace

CString FormatCreationDate(std::int32_t seconds) {
    const std::time_t when = seconds;
    std::tm local{};
    if (!localtime_r(&when, &local))
        return CString();
    return FormatString("%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

CMainDlg::CMainDlg(CDialog* pParent) : CDialog(MainDialogTemplate(), pParent) {
    MapCommand(IDC_BUTTON_BROWSE, [this] { OnBrowse(); });
}

CMainDlg::~CMainDlg() {
    TakeStartLoad(std::filesystem::path());
    // The lists' text callbacks and handlers reach into the members below.
    DestroyWindow();
}

void CMainDlg::DoDataExchange() {
    BindList(IDC_LIST_PIECES, m_listPieces);
    BindList(IDC_LIST_TRACKERS, m_listTrackers);
    BindList(IDC_LIST_FILES, m_listFiles);
}

bool CMainDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const CString aboutItem = msg::kAboutMenuItem;
    if (CSystemMenu* menu = GetSystemMenu(); menu && !aboutItem.empty()) {
        menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, IDM_PROPERTIES, msg::kPropsMenuItem);
        menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutItem);
    }
    auto* propertiesKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), GetWindow());
    QObject::connect(propertiesKey, &QShortcut::activated, [this] { OnProperties(); });

    // The icons are loaded with the window, not with the dialog object: a start file named
    // on the command line is read from the object's construction on, and the first icon
    // starts Qt's icon machinery.
    if (m_hIcon.isNull())
        m_hIcon = LoadIconResource(IDR_MAINFRAME);
    if (!m_pIconList)
        m_pIconList = std::make_unique<CFileIconList>();
    SetIcon(m_hIcon, true);
    SetIcon(m_hIcon, false);

    if (m_pIconList->m_pImageList && m_pIconList->m_pImageList->GetSafeHandle())
        m_listFiles.SetImageList(m_pIconList->m_pImageList.get(), LVSIL_SMALL);

    m_listFiles.InsertColumn(0, msg::kColumnFileName, LVCFMT_LEFT, 430);
    m_listFiles.InsertColumn(1, msg::kColumnFileSize, LVCFMT_LEFT, 90);
    m_listFiles.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_listTrackers.InsertColumn(0, msg::kColumnTrackers, LVCFMT_LEFT, 400);
    m_listTrackers.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    m_listPieces.InsertColumn(0, msg::kColumnPieceIndex, LVCFMT_LEFT, 40);
    m_listPieces.InsertColumn(1, msg::kColumnPieceHash, LVCFMT_LEFT, 260);
    m_listPieces.SetExtendedStyle(LVS_EX_FULLROWSELECT);

    // File and piece rows make their texts from their item data when shown, so that a
    // torrent with millions of pieces costs a few bytes per row.
    m_listFiles.SetTextCallback([](int, int subItem, const CFileEntry* entry) {
        if (!entry)
            return CString();
        return subItem == 0 ? entry->m_strPath : FormatFileSize(entry->m_nLength);
    });
    m_listPieces.SetTextCallback([this](int, int subItem, std::optional<PieceHash> piece) {
        return PieceText(piece, subItem);
    });

    m_listFiles.OnColumnClick([this](const ListNotify& n) { OnColumnClickFileList(n); });
    m_listTrackers.OnItemChanged([this](const ListNotify& n) { OnItemChangedTrackerList(n); });
    m_listTrackers.OnRClick([this](const ListNotify& n) { OnRClickList(n); });
    m_listFiles.OnRClick([this](const ListNotify& n) { OnRClickList(n); });
    m_listFiles.OnItemChanged([this](const ListNotify& n) { OnItemChangedFileList(n); });
    m_listPieces.OnItemChanged([this](const ListNotify& n) { OnItemChangedPieceList(n); });
    m_listPieces.OnDblClk([this](const ListNotify& n) { OnDblClkPieceList(n); });
    m_listTrackers.OnDblClk([this](const ListNotify& n) { OnDblClkTrackerList(n); });

    m_strPeerId = MakePeerId();

    CentreOnScreen(*GetWindow());
    // Owned by the window: files dropped onto it open as chosen.
    new CDropTarget(*GetWindow(),
                    [this](const std::filesystem::path& file) { OpenChosenFile(file); });
    if (!m_fileAtStart.empty())
        QTimer::singleShot(0, GetWindow(), [this, file = m_fileAtStart] { OpenChosenFile(file); });
    return true;
}

CString CMainDlg::PieceText(const std::optional<PieceHash>& piece, int subItem) const {
    if (!piece)
        return CString();
    if (subItem == 1)
        return BytesToHex(piece->data(), kHashSize, CString());
    const std::ptrdiff_t index = (piece->data() - m_torrent.m_info.m_pPieces.get()) / kHashSize;
    return FormatString("%03d", static_cast<int>(index));
}

void CMainDlg::OnBrowse() {
    CFileDialog dialog(true, CString(), CString(), OFN_HIDEREADONLY, msg::kBrowseFilter, this);
    if (dialog.DoModal() != IDOK)
        return;
    OpenChosenFile(dialog.GetFileSystemPath());
}

void CMainDlg::OpenChosenFile(const std::filesystem::path& file) {
    SetPathText(QFile::decodeName(QByteArray::fromStdString(file.native())));
    BeginWaitCursor();
    OpenTorrent(file);
    EndWaitCursor();
}

void CMainDlg::SetPathText(const QString& text) {
    // Set as Qt text: a name outside code page 936 shows as it reads, not as "?".
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_EDIT_PATH))) {
        edit->setText(text);
        edit->setCursorPosition(0);
    }
}

void CMainDlg::OpenTorrent(const CString& path) {
    // Program text is code page 936; the file system takes UTF-8 names.
    OpenTorrent(std::filesystem::path(EncodeUtf8(DecodeCp936(path))));
}

void CMainDlg::OpenTorrent(const std::filesystem::path& file) {
    const std::optional<CLoadResult> early = TakeStartLoad(file);
    ShowLoadResult(file, early ? *early : LoadDocument(file));
}

void CMainDlg::OpenWhenShown(const std::filesystem::path& file) {
    TakeStartLoad(std::filesystem::path());
    m_fileAtStart = file;
    try {
        m_startLoad = std::thread([this, file] { m_startResult = LoadDocument(file); });
    } catch (const std::system_error&) {
        // No thread: the file is loaded when the window runs.
    }
}

std::optional<CMainDlg::CLoadResult> CMainDlg::TakeStartLoad(const std::filesystem::path& file) {
    if (m_startLoad.joinable())
        m_startLoad.join();
    std::optional<CLoadResult> early;
    early.swap(m_startResult);
    if (early && file == m_fileAtStart)
        return early;
    return std::nullopt;
}

CMainDlg::CLoadResult CMainDlg::LoadDocument(const std::filesystem::path& file) {
    CLoadResult result;
    const ShownDocument before = ShownDocument::Of(m_torrent);
    result.bStamped = StampFile(file, result.stamp);
    // Load itself turns memory running out into a failed load with an empty document.
    result.bLoaded = m_torrent.Load(file);
    result.bDocumentChanged = !result.bLoaded && ShownDocument::Of(m_torrent) != before;
    return result;
}

void CMainDlg::ShowLoadResult(const std::filesystem::path& file, const CLoadResult& result) {
    if (result.bLoaded) {
        try {
            m_loadedSource.Remember(file, result.bStamped ? &result.stamp : nullptr);
            ClearDisplay();
            ShowDocument();
            return;
        } catch (const std::bad_alloc&) {
            // Half a display is no display: drop the rows, then the document they point into.
            ClearDisplay();
            EmptyDocument();
        }
    } else if (result.bDocumentChanged) {
        // The file was opened and its parse emptied (or half filled) the document: no row or
        // text of the old one may stay. A file refused before parsing (missing, no access,
        // not a regular file, too large) left the document, and so the display, as it was.
        ClearDisplay();
        m_loadedSource.Forget();
    }
    MessageBox(msg::kParseFailed, msg::kPrompt, MB_OK | MB_ICONERROR);
}

void CMainDlg::EmptyDocument() {
    m_loadedSource.Forget();
    // No bytes parse to the empty document; the tree and every buffer go.
    m_torrent.LoadFromBytes(std::string_view());
}

void CMainDlg::ShowDocument() {
    const CTorrentFile& t = m_torrent;
    const CInfoSection& info = t.m_info;
    SetDlgItemText(IDC_EDIT_ANNOUNCE, t.m_strAnnounce);
    SetDlgItemText(IDC_EDIT_COMMENT, t.m_strComment);
    SetDlgItemText(IDC_EDIT_CREATION_DATE, FormatCreationDate(t.m_tCreationDate));
    SetDlgItemText(IDC_EDIT_CREATED_BY, t.m_strCreatedBy);
    SetDlgItemText(IDC_EDIT_PIECE_LENGTH,
                   FormatString("%d (%d KB)", info.m_nPieceLength, info.m_nPieceLength / 1024));
    const int pieceCount = info.m_pPieces ? info.m_nPiecesLen / kHashSize : 0;
    SetDlgItemInt(IDC_EDIT_PIECE_COUNT, pieceCount);
    SetDlgItemText(IDC_EDIT_NAME, info.m_strName);
    SetDlgItemText(IDC_EDIT_PUBLISHER, info.m_strPublisher);
    SetDlgItemText(IDC_EDIT_PUBLISHER_URL, info.m_strPublisherUrl);

    for (size_t i = 0; i < t.m_arrAnnounceList.size(); ++i)
        m_listTrackers.InsertItem(static_cast<int>(i), t.m_arrAnnounceList[i]);
    SetDlgItemText(
        IDC_STATIC_TRACKER_TOTAL,
        FormatString(msg::kFormatTrackerTotal, static_cast<int>(t.m_arrAnnounceList.size())));

    AddFileRows(info.m_listEntries);

    // One callback row per piece, appended at once: a large torrent has millions.
    m_listPieces.SetItemCount(pieceCount);
    m_listPieces.AppendCallbackItems(pieceCount, -1, [&](int i) {
        return PieceHash(info.m_pPieces.get() + static_cast<size_t>(i) * kHashSize, kHashSize);
    });

    CString nodes;
    for (size_t j = 0; j < t.m_arrNodeHosts.size(); ++j) {
        if (j > 0)
            nodes += "; ";
        const unsigned port = j < t.m_arrNodePorts.size() ? t.m_arrNodePorts[j] : 0u;
        nodes += FormatString("%s:%u", t.m_arrNodeHosts[j].c_str(), port);
    }
    SetDlgItemText(IDC_EDIT_NODES, nodes);
}

void CMainDlg::ClearDisplay() {
    m_listFiles.DeleteAllItems();
    m_listTrackers.DeleteAllItems();
    m_listPieces.DeleteAllItems();
    for (int id : {IDC_EDIT_ANNOUNCE, IDC_EDIT_COMMENT, IDC_EDIT_CREATION_DATE, IDC_EDIT_CREATED_BY,
                   IDC_EDIT_PIECE_LENGTH, IDC_EDIT_PIECE_COUNT, IDC_EDIT_NAME, IDC_EDIT_TRACKER,
                   IDC_STATIC_TRACKER_TOTAL, IDC_EDIT_FILE_NAME, IDC_EDIT_PIECE_HEX,
                   IDC_EDIT_PIECE_URL, IDC_EDIT_FILE_PLACEMENT, IDC_EDIT_NODES,
                   // A successful load sets these two right after; a failed one does not.
                   IDC_EDIT_PUBLISHER, IDC_EDIT_PUBLISHER_URL})
        SetDlgItemText(id, CString());
}

int CMainDlg::ImageOfExtension(std::string_view extension) {
    const CString ext(extension);
    if (MbsICmp(ext, "exe") == 0)
        return 1;
    const CFileIconEntry* icon = m_pIconList ? m_pIconList->Lookup(ext) : nullptr;
    return icon ? icon->m_nImage : 0;
}

void CMainDlg::AddFileRow(CFileEntry* pEntry) {
    // Column 0 (the path) and column 1 (FormatFileSize of the length) come from the entry.
    m_listFiles.InsertCallbackItem(m_listFiles.GetItemCount(),
                                   ImageOfExtension(ExtensionOf(pEntry->m_strPath)), pEntry);
}

void CMainDlg::AddFileRows(const CFileEntryList& entries) {
    // What AddFileRow for each entry gives, appended at once: a large torrent has a million
    // files. Slices of the list are read side by side, each for the extensions it uses first;
    // the icon list is then asked about each extension as written once, in the order the
    // rows one by one would first ask it (which numbers the images), and the rows are written
    // side by side from the answers.
    constexpr size_t kEntriesPerPart = size_t{1} << 15;
    const size_t count = entries.size();
    const unsigned parts = PartsFor(count, kEntriesPerPart, 8);
    std::vector<std::vector<std::string_view>> firstUses(parts);
    RunInParallel(parts, [&](unsigned part) {
        const auto [begin, end] = SliceOf(count, part, parts);
        std::unordered_set<std::string_view> seen;
        for (size_t i = begin; i < end; ++i) {
            const std::string_view ext = ExtensionOf(entries[i]->m_strPath);
            if (seen.insert(ext).second)
                firstUses[part].push_back(ext);
        }
    });
    std::unordered_map<std::string_view, int> imageOf;
    for (const auto& uses : firstUses)
        for (const std::string_view ext : uses)
            if (!imageOf.contains(ext))
                imageOf.emplace(ext, ImageOfExtension(ext));
    m_listFiles.AppendCallbackItemsWithImages(static_cast<int>(count), [&](int i) {
        const CFileEntry* entry = entries[static_cast<size_t>(i)].get();
        return std::pair{entry, imageOf.find(ExtensionOf(entry->m_strPath))->second};
    });
}

void CMainDlg::OnColumnClickFileList(const ListNotify& notify) {
    m_bSortAscending = m_bSortAscending ? 0 : 1;
    const std::uint32_t param = (static_cast<std::uint32_t>(m_bSortAscending) << 16) |
                                (static_cast<std::uint32_t>(notify.iSubItem) & 0xFFFFu);
    // The order CompareFileRows gives, from keys made once per load and column: a million
    // rows compared one pair at a time take seconds.
    const int column = static_cast<int>(param & 0xFFFFu);
    if (column == 0 || column == 1) {
        m_listFiles.SortItemsByKey(column, column == 0 ? &AppendNameKey : &AppendLengthKey,
                                   m_bSortAscending != 0);
        return;
    }
    m_listFiles.SortItems(&CMainDlg::CompareFileRows, static_cast<SortParam>(param));
}

int CMainDlg::CompareFileRows(const CFileEntry* first, const CFileEntry* second, SortParam param) {
    if (!first || !second)
        return 0;
    const auto bits = static_cast<std::uint32_t>(param);
    int order = 0;
    switch (bits & 0xFFFFu) {
        case 0:
            order = MbsICmp(first->m_strPath, second->m_strPath);
            break;
        case 1:
            order = (first->m_nLength > second->m_nLength) - (first->m_nLength < second->m_nLength);
            break;
        default:
            return 0;
    }
    // MbsICmp answers -1, 0 or 1, so the negation cannot overflow.
    return (bits >> 16) != 0 ? order : -order;
}

void CMainDlg::OnItemChangedTrackerList(const ListNotify&) {
    const int row = m_listTrackers.GetNextItem(-1, LVNI_SELECTED);
    SetDlgItemText(IDC_EDIT_TRACKER, row < 0 ? CString() : m_listTrackers.GetItemText(row, 0));
}

void CMainDlg::OnItemChangedFileList(const ListNotify&) {
    const int row = m_listFiles.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        SetDlgItemText(IDC_EDIT_FILE_NAME, CString());
        SetDlgItemText(IDC_EDIT_FILE_PLACEMENT, CString());
        return;
    }
    const CString name = m_listFiles.GetItemText(row, 0);
    const CFileEntry* entry = m_listFiles.GetItemData(row);
    std::int32_t startPiece = 0;
    std::int32_t startOffset = 0;
    std::int32_t endPiece = 0;
    std::int32_t endOffset = 0;
    std::int64_t length = 0;
    if (entry) {
        // A file without placement (length 0) shows the four zeros it leaves.
        m_torrent.GetFilePlacement(entry->m_nIndex, startPiece, startOffset, endPiece, endOffset);
        length = entry->m_nLength;
    }
    const CString text =
        FormatString(msg::kFormatPlacement, static_cast<unsigned long long>(length), startPiece,
                     startOffset, endPiece, endOffset);
    SetDlgItemText(IDC_EDIT_FILE_NAME, name);
    SetDlgItemText(IDC_EDIT_FILE_PLACEMENT, text);
}

void CMainDlg::OnItemChangedPieceList(const ListNotify&) {
    const int row = m_listPieces.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) {
        SetDlgItemText(IDC_EDIT_PIECE_HEX, CString());
        SetDlgItemText(IDC_EDIT_PIECE_URL, CString());
        return;
    }
    SetDlgItemText(IDC_EDIT_PIECE_HEX, m_listPieces.GetItemText(row, 1));
    if (const std::optional<PieceHash> piece = m_listPieces.GetItemData(row))
        SetDlgItemText(IDC_EDIT_PIECE_URL, UrlEncode(piece->data(), kHashSize));
}

void CMainDlg::OnRClickList(const ListNotify&) {
    // No context menu.
}
