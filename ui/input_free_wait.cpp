#include "ui/input_free_wait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QScopeGuard>
#include <exception>
#include <system_error>
#include <thread>

namespace {

// Swallows user input for every object of the application while it is installed.
class CInputDropper final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->isInputEvent())
            return true;
        switch (event->type()) {
            case QEvent::Shortcut:
            case QEvent::ShortcutOverride:
            case QEvent::InputMethod:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                return true;
            case QEvent::Close:
                // The window manager's close box; a program's own close is not spontaneous.
                if (event->spontaneous()) {
                    event->ignore();
                    return true;
                }
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void RunWithoutUserInput(const std::function<void()>& work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        work();
        return;
    }
    CInputDropper dropper;
    app->installEventFilter(&dropper);
    const auto removeFilter = qScopeGuard([&] { app->removeEventFilter(&dropper); });
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker;
    try {
        // A quit posted before exec() starts is still delivered inside it.
        worker = std::thread([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(
                &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the work still gets done, on this thread.
        work();
        return;
    }
    // Not ExcludeUserInputEvents: that only holds input back, to be delivered once the
    // loop ends. Input is delivered now, into the filter, and so is gone.
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
