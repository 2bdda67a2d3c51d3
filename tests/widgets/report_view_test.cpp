// The report list as hands and eyes meet it: keys, the focus mark, column dividers, the keyed
// sort against the compare it stands for, and the handle's life beside its view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QTest>
#include <algorithm>
#include <climits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/mbcs_compare.h"
#include "tests/widgets/support/recording_host.h"
#include "widgets/list_ctrl.h"
#include "widgets/win_styles.h"

namespace {

struct ViewFixture {
    QWidget parent;
    CReportView* view;
    CListCtrl list;
    explicit ViewFixture(int rows) {
        EnsureQtApp();
        parent.resize(400, 200);
        view = new CReportView(
            LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, &parent);
        view->setGeometry(0, 0, 400, 200);
        list.Attach(view);
        list.InsertColumn(0, "name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "size", LVCFMT_LEFT, 90);
        for (int i = 0; i < rows; ++i) list.InsertItem(i, "row " + std::to_string(i));
        parent.show();
        QCoreApplication::processEvents();
    }
    int Selected() const { return list.GetNextItem(-1, LVNI_SELECTED); }
};

// Records the focus frames the view asks the style to draw.
class CFocusRecordingStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect)
            m_rects.push_back(option->rect);
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    mutable std::vector<QRect> m_rects;
};

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

QPoint DividerAfter(QHeaderView* header, int column) {
    return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) - 1,
                  header->height() / 2);
}

}  // namespace

TEST(ReportView, HomeEndAndPagesMoveTheSelectedRow) {
    ViewFixture f(100);
    std::vector<int> changed;
    f.list.OnItemChanged([&](const ListNotify& n) { changed.push_back(n.iItem); });
    f.view->setFocus();
    f.list.SetItemState(40, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // From the second column too: End and Home leave the column alone and change the row.
    f.view->setCurrentIndex(f.view->model()->index(40, 1));
    struct Step {
        Qt::Key key;
        int row;
    } const steps[] = {{Qt::Key_End, 99}, {Qt::Key_Home, 0},    {Qt::Key_PageDown, -1},
                       {Qt::Key_End, 99}, {Qt::Key_PageUp, -1}, {Qt::Key_Home, 0}};
    for (const Step& step : steps) {
        const int before = f.Selected();
        QTest::keyClick(f.view, step.key);
        if (step.row >= 0) {
            EXPECT_EQ(f.Selected(), step.row) << step.key;
        } else {
            EXPECT_NE(f.Selected(), before) << step.key;  // a page away
        }
        EXPECT_EQ(f.view->currentIndex().row(), f.Selected());
    }
    EXPECT_FALSE(changed.empty());
    EXPECT_EQ(changed.back(), 0);
}

TEST(ReportView, HomeAndEndInAnEmptyListDoNothing) {
    ViewFixture f(0);
    f.view->setFocus();
    QTest::keyClick(f.view, Qt::Key_End);
    QTest::keyClick(f.view, Qt::Key_Home);
    EXPECT_EQ(f.Selected(), -1);
}

TEST(ReportView, TheFocusMarkFramesTheWholeRow) {
    ViewFixture f(5);
    CFocusRecordingStyle style;
    f.view->setStyle(&style);
    f.view->setFocus(Qt::TabFocusReason);  // a keyboard focus change, which shows the mark
    f.list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    f.view->setCurrentIndex(f.view->model()->index(2, 1));
    style.m_rects.clear();
    f.view->grab();
    const QRect row = f.view->RowRect(2);
    EXPECT_EQ(row.width(), 120 + 90);
    ASSERT_EQ(style.m_rects.size(), 1u);  // one frame, no cell of its own
    EXPECT_EQ(style.m_rects.front(), row);

    f.view->clearFocus();
    style.m_rects.clear();
    f.view->grab();
    EXPECT_TRUE(style.m_rects.empty());
    f.view->setStyle(nullptr);
}

TEST(ReportView, DividersDragAndFitTheRowsInView) {
    ViewFixture f(0);
    const CString longText(200, 'W');
    for (int i = 0; i < 5000; ++i) f.list.InsertItem(i, i == 500 ? longText : CString("ab"));
    QCoreApplication::processEvents();
    QHeaderView* header = f.view->horizontalHeader();
    for (int column = 0; column < 2; ++column)
        EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Interactive);

    // Drag the first divider 30 pixels to the right.
    QWidget* viewport = header->viewport();
    const QPoint grip = DividerAfter(header, 0);
    SendMouse(viewport, QEvent::MouseButtonPress, grip, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, grip + QPoint(15, 0), Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseMove, grip + QPoint(30, 0), Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, grip + QPoint(30, 0), Qt::NoButton);
    EXPECT_EQ(header->sectionSize(0), 150);

    // A double click fits the rows in view: the long row below the view does not count...
    const int longWidth = f.view->fontMetrics().horizontalAdvance(QString(200, 'W'));
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, DividerAfter(header, 0));
    const int fitted = header->sectionSize(0);
    EXPECT_LT(fitted, 150);
    EXPECT_GE(fitted, f.view->fontMetrics().horizontalAdvance("ab"));
    // ...until it is in view.
    f.list.EnsureVisible(500);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, DividerAfter(header, 0));
    EXPECT_GE(header->sectionSize(0), longWidth);
}

namespace {

const std::string* NameOf(ItemData data) {
    return reinterpret_cast<const std::string*>(data);
}

int ByName(ItemData a, ItemData b, SortParam ascending) {
    const int order = MbsICmp(*NameOf(a), *NameOf(b));
    return ascending ? order : -order;
}

void NameKey(ItemData data, std::string& key) {
    AppendMbsICmpKey(*NameOf(data), key);
}

// Names from pieces that meet the compare's rules, with many equal under folding and many
// that share long beginnings (folders), so that ties and deep runs are common.
std::vector<std::string> MakeNames(size_t count) {
    static const char* const pieces[] = {
        "a",        "A",        "b",    "dir/", "DIR/", "\xb0\xa1", "\xb0\xa2",           "\x81",
        "\x81\x41", "\x81\x61", "\xff", "\x80", "~",    ".txt",     "longer-folder-name/"};
    std::mt19937 random(7);
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        std::string name;
        const size_t parts = 1 + random() % 6;
        for (size_t p = 0; p < parts; ++p) name += pieces[random() % std::size(pieces)];
        names.push_back(name);
    }
    return names;
}

std::vector<ItemData> Order(const CListCtrl& list) {
    std::vector<ItemData> order;
    for (int i = 0; i < list.GetItemCount(); ++i) order.push_back(list.GetItemData(i));
    return order;
}

}  // namespace

TEST(ReportView, KeyedSortGivesTheStableCompareSortsOrder) {
    EnsureQtApp();
    // Two lists with the same rows: one sorted by the compare, one by keys, through the same
    // sequence of directions, so that each sort starts from the order the last one left.
    // Runs above and below the radix cut; enough rows to be keyed and sorted in parts.
    const std::vector<std::string> names = MakeNames(70000);
    QWidget parent;
    CReportView* compared = new CReportView(LVS_REPORT | LVS_SINGLESEL, &parent);
    CReportView* keyed = new CReportView(LVS_REPORT | LVS_SINGLESEL, &parent);
    CListCtrl byCompare;
    CListCtrl byKey;
    byCompare.Attach(compared);
    byKey.Attach(keyed);
    for (CListCtrl* list : {&byCompare, &byKey}) {
        list->InsertColumn(0, "name", LVCFMT_LEFT, 100);
        for (const std::string& name : names)
            list->InsertCallbackItem(list->GetItemCount(), -1, reinterpret_cast<ItemData>(&name));
    }
    for (const bool ascending : {true, false, false, true, false}) {
        byCompare.SortItems(ByName, ascending ? 1 : 0);
        byKey.SortItemsByKey(0, NameKey, ascending);
        ASSERT_EQ(Order(byKey), Order(byCompare)) << "ascending " << ascending;
    }

    // New data in a row makes new keys.
    const std::string first = std::string(1, '\x01');
    byCompare.SetItemData(1234, reinterpret_cast<ItemData>(&first));
    byKey.SetItemData(1234, reinterpret_cast<ItemData>(&first));
    byCompare.SortItems(ByName, 1);
    byKey.SortItemsByKey(0, NameKey, true);
    EXPECT_EQ(Order(byKey), Order(byCompare));
    EXPECT_EQ(NameOf(byKey.GetItemData(0)), &first);
}

TEST(SortKeys, NumbersOrderAsSigned64BitValues) {
    const std::int64_t values[] = {
        INT64_MIN, INT64_MIN + 1, -(1ll << 32),  -1,       0, 1, 127, 128,
        1ll << 31, 1ll << 32,     INT64_MAX - 1, INT64_MAX};
    std::string previous;
    for (const std::int64_t value : values) {
        std::string key;
        AppendInt64Key(value, key);
        EXPECT_EQ(key.size(), 10u);
        EXPECT_EQ(key.find('\0'), std::string::npos) << value;
        EXPECT_TRUE(previous.empty() || previous < key) << value;
        previous = key;
    }
}

TEST(ReportView, KeyedSortKeepsTheSelectionOnItsRow) {
    ViewFixture f(0);
    const std::vector<std::string> names{"c", "B", "a", "b"};
    for (const std::string& name : names)
        f.list.InsertCallbackItem(f.list.GetItemCount(), -1, reinterpret_cast<ItemData>(&name));
    f.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // "c"
    ASSERT_TRUE(f.list.SortItemsByKey(0, NameKey, true));
    std::vector<std::string> sorted;
    for (ItemData data : Order(f.list)) sorted.push_back(*NameOf(data));
    EXPECT_EQ(sorted, (std::vector<std::string>{"a", "B", "b", "c"}));  // B before b: as inserted
    EXPECT_EQ(f.Selected(), 3);
}

TEST(ListCtrl, HandleAndViewMayGoInEitherOrder) {
    EnsureQtApp();
    auto parent = std::make_unique<QWidget>();
    CListCtrl list;
    list.Attach(new CReportView(LVS_REPORT, parent.get()));
    list.InsertColumn(0, "name", LVCFMT_LEFT, 100);
    list.InsertItem(0, "x");
    parent.reset();  // the window goes first: the handle lets go by itself
    EXPECT_EQ(list.GetView(), nullptr);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.InsertItem(0, "y"), -1);
}

// Rows appended at once are the rows that as many inserts at the end make, behind rows
// that hold texts of their own, and the view hears of them.
TEST(TypedListCtrl, AppendedRowsMatchInsertedOnes) {
    // A few rows, and enough that the append writes them in parts side by side.
    for (const int count : {3, 200000}) {
        ViewFixture inserted(2);
        ViewFixture appended(2);
        std::vector<std::uint8_t> raw(4 * static_cast<size_t>(count));
        for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i / 4 + 1);
        using Row = std::span<const std::uint8_t, 4>;
        CTypedListCtrl<Row> one;
        CTypedListCtrl<Row> many;
        one.Attach(inserted.view);
        many.Attach(appended.view);
        for (CTypedListCtrl<Row>* list : {&one, &many}) {
            list->SetItemText(1, 1, "own text");
            list->SetTextCallback([](int, int, std::optional<Row> row) {
                return row ? std::to_string((*row)[0]) : "";
            });
        }
        for (int i = 0; i < count; ++i)
            one.InsertCallbackItem(one.GetItemCount(), 2, Row(raw.data() + 4 * i, 4));
        many.AppendCallbackItems(count, 2, [&](int i) { return Row(raw.data() + 4 * i, 4); });
        QCoreApplication::processEvents();
        ASSERT_EQ(many.GetItemCount(), count + 2);
        EXPECT_EQ(appended.view->model()->rowCount(), count + 2);
        for (int item = 0; item < count + 2; ++item) {
            ASSERT_EQ(many.CListCtrl::GetItemData(item), one.CListCtrl::GetItemData(item)) << item;
            ASSERT_EQ(many.GetItemImage(item), one.GetItemImage(item)) << item;
        }
        for (int item : {0, 1, 2, count / 2, count + 1}) {
            EXPECT_EQ(many.GetItemText(item, 0), one.GetItemText(item, 0)) << item;
            EXPECT_EQ(many.GetItemText(item, 1), one.GetItemText(item, 1)) << item;
        }
        EXPECT_EQ(many.GetItemText(1, 1), "own text");
        EXPECT_EQ(many.GetItemText(4, 0), "3");
    }
}

TEST(TypedListCtrl, RowsCarryTypedValues) {
    ViewFixture f(0);
    CTypedListCtrl<std::span<const std::uint8_t, 4>> bytes;
    bytes.Attach(f.view);
    const std::uint8_t raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    bytes.SetTextCallback([](int, int, std::optional<std::span<const std::uint8_t, 4>> row) {
        return row ? std::to_string((*row)[3]) : CString("none");
    });
    bytes.InsertCallbackItem(0, -1, std::span<const std::uint8_t, 4>(raw + 4, 4));
    bytes.InsertItem(1, "own");  // no item data
    ASSERT_TRUE(bytes.GetItemData(0));
    EXPECT_EQ(bytes.GetItemData(0)->data(), raw + 4);
    EXPECT_FALSE(bytes.GetItemData(1));
    EXPECT_EQ(bytes.GetItemText(0, 0), "8");
    EXPECT_EQ(bytes.GetItemText(0, 1), "8");
    EXPECT_EQ(bytes.GetItemText(1, 1), "none");
}
