/*
 * Turns a Qt table into a report list and lets dialog code drive it through a handle that
 * addresses rows by number. The view translates selection changes, header clicks, double clicks
 * and right clicks into ListNotify calls on the handlers it stores, and paints one focus frame
 * around the current row. The handle keeps no rows itself: row calls go to the view's model or
 * selection model, and without a view they give an empty answer such as 0, -1 or false. Attach
 * therefore comes before filling the list or setting handlers, since rows, callbacks and handlers
 * given earlier are dropped.
 */
#include "widgets/list_ctrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "widgets/image_list.h"
#include "widgets/win_styles.h"

namespace {

// Draws cells without a focus mark of their own: the view frames the whole current row.
class CRowFocusDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Only the focus bit goes; the selection bit set by the view stays, so selected cells
        // still draw highlighted.
        option->state &= ~QStyle::State_HasFocus;
    }
};

}  // namespace

CReportView::CReportView(unsigned style, QWidget* parent)
    : QTableView(parent), m_pModel(new CReportModel(this)), m_style(style) {
    // setModel also gives the view a new selection model, so the selectionChanged connection below
    // has to come after it.
    setModel(m_pModel);
    setItemDelegate(new CRowFocusDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode((style & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                             : QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(16, 16));
    setFrameShape((style & WS_BORDER) ? QFrame::StyledPanel : QFrame::NoFrame);
    setFocusPolicy((style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // The height follows the font but has a floor: a font height of 15 gives rows of 20 pixels,
    // one of 10 gives 17.
    rows->setDefaultSectionSize(std::max(17, fontMetrics().height() + 5));
    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    // A double click on a divider fits the column to the rows in view only.
    columns->setResizeContentsPrecision(0);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(columns, &QHeaderView::sectionClicked, this,
            [this](int column) { Notify(m_onColumnClick, -1, column); });

    // Qt paints with the Inactive colours while the window is not active. Both the highlight and
    // its text colour are copied from Active, so that the pair keeps its contrast.
    if (style & LVS_SHOWSELALWAYS) {
        QPalette colours = palette();
        colours.setColor(QPalette::Inactive, QPalette::Highlight,
                         colours.color(QPalette::Active, QPalette::Highlight));
        colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         colours.color(QPalette::Active, QPalette::HighlightedText));
        setPalette(colours);
    }
    // Both selections list every cell, so the column 0 test gives one call per row rather than one
    // per column. Moving the selection from row 2 to row 5 reports 2, then 5. The selection model
    // already holds the new state by then, so a handler may query it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                for (const QModelIndex& index : deselected.indexes())
                    if (index.column() == 0)
                        Notify(m_onItemChanged, index.row(), 0);
                for (const QModelIndex& index : selected.indexes())
                    if (index.column() == 0)
                        Notify(m_onItemChanged, index.row(), 0);
            });
}

// The handler runs synchronously, inside the Qt event or signal that caused it; an empty one is
// skipped.
void CReportView::Notify(const ListHandler& handler, int item, int subItem) const {
    if (handler)
        handler(ListNotify{item, subItem});
}

void CReportView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Mouse events of a scroll area arrive in viewport coordinates, which is what indexAt expects.
    // Below the last row the index is invalid and both numbers become -1.
    const QModelIndex index = indexAt(event->position().toPoint());
    Notify(m_onDblClk, index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

QModelIndex CReportView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // A table's Home and End move within the row; a report list's go to its first and last row.
    if (action == MoveHome || action == MoveEnd) {
        const int rows = model()->rowCount();
        if (rows == 0)
            return QModelIndex();
        // Without a current cell the column is -1, raised here to 0. Otherwise the column is kept,
        // so the jump changes the row alone.
        const int column = std::max(0, currentIndex().column());
        return model()->index(action == MoveHome ? 0 : rows - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

// Spans the first to the last column as displayed, in coordinates that move with scrolling.
// Columns of 100 and 60 pixels scrolled by 30 give left -30 and right 70 + 60 = 130, a width of
// 160. A row of -1, as an invalid index reports, gives an empty rectangle, and updating that
// repaints nothing.
QRect CReportView::RowRect(int row) const {
    const int columns = model()->columnCount();
    if (row < 0 || row >= model()->rowCount() || columns == 0)
        return QRect();
    const QHeaderView* header = horizontalHeader();
    const int left = header->sectionViewportPosition(header->logicalIndex(0));
    const int lastColumn = header->logicalIndex(columns - 1);
    const int right = header->sectionViewportPosition(lastColumn) + header->sectionSize(lastColumn);
    return QRect(left, rowViewportPosition(row), right - left, rowHeight(row));
}

// The cells are painted first, because the frame would otherwise be covered by them.
void CReportView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return;
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = RowRect(current.row());
    focus.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    // Tells the style what lies beneath the frame, so that it can pick a contrasting line on a
    // selected row.
    focus.backgroundColor = palette().color(
        selectionModel()->isRowSelected(current.row(), QModelIndex()) ? QPalette::Highlight
                                                                      : QPalette::Base);
    if (!window()->testAttribute(Qt::WA_KeyboardFocusChange))
        focus.state &= ~QStyle::State_KeyboardFocusChange;
    // A scroll area's contents are painted on its viewport; a painter opened on the view itself
    // would not work here.
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
}

void CReportView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base call may scroll to the new current cell, so the row rectangles are measured after
    // it.
    QTableView::currentChanged(current, previous);
    // The mark spans the row: repaint the rows it leaves and enters, not only two cells.
    if (previous.isValid())
        viewport()->update(RowRect(previous.row()));
    if (current.isValid())
        viewport()->update(RowRect(current.row()));
}

void CReportView::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    viewport()->update(RowRect(currentIndex().row()));
}

void CReportView::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    viewport()->update(RowRect(currentIndex().row()));
}

void CReportView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    // As with a double click, a click on empty space is still reported, with -1 for row and
    // column.
    const QModelIndex index = indexAt(event->position().toPoint());
    Notify(m_onRClick, index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

int CListCtrl::InsertColumn(int column, const CString& heading, int format, int width) {
    if (!m_pView)
        return -1;
    // The model decides the final position, so the header is resized at the index it returns, not
    // at the one asked for. A negative width becomes 100 pixels, while 0 is kept as 0.
    const int index = m_pView->Model()->InsertColumn(column, heading, format, width);
    if (index >= 0)
        m_pView->horizontalHeader()->resizeSection(index, width >= 0 ? width : 100);
    return index;
}

unsigned CListCtrl::SetExtendedStyle(unsigned exStyle) {
    // The bits live in the handle, so this works before a view is attached.
    const unsigned previous = m_exStyle;
    m_exStyle = exStyle;
    return previous;
}

// Returns the list that was set before. Null can mean that there was none, that no view is
// attached, or that `type` is not LVSIL_SMALL. Passing null removes the images but leaves the icon
// size as it was.
CImageList* CListCtrl::SetImageList(CImageList* images, int type) {
    if (!m_pView || type != LVSIL_SMALL)
        return nullptr;
    CImageList* previous = m_pView->Model()->GetImageList();
    m_pView->Model()->SetImageList(images);
    if (images)
        m_pView->setIconSize(images->GetImageSize());
    return previous;
}

CImageList* CListCtrl::GetImageList(int type) const {
    return m_pView && type == LVSIL_SMALL ? m_pView->Model()->GetImageList() : nullptr;
}

// The 0 for a missing view also makes the range checks of the other methods fail for every row.
int CListCtrl::GetItemCount() const {
    return m_pView ? m_pView->Model()->GetItemCount() : 0;
}

void CListCtrl::SetItemCount(int count) {
    if (m_pView)
        m_pView->Model()->Reserve(count);
}

int CListCtrl::InsertItem(int item, const CString& text, int image) {
    return m_pView ? m_pView->Model()->InsertItem(item, text, image, 0) : -1;
}

int CListCtrl::InsertCallbackItem(int item, int image, ItemData data) {
    // The absent text, as opposed to an empty one, marks the row as a callback row.
    return m_pView ? m_pView->Model()->InsertItem(item, std::nullopt, image, data) : -1;
}

bool CListCtrl::SetItemText(int item, int subItem, const CString& text) {
    return m_pView && m_pView->Model()->SetItemText(item, subItem, text);
}

CString CListCtrl::GetItemText(int item, int subItem) const {
    return m_pView ? m_pView->Model()->GetItemText(item, subItem) : CString();
}

bool CListCtrl::SetItemData(int item, ItemData data) {
    return m_pView && m_pView->Model()->SetItemData(item, data);
}

ItemData CListCtrl::GetItemData(int item) const {
    return m_pView ? m_pView->Model()->GetItemData(item) : 0;
}

int CListCtrl::GetItemImage(int item) const {
    return m_pView ? m_pView->Model()->GetItemImage(item) : -1;
}

bool CListCtrl::DeleteAllItems() {
    if (!m_pView)
        return false;
    m_pView->Model()->DeleteAllItems();
    return true;
}

// Feed each result back in as `start` to walk the rows until -1. Without LVNI_SELECTED this is
// plain counting: with 3 rows, -1 gives 0 and 2 gives -1.
int CListCtrl::GetNextItem(int start, unsigned flags) const {
    if (!m_pView)
        return -1;
    const int count = GetItemCount();
    if (!(flags & LVNI_SELECTED))
        return start + 1 < count ? start + 1 : -1;
    m_pView->Model()->FlushAppends();
    // selectedRows() comes in no promised order, so the smallest row above `start` is searched
    // for. With 7, 2, 5 selected and start 2, next becomes 7, then 5. Each call scans the whole
    // selection.
    int next = -1;
    for (const QModelIndex& index : m_pView->selectionModel()->selectedRows()) {
        if (index.row() > start && (next < 0 || index.row() < next))
            next = index.row();
    }
    return next;
}

bool CListCtrl::SetItemState(int item, unsigned state, unsigned mask) {
    if (!m_pView || item < 0 || item >= GetItemCount())
        return false;
    m_pView->Model()->FlushAppends();
    QItemSelectionModel* selection = m_pView->selectionModel();
    const QModelIndex index = m_pView->Model()->index(item, 0);
    // Selecting replaces the selection: with rows 2 and 4 selected, selecting 6 leaves 6 alone,
    // while deselecting 4 leaves 2. The Rows flag widens the column 0 index to the full row, which
    // selectedRows() requires. The item-changed handler runs inside select(), before the focus
    // moves below.
    if (mask & LVIS_SELECTED) {
        selection->select(index, ((state & LVIS_SELECTED) ? QItemSelectionModel::ClearAndSelect
                                                          : QItemSelectionModel::Deselect) |
                                     QItemSelectionModel::Rows);
    }
    // NoUpdate moves the current row without touching the selection just made.
    if ((mask & LVIS_FOCUSED) && (state & LVIS_FOCUSED))
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    return true;
}

bool CListCtrl::EnsureVisible(int item) {
    if (!m_pView || item < 0 || item >= GetItemCount())
        return false;
    m_pView->Model()->FlushAppends();
    m_pView->scrollTo(m_pView->Model()->index(item, 0));
    return true;
}

bool CListCtrl::SortItems(PFNLVCOMPARE compare, SortParam param) {
    // A null function has to be caught here: once wrapped in the lambda, it would pass the check
    // in SortItemsWith.
    if (!compare)
        return false;
    return SortItemsWith([compare, param](ItemData a, ItemData b) { return compare(a, b, param); });
}

bool CListCtrl::SortItemsWith(const RowOrder& order) {
    if (!m_pView || !order)
        return false;
    m_pView->Model()->SortItems(order);
    return true;
}

bool CListCtrl::SortItemsByKey(int keyKind, RowKeyFunction key, bool bAscending) {
    if (!m_pView || !key)
        return false;
    m_pView->Model()->SortItemsByKey(keyKind, key, bAscending);
    return true;
}

void CListCtrl::SetTextCallback(ListTextCallback callback) {
    if (m_pView)
        m_pView->Model()->SetTextCallback(std::move(callback));
}

// The handler is stored in the view, replacing the previous one; an empty handler turns the
// notification off. It outlives this handle if the view does, so whatever it captures must last as
// long as the view or until it is replaced.
void CListCtrl::OnItemChanged(ListHandler handler) {
    if (m_pView)
        m_pView->m_onItemChanged = std::move(handler);
}

void CListCtrl::OnColumnClick(ListHandler handler) {
    if (m_pView)
        m_pView->m_onColumnClick = std::move(handler);
}

void CListCtrl::OnDblClk(ListHandler handler) {
    if (m_pView)
        m_pView->m_onDblClk = std::move(handler);
}

void CListCtrl::OnRClick(ListHandler handler) {
    if (m_pView)
        m_pView->m_onRClick = std::move(handler);
}
