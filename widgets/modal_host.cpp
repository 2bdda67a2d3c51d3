#include "widgets/modal_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStringList>
#include <QStyle>
#include <algorithm>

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
        QFileDialog dialog(owner);
        dialog.setAcceptMode(request.bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(request.bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        QStringList filters;
        for (const FileFilterEntry& entry : ParseFileFilter(request.strFilter))
            filters << ToQString(entry.strDescription) + QStringLiteral(" (") +
                           QtPatterns(entry.strPatterns) + QStringLiteral(")");
        if (!filters.isEmpty())
            dialog.setNameFilters(filters);
        if (!request.strDefExt.empty())
            dialog.setDefaultSuffix(ToQString(request.strDefExt));
        if (!request.strFileName.empty())
            dialog.selectFile(ToQString(request.strFileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        path = FromQString(dialog.selectedFiles().constFirst());
        return true;
    }

    int RunModal(CDialog& dialog) override { return dialog.RunModalLoop(); }
};

}  // namespace

int MessageBoxMinimumWidth(const QWidget& box, const QString& caption) {
    // The caption in the title-bar font, beside the window icon and up to three buttons.
    const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
    const int bar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    return title.horizontalAdvance(caption) + 4 * std::max(bar, 20) + 40;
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
    CString path;
    if (!host.FileDialog(m_pParent ? m_pParent->GetWindow() : nullptr, m_request, path))
        return IDCANCEL;
    m_strPath = path;
    return IDOK;
}
