/*
 * Drives a SECTreeCtrl by direct calls and checks the rows, node states, notifications and styles
 * that result. The fixture hangs the tree under a window that records notification codes, then
 * inserts A with child A1 and grandchild A1x, and B beside A. Nothing is expanded at that point,
 * so a test begins with rows A and B and must expand nodes before it works with deeper rows. The
 * rows() helper reads the list side of the control, while the handles address the tree side; most
 * checks compare the two after a change. A handle held by the fixture goes stale once a test
 * deletes its node.
 */
#include "app/controls/tests/controls_fixture.h"

#include "app/controls/sec_tree_ctrl.h"

#include <cstring>

namespace controls_test {
namespace {

// The tree's parent: records the tree notifications and may refuse an
// expansion.
class TREE_PARENT : public CWnd {
public:
    // Grows from creation on, set-up included, so a test that compares the whole list clears it
    // first.
    std::vector<UINT> codes;
    // Answers TVN_ITEMEXPANDING with 1, which stops a collapse as well as an expansion.
    bool refuseExpanding = false;

    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT *pResult) override
    {
        // NMHDR is the first member of the notification structures, so the code can be read before
        // the full type is known.
        auto *hdr = reinterpret_cast<NMHDR *>(lParam);
        codes.push_back(hdr->code);
        *pResult = hdr->code == TVN_ITEMEXPANDING && refuseExpanding ? 1 : 0;
        // TRUE marks the notification as handled, so the sender takes *pResult as the answer.
        return TRUE;
    }
};

class SecTree : public ControlsFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the inherited dialog is used as the parent window
        // just below.
        ControlsFixture::SetUp();
        ASSERT_TRUE(parent.Create(nullptr, "", WS_CHILD | WS_VISIBLE, {0, 0, 400, 300}, &dialog, 1059));
        ASSERT_TRUE(tree.Create(WS_VISIBLE, {0, 0, 300, 200}, &parent, 1022));
        // Without a parent argument a node goes to the top level, after those already there; B
        // therefore follows A.
        a = tree.InsertItem("A");
        a1 = tree.InsertItem("A1", a);
        a1x = tree.InsertItem("A1x", a1);
        b = tree.InsertItem("B");
    }
    // The rows' labels, top to bottom.
    std::vector<std::string> rows() const
    {
        // Goes from row number to node to text, so the result shows the list's order and leaves
        // out nodes that have no row.
        std::vector<std::string> labels;
        for (int row = 0; row < tree.GetItemCount(); ++row)
            labels.push_back(tree.GetItemText(tree.GetItemFromRow(row)));
        return labels;
    }
    using LABELS = std::vector<std::string>;

    // Declared before the tree, so it is destroyed after it and outlives the child control.
    TREE_PARENT parent;
    SECTreeCtrl tree;
    HSECNODE a = nullptr, a1 = nullptr, a1x = nullptr, b = nullptr;
};

TEST_F(SecTree, ChildrenOfCollapsedParentsGetRowsOnlyWhenExpanded)
{
    EXPECT_EQ(rows(), (LABELS{"A", "B"}));
    EXPECT_FALSE(tree.IsItemVisible(a1));
    // Drops the codes recorded so far; the exact comparison below then sees this one expansion.
    parent.codes.clear();
    ASSERT_TRUE(tree.Expand(a, TVE_EXPAND));
    EXPECT_EQ(rows(), (LABELS{"A", "A1", "B"}));
    EXPECT_EQ(parent.codes, (std::vector<UINT>{TVN_ITEMEXPANDING, TVN_ITEMEXPANDED}));
    // A1 is still collapsed here, so the toggle expands it.
    ASSERT_TRUE(tree.Expand(a1, TVE_TOGGLE));
    EXPECT_EQ(rows(), (LABELS{"A", "A1", "A1x", "B"}));
    ASSERT_TRUE(tree.Expand(a, TVE_COLLAPSE));
    EXPECT_EQ(rows(), (LABELS{"A", "B"}));
    EXPECT_TRUE(tree.IsExpanded(a1)) << "a collapsed parent's children keep their own state";
    ASSERT_TRUE(tree.Expand(a, TVE_EXPAND));
    EXPECT_EQ(rows(), (LABELS{"A", "A1", "A1x", "B"}));
    EXPECT_FALSE(tree.Expand(b, TVE_EXPAND)) << "no children";

    // TVN_ITEMEXPANDING is sent before a collapse too, so the refusal leaves the four rows as they
    // were.
    parent.refuseExpanding = true;
    EXPECT_FALSE(tree.Expand(a, TVE_COLLAPSE));
    EXPECT_EQ(rows(), (LABELS{"A", "A1", "A1x", "B"}));
}

TEST_F(SecTree, CollapsingMovesTheFocusOffHiddenRows)
{
    struct CASE {
        const char *name;
        // Points at the fixture's handle, which is read when the case runs.
        HSECNODE *collapse;
        HSECNODE *focus;
        std::vector<int> selected;
        // Row numbers, here and in selected, are counted after the collapse; -2 means the focus
        // row is not checked.
        int focusRow;
    };
    // Fully expanded, the rows are A 0, A1 1, A1x 2, B 3. Collapsing A1 removes row 2, so a
    // focused A1x hands over to A1 at row 1, while a focused B keeps the focus and moves from row
    // 3 to row 2.
    const CASE cases[] = {
        {"row 0 collapsed over the focused child: nothing selected", &a, &a1x, {}, -2},
        {"a lower row takes the focus", &a1, &a1x, {1}, 1},
        {"the focus elsewhere stays", &a1, &b, {2}, 2},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left A or A1 collapsed; these two calls bring back all four
        // rows whichever it was.
        tree.Expand(a, TVE_EXPAND);
        tree.Expand(a1, TVE_EXPAND);
        // -1 matches no row, so the whole selection goes and none of it leaks in from the previous
        // case.
        tree.DeselectAllExcept(-1);
        ASSERT_TRUE(tree.SelectItem(*c.focus));
        ASSERT_TRUE(tree.Expand(*c.collapse, TVE_COLLAPSE));
        std::vector<int> selected;
        for (int row = 0; row < tree.GetItemCount(); ++row)
            if (tree.IsSelected(row))
                selected.push_back(row);
        EXPECT_EQ(selected, c.selected);
        if (c.focusRow != -2) {
            EXPECT_EQ(tree.GetFocusItem(), c.focusRow);
        }
    }
}

TEST_F(SecTree, InsertionPlacesAndParents)
{
    struct CASE {
        const char *name;
        HSECNODE parent, after;
        bool made;
        LABELS children;  // of A, afterwards
    };
    tree.Expand(a, TVE_EXPAND);
    // A starts each case with the single child A1. B is a top-level node and A1x a child of A1, so
    // neither can serve as the place to insert after among A's children, and nothing is made.
    const CASE cases[] = {
        {"first", a, SECTreeCtrl::First(), true, {"new", "A1"}},
        {"last", a, SECTreeCtrl::Last(), true, {"A1", "new"}},
        {"sort goes last", a, SECTreeCtrl::Sort(), true, {"A1", "new"}},
        {"after a child", a, a1, true, {"A1", "new"}},
        {"after a node that is no child", a, b, false, {"A1"}},
        {"after a grandchild", a, a1x, false, {"A1"}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        HSECNODE made = tree.InsertItem("new", c.parent, c.after);
        EXPECT_EQ(made != nullptr, c.made);
        LABELS children;
        // Follows the sibling links instead of the rows, so it checks the tree's own order.
        for (HSECNODE n = tree.GetChildItem(a); n != nullptr; n = tree.GetNextSiblingItem(n))
            children.push_back(tree.GetItemText(n));
        EXPECT_EQ(children, c.children);
        // Removes the new node so that the next case finds A1 alone again.
        if (made != nullptr)
            tree.DeleteItem(made);
    }
    EXPECT_EQ(tree.GetParentItem(a), SECTreeCtrl::Root()) << "a top-level node's parent is the root handle";
    EXPECT_EQ(tree.GetParentItem(a1x), a1);
}

TEST_F(SecTree, MakeItemVisibleExpandsEveryCollapsedAncestor)
{
    // A, A1 and A1x are all collapsed, so one call has to expand three levels.
    HSECNODE deep = tree.InsertItem("A1x deep", a1x);
    ASSERT_FALSE(tree.IsItemVisible(deep));
    ASSERT_TRUE(tree.MakeItemVisible(deep));
    EXPECT_TRUE(tree.IsExpanded(a));
    EXPECT_TRUE(tree.IsExpanded(a1));
    EXPECT_TRUE(tree.IsExpanded(a1x));
    EXPECT_EQ(rows(), (LABELS{"A", "A1", "A1x", "A1x deep", "B"}));
}

TEST_F(SecTree, HandlesAreCheckedAgainstTheLiveNodesAndLabelsCopiedWithinBounds)
{
    // A node that is not this tree's (another tree's, or one deleted) is
    // refused without being read.
    CTreeItemNode stranger;
    stranger.text = {false, "stranger"};
    tree.Expand(a, TVE_EXPAND);
    // The handle keeps its old value after the deletion. It may only be passed to calls that look
    // it up among the live nodes before reading through it.
    HSECNODE gone = tree.InsertItem("gone", a);
    ASSERT_TRUE(tree.DeleteItem(gone));
    char buffer[20];
    for (HSECNODE node : {&stranger, gone}) {
        EXPECT_FALSE(tree.IsLiveNode(node));
        // -1 tells a refused node from an empty copy, which returns 0 as in the last size case
        // below.
        EXPECT_EQ(tree.GetItemText(node, buffer, int(sizeof buffer)), -1);
        EXPECT_EQ(tree.GetItemText(node), "");
        EXPECT_FALSE(tree.SetItemText(node, "x"));
        // A bad handle is refused both as the parent and, in the next call, as the node to insert
        // after.
        EXPECT_EQ(tree.InsertItem("child", node), nullptr);
        EXPECT_EQ(tree.InsertItem("after", a, node), nullptr);
        EXPECT_FALSE(tree.Expand(node, TVE_EXPAND));
        EXPECT_FALSE(tree.DeleteItem(node));
        EXPECT_EQ(tree.GetRowOfItem(node), -1);
    }
    EXPECT_EQ(stranger.text.text, "stranger");

    struct CASE {
        int size;
        const char *copied;
        int length;
    };
    // The size counts the terminator and the returned length does not: 4 just holds "A1x", 3 cuts
    // it to "A1", and 1 leaves room for the terminator alone. 19 is the largest size that still
    // leaves one byte of the 20 to check.
    const CASE cases[] = {{19, "A1x", 3}, {4, "A1x", 3}, {3, "A1", 2}, {1, "", 0}};
    for (const CASE &c : cases) {
        // The filler makes a byte written at buffer[size] visible.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(tree.GetItemText(a1x, buffer, c.size), c.length) << c.size;
        EXPECT_STREQ(buffer, c.copied) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "nothing written past the buffer";
    }
}

TEST_F(SecTree, DeletingANodeTakesItsSubtreeAndTheirRows)
{
    // Expands A and A1, so the deletion has rows of the subtree to take away.
    tree.MakeItemVisible(a1x);
    ASSERT_EQ(rows(), (LABELS{"A", "A1", "A1x", "B"}));
    ASSERT_TRUE(tree.DeleteItem(a1));
    EXPECT_EQ(rows(), (LABELS{"A", "B"}));
    EXPECT_FALSE(tree.IsLiveNode(a1x));
    EXPECT_EQ(tree.GetChildItem(a), nullptr);
    ASSERT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetItemCount(), 0);
    EXPECT_FALSE(tree.IsLiveNode(b));
    EXPECT_NE(tree.InsertItem("again"), nullptr) << "a new root";
}


TEST_F(SecTree, SelectedAndShownNodesAreWalkedFromAnyNode)
{
    // Rows: A, A1, A1x, B; A1x and B selected.
    tree.MakeItemVisible(a1x);
    tree.DeselectAllExcept(-1);
    // TRUE adds the row to the selection; row 2 stays selected when row 3 is added.
    tree.SelectItem(2, TRUE);
    tree.SelectItem(3, TRUE);
    EXPECT_EQ(tree.GetFirstSelectedItem(), a1x);
    EXPECT_EQ(tree.GetNextSelectedItem(a1x), b);
    EXPECT_EQ(tree.GetNextSelectedItem(b), nullptr);
    EXPECT_EQ(tree.GetPrevSelectedItem(b), a1x);
    EXPECT_EQ(tree.GetPrevSelectedItem(a1x), nullptr);
    // A node without a row starts from the nearest shown node.
    tree.Expand(a1, TVE_COLLAPSE);  // A1x loses its row, and its selection
    HSECNODE hidden = a1x;
    EXPECT_EQ(tree.GetNextSelectedItem(hidden), b) << "from A1, the shown node before it";
    tree.SelectItem(0, TRUE);
    EXPECT_EQ(tree.GetPrevSelectedItem(hidden), a) << "from B, the shown node after it";

    // The rows are now A, A1, B. From the hidden A1x the walk back finds A1, the same answer as
    // from B.
    EXPECT_EQ(tree.GetPrevVisibleItem(b), a1);
    EXPECT_EQ(tree.GetPrevVisibleItem(hidden), a1);
    EXPECT_EQ(tree.GetPrevVisibleItem(a), nullptr);
    EXPECT_EQ(tree.GetLastVisibleItem(), b);
    // A1 is the first child of A, the top-level ancestor of A1x; from the root handle the answer
    // is the first top-level node.
    EXPECT_EQ(tree.GetTopLevelFirstChild(a1x), a1);
    EXPECT_EQ(tree.GetTopLevelFirstChild(SECTreeCtrl::Root()), a);
    EXPECT_EQ(tree.GetLastChildItem(SECTreeCtrl::Root()), b);
    EXPECT_TRUE(tree.HasNestedItems());
    // Takes A1x along, leaving A and B with no children.
    tree.DeleteItem(a1);
    EXPECT_FALSE(tree.HasNestedItems());
}

TEST_F(SecTree, HiddenNodesLoseTheirRowsWithTheirDescendants)
{
    tree.MakeItemVisible(a1x);
    ASSERT_EQ(rows(), (LABELS{"A", "A1", "A1x", "B"}));
    ASSERT_TRUE(tree.SetItemHidden(a1, TRUE));
    EXPECT_EQ(rows(), (LABELS{"A", "B"}));
    EXPECT_TRUE(tree.IsItemHidden(a1x)) << "hidden with its parent";
    EXPECT_EQ(tree.GetFirstHiddenItem(), a1);
    // The walk gives nodes with a hidden flag of their own: A1x counts as hidden through A1, yet
    // is passed over.
    EXPECT_EQ(tree.GetNextHiddenItem(a1), nullptr);
    ASSERT_TRUE(tree.SetItemHidden(b, TRUE));
    EXPECT_EQ(rows(), (LABELS{"A"})) << "a top-level node's row goes only while it is hidden";
    EXPECT_EQ(tree.GetNextHiddenItem(a1), b);
    // Expansion states survive hiding, so A1x gets its row back together with A1.
    tree.SetItemHidden(a1, FALSE);
    tree.SetItemHidden(b, FALSE);
    EXPECT_EQ(rows(), (LABELS{"A", "A1", "A1x", "B"}));
    EXPECT_FALSE(tree.SetItemHidden(SECTreeCtrl::Root(), TRUE));
}

TEST_F(SecTree, DisplayFlagsCountAncestorsAndRowsFollowThem)
{
    tree.MakeItemVisible(a1x);
    const auto flagsOf = [&](HSECNODE node) {
        TVITEM item;
        item.hItem = reinterpret_cast<HTREEITEM>(node);
        // A start value that is no valid answer, so a call that left it alone would show.
        UINT value = 0xDEAD;
        EXPECT_TRUE(tree.GetNodeDisplayFlags(&item, &value, SEC_NODE_DISABLED | SEC_NODE_HIDDEN, FALSE));
        return value;
    };
    TVITEM item;
    item.hItem = reinterpret_cast<HTREEITEM>(a1);
    ASSERT_TRUE(tree.SetNodeDisplayFlags(&item, SEC_NODE_DISABLED, SEC_NODE_DISABLED));
    EXPECT_EQ(flagsOf(a1x), UINT(SEC_NODE_DISABLED)) << "an ancestor's flag counts";
    EXPECT_EQ(flagsOf(a), 0u);
    // Through the row: its node's flags.
    LVITEM row;
    // A1x carries no flag itself; the gray row flag comes from the disabled bit on A1.
    row.iItem = tree.GetRowOfItem(a1x);
    UINT value = 0;
    ASSERT_TRUE(tree.GetItemDisplayFlags(&row, &value, SEC_DISPLAY_GRAY, FALSE));
    EXPECT_EQ(value, UINT(SEC_DISPLAY_GRAY));
    row.iItem = tree.GetRowOfItem(a1);
    // The third argument is the mask: a bit named there but absent from the value is cleared, so
    // this sets hidden and clears disabled.
    ASSERT_TRUE(tree.SetItemDisplayFlags(&row, SEC_NODE_HIDDEN, SEC_NODE_HIDDEN | SEC_NODE_DISABLED));
    EXPECT_EQ(rows(), (LABELS{"A", "B"})) << "hiding through the row takes the rows";
    EXPECT_EQ(flagsOf(a1x), UINT(SEC_NODE_HIDDEN)) << "the disabled bit cleared with it";
    item.hItem = reinterpret_cast<HTREEITEM>(a1);
    ASSERT_TRUE(tree.SetNodeDisplayFlags(&item, 0, SEC_NODE_HIDDEN));
    EXPECT_EQ(rows(), (LABELS{"A", "A1", "A1x", "B"}));
    item.hItem = reinterpret_cast<HTREEITEM>(SECTreeCtrl::Root());
    EXPECT_FALSE(tree.SetNodeDisplayFlags(&item, SEC_NODE_HIDDEN, SEC_NODE_HIDDEN)) << "the root has no flags";

    // The styles change by their bits.
    tree.SetTreeStyles(TVS_HASBUTTONS | TVS_HASLINES, 0x4 | 0x2 | 0x1, TRUE);
    // Arguments are bits to remove and bits to add, first for the style and then for the extended
    // style: 0x7 without 0x1 and with 0x8 gives 0xE.
    tree.ModifyTreeStyles(TVS_HASLINES, TVS_LINESATROOT | TVS_EDITLABELS, 0x1, 0x8, TRUE);
    DWORD style = 0, ex = 0;
    tree.GetTreeStyles(&style, &ex);
    EXPECT_EQ(style, DWORD(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS));
    EXPECT_EQ(ex, 0x4u | 0x2u | 0x8u) << "a header, wrapped labels, tips, one selected row";
    EXPECT_FALSE(tree.IsMultiSelect());
    EXPECT_TRUE(tree.IsLabelWrap());
}

} // namespace
} // namespace controls_test
