#pragma once

#include <QAbstractScrollArea>
#include <QMenu>
#include <cstddef>
#include <memory>
#include <utility>

#include "platform/cstring.h"
#include "widgets/dialog_template.h"
#include "widgets/text_lines.h"

class QFontMetricsF;

// Read-only multi-line edit for long texts: the text is held once in code page 936 with an
// index of its line starts, and only the lines on screen are converted and laid out, so a
// box of ten million lines opens as fast as one of ten. It selects with the mouse and the
// keys, copies, scrolls, shows a caret and a focus mark while it has the focus, and keeps
// Return from the dialog's default button when ES_WANTRETURN asks for that. Lines do not
// wrap (the ES_AUTOHSCROLL form): the view follows the caret sideways. Its text reads back
// exactly as it was set, breaks included. Offsets given to it lie on character boundaries.
class CReadOnlyTextBox final : public QAbstractScrollArea {
public:
    CReadOnlyTextBox(unsigned style, QWidget* parent);

    void SetText(CString text);
    const CString& GetText() const { return m_lines.Text(); }
    size_t GetLineCount() const { return m_lines.LineCount(); }
    size_t GetFirstVisibleLine() const;

    // Selection as byte offsets into the text: `anchor` stays, `caret` moves.
    void SetSel(size_t anchor, size_t caret);
    std::pair<size_t, size_t> GetSel() const;  // ordered
    size_t GetCaret() const { return m_nCaret; }
    CString GetSelectedText() const;
    // Puts the selected text on the clipboard, lines broken by "\n".
    void Copy() const;
    // Selects the whole text and leaves the view where it is.
    void SelectAll();
    // The right-click menu: copy (while something is selected) and select all.
    std::unique_ptr<QMenu> CreateContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int LineHeight() const;
    int VisibleLines() const;  // whole lines that fit
    void UpdateScrollRange();
    // Pixel offset of byte `column` of `line` from the line's left edge.
    qreal ColumnX(size_t line, size_t column) const;
    size_t OffsetAt(QPoint viewportPos) const;
    // Moves the caret (extending the selection when `extend`) and brings it into view.
    void MoveCaret(size_t offset, bool extend, bool keepGoalX = false);
    void EnsureCaretVisible();

    unsigned m_style;
    CTextLines m_lines;
    size_t m_nAnchor = 0;
    size_t m_nCaret = 0;
    qreal m_goalX = -1;  // column kept by Up / Down / Page moves
    int m_nScrollX = 0;  // pixels scrolled sideways
    bool m_bSelecting = false;
};

// The template control `control` as a CReadOnlyTextBox at `rect` (pixels), with the same
// properties and focus behaviour as the other template controls.
QWidget* CreateReadOnlyTextBox(const ControlTemplate& control, const QRect& rect, QWidget* parent);
