/*
 * Drives a CListCtrl handle and checks both what it answers and what the Qt model and header of
 * the attached CReportView show. Rows go in through the handle; a cell's text is either stored
 * with its row or made by a callback from the row's item data. After inserts, pending events are
 * processed before the model is read. Steps within a test build on each other: row numbers,
 * selection and the order left by one sort are the starting point of the next check.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "tests/widgets/support/recording_host.h"
#include "widgets/image_list.h"
#include "widgets/list_ctrl.h"
#include "widgets/win_styles.h"

namespace {

// A report list on its own, as a dialog makes it.
struct QtApp {
    // A base class is built before the members of the class derived from it, so the application
    // exists by the time ListFixture constructs its QWidget, which Qt requires.
    QtApp() { EnsureQtApp(); }
};

// The parent widget owns the view, so `view` is a plain pointer and is never deleted here. Members
// are destroyed in reverse order: the handle goes first, while its view still lives, then the
// parent takes the view with it.
struct ListFixture : QtApp {
    QWidget parent;
    CReportView* view;
    CListCtrl list;
    ListFixture() {
        parent.resize(400, 300);
        view = new CReportView(
            LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, &parent);
        view->setGeometry(0, 0, 400, 300);
        list.Attach(view);
        list.InsertColumn(0, "name", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "size", LVCFMT_LEFT, 90);
    }
    // Runs the events queued so far, without waiting for later ones, so that the view and its
    // model catch up with rows inserted through the handle.
    void Flush() { QCoreApplication::processEvents(); }
};

// Compares by tens only: 31 and 32 both divide to 3 and tie, while 10 against 31 gives 1 - 3 = -2.
// The casts keep that difference signed. With `p` zero the sign flips, but a tie stays 0, so a
// stable sort keeps tied rows in place in both directions.
int BySizeTimesSign(ItemData a, ItemData b, SortParam p) {
    const long long order = static_cast<long long>(a / 10) - static_cast<long long>(b / 10);
    return static_cast<int>(p ? order : -order);
}

}  // namespace

TEST(ListCtrl, ColumnsRowsTextsDataAndImages) {
    ListFixture f;
    EXPECT_EQ(f.view->horizontalHeader()->sectionSize(0), 120);
    EXPECT_EQ(f.view->horizontalHeader()->sectionSize(1), 90);
    EXPECT_EQ(f.view->model()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "size");

    EXPECT_EQ(f.list.InsertItem(0, "b", 3), 0);
    EXPECT_EQ(f.list.InsertItem(5, "c"), 1);  // beyond the end appends
    // Inserting at 0 pushes "b" to row 1 and "c" to row 2; the checks below count on those places.
    EXPECT_EQ(f.list.InsertItem(0, "a", 2), 0);
    EXPECT_TRUE(f.list.SetItemText(0, 1, "10 "));
    EXPECT_TRUE(f.list.SetItemData(0, 0x1234));
    // A row or a column that does not exist is refused with false, and no row is added for it: the
    // count below is still 3.
    EXPECT_FALSE(f.list.SetItemText(7, 1, "x"));
    EXPECT_FALSE(f.list.SetItemText(0, 2, "no such column"));
    EXPECT_EQ(f.list.GetItemCount(), 3);
    EXPECT_EQ(f.list.GetItemText(0, 0), "a");
    EXPECT_EQ(f.list.GetItemText(0, 1), "10 ");
    EXPECT_EQ(f.list.GetItemText(1, 0), "b");
    EXPECT_EQ(f.list.GetItemText(1, 1), "");
    EXPECT_EQ(f.list.GetItemData(0), 0x1234u);
    // Item data that was never set reads as 0. The image number 3 was given to "b" at row 0 and
    // has moved to row 1 with it.
    EXPECT_EQ(f.list.GetItemData(1), 0u);
    EXPECT_EQ(f.list.GetItemImage(1), 3);
    f.Flush();
    EXPECT_EQ(f.view->model()->rowCount(), 3);
    EXPECT_EQ(f.view->model()->index(2, 0).data().toString(), "c");

    EXPECT_TRUE(f.list.DeleteAllItems());
    EXPECT_EQ(f.list.GetItemCount(), 0);
    EXPECT_EQ(f.view->model()->rowCount(), 0);
}

TEST(ListCtrl, CallbackRowsProduceTheirTextsOnDemand) {
    ListFixture f;
    f.list.SetTextCallback([](int, int subItem, ItemData data) {
        return subItem == 0 ? std::to_string(data) : CString("size");
    });
    // The row stores no text, only image 1 and the value 77; its first column becomes "77" when it
    // is asked for.
    EXPECT_EQ(f.list.InsertCallbackItem(0, 1, 77), 0);
    EXPECT_EQ(f.list.InsertItem(1, "own"), 1);  // a row with a text of its own
    EXPECT_EQ(f.list.GetItemText(0, 0), "77");
    EXPECT_EQ(f.list.GetItemText(0, 1), "size");
    EXPECT_EQ(f.list.GetItemText(1, 0), "own");
    EXPECT_EQ(f.list.GetItemText(1, 1), "size");  // cells without a text ask the callback
    f.Flush();
    EXPECT_EQ(f.view->model()->index(0, 0).data().toString(), "77");
}

TEST(ListCtrl, TwoMillionCallbackRows) {
    ListFixture f;
    constexpr int kRows = 2'000'000;
    f.list.SetTextCallback([](int, int, ItemData data) { return std::to_string(data); });
    // Announces the size before the rows come. It adds no rows itself: after the loop the count is
    // kRows, not twice that.
    f.list.SetItemCount(kRows);
    for (int i = 0; i < kRows; ++i)
        ASSERT_EQ(f.list.InsertCallbackItem(i, -1, static_cast<ItemData>(i)), i);
    EXPECT_EQ(f.list.GetItemCount(), kRows);
    f.Flush();
    EXPECT_EQ(f.view->model()->rowCount(), kRows);
    // The last row holds kRows - 1 = 1999999, and the callback ignores the column, so the second
    // column shows the number too.
    EXPECT_EQ(f.list.GetItemText(kRows - 1, 1), "1999999");
    EXPECT_TRUE(f.list.EnsureVisible(kRows - 1));
    EXPECT_TRUE(f.list.SetItemState(kRows - 1, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), kRows - 1);
}

TEST(ListCtrl, SelectionNotifiesAndNextSelectedItem) {
    ListFixture f;
    for (int i = 0; i < 5; ++i) f.list.InsertItem(i, std::to_string(i));
    std::vector<int> changed;
    // Registered after the inserts, so the record holds only what the state changes below cause.
    f.list.OnItemChanged([&](const ListNotify& n) { changed.push_back(n.iItem); });
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), -1);
    f.list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 2);
    // The search begins after the row it is given, so the selected row 2 does not find itself; -1
    // starts before the first row.
    EXPECT_EQ(f.list.GetNextItem(2, LVNI_SELECTED), -1);
    f.list.SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);  // single selection: 2 goes
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 4);
    // The mask names the bits to change and the state gives their new values, so 0 under
    // LVIS_SELECTED deselects the row.
    f.list.SetItemState(4, 0, LVIS_SELECTED);
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), -1);
    // Selecting 2 reports 2; selecting 4 reports 2 losing the selection and then 4 gaining it;
    // clearing 4 reports 4 again.
    EXPECT_EQ(changed, (std::vector<int>{2, 2, 4, 4}));
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_ALL), 0);
}

TEST(ListCtrl, MouseNotifications) {
    ListFixture f;
    f.parent.show();
    for (int i = 0; i < 3; ++i) f.list.InsertItem(i, std::to_string(i));
    f.Flush();
    std::vector<std::string> seen;
    // Builds one handler for each kind of event. `what` is copied into the inner lambda because
    // the outer call's parameter is gone when the handler runs; `seen` is shared by reference so
    // that the order across kinds is kept.
    auto record = [&](const char* what) {
        return [&seen, what](const ListNotify& n) {
            seen.push_back(std::string(what) + ":" + std::to_string(n.iItem) + "," +
                           std::to_string(n.iSubItem));
        };
    };
    f.list.OnColumnClick(record("column"));
    f.list.OnDblClk(record("dbl"));
    f.list.OnRClick(record("right"));
    QHeaderView* header = f.view->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionPosition(1) + 5, 5));
    const QRect row1 = f.view->visualRect(f.view->model()->index(1, 0));
    QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, {}, row1.center());
    QTest::mouseClick(f.view->viewport(), Qt::RightButton, {}, row1.center());
    // Three rows do not reach down to y = 290 in a view 300 high, so this double click meets no
    // row and reports -1 for both row and column.
    QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, {}, QPoint(row1.center().x(), 290));
    EXPECT_EQ(seen, (std::vector<std::string>{"column:-1,1", "dbl:1,0", "right:1,0", "dbl:-1,-1"}));
    // The double click selected the row under the pointer first.
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 1);
}

TEST(ListCtrl, TextsGivenAfterCallbackRowsStayWithTheirRows) {
    ListFixture f;
    f.list.SetTextCallback([](int, int, ItemData data) { return std::to_string(data); });
    for (int i = 0; i < 4; ++i) f.list.InsertCallbackItem(i, -1, static_cast<ItemData>(40 - i));
    f.Flush();
    // The first own text comes to a row in the middle, then a row with a text is inserted
    // before it and another appended.
    EXPECT_TRUE(f.list.SetItemText(2, 1, "own"));
    // The data stood as 40, 39, 38, 37, with "own" on 38 at row 2. This insert moves 38 to row 3,
    // and the append below takes row 5, though 9 was asked for.
    EXPECT_EQ(f.list.InsertItem(1, "new"), 1);
    f.list.SetItemData(1, 35);
    EXPECT_EQ(f.list.InsertItem(9, "last"), 5);
    f.list.SetItemData(5, 5);
    EXPECT_EQ(f.list.GetItemText(3, 1), "own");
    ASSERT_TRUE(f.list.SortItems(BySizeTimesSign, 1));
    // By tens, stable: 5, then 35, 39, 38, 37 as they stood, then 40; each row keeps its
    // texts and its callback cells.
    const std::vector<std::pair<std::string, std::string>> want = {
        {"last", "5"}, {"new", "35"}, {"39", "39"}, {"38", "own"}, {"37", "37"}, {"40", "40"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.list.GetItemText(i, 0), want[i].first) << i;
        EXPECT_EQ(f.list.GetItemText(i, 1), want[i].second) << i;
    }
}

TEST(ListCtrl, SortIsStableAndSelectionFollowsItsRow) {
    ListFixture f;
    // item data: size * 10 + tag; the tag shows the original order of equal sizes.
    const ItemData data[] = {31, 10, 32, 20, 11};
    for (int i = 0; i < 5; ++i) {
        f.list.InsertItem(i, std::to_string(data[i]));
        f.list.SetItemData(i, data[i]);
    }
    f.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // row "31"
    // The tens are 3, 1, 3, 2, 1, so the rows come out as 10, 11, 20, 31, 32, and the selected
    // "31" moves from row 0 to row 3.
    ASSERT_TRUE(f.list.SortItems(BySizeTimesSign, 1));
    std::vector<ItemData> order;
    for (int i = 0; i < 5; ++i) order.push_back(f.list.GetItemData(i));
    EXPECT_EQ(order, (std::vector<ItemData>{10, 11, 20, 31, 32}));
    EXPECT_EQ(f.list.GetItemText(3, 0), "31");  // texts move with their rows
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 3);
    // Starts from the ascending order. Ties keep their places, giving 31 before 32 and 10 before
    // 11; merely reversing the rows would give 32 before 31.
    f.list.SortItems(BySizeTimesSign, 0);
    order.clear();
    for (int i = 0; i < 5; ++i) order.push_back(f.list.GetItemData(i));
    EXPECT_EQ(order, (std::vector<ItemData>{31, 32, 20, 10, 11}));
    EXPECT_EQ(f.list.GetNextItem(-1, LVNI_SELECTED), 0);
    // Without a compare function the sort is refused.
    EXPECT_FALSE(f.list.SortItems(nullptr, 0));
}

TEST(ListCtrl, ImageListFeedsTheFirstColumn) {
    ListFixture f;
    CImageList images;
    EXPECT_FALSE(images.GetSafeHandle());
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR8, 1, 10));
    images.SetBkColor(QColor(255, 255, 255));
    QPixmap red(16, 16);
    red.fill(QColor(255, 0, 0, 0));  // fully transparent: shows the background colour
    EXPECT_EQ(images.Add(QIcon(red)), 0);
    QPixmap blue(16, 16);
    blue.fill(Qt::blue);
    EXPECT_EQ(images.Add(QIcon(blue)), 1);
    EXPECT_EQ(images.Add(QIcon()), -1);  // a null icon adds nothing
    EXPECT_EQ(images.GetImageCount(), 2);
    // The red pixmap has alpha 0, so the image comes back as the white background alone.
    EXPECT_EQ(images.GetImage(0).toImage().pixelColor(3, 3), QColor(255, 255, 255));
    EXPECT_EQ(images.GetImage(1).toImage().pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_TRUE(images.GetImage(2).isNull());

    f.list.SetImageList(&images, LVSIL_SMALL);
    EXPECT_EQ(f.list.GetImageList(LVSIL_SMALL), &images);
    f.list.InsertItem(0, "x", 1);
    // Only images 0 and 1 exist. The row is still inserted, but its decoration below is an invalid
    // variant rather than some other picture.
    f.list.InsertItem(1, "y", 9);
    f.Flush();
    const QVariant icon = f.view->model()->index(0, 0).data(Qt::DecorationRole);
    ASSERT_TRUE(icon.canConvert<QPixmap>());
    EXPECT_EQ(icon.value<QPixmap>().toImage().pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_FALSE(f.view->model()->index(1, 0).data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(f.view->model()->index(0, 1).data(Qt::DecorationRole).isValid());
}

// Without a view each call returns its failure value: -1 for an insert or a search, 0 for the
// count, false for the delete.
TEST(ListCtrl, DetachedHandleDoesNothing) {
    CListCtrl list;
    EXPECT_EQ(list.InsertItem(0, "x"), -1);
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), -1);
    EXPECT_FALSE(list.DeleteAllItems());
}
