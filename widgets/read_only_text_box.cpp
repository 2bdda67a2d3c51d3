/*
 * Shows and navigates a long text stored as bytes, converting a line to Unicode when it is painted
 * or measured. Anchor and caret are byte offsets into the whole text; clicks, drags and caret keys
 * become such an offset and pass through MoveCaret, which stores it, scrolls and repaints.
 * OffsetAt turns a point into an offset and ColumnX an offset into a pixel position; both measure
 * with PrefixWidth, as painting does, so clicks, caret and highlight agree. The vertical position
 * is the scroll bar's value, counted in lines, while the sideways one is m_nScrollX in pixels.
 */
#include "widgets/read_only_text_box.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "text_messages.h"
#include "widgets/controls.h"
#include "widgets/qt_text.h"

namespace {

// Space between the frame and the text, as an edit control leaves it.
constexpr int kMargin = 2;

// One line as the screen shows it: its Unicode text, one unit per character, and the
// characters' byte offsets within the line.
struct LineLayout {
    QString text;
    std::vector<size_t> stops;
};

// Nothing is cached: the line is converted again at each call, so a caller that measures several
// columns keeps the result.
LineLayout Layout(const CTextLines& lines, size_t line) {
    return {ToQString(CString(lines.Line(line))), lines.CharStops(line)};
}

qreal PrefixWidth(const QFontMetricsF& metrics, const LineLayout& layout, size_t column) {
    // Counts the stops before `column`, which is the number of characters to measure. With stops
    // 0, 2, 3 (a two-byte character, then a one-byte one) column 2 finds index 1, so one character
    // is measured.
    const auto chars =
        std::lower_bound(layout.stops.begin(), layout.stops.end(), column) - layout.stops.begin();
    return chars == 0 ? 0 : metrics.horizontalAdvance(layout.text.left(chars));
}

}  // namespace

CReadOnlyTextBox::CReadOnlyTextBox(unsigned style, QWidget* parent)
    : QAbstractScrollArea(parent), m_style(style) {
    // Without kerning the width of a prefix is where its last character ends on screen.
    QFont plain = font();
    plain.setKerning(false);
    setFont(plain);
    QPalette colours = palette();
    // paintEvent fills with Base, so this gives the box the window colour.
    colours.setColor(QPalette::Base, colours.color(QPalette::Window));
    setPalette(colours);
    if (!(style & WS_BORDER))
        setFrameShape(QFrame::NoFrame);
    // The bar's presence depends on the style alone, so the text's length does not change the
    // viewport's width.
    setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                    : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent fills the whole viewport itself.
    viewport()->setAutoFillBackground(false);
    UpdateScrollRange();
}

void CReadOnlyTextBox::SetText(CString text) {
    m_lines.Assign(std::move(text));
    // Offsets into the old text could lie past the end of the new one.
    m_nAnchor = m_nCaret = 0;
    m_goalX = -1;
    m_nScrollX = 0;
    // Must follow Assign, because the range comes from the new line count.
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

size_t CReadOnlyTextBox::GetFirstVisibleLine() const {
    return static_cast<size_t>(verticalScrollBar()->value());
}

void CReadOnlyTextBox::SetSel(size_t anchor, size_t caret) {
    const size_t size = m_lines.Size();
    // Offsets past the end are cut to the text's size; they are not moved to a character boundary.
    m_nAnchor = std::min(anchor, size);
    m_nCaret = std::min(caret, size);
    // A negative goal means that no column is kept, so the next vertical move measures a new one.
    m_goalX = -1;
    EnsureCaretVisible();
    viewport()->update();
}

std::pair<size_t, size_t> CReadOnlyTextBox::GetSel() const {
    // minmax yields references to the two members; the return type copies the values out.
    return std::minmax(m_nAnchor, m_nCaret);
}

CString CReadOnlyTextBox::GetSelectedText() const {
    const auto [start, end] = GetSel();
    return m_lines.Text().substr(start, end - start);
}

void CReadOnlyTextBox::Copy() const {
    const auto [start, end] = GetSel();
    // An empty selection leaves the clipboard's content alone.
    if (start == end)
        return;
    QString text = ToQString(GetSelectedText());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QGuiApplication::clipboard()->setText(text);
}

void CReadOnlyTextBox::SelectAll() {
    // The view stays where it is: tabbing into a long list does not jump to its end.
    m_nAnchor = 0;
    // The caret may now be out of view; the next caret move scrolls to it.
    m_nCaret = m_lines.Size();
    m_goalX = -1;
    viewport()->update();
}

std::unique_ptr<QMenu> CReadOnlyTextBox::CreateContextMenu() {
    // The caller owns the menu. Its actions capture this box, so the menu must not be used after
    // the box is gone.
    auto menu = std::make_unique<QMenu>();
    QAction* copy = menu->addAction(ToQString(msg::kTextBoxCopy), [this] { Copy(); });
    // Decided once, when the menu is built, which is why contextMenuEvent builds a new one for
    // each click.
    copy->setEnabled(m_nAnchor != m_nCaret);
    menu->addAction(ToQString(msg::kTextBoxSelectAll), [this] { SelectAll(); });
    return menu;
}

void CReadOnlyTextBox::contextMenuEvent(QContextMenuEvent* event) {
    CreateContextMenu()->exec(event->globalPos());
}

int CReadOnlyTextBox::LineHeight() const {
    // At least 1, because VisibleLines and OffsetAt divide by it.
    return std::max(1, fontMetrics().height());
}

int CReadOnlyTextBox::VisibleLines() const {
    // A line cut off at the bottom is not counted, though paintEvent draws it. A viewport lower
    // than one line still counts as one, so paging moves.
    return std::max(1, viewport()->height() / LineHeight());
}

void CReadOnlyTextBox::UpdateScrollRange() {
    const size_t count = m_lines.LineCount();
    const size_t visible = static_cast<size_t>(VisibleLines());
    // The last line can reach the bottom of the view but not go higher: 100 lines with 20 visible
    // give a greatest top line of 80.
    const size_t top = count > visible ? count - visible : 0;
    QScrollBar* bar = verticalScrollBar();
    // The scroll bar works in int, so a larger count is capped before the cast.
    bar->setRange(0, static_cast<int>(std::min<size_t>(top, INT_MAX)));
    bar->setPageStep(static_cast<int>(visible));
    bar->setSingleStep(1);
}

qreal CReadOnlyTextBox::ColumnX(size_t line, size_t column) const {
    return PrefixWidth(QFontMetricsF(font()), Layout(m_lines, line), column);
}

size_t CReadOnlyTextBox::OffsetAt(QPoint pos) const {
    // Division truncates towards zero, which would put points just above the viewport in row 0.
    // With a line height of 16, y from -1 to -16 gives row -1 and y of -17 gives row -2.
    const long long row = pos.y() < 0 ? -1 - (-pos.y() - 1) / LineHeight() : pos.y() / LineHeight();
    const long long wanted = static_cast<long long>(GetFirstVisibleLine()) + row;
    // Points above or below the text take the first or last line. There must be at least one line,
    // or the bounds of the clamp would cross.
    const size_t line = static_cast<size_t>(
        std::clamp<long long>(wanted, 0, static_cast<long long>(m_lines.LineCount()) - 1));
    const LineLayout layout = Layout(m_lines, line);
    const QFontMetricsF metrics(font());
    // Undoes the origin paintEvent draws from, kMargin - m_nScrollX.
    const qreal x = pos.x() - kMargin + m_nScrollX;
    // The last character boundary left of x, then the nearer of it and the next one.
    size_t lo = 0;
    // Needs at least one stop, even for an empty line, or the subtraction wraps.
    size_t hi = layout.stops.size() - 1;
    while (lo < hi) {
        // Rounding up guarantees progress: with lo 3 and hi 4 the middle is 4, while rounding down
        // would give 3 and `lo = mid` would loop forever.
        const size_t mid = (lo + hi + 1) / 2;
        if (PrefixWidth(metrics, layout, layout.stops[mid]) <= x)
            lo = mid;
        else
            hi = mid - 1;
    }
    size_t column = layout.stops[lo];
    if (lo + 1 < layout.stops.size()) {
        const qreal left = PrefixWidth(metrics, layout, layout.stops[lo]);
        const qreal right = PrefixWidth(metrics, layout, layout.stops[lo + 1]);
        // With edges at 10 and 20, x of 16 picks the right one; the exact middle, 15, stays left.
        if (x - left > right - x)
            column = layout.stops[lo + 1];
    }
    return m_lines.LineStart(line) + column;
}

void CReadOnlyTextBox::MoveCaret(size_t offset, bool extend, bool keepGoalX) {
    m_nCaret = std::min(offset, m_lines.Size());
    // Without extending, the anchor follows the caret, so the selection becomes empty.
    if (!extend)
        m_nAnchor = m_nCaret;
    if (!keepGoalX)
        m_goalX = -1;
    EnsureCaretVisible();
    viewport()->update();
}

// Scrolls by lines just far enough, then sideways. It does not ask for a repaint after a sideways
// change, so its callers call update() afterwards.
void CReadOnlyTextBox::EnsureCaretVisible() {
    const size_t line = m_lines.LineOf(m_nCaret);
    const size_t first = GetFirstVisibleLine();
    const size_t visible = static_cast<size_t>(VisibleLines());
    QScrollBar* bar = verticalScrollBar();
    if (line < first)
        bar->setValue(static_cast<int>(line));
    else if (line >= first + visible)
        bar->setValue(static_cast<int>(line - visible + 1));
    const int x = static_cast<int>(ColumnX(line, m_nCaret - m_lines.LineStart(line)));
    const int width = std::max(1, viewport()->width() - 2 * kMargin);
    // Sideways the view jumps, leaving the caret a quarter of the width from the edge it crossed,
    // so that not every further character scrolls. With width 200 and scroll 300, x of 280 scrolls
    // to 230 and x of 520 scrolls to 370.
    if (x < m_nScrollX)
        m_nScrollX = std::max(0, x - width / 4);
    else if (x > m_nScrollX + width - 1)
        m_nScrollX = x - width * 3 / 4;
}

void CReadOnlyTextBox::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    const QPalette& colours = palette();
    painter.fillRect(area, colours.color(QPalette::Base));
    const QFontMetricsF metrics(font());
    const int height = LineHeight();
    const auto [selStart, selEnd] = GetSel();
    const qreal left = kMargin - m_nScrollX;
    const size_t caretLine = m_lines.LineOf(m_nCaret);
    int y = 0;
    // Starts at the first visible line and stops below the viewport, so the number of lines
    // converted depends on the box's height and not on the text's length.
    for (size_t line = GetFirstVisibleLine(); line < m_lines.LineCount() && y < area.height();
         ++line, y += height) {
        const LineLayout layout = Layout(m_lines, line);
        const size_t start = m_lines.LineStart(line);
        const size_t end = m_lines.LineEnd(line);
        const QPointF baseline(left, y + metrics.ascent());
        painter.setPen(colours.color(QPalette::Text));
        painter.drawText(baseline, layout.text);
        // A selection that ends exactly at this line's start does not touch it. For a line at
        // bytes 10 to 20 and a selection from 15 to 30, a is 5 and b is 10.
        if (selStart < selEnd && selStart <= end && selEnd > start) {
            const size_t a = std::max(selStart, start) - start;
            const size_t b = std::min(selEnd, end) - start;
            const qreal x1 = left + PrefixWidth(metrics, layout, a);
            const qreal x2 = left + PrefixWidth(metrics, layout, b);
            // No band is drawn when just the line break is selected, since both ends then measure
            // the same.
            if (x2 > x1) {
                const QRectF band(x1, y, x2 - x1, height);
                painter.fillRect(band, colours.color(QPalette::Highlight));
                painter.save();
                // The whole line is drawn again from the same baseline and clipped to the band, so
                // the selected characters stay exactly where they were. The restore below lifts
                // the clip for the following lines.
                painter.setClipRect(band);
                painter.setPen(colours.color(QPalette::HighlightedText));
                painter.drawText(baseline, layout.text);
                painter.restore();
            }
        }
        // Drawn after the highlight, which would otherwise cover it.
        if (hasFocus() && line == caretLine) {
            const qreal x = left + PrefixWidth(metrics, layout, m_nCaret - start);
            painter.fillRect(QRectF(x, y, 1, height), colours.color(QPalette::Text));
        }
    }
    if (hasFocus()) {
        // The focus mark: a dotted frame just inside the border.
        QPen pen(colours.color(QPalette::Text));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so both
        // shrink by one to stay visible.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

void CReadOnlyTextBox::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    // Arrows on the numeric keypad act like the ordinary ones.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const bool ctrl = mods & Qt::ControlModifier;
    // Combinations with other modifiers, such as Alt, are passed on to the parent.
    if (mods & ~(Qt::ShiftModifier | Qt::ControlModifier)) {
        event->ignore();
        return;
    }
    const size_t line = m_lines.LineOf(m_nCaret);
    // Up, Down and the page keys keep the column where they started.
    auto moveLines = [&](long long delta) {
        // Measured at the first move of a run and then kept, so crossing a short line does not
        // lose the column.
        if (m_goalX < 0)
            m_goalX = ColumnX(line, m_nCaret - m_lines.LineStart(line));
        const long long last = static_cast<long long>(m_lines.LineCount()) - 1;
        const auto target = static_cast<size_t>(
            std::clamp<long long>(static_cast<long long>(line) + delta, 0, last));
        // The row may be negative or below the viewport. OffsetAt handles both, and the margin and
        // sideways scroll added here are the ones it takes off again.
        const int row = static_cast<int>(target) - verticalScrollBar()->value();
        const QPoint at(static_cast<int>(m_goalX) + kMargin - m_nScrollX, row * LineHeight());
        MoveCaret(OffsetAt(at), shift, true);
    };
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A read-only box keeps Return only when asked to; it changes nothing.
            if (m_style & ES_WANTRETURN)
                event->accept();
            else
                event->ignore();
            return;
        case Qt::Key_Left:
            MoveCaret(ctrl ? m_lines.PrevWord(m_nCaret) : m_lines.PrevChar(m_nCaret), shift);
            return;
        case Qt::Key_Right:
            MoveCaret(ctrl ? m_lines.NextWord(m_nCaret) : m_lines.NextChar(m_nCaret), shift);
            return;
        case Qt::Key_Up:
            if (ctrl) {
                // With Ctrl the view scrolls and the caret stays.
                verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            } else {
                moveLines(-1);
            }
            return;
        case Qt::Key_Down:
            if (ctrl) {
                verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            } else {
                moveLines(1);
            }
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            const int page = VisibleLines();
            const int sign = event->key() == Qt::Key_PageUp ? -1 : 1;
            // The view moves before the caret because moveLines reads the bar's value. Both go the
            // same distance, so the caret keeps its row on screen; near either end the bar stops
            // at its limit and the caret goes on alone.
            verticalScrollBar()->setValue(verticalScrollBar()->value() + sign * page);
            moveLines(sign * page);
            return;
        }
        case Qt::Key_Home:
            MoveCaret(ctrl ? 0 : m_lines.LineStart(line), shift);
            return;
        case Qt::Key_End:
            MoveCaret(ctrl ? m_lines.Size() : m_lines.LineEnd(line), shift);
            return;
        default:
            event->ignore();
            return;
    }
}

void CReadOnlyTextBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_bSelecting = true;
    // With Shift the anchor stays, so the click extends the selection.
    MoveCaret(OffsetAt(event->position().toPoint()), event->modifiers() & Qt::ShiftModifier);
}

void CReadOnlyTextBox::mouseMoveEvent(QMouseEvent* event) {
    // Dragging past an edge scrolls that way, one step per move.
    if (m_bSelecting && (event->buttons() & Qt::LeftButton))
        MoveCaret(OffsetAt(event->position().toPoint()), true);
}

void CReadOnlyTextBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_bSelecting = false;
}

void CReadOnlyTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The first click's release has cleared m_bSelecting, so moving with the button still down
    // leaves the word selected.
    const auto [first, last] = m_lines.WordAt(OffsetAt(event->position().toPoint()));
    SetSel(first, last);
}

void CReadOnlyTextBox::focusInEvent(QFocusEvent* event) {
    // As in a dialog, tabbing into an edit selects its whole text.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        SelectAll();
    QAbstractScrollArea::focusInEvent(event);
    // The caret and the dotted frame depend on the focus.
    viewport()->update();
}

void CReadOnlyTextBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void CReadOnlyTextBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The height decides how many lines fit, and so the last top line.
    UpdateScrollRange();
}

void CReadOnlyTextBox::scrollContentsBy(int, int) {
    // Painting reads the bar's value, so a repaint is all that a scroll needs.
    viewport()->update();
}

QWidget* CreateReadOnlyTextBox(const ControlTemplate& control, const QRect& rect, QWidget* parent) {
    // The parent owns the box and deletes it.
    auto* box = new CReadOnlyTextBox(control.style, parent);
    box->setProperty(kControlIdProperty, control.id);
    box->setProperty(kControlKindProperty, static_cast<int>(control.kind));
    box->setProperty(kControlStyleProperty, control.style);
    box->setGeometry(rect);
    // Without WS_TABSTOP a click still gives it the focus, which copying by keyboard needs.
    box->setFocusPolicy((control.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
    if (control.style & WS_DISABLED)
        box->setEnabled(false);
    box->SetText(control.text);
    return box;
}
