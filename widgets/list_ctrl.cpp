#include "widgets/list_ctrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include "widgets/image_list.h"
#include "widgets/win_styles.h"

CReportView::CReportView(unsigned style, QWidget* parent)
    : QTableView(parent), m_pModel(new CReportModel(this)), m_style(style) {
    setModel(m_pModel);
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
    rows->setDefaultSectionSize(std::max(17, fontMetrics().height() + 5));
    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(columns, &QHeaderView::sectionClicked, this,
            [this](int column) { Notify(m_onColumnClick, -1, column); });

    if (style & LVS_SHOWSELALWAYS) {
        QPalette colours = palette();
        colours.setColor(QPalette::Inactive, QPalette::Highlight,
                         colours.color(QPalette::Active, QPalette::Highlight));
        colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         colours.color(QPalette::Active, QPalette::HighlightedText));
        setPalette(colours);
    }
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

void CReportView::Notify(const ListHandler& handler, int item, int subItem) const {
    if (handler)
        handler(ListNotify{item, subItem});
}

void CReportView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    Notify(m_onDblClk, index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

void CReportView::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    Notify(m_onRClick, index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

int CListCtrl::InsertColumn(int column, const CString& heading, int format, int width) {
    if (!m_pView)
        return -1;
    const int index = m_pView->Model()->InsertColumn(column, heading, format, width);
    if (index >= 0)
        m_pView->horizontalHeader()->resizeSection(index, width >= 0 ? width : 100);
    return index;
}

unsigned CListCtrl::SetExtendedStyle(unsigned exStyle) {
    const unsigned previous = m_exStyle;
    m_exStyle = exStyle;
    return previous;
}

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

int CListCtrl::GetNextItem(int start, unsigned flags) const {
    if (!m_pView)
        return -1;
    const int count = GetItemCount();
    if (!(flags & LVNI_SELECTED))
        return start + 1 < count ? start + 1 : -1;
    m_pView->Model()->FlushAppends();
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
    if (mask & LVIS_SELECTED) {
        selection->select(index, ((state & LVIS_SELECTED) ? QItemSelectionModel::ClearAndSelect
                                                          : QItemSelectionModel::Deselect) |
                                     QItemSelectionModel::Rows);
    }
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
    if (!m_pView || !compare)
        return false;
    m_pView->Model()->SortItems(compare, param);
    return true;
}

void CListCtrl::SetTextCallback(ListTextCallback callback) {
    if (m_pView)
        m_pView->Model()->SetTextCallback(std::move(callback));
}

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
