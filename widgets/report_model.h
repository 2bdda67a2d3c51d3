#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cstring.h"
#include "platform/default_init_allocator.h"
#include "platform/parallel.h"
#include "widgets/key_sort.h"

class CImageList;

// Pointer-sized value a row carries for its owner, and the parameter of a sort.
using ItemData = std::uintptr_t;
using SortParam = std::intptr_t;
// Order of two rows by their item data: negative, zero or positive.
using PFNLVCOMPARE = int (*)(ItemData, ItemData, SortParam);
// Text of a cell that holds no text of its own, produced when the cell is shown or read.
using ListTextCallback = std::function<CString(int item, int subItem, ItemData data)>;
// Order of two rows by their item data, the parameter bound in.
using RowOrder = std::function<int(ItemData, ItemData)>;
// Appends the sort key of a row (by its item data) to `key`: bytes other than zero.
using RowKeyFunction = std::function<void(ItemData, std::string& key)>;

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;

// Rows of a report list. A row is 12 bytes (item data, image); rows whose texts come from the
// text callback store no text at all, so millions of rows stay cheap. The text slots of the
// rows exist only once some row has texts of its own.
// Rows appended at the end are announced to the views in one batch, before the next event
// is handled or before any other operation on the model.
class CReportModel final : public QAbstractTableModel {
public:
    explicit CReportModel(QObject* parent = nullptr);
    ~CReportModel() override;

    struct Column {
        QString title;
        int format = LVCFMT_LEFT;
        int width = 0;
    };

    int InsertColumn(int index, const CString& title, int format, int width);
    const std::vector<Column>& Columns() const { return m_columns; }

    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    // Inserts before `index` (appends when index >= count); the row's index, or -1.
    // Without `text` every cell of the row comes from the text callback.
    int InsertItem(int index, const std::optional<CString>& text, int image, ItemData data);
    bool SetItemText(int item, int subItem, const CString& text);
    CString GetItemText(int item, int subItem) const;
    bool SetItemData(int item, ItemData data);
    ItemData GetItemData(int item) const;
    bool SetItemImage(int item, int image);
    int GetItemImage(int item) const;
    void DeleteAllItems();
    void Reserve(int count);
    // Appends `count` rows without texts, row i carrying dataAt(i): what as many InsertItem
    // calls at the end do, without the cost of a call per row. For many rows `dataAt` is
    // called from several threads at once: it must only read shared data.
    template <class DataAt>
    void AppendItems(size_t count, int image, const DataAt& dataAt) {
        AppendItems(count, [&](size_t i) { return RowValues{dataAt(i), image}; });
    }
    struct RowValues {
        ItemData data;
        int image;
    };
    // The same with an image per row: rowAt(i) gives row i's RowValues. Like dataAt, it may be
    // called from several threads at once.
    template <class RowAt>
    void AppendItems(size_t count, const RowAt& rowAt);
    // Stable sort by the callback; selection and current row follow their rows.
    void SortItems(const RowOrder& order);
    // The same order as a stable sort whose callback compares the rows' keys as byte strings
    // (a prefix first), much faster. The keys are made at the first sort by `keyKind` and
    // kept until rows are inserted, deleted or given other data; another kind remakes them.
    // They hold about their own length plus 9 bytes per row meanwhile. For many rows `key` is
    // called from several threads at once: it must only read shared data.
    void SortItemsByKey(int keyKind, const RowKeyFunction& key, bool bAscending);

    void SetTextCallback(ListTextCallback callback) { m_textCallback = std::move(callback); }
    void SetImageList(CImageList* images);
    CImageList* GetImageList() const { return m_pImageList; }

    // Announces rows appended since the last call.
    void FlushAppends();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    static constexpr std::uint32_t kNoTexts = 0xFFFFFFFFu;
    // The item data as bytes at 4-byte alignment: a 16-byte row would cost a third more.
    struct Row {
        ItemData Data() const {
            ItemData data;
            std::memcpy(&data, m_data, sizeof data);
            return data;
        }
        void SetData(ItemData data) { std::memcpy(m_data, &data, sizeof data); }

        alignas(4) unsigned char m_data[sizeof(ItemData)];
        std::int32_t image;
    };
    static_assert(sizeof(Row) == sizeof(ItemData) + sizeof(std::int32_t));
    using CellTexts = std::vector<std::optional<CString>>;

    bool ValidItem(int item) const { return item >= 0 && item < GetItemCount(); }
    // Row `item`'s index into m_texts, or kNoTexts.
    std::uint32_t SlotOf(size_t item) const { return m_slots.empty() ? kNoTexts : m_slots[item]; }
    CellTexts& TextsOf(size_t item);
    // Puts `row` before row `at` (at the end when `at` is the count), with no texts.
    void InsertRow(size_t at, const Row& row);
    void ScheduleFlush();
    // Moves row order[i] to position i.
    void Reorder(const std::vector<std::uint32_t>& order);
    void DropSortKeys();
    // Keys for every row by `key`, which is called from several threads at once for many
    // rows; false when they would pass 4 GiB.
    bool MakeSortKeys(const RowKeyFunction& key);

    std::vector<Column> m_columns;
    // Written right after they are made, so they are not zeroed first.
    using RowVector = std::vector<Row, CDefaultInitAllocator<Row>>;
    // `count` more rows at the end, without texts and not yet written; running out of memory
    // changes nothing.
    void GrowRows(size_t count);
    // Drops the rows from `count` on (the rows a failed append had grown).
    void ShrinkRows(size_t count) noexcept;
    RowVector m_rows;
    std::vector<std::uint32_t> m_slots;  // one per row, or empty while no row has texts
    std::vector<CellTexts> m_texts;
    int m_nAnnounced = 0;
    bool m_bFlushQueued = false;
    ListTextCallback m_textCallback;
    CImageList* m_pImageList = nullptr;
    // Sort keys of kind m_nKeyKind (-1: none) and the key slot of each row.
    int m_nKeyKind = -1;
    CSortKeys m_keys;
    std::vector<std::uint32_t> m_keySlots;
};

template <class RowAt>
void CReportModel::AppendItems(size_t count, const RowAt& rowAt) {
    if (count == 0)
        return;
    DropSortKeys();
    const size_t first = m_rows.size();
    GrowRows(count);
    try {
        // Millions of rows are written in slices side by side: the new pages' first touches
        // are most of the work.
        constexpr size_t kRowsPerPart = size_t{1} << 16;
        const unsigned parts = PartsFor(count, kRowsPerPart, 8);
        RunInParallel(parts, [&](unsigned part) {
            const auto [begin, end] = SliceOf(count, part, parts);
            for (size_t i = begin; i < end; ++i) {
                const RowValues values = rowAt(i);
                Row& row = m_rows[first + i];
                row.SetData(values.data);
                row.image = values.image;
            }
        });
    } catch (...) {
        ShrinkRows(first);
        throw;
    }
    ScheduleFlush();
}
