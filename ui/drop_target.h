#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <optional>

class QMimeData;
class QWidget;

// Lets a window take a local file dragged onto it: the drag is accepted (with the drop
// cursor) only when the first URL it brings names a local file, and the drop opens that
// file through `open` once the drop itself has ended. Everything else is refused at the
// drag, also over the window's own edits; so is every drag while another modal window runs.
// The window owns the target.
class CDropTarget final : public QObject {
public:
    using OpenFile = std::function<void(const std::filesystem::path&)>;
    CDropTarget(QWidget& window, OpenFile open);
    ~CDropTarget() override;

    // The file-system bytes of the first URL of `data` when it is a local file, else nothing.
    static std::optional<std::filesystem::path> LocalFileOf(const QMimeData* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_window;
    OpenFile m_open;
};
