/*
 * Turns a file extension into an image index, asking the icon source once per distinct case-folded
 * extension. Lookup returns the entry already filed under the folded key, or files a new one and
 * adds its icon, if there is one, to the image list. The list m_entries owns the entries while
 * m_byKey only points at them, so both must change together. The startup images go in before any
 * lookup, because callers rely on indices 0 and 1.
 */
#include "ui/file_icon_list.h"

#include <QApplication>
#include <QMimeDatabase>
#include <QPalette>
#include <QStyle>

#include "platform/mbcs_compare.h"
#include "widgets/qt_text.h"
#include "widgets/resources.h"

namespace {

QIcon ThemeIcon(std::initializer_list<const char*> names, QStyle::StandardPixmap fallback) {
    for (const char* name : names) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull())
            return icon;
    }
    return QApplication::style()->standardIcon(fallback);
}

std::string FoldedKey(const CString& ext) {
    std::string key;
    AppendMbsICmpKey(ext, key);
    return key;
}

}  // namespace

CFileIconList::CFileIconList() : CFileIconList(&CFileIconList::GetShellSmallIcon) {}

CFileIconList::CFileIconList(ShellIconSource shell)
    : m_pImageList(std::make_unique<CImageList>()), m_shell(std::move(shell)) {
    PrepareIconTheme();
    LoadStartupIcons();
}

CFileIconList::~CFileIconList() {
    if (m_pImageList->GetSafeHandle())
        m_pImageList->DeleteImageList();
}

bool CFileIconList::LoadStartupIcons() {
    // A repeated call stops here, so the fixed images are not added twice and indices already
    // handed out stay valid.
    if (m_pImageList->GetSafeHandle())
        return true;
    m_pImageList->Create(16, 16, ILC_COLOR8, 1, 10);
    m_pImageList->SetBkColor(QApplication::palette().color(QPalette::Active, QPalette::Base));
    m_pImageList->Add(ThemeIcon({"application-x-generic", "text-x-generic"}, QStyle::SP_FileIcon));
    m_pImageList->Add(ThemeIcon({"application-x-executable"}, QStyle::SP_DesktopIcon));
    return true;
}

CFileIconEntry* CFileIconList::Find(const CString& ext) const {
    const auto found = m_byKey.find(FoldedKey(ext));
    return found == m_byKey.end() ? nullptr : found->second;
}

CFileIconEntry* CFileIconList::Lookup(const CString& ext) {
    std::string key = FoldedKey(ext);
    if (const auto found = m_byKey.find(key); found != m_byKey.end())
        return found->second;
    CFileIconEntry* entry = m_entries.emplace_back(std::make_unique<CFileIconEntry>()).get();
    // If the map cannot take the key, the new entry is removed again; otherwise the list would
    // hold one that no lookup finds.
    try {
        m_byKey.emplace(std::move(key), entry);
    } catch (...) {
        m_entries.pop_back();
        throw;
    }
    entry->m_strExt = ext;
    const QIcon icon = m_shell ? m_shell(ext) : QIcon();
    const int index = icon.isNull() ? -1 : m_pImageList->Add(icon);
    // Without an icon m_nImage stays 0, the unknown-type image; the entry remains, so the source
    // is not asked again.
    if (index >= 0) {
        entry->m_hIcon = icon;
        entry->m_nImage = index;
    }
    return entry;
}

QIcon CFileIconList::GetShellSmallIcon(const CString& ext) {
    const QString suffix = ToQString(ext);
    // A name with a folder in it names no file type.
    if (suffix.contains(QLatin1Char('/')))
        return QIcon();
    // Qt takes a name that starts with a dot for a hidden file without extension, so the
    // type is asked for with a stem in front.
    const QMimeDatabase database;
    // For example, "txt" is asked as "f.txt"; MatchExtension judges by name alone, so no such file
    // need exist.
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("f.") + suffix, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QIcon();
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}
