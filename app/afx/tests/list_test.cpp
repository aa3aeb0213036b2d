/*
 * Exercises the list and tree controls through their real Qt widgets. Rows and items go in through
 * the CListCtrl and CTreeCtrl calls, clicks are sent with QTest, and the parent window's
 * notification handlers write what they receive to one shared log. The tests compare that log with
 * expected lines, so it is cleared between steps. The data number stored on an item identifies it
 * in the log and in the sort comparison, because its row can change. One test builds its controls
 * from a dialog template and hands the list to a second object.
 */
#include "app/afx/afx_dlg.h"
#include "app/afx/afx_list.h"
#include "app/afx/qt/peer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Both host windows below append to this log. It outlives a single test, so a test that follows
// another clears it before its first check.
std::vector<std::string> lstLog;

struct LstRow {
    const char *name;
    const char *size;
};
// The rows are picked so that the two sort orders differ, and so that sizes must be compared as
// numbers: as text "10" would come before "2". An item's data is its index in this table.
const LstRow kLstRows[] = {{"cherry", "3"}, {"apple", "10"}, {"banana", "2"}};

// A window holding a report list that sorts itself by the clicked column.
class LstHost : public CWnd {
public:
    CListCtrl list;
    int sortColumn = 0;

    // The first two arguments are the data of the two items, which here are indexes into kLstRows,
    // not row positions. The third is the host pointer that OnColumnClick hands to SortItems. A
    // negative result puts the first item earlier: for column 1, apple against banana gives 10 - 2
    // = 8, so banana comes first.
    static int CALLBACK_compare(LPARAM a, LPARAM b, LPARAM self)
    {
        const LstRow &x = kLstRows[a], &y = kLstRows[b];
        if (reinterpret_cast<LstHost *>(self)->sortColumn == 1)
            return std::atoi(x.size) - std::atoi(y.size);
        return std::string(x.name).compare(y.name);
    }
    void OnColumnClick(NMHDR *header, LRESULT *result)
    {
        auto *nm = reinterpret_cast<NMLISTVIEW *>(header);
        lstLog.push_back("column " + std::to_string(nm->iSubItem));
        // Must be set before SortItems, since the comparison reads it back through the host
        // pointer.
        sortColumn = nm->iSubItem;
        list.SortItems(&CALLBACK_compare, reinterpret_cast<DWORD_PTR>(this));
        *result = 0;
    }
    void OnItemChanged(NMHDR *header, LRESULT *)
    {
        auto *nm = reinterpret_cast<NMLISTVIEW *>(header);
        // The exclusive or keeps only the bits that changed, so a notification about focus alone
        // logs nothing. Going from 0 to selected and focused logs one "selected" line. The item
        // data has to be a valid index into kLstRows by the time a selection changes.
        if ((nm->uNewState ^ nm->uOldState) & LVIS_SELECTED)
            lstLog.push_back(std::string(kLstRows[nm->lParam].name) +
                             ((nm->uNewState & LVIS_SELECTED) ? " selected" : " unselected"));
    }
    DECLARE_MESSAGE_MAP()
};
// The number 1021 has to match the id given to list.Create, or the notifications find no handler.
BEGIN_MESSAGE_MAP(LstHost, CWnd)
    ON_NOTIFY(LVN_COLUMNCLICK, 1021, OnColumnClick)
    ON_NOTIFY(LVN_ITEMCHANGED, 1021, OnItemChanged)
END_MESSAGE_MAP()

std::vector<std::string> lstShown(CListCtrl &list)
{
    std::vector<std::string> names;
    // Reads the Qt widget instead of asking the control, so the result is what is displayed, from
    // the top row down. A star marks a selected row.
    auto *widget = static_cast<QTreeWidget *>(list.Peer()->widget.data());
    for (int i = 0; i < widget->topLevelItemCount(); ++i)
        names.push_back(widget->topLevelItem(i)->text(0).toStdString() +
                        (widget->topLevelItem(i)->isSelected() ? "*" : ""));
    return names;
}

TEST(AfxListCtrl, AReportListSortsByTheClickedColumnAndKeepsTheSelection)
{
    // The cases run in this order on one list. Sorting by size gives 2, 3, 10, hence banana,
    // cherry, apple; sorting by name then starts from that order.
    struct CASE {
        int column;
        std::vector<std::string> shown;
    } cases[] = {
        {1, {"banana*", "cherry", "apple"}},
        {0, {"apple", "banana*", "cherry"}},
    };
    LstHost host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 300, 200}, 0));
    ASSERT_TRUE(host.list.Create(WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, CRect{0, 0, 300, 200}, &host, 1021));
    host.ShowWindow(SW_SHOW);
    EXPECT_EQ(host.list.InsertColumn(0, "Name", LVCFMT_LEFT, 120), 0);
    EXPECT_EQ(host.list.InsertColumn(1, "Size", LVCFMT_RIGHT, 80), 1);
    for (int i = 0; i < 3; ++i) {
        int at = host.list.InsertItem(i, kLstRows[i].name);
        EXPECT_EQ(at, i);
        host.list.SetItemText(at, 1, kLstRows[i].size);
        // The index travels with the item when a sort moves it, which lets the test recognise
        // banana in whatever row it ends up.
        host.list.SetItemData(at, DWORD_PTR(i));
    }
    EXPECT_EQ(host.list.GetItemText(1, 1), "10");
    EXPECT_EQ(host.list.GetItemCount(), 3);

    // The user picks banana.
    auto *widget = static_cast<QTreeWidget *>(host.list.Peer()->widget.data());
    // Lets Qt lay out the shown window first, so that the rectangle below is where the row really
    // is.
    QApplication::processEvents();
    QRect banana = widget->visualItemRect(widget->topLevelItem(2));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, banana.center());
    EXPECT_EQ(lstLog, std::vector<std::string>{"banana selected"});
    EXPECT_EQ(host.list.GetSelectedCount(), 1u);

    for (const CASE &c : cases) {
        lstLog.clear();
        QHeaderView *header = widget->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(c.column) + 5, header->height() / 2));
        // The column line has to be the only one: moving rows during the sort must not be reported
        // as a selection change.
        EXPECT_EQ(lstLog, std::vector<std::string>{"column " + std::to_string(c.column)}) << c.column;
        EXPECT_EQ(lstShown(host.list), c.shown) << c.column;
        // Starting from -1 includes row 0 in the search. Banana is in row 0 after the first case
        // and in row 1 after the second.
        int selected = host.list.GetNextItem(-1, LVNI_SELECTED);
        ASSERT_GE(selected, 0);
        EXPECT_EQ(host.list.GetItemData(selected), DWORD_PTR(2)) << c.column;
        EXPECT_EQ(host.list.GetItemText(selected, 0), "banana");
        EXPECT_EQ(host.list.GetItemText(selected, 1), "2");
    }

    // The program's own selection is reported too, and positions walk it.
    lstLog.clear();
    // The last case left the rows in name order, so row 0 is apple. The list was made without
    // LVS_SINGLESEL, so banana stays selected beside it.
    host.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(lstLog, std::vector<std::string>{"apple selected"});
    POSITION pos = host.list.GetFirstSelectedItemPosition();
    std::vector<int> rows;
    // GetNextSelectedItem returns the row at pos and moves pos on to the next selected one. It
    // becomes null after the last, which ends the loop.
    while (pos != nullptr)
        rows.push_back(host.list.GetNextSelectedItem(pos));
    EXPECT_EQ(rows, (std::vector<int>{0, 1}));
    EXPECT_EQ(lstShown(host.list), (std::vector<std::string>{"apple*", "banana*", "cherry"}));
    EXPECT_TRUE(host.list.DeleteItem(0));
    EXPECT_EQ(host.list.GetSelectedCount(), 1u);
    // Two rows are left after the deletion, so row 5 does not exist. The call must answer FALSE,
    // and reading row 7 must give an empty text.
    EXPECT_FALSE(host.list.DeleteItem(5));
    EXPECT_EQ(host.list.GetItemText(7, 0), "");
}

// A template's list view, subclassed by an object of the program: the
// items are the window's, whichever object asks.
const DLG_ITEM_TEMPLATE kLstItems[] = {
    {WC_LISTVIEW, 1021, "List1", LVS_REPORT | LVS_SINGLESEL, 4, 4, 120, 80},
    {WC_TREEVIEW, 1022, "", TVS_HASBUTTONS | TVS_LINESATROOT, 130, 4, 80, 80},
};
const DLG_TEMPLATE kLstTemplate = {6280, "Lists", 0, 0, 0, 220, 100, "Tahoma", 8, kLstItems, 2};

TEST(AfxListCtrl, ATemplatesListKeepsItsItemsForTheObjectThatSubclassesIt)
{
    CWnd host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 400, 200}, 0));
    ASSERT_TRUE(AfxCreateDlgItems(&host, &kLstTemplate));
    // The cast proves that the WC_LISTVIEW entry of the template was made as a CListCtrl and not
    // as a plain window.
    auto *made = dynamic_cast<CListCtrl *>(host.GetDlgItem(1021));
    ASSERT_NE(made, nullptr);
    made->InsertColumn(0, "Operations", LVCFMT_LEFT, 122);
    made->InsertItem(0, "+++");
    CListCtrl mine;
    // From here the host answers with this object for id 1021. The column and row were added
    // through the earlier object, so finding them here shows that they stayed with the window.
    ASSERT_TRUE(mine.SubclassDlgItem(1021, &host));
    EXPECT_EQ(host.GetDlgItem(1021), &mine);
    EXPECT_EQ(mine.GetItemCount(), 1);
    EXPECT_EQ(mine.GetItemText(0, 0), "+++");
    EXPECT_EQ(mine.GetColumnWidth(0), 122);
    EXPECT_NE(dynamic_cast<CTreeCtrl *>(host.GetDlgItem(1022)), nullptr);
}

// A window holding a tree that logs its notifications and refuses to
// select items whose data is 99.
class TreHost : public CWnd {
public:
    CTreeCtrl tree;
    // A result of 1 refuses the selection, and then no TVN_SELCHANGED follows: the "refused" step
    // below expects only "changing to 99".
    void OnSelChanging(NMHDR *header, LRESULT *result)
    {
        auto *nm = reinterpret_cast<NMTREEVIEW *>(header);
        lstLog.push_back("changing to " + std::to_string(nm->itemNew.lParam));
        *result = nm->itemNew.lParam == 99 ? 1 : 0;
    }
    void OnSelChanged(NMHDR *header, LRESULT *)
    {
        auto *nm = reinterpret_cast<NMTREEVIEW *>(header);
        // The old item's data reads 0 when nothing was selected before, as in "changed 0 to 2".
        // The suffix tells a click from a SelectItem call.
        lstLog.push_back("changed " + std::to_string(nm->itemOld.lParam) + " to " + std::to_string(nm->itemNew.lParam) +
                         (nm->action == TVC_BYMOUSE ? " by mouse" : ""));
    }
    void OnExpanded(NMHDR *header, LRESULT *)
    {
        auto *nm = reinterpret_cast<NMTREEVIEW *>(header);
        // The action is what was done to the item, not what was asked for: the TVE_TOGGLE step
        // below is logged as "shut".
        lstLog.push_back("expanded " + std::to_string(nm->itemNew.lParam) +
                         (nm->action == TVE_EXPAND ? " open" : " shut"));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TreHost, CWnd)
    ON_NOTIFY(TVN_SELCHANGING, 1022, OnSelChanging)
    ON_NOTIFY(TVN_SELCHANGED, 1022, OnSelChanged)
    ON_NOTIFY(TVN_ITEMEXPANDED, 1022, OnExpanded)
END_MESSAGE_MAP()

TEST(AfxTreeCtrl, ItemsInsertExpandSelectAndNotifyWithTheirData)
{
    lstLog.clear();
    TreHost host;
    ASSERT_TRUE(host.Create(nullptr, CRect{0, 0, 300, 300}, 0));
    ASSERT_TRUE(host.tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect{0, 0, 300, 300}, &host, 1022));
    host.ShowWindow(SW_SHOW);
    CTreeCtrl &tree = host.tree;
    HTREEITEM layer = tree.InsertItem("Layer");
    tree.SetItemData(layer, 1);
    HTREEITEM lensB = tree.InsertItem("gamma", layer);
    HTREEITEM lensA = tree.InsertItem("alpha", layer, TVI_FIRST);
    HTREEITEM locked = tree.InsertItem("beta", layer, TVI_SORT);  // between the two
    tree.SetItemData(lensA, 2);
    tree.SetItemData(lensB, 3);
    tree.SetItemData(locked, 99);
    EXPECT_EQ(tree.GetCount(), 4u);
    // The address of the host is no item's handle. The tree has to notice that and answer null
    // instead of using it as an item.
    EXPECT_EQ(tree.InsertItem("orphan", reinterpret_cast<HTREEITEM>(&host)), nullptr);  // no such parent

    // The children in order, by navigation.
    std::vector<std::string> order;
    for (HTREEITEM h = tree.GetChildItem(layer); h != nullptr; h = tree.GetNextSiblingItem(h))
        order.push_back(tree.GetItemText(h));
    EXPECT_EQ(order, (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(tree.GetParentItem(lensB), layer);
    EXPECT_EQ(tree.GetRootItem(), layer);
    EXPECT_TRUE(tree.ItemHasChildren(layer));

    // The steps build on one another and cannot be reordered. The click needs the branch opened by
    // the first step, and "changed 2 to 3" needs the selection made by the second. A null selected
    // item skips the selection checks.
    struct STEP {
        const char *name;
        std::function<void()> act;
        std::vector<std::string> log;
        HTREEITEM selected;
    } steps[] = {
        {"expand", [&] { EXPECT_TRUE(tree.Expand(layer, TVE_EXPAND)); }, {"expanded 1 open"}, nullptr},
        {"select", [&] { EXPECT_TRUE(tree.SelectItem(lensA)); }, {"changing to 2", "changed 0 to 2"}, lensA},
        {"refused", [&] { EXPECT_FALSE(tree.SelectItem(locked)); }, {"changing to 99"}, lensA},
        {"by mouse",
         [&] {
             auto *widget = static_cast<QTreeWidget *>(tree.Peer()->widget.data());
             CRect r;
             ASSERT_TRUE(tree.GetItemRect(lensB, &r, TRUE));
             // GetItemRect answers in the tree widget's coordinates while the click goes to its
             // viewport, so the viewport's offset is taken off the centre point.
             QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                               QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) - widget->viewport()->pos());
         },
         {"changing to 3", "changed 2 to 3 by mouse"}, lensB},
        {"collapse", [&] { EXPECT_TRUE(tree.Expand(layer, TVE_TOGGLE)); }, {"expanded 1 shut"}, lensB},
    };
    QApplication::processEvents();
    for (const STEP &s : steps) {
        lstLog.clear();
        s.act();
        EXPECT_EQ(lstLog, s.log) << s.name;
        if (s.selected != nullptr) {
            EXPECT_EQ(tree.GetSelectedItem(), s.selected) << s.name;
            EXPECT_EQ(tree.GetItemState(s.selected, TVIS_SELECTED), UINT(TVIS_SELECTED)) << s.name;
        }
    }
    EXPECT_EQ(tree.GetItemData(lensB), DWORD_PTR(3));

    // Deleting the selected item forgets its handle and its children's.
    EXPECT_TRUE(tree.DeleteItem(layer));
    // The three children go with their parent, so the count falls from 4 to 0. The old child
    // handles are then used on purpose: they must be recognised as gone.
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetItemText(lensA), "");
    EXPECT_FALSE(tree.SetItemData(lensB, 4));
}

} // namespace
