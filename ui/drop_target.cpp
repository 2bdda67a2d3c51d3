#include "ui/drop_target.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <system_error>

CDropTarget::CDropTarget(QWidget& window, OpenFile open)
    : QObject(&window), m_window(window), m_open(std::move(open)) {
    m_window.setAcceptDrops(true);
    // Seen before the window's controls, so that the path edit takes no text drop of its own.
    qApp->installEventFilter(this);
}

CDropTarget::~CDropTarget() {
    qApp->removeEventFilter(this);
}

std::optional<std::filesystem::path> CDropTarget::LocalFileOf(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().isEmpty())
        return std::nullopt;
    const QUrl url = data->urls().constFirst();
    // A file URL may name this machine; any other host is not a local file.
    const QString host = url.host();
    if (!url.isLocalFile() ||
        !(host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
          host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0))
        return std::nullopt;
    // The path's own bytes, also where they are not UTF-8 (decoding would lose them).
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const std::filesystem::path file(bytes.toStdString());
    std::error_code error;
    if (bytes.isEmpty() || std::filesystem::is_directory(file, error))
        return std::nullopt;
    return file;
}

bool CDropTarget::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_window)
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    const QWidget* modal = QApplication::activeModalWidget();
    const std::optional<std::filesystem::path> file =
        modal && modal != &m_window ? std::nullopt : LocalFileOf(drag->mimeData());
    // Never a move: the source would delete the file it handed over.
    const Qt::DropAction action =
        drag->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction;
    if (!file || !(drag->possibleActions() & action)) {
        drag->ignore();
        return true;
    }
    drag->setDropAction(action);
    drag->accept();
    if (type == QEvent::Drop) {
        // Open after the drop has been answered: the source does not wait on a load or box.
        QTimer::singleShot(0, &m_window, [open = m_open, path = *file] { open(path); });
    }
    return true;
}
