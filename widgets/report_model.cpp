/*
 * Serves a multi-column list to Qt views from one compact array of rows, each with a data value
 * and an image number. Texts set for single cells lie in a side table that a row reaches through
 * its slot number; for other cells a callback makes the text from the row's data when a view asks.
 * Appended rows are stored at once but announced to the views in batches, so the stored count can
 * run ahead of the announced one, and operations that insert inside the table or reorder it
 * announce the backlog first. Sorting permutes rows, slots and cached key numbers alike.
 */
#include "widgets/report_model.h"

#include "platform/parallel.h"

#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <numeric>

#include "widgets/image_list.h"
#include "widgets/qt_text.h"

CReportModel::CReportModel(QObject* parent) : QAbstractTableModel(parent) {}

CReportModel::~CReportModel() = default;

int CReportModel::InsertColumn(int index, const CString& title, int format, int width) {
    FlushAppends();
    if (index < 0)
        return -1;
    index = std::min(index, static_cast<int>(m_columns.size()));
    beginInsertColumns(QModelIndex(), index, index);
    m_columns.insert(m_columns.begin() + index, Column{ToQString(title), format, width});
    // A row whose texts end before the new column needs no shift, because a missing cell reads as
    // unset. With texts for columns 0 and 1, inserting at 1 moves the second to 2, while inserting
    // at 2 changes nothing.
    for (CellTexts& texts : m_texts) {
        if (static_cast<size_t>(index) < texts.size())
            texts.insert(texts.begin() + index, std::nullopt);
    }
    endInsertColumns();
    return index;
}

// Gives the row a place in m_texts on first use, so a list filled through the callback alone never
// allocates slots. The reference holds only until another row gets its first text, since m_texts
// may then move.
CReportModel::CellTexts& CReportModel::TextsOf(size_t item) {
    if (m_slots.empty())
        m_slots.assign(m_rows.size(), kNoTexts);
    std::uint32_t& slot = m_slots[item];
    if (slot == kNoTexts) {
        m_texts.emplace_back();
        slot = static_cast<std::uint32_t>(m_texts.size() - 1);
    }
    return m_texts[slot];
}

// Both reservations come before the sizes change, so running out of memory leaves rows and slots
// equally long. The new rows are not announced here.
void CReportModel::GrowRows(size_t count) {
    const size_t size = m_rows.size() + count;
    m_rows.reserve(size);
    if (!m_slots.empty()) {
        m_slots.reserve(size);
        m_slots.resize(size, kNoTexts);
    }
    m_rows.resize(size);
}

// The count must not exceed the present size, as growth could throw out of a noexcept function,
// nor fall below m_nAnnounced, which rowCount goes on reporting. Texts of the removed rows stay in
// m_texts until DeleteAllItems.
void CReportModel::ShrinkRows(size_t count) noexcept {
    m_rows.resize(count);
    if (!m_slots.empty())
        m_slots.resize(count);
}

// m_slots is either empty or exactly as long as m_rows. The slot goes in first and is taken out
// again if the row insertion throws, so the two cannot drift apart.
void CReportModel::InsertRow(size_t at, const Row& row) {
    if (!m_slots.empty())
        m_slots.insert(m_slots.begin() + static_cast<std::ptrdiff_t>(at), kNoTexts);
    try {
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(at), row);
    } catch (...) {
        if (!m_slots.empty())
            m_slots.erase(m_slots.begin() + static_cast<std::ptrdiff_t>(at));
        throw;
    }
}

int CReportModel::InsertItem(int index, const std::optional<CString>& text, int image,
                             ItemData data) {
    if (index < 0)
        return -1;
    // Cached keys are numbered by row, so they no longer fit once a row is added.
    DropSortKeys();
    Row row{};
    row.SetData(data);
    row.image = image;
    // An index at or past the end appends. The row can be read through GetItemText immediately,
    // but views learn of it at the next flush.
    if (index >= GetItemCount()) {
        const size_t at = m_rows.size();
        InsertRow(at, row);
        if (text)
            TextsOf(at).assign(1, *text);
        ScheduleFlush();
        return GetItemCount() - 1;
    }
    // Views must know all stored rows before one is inserted among them, or the announced
    // positions would not match the table.
    FlushAppends();
    beginInsertRows(QModelIndex(), index, index);
    InsertRow(static_cast<size_t>(index), row);
    // Counted before endInsertRows, because views ask for rowCount while handling that signal.
    ++m_nAnnounced;
    if (text)
        TextsOf(static_cast<size_t>(index)).assign(1, *text);
    endInsertRows();
    return index;
}

bool CReportModel::SetItemText(int item, int subItem, const CString& text) {
    if (!ValidItem(item) || subItem < 0 || subItem >= columnCount())
        return false;
    CellTexts& texts = TextsOf(static_cast<size_t>(item));
    // Cells skipped by the resize stay unset and still go to the callback: setting column 2 of a
    // row with one text leaves column 1 as nullopt.
    if (texts.size() <= static_cast<size_t>(subItem))
        texts.resize(static_cast<size_t>(subItem) + 1);
    texts[static_cast<size_t>(subItem)] = text;
    // A row not yet announced needs no signal; views read its current text once the flush makes it
    // known.
    if (item < m_nAnnounced)
        emit dataChanged(index(item, subItem), index(item, subItem));
    return true;
}

CString CReportModel::GetItemText(int item, int subItem) const {
    if (!ValidItem(item) || subItem < 0)
        return CString();
    const ItemData data = m_rows[static_cast<size_t>(item)].Data();
    if (const std::uint32_t slot = SlotOf(static_cast<size_t>(item)); slot != kNoTexts) {
        const CellTexts& texts = m_texts[slot];
        // A text that was set wins over the callback even when it is empty; only an unset cell
        // falls through.
        if (static_cast<size_t>(subItem) < texts.size() && texts[static_cast<size_t>(subItem)])
            return *texts[static_cast<size_t>(subItem)];
        if (!m_textCallback)
            return CString();
    }
    return m_textCallback ? m_textCallback(item, subItem, data) : CString();
}

bool CReportModel::SetItemData(int item, ItemData data) {
    if (!ValidItem(item))
        return false;
    m_rows[static_cast<size_t>(item)].SetData(data);
    // Keys are computed from the row data, and the row count stays the same here, so the size
    // check in SortItemsByKey would not notice that they are stale.
    DropSortKeys();
    // Without a callback no shown text depends on the data, so there is nothing to repaint.
    if (item < m_nAnnounced && m_textCallback)
        emit dataChanged(index(item, 0), index(item, columnCount() - 1));
    return true;
}

ItemData CReportModel::GetItemData(int item) const {
    return ValidItem(item) ? m_rows[static_cast<size_t>(item)].Data() : 0;
}

bool CReportModel::SetItemImage(int item, int image) {
    if (!ValidItem(item))
        return false;
    m_rows[static_cast<size_t>(item)].image = image;
    if (item < m_nAnnounced)
        emit dataChanged(index(item, 0), index(item, 0), {Qt::DecorationRole});
    return true;
}

int CReportModel::GetItemImage(int item) const {
    return ValidItem(item) ? m_rows[static_cast<size_t>(item)].image : -1;
}

void CReportModel::DeleteAllItems() {
    beginResetModel();
    // Swapping with empty vectors gives the memory back, which clear would not do. A flush still
    // queued does no harm: it announces whatever rows exist when it runs.
    RowVector().swap(m_rows);
    std::vector<std::uint32_t>().swap(m_slots);
    std::vector<CellTexts>().swap(m_texts);
    DropSortKeys();
    m_nAnnounced = 0;
    endResetModel();
}

void CReportModel::Reserve(int count) {
    if (count > 0)
        m_rows.reserve(static_cast<size_t>(count));
}

// The comparison gets the data values of two rows and returns a negative, zero or positive number.
// Rows that compare equal keep their present order.
void CReportModel::SortItems(const RowOrder& compare) {
    if (!compare)
        return;
    std::vector<std::uint32_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compare(m_rows[a].Data(), m_rows[b].Data()) < 0;
    });
    Reorder(order);
}

void CReportModel::SortItemsByKey(int keyKind, const RowKeyFunction& key, bool bAscending) {
    if (!key)
        return;
    // Keys are reused while the kind and the row count match, so reversing the direction does not
    // call the key function again. Each kind must therefore stand for one way of making keys.
    if (m_nKeyKind != keyKind || m_keySlots.size() != m_rows.size()) {
        DropSortKeys();
        if (!MakeSortKeys(key)) {
            // Keys beyond 4 GiB: compare them one pair at a time instead.
            DropSortKeys();
            SortItems([&](ItemData a, ItemData b) {
                std::string first;
                std::string second;
                key(a, first);
                key(b, second);
                const int order = first.compare(second);
                return bAscending ? order : -order;
            });
            return;
        }
        m_nKeyKind = keyKind;
    }
    Reorder(OrderByKeys(m_keys, m_keySlots, bAscending));
}

// Returns false when the keys do not fit, leaving the caller to sort without them. The key
// function may run on several threads at once, so it must not change shared state unguarded.
bool CReportModel::MakeSortKeys(const RowKeyFunction& key) {
    // Many rows are keyed in parts side by side, each into keys of its own, joined in order.
    constexpr size_t kRowsPerPart = size_t{1} << 15;
    const size_t n = m_rows.size();
    const unsigned parts = PartsFor(n, kRowsPerPart, 16);
    std::vector<CSortKeys> keys(parts);
    // Chars rather than bools, because vector<bool> packs flags into shared bytes that parts could
    // not write independently.
    std::vector<char> fits(parts, 1);
    RunInParallel(parts, [&](unsigned part) {
        const auto [begin, end] = SliceOf(n, part, parts);
        // Built in locals: neighbouring parts' counters would share cache lines.
        CSortKeys own;
        bool fit = true;
        // Room for 48 key bytes each saves most regrowth; what is not written takes no page.
        own.Reserve(end - begin, (end - begin) * 48);
        for (size_t i = begin; i < end && fit; ++i) {
            const ItemData data = m_rows[i].Data();
            fit = own.Add([&](std::string& out) { key(data, out); });
        }
        keys[part] = std::move(own);
        fits[part] = fit;
    });
    if (std::find(fits.begin(), fits.end(), 0) != fits.end())
        return false;
    if (parts == 1) {
        m_keys = std::move(keys[0]);
    } else {
        std::unique_ptr<CSortKeys> joined = CSortKeys::Join(keys);
        if (!joined)
            return false;
        m_keys = std::move(*joined);
    }
    // At first key i belongs to row i; Reorder later permutes these numbers and leaves the keys
    // themselves in place.
    m_keySlots.resize(n);
    std::iota(m_keySlots.begin(), m_keySlots.end(), 0u);
    return true;
}

// The early return keeps this cheap for InsertItem, which calls it for each row.
void CReportModel::DropSortKeys() {
    if (m_nKeyKind < 0 && m_keySlots.empty())
        return;
    m_nKeyKind = -1;
    m_keys = CSortKeys();
    std::vector<std::uint32_t>().swap(m_keySlots);
}

namespace {

// The elements of `a` in the order `order` gives. A gather rather than an in-place cycle walk:
// its loads do not wait on each other, which matters for millions of rows.
template <class Vector>
void Permute(Vector& a, const std::vector<std::uint32_t>& order) {
    // Millions of rows are gathered in slices side by side (into unwritten rows, where the
    // vector allows it, so that the page faults are taken side by side too).
    constexpr size_t kRowsPerPart = size_t{1} << 16;
    const size_t n = order.size();
    const unsigned parts = PartsFor(n, kRowsPerPart, 8);
    Vector sorted;
    sorted.resize(n);
    RunInParallel(parts, [&](unsigned part) {
        const auto [begin, end] = SliceOf(n, part, parts);
        for (size_t i = begin; i < end; ++i) sorted[i] = a[order[i]];
    });
    a.swap(sorted);
}

}  // namespace

// Entry i of the order names the old row that moves to position i: {2, 0, 1} turns rows A, B, C
// into C, A, B. It must be a permutation of all stored rows, announced or not.
void CReportModel::Reorder(const std::vector<std::uint32_t>& order) {
    FlushAppends();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Rows and their text slots move together or not at all.
    std::vector<std::uint32_t> textSlots = m_slots;
    if (!textSlots.empty())
        Permute(textSlots, order);
    Permute(m_rows, order);
    m_slots.swap(textSlots);
    // Moving the key numbers along keeps the cache valid after a sort by comparison too. Without
    // cached keys the sizes differ and this is skipped.
    if (m_keySlots.size() == order.size())
        Permute(m_keySlots, order);
    // Selections and current items survive as persistent indexes, which must be moved before
    // layoutChanged. The order is inverted for that: {2, 0, 1} sends old row 0 to 1, row 1 to 2
    // and row 2 to 0.
    const QModelIndexList before = persistentIndexList();
    if (!before.isEmpty()) {
        std::vector<int> newPosition(order.size());
        for (size_t i = 0; i < order.size(); ++i) newPosition[order[i]] = static_cast<int>(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& old : before)
            after.push_back(index(newPosition[static_cast<size_t>(old.row())], old.column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Only the pointer is kept and data reads through it, so the list must outlive its use here.
void CReportModel::SetImageList(CImageList* images) {
    m_pImageList = images;
    if (m_nAnnounced > 0)
        emit dataChanged(index(0, 0), index(m_nAnnounced - 1, 0), {Qt::DecorationRole});
}

void CReportModel::ScheduleFlush() {
    if (m_bFlushQueued)
        return;
    m_bFlushQueued = true;
    // A zero timer fires once control is back in the event loop, so a loop of a thousand appends
    // costs the views one insertion signal. Having the model as context cancels the call if the
    // model is destroyed first.
    QTimer::singleShot(0, this, [this] { FlushAppends(); });
}

void CReportModel::FlushAppends() {
    m_bFlushQueued = false;
    const int count = GetItemCount();
    if (m_nAnnounced >= count)
        return;
    // With 3 rows announced and 5 stored, this reports rows 3 to 4.
    beginInsertRows(QModelIndex(), m_nAnnounced, count - 1);
    m_nAnnounced = count;
    endInsertRows();
}

// Reports announced rows, not stored ones, as Qt requires the count to change only between the
// begin and end calls.
int CReportModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_nAnnounced;
}

int CReportModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CReportModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_nAnnounced)
        return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return ToQString(GetItemText(index.row(), index.column()));
        case Qt::DecorationRole: {
            if (index.column() != 0 || !m_pImageList)
                return QVariant();
            const QPixmap image = m_pImageList->GetImage(GetItemImage(index.row()));
            return image.isNull() ? QVariant() : QVariant(image);
        }
        case Qt::TextAlignmentRole: {
            const int format = m_columns[static_cast<size_t>(index.column())].format;
            const Qt::Alignment horizontal = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                             : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft;
            return QVariant::fromValue(horizontal | Qt::AlignVCenter);
        }
        default:
            return QVariant();
    }
}

QVariant CReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columns[static_cast<size_t>(section)].title;
    // Titles are left-aligned whatever the format of their column's cells.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

Qt::ItemFlags CReportModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
