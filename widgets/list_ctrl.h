#pragma once

#include <QPointer>
#include <QTableView>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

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
// of whole rows, kept visible without the focus, rows of fixed height. Columns start at the
// widths they are given; the user drags their dividers, and a double click on a divider fits
// the column to the rows in view (never to all rows: there may be millions). Home and End go
// to the first and last row; the focus mark frames the whole current row.
class CReportView final : public QTableView {
public:
    CReportView(unsigned style, QWidget* parent);

    CReportModel* Model() const { return m_pModel; }
    unsigned Style() const { return m_style; }

    ListHandler m_onItemChanged;  // LVN_ITEMCHANGED: a row's selection changed
    ListHandler m_onColumnClick;  // LVN_COLUMNCLICK
    ListHandler m_onDblClk;       // NM_DBLCLK (also on empty space: iItem -1)
    ListHandler m_onRClick;       // NM_RCLICK

    // The viewport rectangle of the whole row `row` (empty when it is not laid out).
    QRect RowRect(int row) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Notify(const ListHandler& handler, int item, int subItem) const;

    CReportModel* m_pModel;
    unsigned m_style;
};

// A handle on a report list, in the manner of a list-view control: bound to the dialog's
// control by CDialog::BindList, it addresses rows by index and carries their item data.
// It only watches the view: once the dialog's window is gone it is detached by itself, and
// either may go first.
class CListCtrl {
public:
    CListCtrl() = default;
    CListCtrl(const CListCtrl&) = delete;
    CListCtrl& operator=(const CListCtrl&) = delete;

    void Attach(CReportView* view) { m_pView = view; }
    CReportView* GetView() const { return m_pView.data(); }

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
    // Stable sort by one key per row (see CReportModel::SortItemsByKey).
    bool SortItemsByKey(int keyKind, RowKeyFunction key, bool bAscending);
    void SetTextCallback(ListTextCallback callback);

    void OnItemChanged(ListHandler handler);
    void OnColumnClick(ListHandler handler);
    void OnDblClk(ListHandler handler);
    void OnRClick(ListHandler handler);

protected:
    bool SortItemsWith(const RowOrder& order);

private:
    QPointer<CReportView> m_pView;
    unsigned m_exStyle = 0;
};

// How a typed row value travels in the pointer-sized item data, and what reading it back
// gives: a pointer stays a pointer (null for none); a span of fixed size travels as its
// address and reads back as an optional span (none for a null address).
template <class T>
struct ItemDataTraits;

template <class T>
struct ItemDataTraits<const T*> {
    using Stored = const T*;
    static ItemData ToData(const T* value) { return reinterpret_cast<ItemData>(value); }
    static const T* FromData(ItemData data) { return reinterpret_cast<const T*>(data); }
};

template <class T, std::size_t N>
struct ItemDataTraits<std::span<const T, N>> {
    static_assert(N != std::dynamic_extent, "the span's size must be part of its type");
    using Stored = std::optional<std::span<const T, N>>;
    static ItemData ToData(std::span<const T, N> value) {
        return reinterpret_cast<ItemData>(value.data());
    }
    static Stored FromData(ItemData data) {
        if (!data)
            return std::nullopt;
        return std::span<const T, N>(reinterpret_cast<const T*>(data), N);
    }
};

// A list whose rows carry values of type `Row` as their item data. The untyped item data
// stays reachable through CListCtrl.
template <class Row>
class CTypedListCtrl : public CListCtrl {
public:
    using Traits = ItemDataTraits<Row>;
    using Stored = typename Traits::Stored;
    using Compare = int (*)(Stored, Stored, SortParam);
    using KeyFunction = void (*)(Stored, std::string& key);
    using TextCallback = std::function<CString(int item, int subItem, Stored row)>;

    int InsertCallbackItem(int item, int image, Row row) {
        return CListCtrl::InsertCallbackItem(item, image, Traits::ToData(row));
    }
    // Appends `count` callback rows, row i carrying rowAt(i), as that many InsertCallbackItem
    // calls at the end would. For many rows rowAt is called from several threads at once: it
    // must only read shared data.
    template <class RowAt>
    void AppendCallbackItems(int count, int image, const RowAt& rowAt) {
        if (CReportView* view = GetView(); view != nullptr && count > 0) {
            view->Model()->AppendItems(static_cast<size_t>(count), image, [&](size_t i) {
                return Traits::ToData(rowAt(static_cast<int>(i)));
            });
        }
    }
    // The same with an image per row: rowAt(i) gives row i's value and image
    // (std::pair<Row, int>), under the same rule.
    template <class RowAt>
    void AppendCallbackItemsWithImages(int count, const RowAt& rowAt) {
        if (CReportView* view = GetView(); view != nullptr && count > 0) {
            view->Model()->AppendItems(static_cast<size_t>(count), [&](size_t i) {
                const auto [row, image] = rowAt(static_cast<int>(i));
                return CReportModel::RowValues{Traits::ToData(row), image};
            });
        }
    }
    bool SetItemData(int item, Row row) {
        return CListCtrl::SetItemData(item, Traits::ToData(row));
    }
    Stored GetItemData(int item) const { return Traits::FromData(CListCtrl::GetItemData(item)); }
    void SetTextCallback(TextCallback callback) {
        CListCtrl::SetTextCallback(
            [callback = std::move(callback)](int item, int subItem, ItemData data) {
                return callback(item, subItem, Traits::FromData(data));
            });
    }
    bool SortItems(Compare compare, SortParam param) {
        if (!compare)
            return false;
        return SortItemsWith([compare, param](ItemData a, ItemData b) {
            return compare(Traits::FromData(a), Traits::FromData(b), param);
        });
    }
    bool SortItemsByKey(int keyKind, KeyFunction key, bool bAscending) {
        if (!key)
            return false;
        return CListCtrl::SortItemsByKey(
            keyKind, [key](ItemData data, std::string& out) { key(Traits::FromData(data), out); },
            bAscending);
    }
};
