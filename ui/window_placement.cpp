#include "ui/window_placement.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

QScreen* ScreenOf(const QWidget& window) {
    if (QScreen* under = QGuiApplication::screenAt(QCursor::pos()))
        return under;
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// The frame's top-left corner for `frame`, centred in `area`.
QPoint CentredOrigin(const QRect& area, const QSize& frame) {
    return QPoint(area.x() + (area.width() - frame.width()) / 2,
                  area.y() + (area.height() - frame.height()) / 2);
}

// Centres once more when the window manager's frame is first known.
class CFrameCentring final : public QObject {
public:
    CFrameCentring(QWidget& window, QPoint placed) : QObject(&window), m_placed(placed) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() != QEvent::Move && event->type() != QEvent::Resize &&
            event->type() != QEvent::Show)
            return false;
        const QRect frame = window->frameGeometry();
        if (frame.size() == window->size())
            return false;  // not framed yet
        window->removeEventFilter(this);
        // A frame whose corner is where it was put: only the frame's size is new.
        if (frame.topLeft() == m_placed && window->screen()) {
            const QPoint origin =
                CentredOrigin(window->screen()->availableGeometry(), frame.size());
            if (origin != frame.topLeft())
                window->move(origin);
        }
        deleteLater();
        return false;
    }

private:
    QPoint m_placed;
};

}  // namespace

void CentreOnScreen(QWidget& window) {
    QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QPoint origin = CentredOrigin(area, window.frameGeometry().size());
    window.move(origin);
    window.installEventFilter(new CFrameCentring(window, origin));
}
