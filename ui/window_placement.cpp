#include "ui/window_placement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace {

QScreen* ScreenOf(const QWidget& window) {
    if (QScreen* under = QGuiApplication::screenAt(QCursor::pos()))
        return under;
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// The frame's top-left corner for a frame of `frame`, centred in `area`.
QPoint CentredOrigin(const QRect& area, const QSize& frame) {
    return QPoint(area.x() + (area.width() - frame.width()) / 2,
                  area.y() + (area.height() - frame.height()) / 2);
}

// Centres once more when the window manager's frame is first known.
class CFrameCentring final : public QObject {
public:
    explicit CFrameCentring(QWidget& window) : QObject(&window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() != QEvent::Move && event->type() != QEvent::Resize &&
            event->type() != QEvent::Show)
            return false;
        if (window->frameGeometry().size() == window->size())
            return false;  // not framed yet
        window->removeEventFilter(this);
        // Moved once the platform has finished the first placement, which it made without
        // the frame's size; the first framing comes before the user can move the window.
        QTimer::singleShot(0, window, [window] {
            if (QScreen* screen = window->screen())
                window->move(
                    CentredOrigin(screen->availableGeometry(), window->frameGeometry().size()));
        });
        deleteLater();
        return false;
    }
};

}  // namespace

void CentreOnScreen(QWidget& window) {
    QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    window.move(CentredOrigin(screen->availableGeometry(), window.frameGeometry().size()));
    window.installEventFilter(new CFrameCentring(window));
}
