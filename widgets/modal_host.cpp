#include "widgets/modal_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QSettings>
#include <QSpacerItem>
#include <QStringList>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <system_error>

#include "widgets/dialog.h"
#include "widgets/qt_text.h"
#include "widgets/win_styles.h"

std::vector<FileFilterEntry> ParseFileFilter(const CString& filter) {
    std::vector<FileFilterEntry> entries;
    std::vector<CString> parts;
    size_t start = 0;
    for (;;) {
        const size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == CString::npos ? CString::npos : bar - start));
        if (bar == CString::npos)
            break;
        start = bar + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty())
            break;
        entries.push_back(FileFilterEntry{parts[i], parts[i + 1]});
    }
    return entries;
}

namespace {

// "*.torrent;*.tor" as Qt name-filter patterns; "*.*" means every file, as on Windows.
QString QtPatterns(const CString& patterns) {
    QStringList out;
    for (const QString& pattern : ToQString(patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        out << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
    }
    return out.join(QLatin1Char(' '));
}

QLocale ProgramLocale() {
    return QLocale(QLocale::Chinese, QLocale::China);
}

// The size and date columns in the program's language: the file system model formats them
// in the system locale, whatever language the program speaks.
class CProgramLocaleProxy final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    enum Column { kName, kSize, kType, kDate };

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDate)
                return ProgramLocale().toString(files->lastModified(source), QLocale::ShortFormat);
            if (index.column() == kSize && !files->isDir(source))
                return ProgramLocale().formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// Widths of the detail view's columns that show their longest usual texts whole, and a
// dialog wide enough for them beside the side bar and the name column.
void FitDetailColumns(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view)
        return;
    const QFontMetrics metrics(view->font());
    const int padding = metrics.horizontalAdvance(QStringLiteral("MMM"));
    const QLocale locale = ProgramLocale();
    const auto widthOf = [&](const QString& text) {
        return metrics.horizontalAdvance(text) + padding;
    };
    QHeaderView* header = view->header();
    header->resizeSection(CProgramLocaleProxy::kSize,
                          widthOf(locale.formattedDataSize(999'900'000'000)));
    header->resizeSection(
        CProgramLocaleProxy::kType,
        widthOf(
            QMimeDatabase().mimeTypeForName(QStringLiteral("application/x-bittorrent")).comment()));
    header->resizeSection(CProgramLocaleProxy::kDate,
                          widthOf(locale.toString(QDateTime(QDate(2026, 12, 28), QTime(23, 59)),
                                                  QLocale::ShortFormat)));
    const int details = header->sectionSize(CProgramLocaleProxy::kSize) +
                        header->sectionSize(CProgramLocaleProxy::kType) +
                        header->sectionSize(CProgramLocaleProxy::kDate);
    const int wanted = details + metrics.horizontalAdvance(QLatin1Char('M')) * 40;
    if (dialog.width() < wanted)
        dialog.resize(wanted, dialog.height());
}

// Holds the program's locale as Qt's default while a dialog runs (file type names follow
// it), then gives the previous one back.
class CDefaultLocaleScope {
public:
    explicit CDefaultLocaleScope(const QLocale& locale) : m_previous(QLocale()) {
        QLocale::setDefault(locale);
    }
    ~CDefaultLocaleScope() { QLocale::setDefault(m_previous); }
    CDefaultLocaleScope(const CDefaultLocaleScope&) = delete;
    CDefaultLocaleScope& operator=(const CDefaultLocaleScope&) = delete;

private:
    QLocale m_previous;
};

class CRealModalHost final : public CModalHost {
public:
    int MessageBox(QWidget* owner, const CString& text, const CString& caption,
                   unsigned type) override {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (type & MB_ICONMASK) {
            case MB_ICONERROR:
                icon = QMessageBox::Critical;
                break;
            case MB_ICONQUESTION:
                icon = QMessageBox::Question;
                break;
            case MB_ICONEXCLAMATION:
                icon = QMessageBox::Warning;
                break;
            case MB_ICONINFORMATION:
                icon = QMessageBox::Information;
                break;
            default:
                break;
        }
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        if ((type & MB_TYPEMASK) == MB_OKCANCEL)
            buttons = QMessageBox::Ok | QMessageBox::Cancel;
        if ((type & MB_TYPEMASK) == MB_YESNO)
            buttons = QMessageBox::Yes | QMessageBox::No;
        QMessageBox box(icon, ToQString(caption), ToQString(text), buttons, owner);
        box.setTextFormat(Qt::PlainText);
        // The box sizes itself to its text; a row of fixed width below keeps it wide enough
        // for the window manager to show the caption.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(new QSpacerItem(MessageBoxMinimumWidth(box, box.windowTitle()), 0,
                                          QSizePolicy::Fixed, QSizePolicy::Minimum),
                          grid->rowCount(), 0, 1, grid->columnCount());
        switch (box.exec()) {
            case QMessageBox::Cancel:
                return IDCANCEL;
            case QMessageBox::Yes:
                return IDYES;
            case QMessageBox::No:
                return IDNO;
            default:
                return IDOK;
        }
    }

    bool FileDialog(QWidget* owner, const FileDialogRequest& request, CString& path) override {
        QString text;
        if (!FileDialogPath(owner, request, text))
            return false;
        path = FromQString(text);
        return true;
    }

    bool FileDialogPath(QWidget* owner, const FileDialogRequest& request, QString& path) override {
        KeepQtSettingsInMemory();
        const CDefaultLocaleScope locale(ProgramLocale());
        QFileDialog dialog(owner);
        dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setLocale(ProgramLocale());
        // The filter list shows the descriptions alone, as the filter text gives them.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setProxyModel(new CProgramLocaleProxy(&dialog));
        QStringList filters;
        for (const FileFilterEntry& entry : ParseFileFilter(request.strFilter))
            filters << ToQString(entry.strDescription) + QStringLiteral(" (") +
                           QtPatterns(entry.strPatterns) + QStringLiteral(")");
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (!request.strDefExt.empty())
            dialog.setDefaultSuffix(ToQString(request.strDefExt));
        if (!m_lastFolder.isEmpty() && QFileInfo(m_lastFolder).isDir())
            dialog.setDirectory(m_lastFolder);
        if (!request.strFileName.empty())
            dialog.selectFile(ToQString(request.strFileName));
        FitDetailColumns(dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = dialog.selectedFiles().constFirst();
        m_lastFolder = QFileInfo(path).absolutePath();
        return true;
    }

    int RunModal(CDialog& dialog) override { return dialog.RunModalLoop(); }

private:
    // The folder of the last chosen file, for this run only.
    QString m_lastFolder;
};

// Qt's settings of this process: nothing read from or written to disk.
bool ReadNoSettings(QIODevice&, QSettings::SettingsMap&) {
    return true;
}
bool WriteNoSettings(QIODevice&, const QSettings::SettingsMap&) {
    return false;
}

}  // namespace

int MessageBoxMinimumWidth(const QWidget& box, const QString& caption) {
    // The caption in the title-bar font, beside the window icon and up to three buttons.
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    return title.horizontalAdvance(caption) + 4 * std::max(bar, 20) + 40;
}

bool CModalHost::FileDialogPath(QWidget* owner, const FileDialogRequest& request, QString& path) {
    CString text;
    if (!FileDialog(owner, request, text))
        return false;
    path = ToQString(text);
    return true;
}

void KeepQtSettingsInMemory() {
    static const bool done = [] {
        // A resource path: Qt can neither create nor write it, so a settings object keeps its
        // values in memory and never touches the disk. The file dialog's QSettings(UserScope,
        // "QtProject") is of the native format; settings made without a format take the
        // default one, which keeps nothing either.
        const QString nowhere = QStringLiteral(":/quenfold-no-settings");
        for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, nowhere);
        const QSettings::Format none = QSettings::registerFormat(
            QStringLiteral("quenfold-none"), ReadNoSettings, WriteNoSettings, Qt::CaseSensitive);
        QSettings::setPath(none, QSettings::UserScope, nowhere);
        QSettings::setPath(none, QSettings::SystemScope, nowhere);
        QSettings::setDefaultFormat(none);
        return true;
    }();
    (void)done;
}

CModalHost& RealModalHost() {
    static CRealModalHost host;
    return host;
}

CModalHost& ModalHostFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->isWindow()) {
            // The dialog windows made by CDialog carry their dialog's host.
            const QVariant owner = w->property("qfDialog");
            if (owner.isValid())
                return static_cast<CDialog*>(owner.value<void*>())->GetModalHost();
        }
    }
    return RealModalHost();
}

int ShowMessageBox(QWidget* owner, const CString& text, const CString& caption, unsigned type) {
    return ModalHostFor(owner).MessageBox(owner, text, caption, type);
}

int AfxMessageBox(QWidget* owner, const CString& text, unsigned type) {
    QString title = QCoreApplication::applicationName();
    if (title.isEmpty())
        title = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
    return ShowMessageBox(owner, text, FromQString(title), type);
}

CFileDialog::CFileDialog(bool bOpen, const CString& defExt, const CString& fileName, unsigned flags,
                         const CString& filter, CDialog* pParent)
    : m_request{bOpen, defExt, fileName, flags, filter}, m_pParent(pParent) {}

int CFileDialog::DoModal() {
    CModalHost& host = m_pParent ? m_pParent->GetModalHost() : RealModalHost();
    QString path;
    if (!host.FileDialogPath(m_pParent ? m_pParent->GetWindow() : nullptr, m_request, path))
        return IDCANCEL;
    m_qstrPath = path;
    m_strPath = FromQString(path);
    return IDOK;
}

std::filesystem::path CFileDialog::FileSystemPath(const QString& text) {
    namespace fs = std::filesystem;
    fs::path bytes(QFile::encodeName(text).toStdString());
    std::error_code error;
    if (text.isEmpty() || fs::exists(fs::symlink_status(bytes, error)))
        return bytes;
    // Some component did not survive the trip through text: walk the path and take, where a
    // name is not found as written, the entry of its folder that reads the same.
    fs::path found = bytes.root_path();
    for (const fs::path& part : bytes.relative_path()) {
        fs::path next = found / part;
        if (!fs::exists(fs::symlink_status(next, error))) {
            const QString wanted = QFile::decodeName(QByteArray::fromStdString(part.native()));
            for (const fs::directory_entry& entry :
                 fs::directory_iterator(found.empty() ? fs::path(".") : found, error)) {
                const std::string name = entry.path().filename().native();
                if (QFile::decodeName(QByteArray::fromStdString(name)) == wanted) {
                    next = found / name;
                    break;
                }
            }
        }
        found = std::move(next);
    }
    return found;
}
