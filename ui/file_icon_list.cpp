/*
 * Finds a small icon for a file extension and keeps it as an index into one shared image list. The
 * constructor fills the two fixed places first, so the icons that Lookup adds come after them.
 * Lookup asks Find, and only for a new extension goes to the icon source, by default the MIME
 * database and icon theme.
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

// The first name the icon theme knows wins; the style's own pixmap serves when it knows none of
// them.
QIcon ThemeIcon(std::initializer_list<const char*> names, QStyle::StandardPixmap fallback) {
    for (const char* name : names) {
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
        if (!icon.isNull())
            return icon;
    }
    return QApplication::style()->standardIcon(fallback);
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
    // An image list that exists already holds the fixed images; adding them again would shift
    // nothing but waste places.
    if (m_pImageList->GetSafeHandle())
        return true;
    m_pImageList->Create(16, 16, ILC_COLOR8, 1, 10);
    m_pImageList->SetBkColor(QApplication::palette().color(QPalette::Active, QPalette::Base));
    // The order matters: an entry's default index 0 has to mean the generic file image.
    m_pImageList->Add(ThemeIcon({"application-x-generic", "text-x-generic"}, QStyle::SP_FileIcon));
    m_pImageList->Add(ThemeIcon({"application-x-executable"}, QStyle::SP_DesktopIcon));
    return true;
}

CFileIconEntry* CFileIconList::Find(const CString& ext) const {
    for (const auto& entry : m_entries)
        if (MbsICmp(entry->m_strExt, ext) == 0)
            return entry.get();
    return nullptr;
}

CFileIconEntry* CFileIconList::Lookup(const CString& ext) {
    if (CFileIconEntry* found = Find(ext))
        return found;
    // Stored before the source is asked, so an extension without an icon is remembered too and not
    // asked for again.
    CFileIconEntry* entry = m_entries.emplace_back(std::make_unique<CFileIconEntry>()).get();
    entry->m_strExt = ext;
    const QIcon icon = m_shell ? m_shell(ext) : QIcon();
    const int index = icon.isNull() ? -1 : m_pImageList->Add(icon);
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
    // "txt" is looked up as "f.txt", by name alone; no such file needs to exist.
    const QMimeType type =
        database.mimeTypeForFile(QStringLiteral("f.") + suffix, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return QIcon();
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    return icon;
}
