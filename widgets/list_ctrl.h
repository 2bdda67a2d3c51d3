#pragma once

#include <QTableView>
#include <functional>

#include "widgets/report_model.h"

class CImageList;

constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr unsigned LVNI_ALL = 0x0000u;
constexpr unsigned LVNI_SELECTED = 0x0002u;
constexpr unsigned LVIS_FOCUSED = 0x0001u;
constexpr unsigned LVIS_SELECTED = 0x0002u;

// What a list notification names: the row (-1 for none) and the column (-1 for none).
struct ListNotify {
    int iItem = -1;
    int iSubItem = -1;
};
using ListHandler = std::function<void(const ListNotify&)>;

// The report-view widget behind a list-view control of a dialog template: single selection
// of whole rows, kept visible without the focus, rows of fixed height, columns of fixed
// pixel widths (never sized to their contents).
class CReportView final : public QTableView {
public:
    CReportView(unsigned style, QWidget* parent);

    CReportModel* Model() const { return m_pModel; }
    unsigned Style() const { return m_style; }

    ListHandler m_onItemChanged;  // LVN_ITEMCHANGED: a row's selection changed
    ListHandler m_onColumnClick;  // LVN_COLUMNCLICK
    ListHandler m_onDblClk;       // NM_DBLCLK (also on empty space: iItem -1)
    ListHandler m_onRClick;       // NM_RCLICK

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Notify(const ListHandler& handler, int item, int subItem) const;

    CReportModel* m_pModel;
    unsigned m_style;
};

// A handle on a report list, in the manner of a list-view control: bound to the dialog's
// control by CDialog::BindList, it addresses rows by index and carries their item data.
class CListCtrl {
public:
    CListCtrl() = default;
    CListCtrl(const CListCtrl&) = delete;
    CListCtrl& operator=(const CListCtrl&) = delete;

    void Attach(CReportView* view) { m_pView = view; }
    CReportView* GetView() const { return m_pView; }

    int InsertColumn(int column, const CString& heading, int format = LVCFMT_LEFT, int width = -1);
    unsigned SetExtendedStyle(unsigned exStyle);
    unsigned GetExtendedStyle() const { return m_exStyle; }
    // Attaches a small-icon image list; the list only draws from it and never owns it.
    CImageList* SetImageList(CImageList* images, int type);
    CImageList* GetImageList(int type) const;

    int GetItemCount() const;
    // Room for `count` rows, so that a long fill does not reallocate.
    void SetItemCount(int count);
    int InsertItem(int item, const CString& text, int image = -1);
    // A row whose texts come from the text callback (see SetTextCallback).
    int InsertCallbackItem(int item, int image, ItemData data);
    bool SetItemText(int item, int subItem, const CString& text);
    CString GetItemText(int item, int subItem) const;
    bool SetItemData(int item, ItemData data);
    ItemData GetItemData(int item) const;
    int GetItemImage(int item) const;
    bool DeleteAllItems();
    // Next row after `start` (-1: from the first) that has all the `flags` (LVNI_SELECTED).
    int GetNextItem(int start, unsigned flags) const;
    // LVIS_SELECTED / LVIS_FOCUSED set or cleared as `mask` says.
    bool SetItemState(int item, unsigned state, unsigned mask);
    bool EnsureVisible(int item);
    bool SortItems(PFNLVCOMPARE compare, SortParam param);
    void SetTextCallback(ListTextCallback callback);

    void OnItemChanged(ListHandler handler);
    void OnColumnClick(ListHandler handler);
    void OnDblClk(ListHandler handler);
    void OnRClick(ListHandler handler);

private:
    CReportView* m_pView = nullptr;
    unsigned m_exStyle = 0;
};
