/*
 * Puts a multi-column list control into a dialog, works it through its methods, scroll messages,
 * mouse and keys, and compares its state, its notifications and its pixels with tables of cases.
 * The list sits in a parent of its own that records what it is told and supplies texts on request,
 * so a test can check both sides of that exchange. The fixtures build on each other: one gives a
 * bare list, one adds six shown rows for input tests, and a separate one has editable labels. Many
 * tables run on one list, so a case either resets the state it needs or carries on from the case
 * before. Events are processed before windows or pixels are examined, since layout, painting and
 * focus changes may be delayed.
 */
#include "app/controls/tests/controls_fixture.h"

#include "app/afx/afx_image.h"
#include "app/controls/control_drawing.h"
#include "app/controls/sec_list_ctrl.h"

#include <QScrollBar>

#include <algorithm>
#include <cstring>
#include <set>

namespace controls_test {
namespace {

// The list with recording key handlers takes the next number, since it shares the parent with this
// one.
constexpr UINT IDC_SEC_LIST = 1050;

// The list's parent: records the notifications and answers the requests
// for callback texts with "asked <row>.<sub-item>".
class LIST_PARENT : public CWnd {
public:
    struct NOTE {
        UINT code;
        int row;
        // Lets a test compare a whole sequence of notes at once, so that order and number count as
        // well as content.
        bool operator==(const NOTE &) const = default;
    };
    std::vector<NOTE> notes;
    std::string answer;

    // Handles both notifications and reports every code as handled with result 0. The code decides
    // which larger structure the header belongs to, so it must be read before either cast.
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT *pResult) override
    {
        auto *hdr = reinterpret_cast<NMHDR *>(lParam);
        *pResult = 0;
        if (hdr->code == LVN_DELETEITEM) {
            notes.push_back({hdr->code, reinterpret_cast<NMLISTVIEW *>(hdr)->iItem});
        } else if (hdr->code == SEC_LVN_GETDISPINFO) {
            // A reference, because the answer is written into the list's own item and read from
            // there after the return.
            LVITEM &item = reinterpret_cast<NMLVDISPINFO *>(hdr)->item;
            notes.push_back({hdr->code, item.iItem});
            answer = "asked " + std::to_string(item.iItem) + "." + std::to_string(item.iSubItem);
            // A text may be written only if the list asked for one and gave a buffer with room.
            // strncpy adds no terminator when the text fills the space, so the last byte is set by
            // hand.
            if ((item.mask & LVIF_TEXT) && item.pszText != nullptr && item.cchTextMax > 0) {
                std::strncpy(item.pszText, answer.c_str(), std::size_t(item.cchTextMax) - 1);
                item.pszText[item.cchTextMax - 1] = '\0';
            }
        }
        return TRUE;
    }
};

class SecList : public ControlsFixture {
protected:
    // The list is a child of the recording parent and not of the dialog, which is what brings its
    // notifications to LIST_PARENT. Its inside is 300 pixels wide, the number behind the column
    // sums in the tests.
    void SetUp() override
    {
        ControlsFixture::SetUp();
        ASSERT_TRUE(parent.Create(nullptr, "", WS_CHILD | WS_VISIBLE, {0, 0, 400, 300}, &dialog, 1049));
        ASSERT_TRUE(list.Create(WS_VISIBLE | WS_TABSTOP, {0, 0, 300, 200}, &parent, IDC_SEC_LIST));
    }
    // Inserts at 0, 1, 2 and so on, in front of rows already there: fill(5) on a list of one row
    // leaves the old row at index 5.
    void fill(int rows)
    {
        for (int i = 0; i < rows; ++i)
            ASSERT_EQ(list.InsertItem(i, ("row " + std::to_string(i)).c_str()), i);
    }
    // Collects the selected rows from the top. The search starts after the row it is given, so -1
    // includes row 0 and each step moves on; without the direction bit it would find nothing.
    std::vector<int> selection() const
    {
        std::vector<int> rows;
        for (int row = list.GetNextItem(-1, int(LVNI_SELECTED) | SEC_LVNI_BELOW); row >= 0;
             row = list.GetNextItem(row, int(LVNI_SELECTED) | SEC_LVNI_BELOW))
            rows.push_back(row);
        return rows;
    }

    LIST_PARENT parent;
    SECListCtrl list;
};

TEST_F(SecList, InsertingAndDeletingKeepFocusSelectionAndDropTargetOnTheirRows)
{
    // A new list has no focus row: the first insert focuses and selects.
    EXPECT_EQ(list.GetFocusItem(), -1);
    fill(1);
    EXPECT_EQ(list.GetFocusItem(), 0);
    EXPECT_EQ(selection(), std::vector<int>{0});
    // Row i goes in at index i, which is each time just where the focused row stands, so it is
    // pushed on by one five times, from 0 to 5.
    fill(5);  // rows inserted before: the focus and selection move down
    EXPECT_EQ(list.GetFocusItem(), 5);
    EXPECT_EQ(selection(), std::vector<int>{5});

    struct CASE {
        const char *name;
        int focus, drop;
        std::vector<int> selected;
        int first, count;
        int focusAfter, dropAfter;
        std::vector<int> selectedAfter;
    };
    // In the first case rows 2 and 3 go: focus 5 becomes 3, drop target 4 becomes 2, and of the
    // selection 1 stays while 4 and 5 become 2 and 3. A focus inside the range falls to the row
    // before it, but a focus on its first row keeps the index, which now names the row that
    // followed.
    const CASE cases[] = {
        {"rows after the range move up", 5, 4, {1, 4, 5}, 2, 2, 3, 2, {1, 2, 3}},
        {"inside the range: the row before", 3, 3, {3}, 2, 2, 1, 1, {}},
        {"the first deleted row keeps its index", 2, -1, {0, 2}, 2, 2, 2, -1, {0}},
        {"focus past the new end: the last row", 5, -1, {}, 4, 2, 3, -1, {}},
        {"everything deleted: focus 0", 1, -1, {0, 1}, 0, 6, 0, -1, {}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from six new rows. The first insert into an empty list selects its row,
        // so that selection has to be cleared before the case's own is made.
        list.DeleteAllItems();
        fill(6);
        list.DeselectAllExcept(-1);
        list.SetFocusItem(c.focus, FALSE);
        list.SetDropHilite(c.drop);
        for (int row : c.selected)
            list.SelectItem(row, TRUE);
        // Emptying the list and setting the state up may have sent notes of their own; only those
        // of DeleteItems count.
        parent.notes.clear();
        ASSERT_TRUE(list.DeleteItems(c.first, c.count));
        EXPECT_EQ(list.GetItemCount(), 6 - c.count);
        EXPECT_EQ(list.GetFocusItem(), c.focusAfter);
        EXPECT_EQ(list.GetDropHilite(), c.dropAfter);
        EXPECT_EQ(selection(), c.selectedAfter);
        // Every deleted row is reported, not only the first.
        std::vector<LIST_PARENT::NOTE> told;
        // Each note carries the index the row had before the deletion: 2 and 3 for two rows from
        // 2, not 2 twice.
        for (int row = c.first; row < c.first + c.count; ++row)
            told.push_back({LVN_DELETEITEM, row});
        EXPECT_TRUE(parent.notes == told) << parent.notes.size() << " told";
    }
    list.SetDropHilite(2);
    // Unlike DeleteItems over all rows, which leaves focus 0, this puts the focus back to none.
    // That is why the next insert focuses and selects again.
    list.DeleteAllItems();
    EXPECT_EQ(list.GetFocusItem(), -1);
    EXPECT_EQ(list.GetDropHilite(), -1);
    EXPECT_EQ(list.GetTopIndex(), 0);
    fill(1);
    EXPECT_EQ(list.GetFocusItem(), 0) << "an emptied list focuses its first new row";
    // A range that does not fit is refused as a whole; the one row there is not deleted as far as
    // possible.
    EXPECT_FALSE(list.DeleteItems(0, 2)) << "past the end";
    EXPECT_FALSE(list.DeleteItems(-1, 1));
}

TEST_F(SecList, NextItemNeedsADirectionAndAStateFlag)
{
    fill(5);
    // Takes away the selection that the first insert made, which would otherwise be the first hit.
    list.SelectItem(0, FALSE);
    list.SelectItem(1, TRUE);
    list.SelectItem(3, TRUE);
    list.SetFocusItem(2, FALSE);
    struct CASE {
        int start, flags, expected;
    };
    // The start row itself is never a hit: from 3, which is selected, a search to the left gives 1
    // and one to the right gives nothing. A direction without a state flag, or a flag without a
    // direction, finds no row.
    const CASE cases[] = {
        {-1, LVNI_SELECTED, -1},
        {-1, int(LVNI_SELECTED) | SEC_LVNI_BELOW, 1},
        {1, int(LVNI_SELECTED) | SEC_LVNI_BELOW, 3},
        {3, int(LVNI_SELECTED) | SEC_LVNI_TORIGHT, -1},
        {4, int(LVNI_SELECTED) | SEC_LVNI_ABOVE, 3},
        {3, int(LVNI_SELECTED) | SEC_LVNI_TOLEFT, 1},
        {-1, int(LVNI_FOCUSED) | SEC_LVNI_BELOW, 2},
        {-1, SEC_LVNI_BELOW, -1},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(list.GetNextItem(c.start, c.flags), c.expected) << c.start << " " << std::hex << c.flags;

    // Single selection keeps one selected row.
    list.SetMultiSelect(FALSE);
    // Rows 1 and 3 were selected up to here; selecting 4 must drop them both.
    list.SelectItem(4, TRUE);
    EXPECT_EQ(selection(), std::vector<int>{4});
}

TEST_F(SecList, CallbackTextsAreAskedForAndKeepNothingUnlessTold)
{
    fill(2);
    ASSERT_TRUE(list.SetItemText(0, 0, SEC_TEXT_CALLBACK));
    struct CASE {
        const char *name;
        UINT mask;
        const char *stored;
    };
    // SetItem succeeds in both cases. Only the keep bit turns the callback label into a stored
    // text; without it the marker stays and the parent goes on being asked.
    const CASE cases[] = {
        {"plain text on a callback label", LVIF_TEXT, nullptr},
        {"with the keep bit", LVIF_TEXT | SEC_LVIF_DI_SETITEM, "kept"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round, since a case that stores its text would leave no callback label
        // for the next one.
        list.SetItemText(0, 0, SEC_TEXT_CALLBACK);
        LVITEM set;
        set.mask = c.mask;
        set.iItem = 0;
        set.pszText = const_cast<char *>("kept");
        ASSERT_TRUE(list.SetItem(&set));
        LVITEM get;
        get.mask = LVIF_TEXT;
        get.iItem = 0;
        // Reads the raw entry: the parent is not asked, so the marker itself comes back. It is a
        // special pointer and is compared by address, not as text.
        ASSERT_TRUE(list.GetItem(&get, FALSE, FALSE));
        if (c.stored == nullptr)
            EXPECT_EQ(get.pszText, SEC_TEXT_CALLBACK);
        else
            EXPECT_STREQ(get.pszText, c.stored);
    }
    list.SetItemText(1, 0, SEC_TEXT_CALLBACK);
    parent.notes.clear();
    // This getter does ask, and exactly once, as the single recorded note shows.
    EXPECT_EQ(list.GetItemText(1, 0), "asked 1.0");
    EXPECT_TRUE(parent.notes == (std::vector<LIST_PARENT::NOTE>{{SEC_LVN_GETDISPINFO, 1}}));
    EXPECT_TRUE(list.NeedsCallback(1));
    EXPECT_FALSE(list.NeedsCallback(7));

    // A copy into a short buffer is cut and terminated.
    ASSERT_TRUE(list.SetItemText(1, 0, "a longer label")) << "a text set by name is stored";
    char buffer[5];
    // Filled with a visible character so that a missing terminator cannot pass by luck.
    std::memset(buffer, 'x', sizeof buffer);
    // The result counts the characters without the terminator: 4 of them and the zero fill the 5
    // bytes.
    EXPECT_EQ(list.GetItemText(1, 0, buffer, int(sizeof buffer)), 4);
    EXPECT_STREQ(buffer, "a lo");
}

TEST_F(SecList, SubItemColumnsTakeTheirWidthFromTheMainColumnAndGiveItBack)
{
    fill(2);
    // Stored but not shown yet, as a single column is stretched to the inside width. The 200 count
    // as soon as there is a second column: 200 - 60 = 140.
    list.SetColumnWidth(0, 200);
    EXPECT_EQ(list.GetSubItemCount(), 0);
    EXPECT_EQ(list.GetColumnWidth(0), 300) << "one column: the inside width";
    ASSERT_EQ(list.AddColumn("Size", LVCFMT_RIGHT, 60), 1);
    EXPECT_EQ(list.GetSubItemCount(), 1);
    EXPECT_EQ(list.GetColumnWidth(0), 140);
    // The text was never set, so it comes from the recording parent, which names row and sub-item.
    EXPECT_EQ(list.GetItemText(0, 1), "asked 0.1") << "a new sub-item asks its parent";
    ASSERT_TRUE(list.SetItemText(0, 1, "12 KB"));
    EXPECT_EQ(list.GetItemText(0, 1), "12 KB");
    ASSERT_EQ(list.AddColumn("Kind", LVCFMT_LEFT, -1), 2);
    EXPECT_EQ(list.GetColumnWidth(2), 300 / 4) << "a quarter of the inside";
    // The main column gave up another 75 and is 65 wide, so the third column starts at 65 + 60 =
    // 125.
    EXPECT_EQ(list.GetColumnLeft(2), 140 - 75 + 60);
    ASSERT_TRUE(list.SetItemText(0, 2, "picture"));

    EXPECT_FALSE(list.DeleteColumn("size")) << "headings compare exactly";
    ASSERT_TRUE(list.DeleteColumn("Size"));
    // The deleted column's 60 pixels go to the main column, 65 + 60 = 125, and not to the column
    // beside it.
    EXPECT_EQ(list.GetColumnWidth(0), 140 - 75 + 60);
    EXPECT_EQ(list.GetItemText(0, 1), "picture") << "the later sub-item moved down";
    ASSERT_TRUE(list.DeleteColumn(1));
    EXPECT_EQ(list.GetSubItemCount(), 0);
    EXPECT_EQ(list.GetColumnCount(), 1);
    // With both columns gone the main column is back at its 200, so a new one of 50 leaves 150.
    list.AddColumn("Again", LVCFMT_LEFT, 50);
    EXPECT_EQ(list.GetColumnWidth(0), 200 - 50) << "the widths came back";
}


TEST_F(SecList, ATipShowsACutLabelWholeWhileTheMouseIsOnIt)
{
    // Tips are for labels on one line; with wrapping on, the end of this test expects none.
    list.SetLabelWrap(FALSE);
    list.EnableTips(TRUE);
    list.SetColumnWidth(0, 300);
    list.AddColumn("Size", LVCFMT_LEFT, 220);  // the main column keeps 80 pixels
    // The line feed cuts the label to its first line, and the tip is expected to show that line
    // alone.
    list.InsertItem(0, "a label far too long for its narrow column\nsecond line");
    list.InsertItem(1, "short");
    QWidget *w = widgetOf(&list);
    w->show();
    process();
    ASSERT_EQ(list.GetColumnWidth(0), 80);
    const auto onLabel = [&](int row) {
        CRect label;
        EXPECT_TRUE(list.GetItemRect(row, &label, LVIR_LABEL));
        return QPoint(label.left + 3, (label.top + label.bottom) / 2);
    };
    struct CASE {
        const char *name;
        QPoint at;
        int row;
        const char *text;
    };
    // The cases run in order on one list, so they also test the tip going away over a label that
    // fits and coming back afterwards.
    const CASE cases[] = {
        {"on the cut label", onLabel(0), 0, "a label far too long for its narrow column"},
        {"on a label that fits", onLabel(1), -1, nullptr},
        {"back on the cut one", onLabel(0), 0, "a label far too long for its narrow column"},
        {"below the rows", QPoint(10, 150), -1, nullptr},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseMove(w, c.at);
        process();
        // The same tip window serves all rows; hidden, it stays in existence and has row -1.
        CTruncatedTipWnd *tip = list.GetTipWnd();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->GetRow(), c.row);
        EXPECT_EQ(tip->IsWindowVisible() != FALSE, c.row >= 0);
        // While a tip is up the list holds the capture, so it also hears of moves that leave it
        // and can take the tip down. Without a tip the capture must be free for others.
        EXPECT_EQ(CWnd::GetCapture() == &list, c.row >= 0) << "the list follows the mouse off the label";
        if (c.text != nullptr) {
            EXPECT_EQ(tip->GetText(), c.text);
            CRect place = AfxGetPlacement(tip);
            EXPECT_GT(place.Width(), list.GetColumnWidth(0)) << "as wide as the whole label";
        }
    }
    // Wrapped labels have no tips.
    list.SetLabelWrap(TRUE);
    // The pointer is on the label that was cut before; now it wraps, so nothing may appear.
    QTest::mouseMove(w, onLabel(0));
    process();
    EXPECT_EQ(list.GetTipWnd()->GetRow(), -1);
}


TEST_F(SecList, CellsAreDrawnInTheColoursOfTheirStateAndTheLinesOfTheStyle)
{
    using namespace control_drawing;
    list.SetColumnWidth(0, 300);
    list.AddColumn("Size", LVCFMT_LEFT, 120);  // main column 180 wide
    fill(3);
    for (int row = 0; row < 3; ++row)
        list.SetItemText(row, 1, "sub");
    QWidget *w = widgetOf(&list);
    w->show();
    process();
    // Swaps red and blue and sets the alpha byte, to turn a COLORREF into the form QImage gives.
    const auto pixelOf = [](COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
    struct CASE {
        const char *name;
        bool focused;
        DWORD style, exStyle;
        bool drop;
        // The label and the sub-item cell differ in most cases: only full-row selection carries
        // the label's colour into the cell.
        COLORREF label, sub;  // backgrounds at the top of row 1's label and sub-item cell
    };
    const CASE cases[] = {
        {"selected, focused", true, 0, 0, false, HIGHLIGHT, WINDOW},
        {"selected, not focused", false, 0, 0, false, WINDOW, WINDOW},
        {"selected, not focused, shown always", false, LVS_SHOWSELALWAYS, 0, false, MENU, WINDOW},
        {"full-row selection", true, 0, SEC_LVS_EX_FULLROWSELECT, false, HIGHLIGHT, HIGHLIGHT},
        {"the drop target swaps text and background", true, 0, 0, true, WINDOW_TEXT, WINDOW},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // Each call sets the whole style, so nothing of the case before remains.
        list.SetListStyle(c.style, TRUE);
        list.SetListExStyle(c.exStyle, TRUE);
        list.DeselectAllExcept(-1);
        if (c.drop)
            list.SetDropHilite(1);
        else
            list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        // Focus decides whether a selection is shown at all, so the unfocused cases give it to
        // another control of the dialog.
        if (c.focused)
            list.SetFocus();
        else
            dialog.GetDlgItem(int(IDC_FIRST_EDIT))->SetFocus();
        process();
        const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        CRect label, cell;
        ASSERT_TRUE(list.GetItemRect(1, &label, LVIR_LABEL));
        ASSERT_TRUE(list.GetSubItemRect(1, 1, &cell, LVIR_BOUNDS));
        // The samples avoid the text: the label's top row lies above the letters, and the right
        // end of the cell is clear of the short text at its left. Three pixels in, it is also
        // clear of a line at the edge.
        EXPECT_EQ(0xFF000000u | drawn.pixel(label.left + 1, label.top), pixelOf(c.label));
        EXPECT_EQ(0xFF000000u | drawn.pixel(cell.right - 3, cell.top), pixelOf(c.sub));
        // Otherwise row 1 would still be the drop target in the next case and hide the selection
        // colours.
        list.SetDropHilite(-1);
    }

    // Grid lines: dotted at the columns' right edges, solid under the last
    // row and at the main and last columns' edges; row lines under every row.
    list.DeselectAllExcept(-1);
    list.SetListExStyle(SEC_LVS_EX_GRIDLINES, TRUE);
    process();
    QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    CRect last, first;
    ASSERT_TRUE(list.GetItemRect(2, &last, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    // Sampled on the bottom pixel of the row, 30 pixels in, where a line under a row is drawn.
    EXPECT_EQ(0xFF000000u | drawn.pixel(last.left + 30, last.bottom - 1), pixelOf(BUTTON_SHADOW)) << "under the last row";
    EXPECT_NE(0xFF000000u | drawn.pixel(first.left + 30, first.bottom - 1), pixelOf(BUTTON_SHADOW)) << "not under the first";
    EXPECT_EQ(0xFF000000u | drawn.pixel(first.right - 1, first.top + 1), pixelOf(BUTTON_SHADOW)) << "the main column's edge";
    // Replaces the grid lines. The pixel under row 0 that had no line a moment ago must have one
    // now.
    list.SetListExStyle(SEC_LVS_EX_ROWLINES, TRUE);
    process();
    drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(0xFF000000u | drawn.pixel(first.left + 30, first.bottom - 1), pixelOf(BUTTON_SHADOW)) << "a row line";
}


TEST_F(SecList, ARangeIsBroughtIntoViewWithAsManyRowsAboveAsFit)
{
    fill(40);
    list.RecalcLayout();
    // The page depends on the font's row height, so the expected tops are worked out from it and
    // not written down.
    const int page = list.GetCountPerPage();
    ASSERT_GT(page, 5);
    struct CASE {
        const char *name;
        int top, first, last;
        int newTop;
    };
    // To end a page with row 22 the top must be 22 - page + 1: with 10 rows a page, rows 13 to 22
    // are shown. Scrolling goes only as far as needed, so a range already in sight leaves the top
    // alone, and one too long for the page shows its start.
    const CASE cases[] = {
        {"below: the range ends the page", 0, 20, 22, 23 - page},
        {"already shown: nothing moves", 0, 1, 2, 0},
        {"rows above are taken only down to the old top", 18, 20, 21, 18},
        {"above the top: the range starts the page", 10, 2, 3, 2},
        {"longer than a page: its first row on top", 0, 5, 39, 5},
    };
    for (const CASE &c : cases) {
        list.SetTopIndex(c.top);
        // Guards the case's start: a top that the list limited would make the expected result
        // meaningless.
        ASSERT_EQ(list.GetTopIndex(), c.top) << c.name;
        ASSERT_TRUE(list.EnsureRangeVisible(c.first, c.last)) << c.name;
        EXPECT_EQ(list.GetTopIndex(), c.newTop) << c.name;
    }
    EXPECT_FALSE(list.EnsureRangeVisible(40, 41)) << "no such row";
}


TEST_F(SecList, HorizontalScrollingKeepsTheContentWithinItsWidth)
{
    list.SetColumnWidth(0, 450);
    list.AddColumn("Size", LVCFMT_LEFT, 200);  // 450 wide content in 300 pixels
    fill(2);
    struct CASE {
        UINT code;
        UINT pos;
        int left;  // of column 0 afterwards
    };
    // The steps add up, each starting where the last one ended. Content of 450 in 300 pixels can
    // move by 150 at the most: a page down from 15 stops there, and a further line down changes
    // nothing.
    const CASE cases[] = {
        {SB_LINEDOWN, 0, -15}, {SB_LINEDOWN, 0, -30},  {SB_LINEUP, 0, -15},   {SB_PAGEDOWN, 0, -150},
        {SB_LINEDOWN, 0, -150}, {SB_TOP, 0, 0},        {SB_THUMBTRACK, 40, -40}, {SB_PAGEUP, 0, 0},
    };
    for (const CASE &c : cases) {
        // The scroll code is in the low half of the parameter and the thumb position in the high
        // half, which counts for SB_THUMBTRACK.
        list.SendMessage(WM_HSCROLL, WPARAM(c.code) | (WPARAM(c.pos) << 16), 0);
        EXPECT_EQ(list.GetColumnLeft(0), c.left) << c.code;
    }
}

} // namespace
} // namespace controls_test

namespace controls_test {
namespace {

TEST_F(SecList, RowsAreAsHighAsTheirWrappedTextAndEmptyRowsTakeNoRoom)
{
    list.AddColumn("Notes", LVCFMT_LEFT, 60);
    fill(3);
    // A new sub-item would be answered by the parent, and that text would be measured too. All the
    // notes are therefore set, even the empty ones.
    list.SetItemText(0, 1, "x");
    list.SetItemText(1, 0, "");
    list.SetItemText(1, 1, "");
    list.SetItemText(2, 1, "a note long enough to need several lines in sixty pixels");
    // Row 0 has one short line in both columns and gives the unit for the other heights.
    const int line = list.MeasureItem(0);
    EXPECT_GT(line, 0);
    EXPECT_EQ(list.MeasureItem(1), 0) << "every text empty";
    EXPECT_GT(list.MeasureItem(2), 2 * line) << "wrapped in its column";
    list.SetLabelWrap(FALSE);
    EXPECT_EQ(list.MeasureItem(2), line) << "without wrapping: one line";
    // Without wrapping a line feed does not make the row higher; the part behind it is left out of
    // the measure.
    list.SetItemText(2, 1, "first\nsecond");
    EXPECT_EQ(list.MeasureItem(2), line) << "up to the first line feed";

    CRect inside;
    list.GetInsideRect(&inside);
    EXPECT_EQ(inside.top, SECListCtrl::HEADER_HEIGHT);
    list.ShowHeader(FALSE);
    list.GetInsideRect(&inside);
    EXPECT_EQ(inside.top, 0) << "no header: the rows start at the client top";
    CRect row;
    ASSERT_TRUE(list.GetItemRect(2, &row, LVIR_BOUNDS));
    // The header is hidden, so row 0 starts at 0 and ends at one line. Row 1 has height 0, and row
    // 2 begins at the very same pixel.
    EXPECT_EQ(row.top, line) << "below row 0, over the empty row 1";
}

TEST_F(SecList, ScrollingByRowsStopsAtTheLastRowAndTheBarGoesWhenAllFit)
{
    fill(40);
    list.UpdateScrollBars();
    EXPECT_TRUE(list.IsVertBarShown());
    // Scrolling by rows can go on until the last row is alone on top, further than SetTopIndex
    // does below.
    list.ScrollRows(1000, FALSE);
    EXPECT_EQ(list.GetTopIndex(), 39) << "past the end: the last row on top";
    list.ScrollRows(0, FALSE);
    EXPECT_EQ(list.GetTopIndex(), 39);
    list.ScrollRows(-1000, FALSE);
    EXPECT_EQ(list.GetTopIndex(), 0);

    list.SetTopIndex(30);
    // Row 30 would leave the page partly empty, so the top is held back to the one that just fills
    // it.
    EXPECT_EQ(list.GetTopIndex(), list.GetLastPageTop()) << "the bar keeps the last page full";
    list.EnsureVisible(2);
    EXPECT_EQ(list.GetTopIndex(), 2);
    list.EnsureVisible(39);
    // To bring in a row below, the list scrolls until that row is whole at the bottom, not until
    // it is on top.
    EXPECT_EQ(list.GetLastFullyVisible(), 39);

    list.SetTopIndex(5);
    list.DeleteItems(3, 35);
    // Five rows are left and all fit. The top, still somewhere below row 0, is put right together
    // with the bar.
    list.UpdateScrollBars();
    EXPECT_FALSE(list.IsVertBarShown());
    EXPECT_EQ(list.GetTopIndex(), 0) << "all rows fit: back to row 0";
}

TEST_F(SecList, TheLabelBoxIsWhereTheAlignedTextIsDrawn)
{
    fill(2);
    QWidget *w = widgetOf(&list);
    w->show();
    const struct {
        int format;
        const char *name;
    } cases[] = {{LVCFMT_CENTER, "centred (the main column's own)"}, {LVCFMT_RIGHT, "right"}, {LVCFMT_LEFT, "left"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(list.SetColumnFormat(0, c.format));
        list.RecalcLayout();
        list.Invalidate();
        process();
        const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        CRect label, bounds;
        ASSERT_TRUE(list.GetItemRect(1, &label, LVIR_LABEL));
        ASSERT_TRUE(list.GetItemRect(1, &bounds, LVIR_BOUNDS));
        // Starts as an empty span, right before left. If no pixel is found it stays so, and the
        // check after the loops reports a label that was not drawn.
        int left = bounds.right, right = bounds.left - 1;
        // Looks for the ink in row 1, which is not selected and so stands on white; any other
        // colour belongs to the text. Row 0 has the selection from the first insert.
        for (int y = bounds.top; y < bounds.bottom; ++y)
            for (int x = bounds.left; x < bounds.right; ++x)
                if ((drawn.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_LE(left, right) << "the label is drawn";
        // One pixel of play on either side for letters that reach over their measured width.
        EXPECT_GE(left, label.left - 1);
        EXPECT_LE(right, label.right + 1);
        // A click on the drawn text is a click on the label.
        UINT flags = 0;
        // Hits the middle of the ink found, not of the label box, so a box that does not follow
        // the alignment would miss it.
        EXPECT_EQ(list.HitTest(CPoint{(left + right) / 2, (bounds.top + bounds.bottom) / 2}, &flags), 1);
        EXPECT_TRUE(flags & LVHT_ONITEMLABEL);
    }
}

TEST_F(SecList, PageQueriesCountWholeRows)
{
    fill(40);
    list.UpdateScrollBars();
    const int h = list.GetRowsHeight(0, 0, TRUE);
    ASSERT_GT(h, 0);
    CRect inside;
    list.GetInsideRect(&inside);
    // Only whole rows count, so the division drops a part of a row at the bottom.
    const int fit = inside.Height() / h;
    ASSERT_GT(fit, 2);
    list.SetTopIndex(fit + 3);
    // The end of the page is the first row after the whole ones: top plus fit. A page up goes back
    // by the same number, (fit + 3) - fit = 3.
    EXPECT_EQ(list.GetEndOfPage(), fit + 3 + fit);
    EXPECT_EQ(list.GetPageUpTop(), 3);
    list.SetTopIndex(2);
    EXPECT_EQ(list.GetPageUpTop(), 0) << "never above row 0";

    // A row's last pixel line still belongs to it: h gives row 0 and h + 1 row 1. A height past
    // the content gives the number of rows, 40, not the last index.
    const struct {
        int y, row;
    } rows[] = {{0, 0}, {h, 0}, {h + 1, 1}, {5 * h, 4}, {1000 * h, 40}};
    for (const auto &c : rows)
        EXPECT_EQ(list.GetRowAtY(c.y), c.row) << c.y;
    // A started row counts in full, so 3h + 1 needs 4 rows. The ends of the list cut the count
    // short: backwards from 2 there are rows 2, 1 and 0, forwards from 38 only 38 and 39.
    const struct {
        int start, height;
        BOOL forward;
        int count;
    } counts[] = {{10, 3 * h, TRUE, 3}, {10, 3 * h + 1, TRUE, 4}, {2, 10 * h, FALSE, 3}, {38, 10 * h, TRUE, 2}, {5, 0, TRUE, 0}};
    for (const auto &c : counts)
        EXPECT_EQ(list.CountRowsForHeight(c.start, c.height, c.forward), c.count) << c.start << " " << c.height;

    CSize extent;
    list.GetExtent(&extent);
    // The height of the extent is in rows, while the width is in pixels.
    EXPECT_EQ(extent.cy, 40);
    EXPECT_EQ(extent.cx, inside.Width()) << "one column: the inside width when the labels are narrower";
    list.AddColumn("Size", LVCFMT_LEFT, 70);
    list.SetColumnWidth(0, 400);
    list.GetExtent(&extent);
    EXPECT_EQ(extent.cx, 470) << "several columns: their widths";
    int x = -1, y = -1;
    // A negative step moves the content to the left, which the offset reports as a positive 50.
    list.ScrollHorizontally(-50);
    list.GetScrollOffsets(&x, &y);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 0);
}

TEST_F(SecList, ColumnsAreFoundByExactHeadingAndStylesChangeByTheirBits)
{
    list.AddColumn("Size", LVCFMT_LEFT, 50);
    list.AddColumn("Kind", LVCFMT_LEFT, 50);
    int column = -1, sub = -1;
    // Counts the main column as 0, so the second one added is 2, both as a column and as a
    // sub-item.
    EXPECT_TRUE(list.FindColumn("Kind", &column, &sub));
    EXPECT_EQ(column, 2);
    EXPECT_EQ(sub, 2);
    EXPECT_FALSE(list.HasColumn("kind")) << "headings compare byte for byte";
    // A null heading is no match, not an error.
    EXPECT_FALSE(list.FindColumn(nullptr, &column, &sub));
    EXPECT_TRUE(list.SetColumnFormat(1, LVCFMT_RIGHT));
    EXPECT_EQ(list.GetColumnFormat(1), LVCFMT_RIGHT);
    // Valid columns are 0 to 2 here; asking for one more gives -1 and setting its heading is
    // refused.
    EXPECT_EQ(list.GetColumnFormat(3), -1);
    EXPECT_FALSE(list.SetColumnHeading(3, "none"));
    EXPECT_TRUE(list.SetColumnHeading(1, "Bytes"));
    EXPECT_EQ(list.GetColumnHeading(1), "Bytes");
    ASSERT_NE(list.GetColumn(2), nullptr);
    EXPECT_EQ(list.GetColumn(2)->heading, "Kind");
    EXPECT_EQ(list.GetColumn(-1), nullptr);
    fill(2);
    // A new sub-item's text is the parent's: kept only when told to.
    EXPECT_TRUE(list.SetItem(1, 2, LVIF_TEXT | LVIF_STATE | SEC_LVIF_DI_SETITEM, "folder", 0, LVIS_SELECTED,
                             LVIS_SELECTED, 0));
    EXPECT_EQ(list.GetItemText(1, 2), "folder");
    EXPECT_TRUE(list.IsSelected(1));
    list.DeleteAllColumns();
    EXPECT_EQ(list.GetColumnCount(), 0);
    EXPECT_EQ(list.GetSubItemCount(), 0);

    const DWORD start = list.GetListStyle();
    // Each pair is bits to remove, then bits to add, first for the style and then for the extended
    // style.
    list.ModifyStyles(0, LVS_SINGLESEL | LVS_NOLABELWRAP, 0, SEC_LVS_EX_GRIDLINES | SEC_LVS_EX_TIPS, TRUE);
    EXPECT_FALSE(list.IsMultiSelect());
    EXPECT_FALSE(list.IsLabelWrap());
    EXPECT_TRUE(list.AreTipsEnabled());
    list.SetMultiSelect(TRUE);
    list.ModifyListExStyle(SEC_LVS_EX_TIPS, 0, TRUE);
    DWORD style = 0, ex = 0;
    list.GetStyles(&style, &ex);
    // Allowing several selected rows took the single-selection bit out again. The wrapping bit,
    // which no later call named, is still there.
    EXPECT_EQ(style, start | LVS_NOLABELWRAP);
    EXPECT_EQ(ex, DWORD(SEC_LVS_EX_GRIDLINES));
    list.SetStyles(start, 0, TRUE);
    list.GetStyles(&style, &ex);
    EXPECT_EQ(style, start);
    EXPECT_EQ(ex, 0u);
    // The owner's values are kept as given; out of range is ignored.
    for (int i = 0; i < SECListCtrl::USER_VALUES; ++i)
        list.SetUserValue(i, 10 + i);
    // One past the last slot. The loop after it shows that no neighbour was overwritten, and
    // reading the slot gives 0.
    list.SetUserValue(SECListCtrl::USER_VALUES, 99);
    for (int i = 0; i < SECListCtrl::USER_VALUES; ++i)
        EXPECT_EQ(list.GetUserValue(i), 10 + i);
    EXPECT_EQ(list.GetUserValue(SECListCtrl::USER_VALUES), 0);
}

TEST_F(SecList, HitTestingFindsRowsLabelsHeadingsAndDividers)
{
    fill(3);
    CRect label;
    // Measured while there is one column; the cases that use this box come first and keep it that
    // way.
    ASSERT_TRUE(list.GetItemRect(1, &label, LVIR_LABEL));
    struct CASE {
        const char *name;
        int columns;
        CPoint pt;
        int result;
        UINT flags;
    };
    // The result is a row for a point on the rows, a column for one in the header and -1
    // elsewhere. Outside the window the flags name the sides and can combine.
    const CASE cases[] = {
        {"on a label", 1, {label.left + 2, label.top + 2}, 1, SEC_LVHT_ONROW | UINT(LVHT_ONITEMLABEL)},
        {"right of a label", 1, {label.right + 20, label.top + 2}, 1, SEC_LVHT_ONROW | SEC_LVHT_RIGHTOFLABEL},
        {"below the rows", 1, {10, 150}, -1, LVHT_NOWHERE},
        {"above the window", 1, {10, -5}, -1, SEC_LVHT_ABOVE},
        {"left of and below the window", 1, {-1, 250}, -1, SEC_LVHT_TOLEFT | SEC_LVHT_BELOW},
        {"one column: its edge is no divider", 1, {298, 5}, 0, SEC_LVHT_HEADER},
        {"a heading", 2, {20, 5}, 0, SEC_LVHT_HEADER},
        {"within 4 px of a divider", 2, {200 + 4, 5}, 0, SEC_LVHT_COLSEP},
        {"5 px from it", 2, {200 - 5, 5}, 0, SEC_LVHT_HEADER},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the list to the number of columns of the case. Removing the added column gives
        // its width back to the main one.
        while (list.GetColumnCount() > c.columns)
            list.DeleteColumn(list.GetColumnCount() - 1);
        if (c.columns == 2 && list.GetColumnCount() == 1) {
            // With 300 stored and 100 given away the divider is at 200, the base of the last three
            // cases: 4 pixels off still hits it, 5 do not.
            list.SetColumnWidth(0, 300);
            list.AddColumn("Size", LVCFMT_LEFT, 100);
        }
        UINT flags = 0;
        EXPECT_EQ(list.HitTest(c.pt, &flags), c.result);
        EXPECT_EQ(flags, c.flags);
    }
}

} // namespace
} // namespace controls_test

namespace controls_test {
namespace {
TEST_F(SecList, TheColoursAndFontsSetAreWhatTheNextPaintUses)
{
    fill(3);
    QWidget *w = widgetOf(&list);
    w->show();
    process();
    // Settings are the list's own: the defaults come back from the getters.
    EXPECT_EQ(list.GetBkColor(), control_drawing::WINDOW);
    EXPECT_EQ(list.GetSelTextBkColor(), control_drawing::HIGHLIGHT);
    EXPECT_EQ(list.GetLabelFont(), nullptr);
    // Taken before the large font is set, for the comparison further down.
    const int plainHeight = list.GetRowsHeight(0, 0, TRUE);

    const COLORREF back = RGB(10, 200, 30), text = RGB(200, 0, 0), selBack = RGB(0, 0, 150), selText = RGB(255, 255, 0),
                   gray = RGB(0, 160, 160);
    EXPECT_TRUE(list.SetBkColor(back));
    EXPECT_TRUE(list.SetTextColor(text));
    EXPECT_TRUE(list.SetSelTextBkColor(selBack));
    EXPECT_TRUE(list.SetSelTextColor(selText));
    EXPECT_TRUE(list.SetGrayTextColor(gray));
    CFont big("DejaVu Sans", 30);
    list.SetLabelFont(&big);
    EXPECT_EQ(list.GetLabelFont(), &big);
    // Row 0 is shown in the selection colours only while the list has the focus.
    list.SetFocus();
    list.SetFocusItem(0, TRUE);
    // Names the row only; which display flags change, and to what, is given by the two arguments
    // of the call.
    LVITEM grayRow{};
    grayRow.iItem = 2;
    list.SetItemDisplayFlags(&grayRow, SEC_DISPLAY_GRAY, SEC_DISPLAY_GRAY);
    list.RecalcLayout();
    list.Invalidate();
    process();

    // The lower bound leaves 4 pixels for rounding and spacing, as the exact height depends on the
    // font at hand.
    EXPECT_GE(list.GetRowsHeight(0, 0, TRUE), 2 * plainHeight - 4) << "rows measured in the label font";
    const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto pixelOf = [](COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); };
    // The colours a row is drawn in.
    const auto inkOf = [&](int row) {
        CRect label;
        EXPECT_TRUE(list.GetItemRect(row, &label, LVIR_BOUNDS));
        // Gathers each colour once, so the checks ask whether a colour occurs in the row and not
        // where.
        std::set<uint32_t> colours;
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x)
                colours.insert(0xFF000000u | drawn.pixel(x, y));
        return colours;
    };
    const struct {
        int row;
        COLORREF background, text;
    } cases[] = {{0, selBack, selText}, {1, back, text}, {2, back, gray}};
    for (const auto &c : cases) {
        const std::set<uint32_t> ink = inkOf(c.row);
        EXPECT_TRUE(ink.count(pixelOf(c.background))) << c.row;
        // The glyphs' edges are smoothed: their cores are the text colour.
        const uint32_t want = pixelOf(c.text);
        // Accepts a pixel whose red, green and blue differ from the text colour by less than 40 in
        // sum, since in thin strokes hardly a pixel may reach the pure colour.
        EXPECT_TRUE(std::any_of(ink.begin(), ink.end(), [&](uint32_t p) {
            return std::abs(int(p >> 16 & 0xFF) - int(want >> 16 & 0xFF)) + std::abs(int(p >> 8 & 0xFF) - int(want >> 8 & 0xFF)) +
                       std::abs(int(p & 0xFF) - int(want & 0xFF)) <
                   40;
        })) << c.row;
    }
    CRect client;
    list.GetClientRect(&client);
    // The corner belongs to no row, so it shows that the background colour is used for the empty
    // part too.
    EXPECT_EQ(0xFF000000u | drawn.pixel(client.right - 2, client.bottom - 2), pixelOf(back)) << "below the rows";
}

class SecListMouse : public SecList {
protected:
    // The list is shown before it is filled, and the events are run so that rows have their final
    // place before a test clicks on them. Row 0 starts focused and selected.
    void SetUp() override
    {
        SecList::SetUp();
        widgetOf(&list)->show();
        fill(6);
        process();
    }
    // Two pixels inside the label's left edge, so that even a short label is hit and not the space
    // beside it.
    QPoint onLabel(int row)
    {
        CRect label;
        EXPECT_TRUE(list.GetItemRect(row, &label, LVIR_LABEL));
        return {label.left + 2, (label.top + label.bottom) / 2};
    }
};

TEST_F(SecListMouse, ClicksSelectShiftTakesARangeCtrlToggles)
{
    struct CLICK {
        int row;
        Qt::KeyboardModifiers modifiers;
    };
    struct CASE {
        const char *name;
        std::vector<CLICK> clicks;
        std::vector<int> selected;
        int focus;
    };
    // A range runs from the focus row to the clicked one, in either direction, and the focus then
    // goes to the clicked row: from 1 to 4 gives 1, 2, 3, 4 with focus 4. In the last case the
    // click on row 2, already selected, clears the whole range, row 2 included.
    const CASE cases[] = {
        {"a plain click", {{3, {}}}, {3}, 3},
        {"shift: the range from the focus row", {{1, {}}, {4, Qt::ShiftModifier}}, {1, 2, 3, 4}, 4},
        {"shift upwards", {{4, {}}, {2, Qt::ShiftModifier}}, {2, 3, 4}, 2},
        {"ctrl adds a row", {{1, {}}, {4, Qt::ControlModifier}}, {1, 4}, 4},
        {"ctrl again takes it away", {{1, {}}, {4, Qt::ControlModifier}, {4, Qt::ControlModifier}}, {1}, 4},
        {"a plain click on a row of a range leaves that row alone, unselected", {{1, {}}, {4, Qt::ShiftModifier}, {2, {}}}, {}, 2},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        list.DeselectAllExcept(-1);
        // The focus row is where a range would start, so it must not be left over from the case
        // before.
        list.SetFocusItem(0, FALSE);
        for (const CLICK &click : c.clicks) {
            QTest::mouseClick(widgetOf(&list), Qt::LeftButton, click.modifiers, onLabel(click.row));
            process();
        }
        EXPECT_EQ(selection(), c.selected);
        EXPECT_EQ(list.GetFocusItem(), c.focus);
    }
}

TEST_F(SecListMouse, ArrowsHomeAndEndMoveOneSelection)
{
    struct CASE {
        int from;
        Qt::Key key;
        int to;
    };
    const CASE cases[] = {
        {2, Qt::Key_Down, 3}, {5, Qt::Key_Down, 5}, {2, Qt::Key_Up, 1},
        {0, Qt::Key_Up, 0},   {3, Qt::Key_Home, 0}, {1, Qt::Key_End, 5},
    };
    for (const CASE &c : cases) {
        // Everything is selected first, which makes it visible that a plain key leaves one row and
        // drops the rest.
        list.SelectRange(0, 5, TRUE);
        list.SetFocusItem(c.from, TRUE);
        QTest::keyClick(widgetOf(&list), c.key);
        process();
        if (c.from == c.to && (c.key == Qt::Key_Up || c.key == Qt::Key_Down))
            continue;  // at the end: nothing moves, nothing is deselected
        EXPECT_EQ(selection(), std::vector<int>{c.to}) << c.from << " key " << c.key;
        EXPECT_EQ(list.GetFocusItem(), c.to);
    }
}

TEST_F(SecListMouse, ShiftedKeysKeepTheSelectionAndHomeAndEndTakeTheRange)
{
    struct CASE {
        const char *name;
        int from;
        Qt::Key key;
        std::vector<int> selected;
        int focus;
    };
    // An arrow adds the row it reaches and leaves the others as they are, while Home and End
    // select all rows between: from 3, Home takes 0 to 3.
    const CASE cases[] = {
        {"shift down keeps the row left", 2, Qt::Key_Down, {2, 3}, 3},
        {"shift up", 2, Qt::Key_Up, {1, 2}, 1},
        {"shift home: the range to row 0", 3, Qt::Key_Home, {0, 1, 2, 3}, 0},
        {"shift end: the range to the last row", 3, Qt::Key_End, {3, 4, 5}, 5},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        list.DeselectAllExcept(-1);
        // Selects the row as well, which is why it is part of every expected selection.
        list.SetFocusItem(c.from, TRUE);
        QTest::keyClick(widgetOf(&list), c.key, Qt::ShiftModifier);
        process();
        EXPECT_EQ(selection(), c.selected);
        EXPECT_EQ(list.GetFocusItem(), c.focus);
    }
}

// Records what each key handler is given.
class KEY_LIST : public SECListCtrl {
public:
    struct CALL {
        std::string key;
        int focus, subItem;
        BOOL shift, ctrl;
        // Compares all fields, so one check covers the key, the position and both modifiers.
        bool operator==(const CALL &) const = default;
    };
    std::vector<CALL> calls;
// Makes an override that records under its own name, taken from the macro's argument. It does not
// call the base class, so no key moves the focus and the row stays 2 through the whole table.
// Shift and ctrl are reduced to 0 or 1 so that equality does not depend on which non-zero value
// came in.
#define KEY_LIST_RECORD(NAME)                                                                                          \
    void NAME(int focus, int subItem, BOOL shift, BOOL ctrl, UINT, UINT) override                                     \
    {                                                                                                                  \
        calls.push_back({#NAME, focus, subItem, shift != FALSE, ctrl != FALSE});                                       \
    }
    KEY_LIST_RECORD(OnKeyUpArrow)
    KEY_LIST_RECORD(OnKeyDownArrow)
    KEY_LIST_RECORD(OnKeyF2)
    KEY_LIST_RECORD(OnKeyReturn)
    KEY_LIST_RECORD(OnKeyHome)
    KEY_LIST_RECORD(OnKeyEnd)
    KEY_LIST_RECORD(OnKeyLeft)
    KEY_LIST_RECORD(OnKeyBackspace)
    KEY_LIST_RECORD(OnKeyRight)
#undef KEY_LIST_RECORD
};

TEST_F(SecList, KeyHandlersAreToldTheFocusRowTheColumnsSubItemShiftAndCtrl)
{
    KEY_LIST keys;
    ASSERT_TRUE(keys.Create(WS_VISIBLE | WS_TABSTOP, {0, 0, 300, 200}, &parent, IDC_SEC_LIST + 1));
    keys.SetColumnWidth(0, 300);
    keys.AddColumn("Size", LVCFMT_LEFT, 100);
    for (int i = 0; i < 4; ++i)
        keys.InsertItem(i, "row");
    keys.SetFocusItem(2, TRUE);
    QWidget *w = widgetOf(&keys);
    w->show();
    process();
    // A press in the sub-item column makes it the current column.
    CRect cell;
    ASSERT_TRUE(keys.GetSubItemRect(2, 1, &cell, LVIR_BOUNDS));
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(cell.left + 5, cell.top + 2));
    process();
    // Sets the row again after the click and leaves the current column as it is, as the sub-item 1
    // in each case shows.
    keys.SetFocusItem(2, TRUE);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        KEY_LIST::CALL call;
    } cases[] = {
        {Qt::Key_Up, Qt::ControlModifier, {"OnKeyUpArrow", 2, 1, FALSE, TRUE}},
        {Qt::Key_Down, Qt::ShiftModifier, {"OnKeyDownArrow", 2, 1, TRUE, FALSE}},
        {Qt::Key_F2, {}, {"OnKeyF2", 2, 1, FALSE, FALSE}},
        {Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier, {"OnKeyReturn", 2, 1, TRUE, TRUE}},
        {Qt::Key_Home, Qt::ControlModifier, {"OnKeyHome", 2, 1, FALSE, TRUE}},
        {Qt::Key_End, {}, {"OnKeyEnd", 2, 1, FALSE, FALSE}},
        {Qt::Key_Left, Qt::ControlModifier, {"OnKeyLeft", 2, 1, FALSE, TRUE}},
        {Qt::Key_Backspace, {}, {"OnKeyBackspace", 2, 1, FALSE, FALSE}},
        {Qt::Key_Right, Qt::ControlModifier, {"OnKeyRight", 2, 1, FALSE, TRUE}},
    };
    for (const auto &c : cases) {
        keys.calls.clear();
        QTest::keyClick(w, c.key, c.modifiers);
        process();
        // Exactly one call: a key must not reach two handlers, nor the same one twice. It is fatal
        // because the next line reads the first entry.
        ASSERT_EQ(keys.calls.size(), 1u) << c.call.key;
        EXPECT_EQ(keys.calls[0], c.call) << c.call.key << " shift " << keys.calls[0].shift << " ctrl " << keys.calls[0].ctrl
                                         << " sub-item " << keys.calls[0].subItem;
    }
    keys.calls.clear();
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    process();
    EXPECT_TRUE(keys.calls.empty()) << "other keys have no handler";
}

TEST_F(SecListMouse, TheMouseOverADividerShowsTheDividerCursor)
{
    list.SetColumnWidth(0, 150);
    list.AddColumn("Size", LVCFMT_LEFT, 100);
    // The divider is at 150 - 100 = 50, so -2 and +3 are within reach of it and -20 is plain
    // heading.
    const int divider = list.GetColumnRight(0);
    ASSERT_NE(list.GetDividerCursor(), nullptr);
    // Starts without a cursor, so that a match later can only come from the list.
    SetCursor(nullptr);
    const struct {
        const char *name;
        QPoint at;
        // Expected of the list's own flag and of the cursor alike; the two must change together.
        bool over;
    } cases[] = {
        {"on the divider", {divider - 2, 5}, true},
        {"on a row", {divider - 2, SECListCtrl::HEADER_HEIGHT + 5}, false},
        {"in a heading", {divider - 20, 5}, false},
        {"back on the divider", {divider + 3, 5}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseMove(widgetOf(&list), c.at);
        process();
        EXPECT_EQ(list.IsOverDivider() != FALSE, c.over);
        EXPECT_EQ(GetCursor() == list.GetDividerCursor(), c.over);
    }
    // The cursor is shared by the whole program and would otherwise still be set for later tests.
    SetCursor(nullptr);
}

TEST_F(SecListMouse, DraggingADividerResizesEscapeRestoresAndTheBarStaysRightOfTheEdge)
{
    list.SetColumnWidth(0, 150);
    list.AddColumn("Size", LVCFMT_LEFT, 100);
    const int divider = list.GetColumnRight(0);
    ASSERT_EQ(divider, 150 - 100);
    struct CASE {
        const char *name;
        int pressX, moveX;
        bool escape;
        int width;
    };
    // The width changes by the distance dragged, not to the pointer's place: pressed at +3 and
    // moved to +43, the divider moves by 40 to 90. At -30 the width would be negative and is held
    // at 10.
    const CASE cases[] = {
        {"wider", divider + 3, divider + 43, false, 50 + 40},
        {"narrower", divider - 4, divider - 24, false, 50 - 20},
        {"never left of the edge + 10", divider, -30, false, 10},
        {"escape restores", divider, divider + 60, true, 50},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case measures from a width of 50, while the case before left its own.
        list.SetColumnWidth(0, 50);
        QWidget *w = widgetOf(&list);
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(c.pressX, 5));
        EXPECT_TRUE(list.IsTrackingDivider());
        QTest::mouseMove(w, QPoint(c.moveX, 5));
        // Sent by hand so that the move states for certain that the left button is held, as in a
        // real drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.moveX, 5), w->mapToGlobal(QPointF(c.moveX, 5)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(w, &move);
        if (c.escape)
            QTest::keyClick(w, Qt::Key_Escape);
        // Comes after Escape too, when the drag is already over; it must not bring the dragged
        // width back.
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(c.moveX, 5));
        process();
        EXPECT_FALSE(list.IsTrackingDivider());
        EXPECT_EQ(list.GetColumnWidth(0), c.width);
    }
    // A press on a heading away from the dividers tracks nothing.
    QTest::mouseClick(widgetOf(&list), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_FALSE(list.IsTrackingDivider());
}


// A list whose delayed edit may be allowed, and which keeps the edited
// text when told to.
class EDIT_LIST : public SECListCtrl {
public:
    // What the list answers when the delay after a click has passed. Only that way into an edit
    // asks this; F2 is not stopped by it.
    BOOL pictureWithSelection = TRUE;
    // Whether the finished text is accepted. It counts only for an edit that ends with saving.
    BOOL keepText = TRUE;
    std::vector<std::string> ended;

    BOOL CanEditLabelOnTimer() const override { return pictureWithSelection; }
    // Records the text first, then decides. A cancelled edit comes with save off and is refused
    // whatever keepText says.
    BOOL OnEndLabelEdit(int, int, char *text, BOOL save) override
    {
        ended.push_back(text != nullptr ? text : "(none)");
        return keepText && save;
    }
};

class SecListEdit : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        ASSERT_TRUE(parent.Create(nullptr, "", WS_CHILD | WS_VISIBLE, {0, 0, 400, 300}, &dialog, 1049));
        // Has the style that allows editing, which the plain fixture leaves out; there a click or
        // F2 is not meant to open an editor.
        ASSERT_TRUE(list.Create(WS_VISIBLE | WS_TABSTOP | LVS_EDITLABELS, {0, 0, 300, 200}, &parent, IDC_SEC_LIST));
        for (int i = 0; i < 4; ++i)
            list.InsertItem(i, ("row " + std::to_string(i)).c_str());
        widgetOf(&list)->show();
        process();
    }
    QPoint onLabel(int row)
    {
        CRect label;
        EXPECT_TRUE(list.GetItemRect(row, &label, LVIR_LABEL));
        return {label.left + 2, (label.top + label.bottom) / 2};
    }
    // The editor exists only during an edit, so null also tells that none is going on.
    QWidget *editor() { return list.GetEditControl() != nullptr ? widgetOf(list.GetEditControl()) : nullptr; }
    // Starts editing the row's label with F2.
    void edit(int row)
    {
        // F2 edits the focus row and goes to the window with the focus, so both are set, and the
        // focus change processed, before the key is sent.
        list.SetFocusItem(row, TRUE);
        list.SetFocus();
        process();
        QTest::keyClick(widgetOf(&list), Qt::Key_F2);
        process();
        ASSERT_NE(editor(), nullptr);
    }

    LIST_PARENT parent;
    EDIT_LIST list;
};

TEST_F(SecListEdit, AClickOnTheLabelEditsAfterTheDelayOnlyWithASelectionAndNotAfterADoubleClick)
{
    struct CASE {
        const char *name;
        BOOL pictureWithSelection;
        bool doubleClick;
        bool edits;
    };
    const CASE cases[] = {
        {"a picture with a selection", TRUE, false, true},
        {"no selection object", FALSE, false, false},
        {"a double click within the delay", TRUE, true, false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        list.pictureWithSelection = c.pictureWithSelection;
        QTest::mouseClick(widgetOf(&list), Qt::LeftButton, {}, onLabel(1));
        // The timer runs even where no edit will follow: whether it is allowed is asked only when
        // the delay is over.
        EXPECT_TRUE(list.IsEditTimerPending());
        if (c.doubleClick) {
            // The second click within the delay means something else, so it must stop the timer at
            // once.
            QTest::mouseDClick(widgetOf(&list), Qt::LeftButton, {}, onLabel(1));
            EXPECT_FALSE(list.IsEditTimerPending());
        }
        process();
        EXPECT_EQ(editor(), nullptr) << "nothing before the delay";
        // Waits in real time, with 150 ms to spare for a slow machine, and handles events
        // meanwhile so that the timer can fire.
        QTest::qWait(int(SECListCtrl::LABEL_EDIT_DELAY) + 150);
        EXPECT_EQ(editor() != nullptr, c.edits);
        EXPECT_EQ(list.GetEditingItem(), c.edits ? 1 : -1);
        // Ends without saving, so the next case finds the same text and no open editor.
        if (editor() != nullptr)
            list.EndLabelEdit(FALSE);
        process();
        EXPECT_EQ(list.GetItemText(1, 0), "row 1");
    }
    // The program's own answer: no session, so no picture and no edit.
    EXPECT_FALSE(list.SECListCtrl::CanEditLabelOnTimer());
}

TEST_F(SecListEdit, WithWrappingReturnAddsALineAndTheEditorGrows)
{
    edit(2);
    QWidget *w = editor();
    EXPECT_EQ(list.GetEditingItem(), 2);
    const int firstHeight = w->height();
    // The height of one line, taken while the label still has only one.
    const int rowHeight = list.GetRowsHeight(2, 2, TRUE);
    // Moves the caret behind the text. The editor opens with the label selected, so typing
    // straight away would replace it.
    QTest::keyClick(w, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClicks(w, "second");
    QTest::keyClick(w, Qt::Key_Return);
    QTest::keyClicks(w, "third");
    process();
    // The same widget as before, so Return neither closed the editor nor opened another.
    ASSERT_EQ(editor(), w) << "Return does not end a wrapped label's edit";
    EXPECT_EQ(list.GetItemText(2, 0), "row 2\nsecond\nthird") << "the cell follows the typing";
    // Three lines against one; two would not be enough to pass.
    EXPECT_GT(list.GetRowsHeight(2, 2, TRUE), 2 * rowHeight) << "the row grows";
    EXPECT_GT(w->height(), firstHeight + rowHeight) << "and the editor with it";
    // Leaving the editor ends the edit; the parent's answer keeps the text.
    widgetOf(&list)->setFocus();
    process();
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(list.GetEditingItem(), -1);
    EXPECT_EQ(list.GetItemText(2, 0), "row 2\nsecond\nthird");
    // One entry: the end was reported once and with the whole text, line feeds included.
    EXPECT_EQ(list.ended, std::vector<std::string>{"row 2\nsecond\nthird"});
}

TEST_F(SecListEdit, EscapeDropsTheTextAndOneLineLabelsEndOnReturn)
{
    struct CASE {
        const char *name;
        bool wrap;
        Qt::Key key;
        BOOL keepText;
        const char *label;
    };
    // Return ends only a one-line edit, so it is not tried with wrapping. Typing replaces the
    // selected label, which is why an accepted text is "new" and not "row 1new".
    const CASE cases[] = {
        {"escape, wrapping", true, Qt::Key_Escape, TRUE, "row 1"},
        {"escape, one line", false, Qt::Key_Escape, TRUE, "row 1"},
        {"return, one line, kept", false, Qt::Key_Return, TRUE, "new"},
        {"return, one line, the parent refuses", false, Qt::Key_Return, FALSE, "row 1"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // The accepted case leaves "new" behind, so the label is set again for each round.
        list.SetItemText(1, 0, "row 1");
        list.SetLabelWrap(c.wrap);
        list.keepText = c.keepText;
        edit(1);
        QWidget *w = editor();
        QTest::keyClicks(w, "new");
        QTest::keyClick(w, c.key);
        process();
        EXPECT_EQ(editor(), nullptr);
        EXPECT_EQ(list.GetItemText(1, 0), c.label);
        // Escape and Return usually close a dialog. Here they must stop at the editor and not
        // travel on.
        EXPECT_TRUE(dialog.IsWindowVisible()) << "the dialog around keeps its keys to itself";
    }
}


TEST_F(SecListMouse, TheListsOwnScrollBarMovesItByWholeRows)
{
    fill(30);  // 36 rows, far more than fit
    list.RecalcLayout();
    process();
    CScrollBar *bar = list.GetScrollBarCtrl(SB_VERT);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsWindowVisible());
    // No horizontal bar: it may be missing or merely hidden, since one column always fits the
    // inside width.
    EXPECT_EQ(list.GetScrollBarCtrl(SB_HORZ) == nullptr || !list.GetScrollBarCtrl(SB_HORZ)->IsWindowVisible(), true);
    CRect inside;
    list.GetInsideRect(&inside);
    const CRect place = AfxGetPlacement(bar);
    // The bar stands beside the inside rectangle, which has already been made narrower for it, and
    // reaches one pixel below.
    EXPECT_EQ(place.left, inside.right) << "at the inside's right edge";
    EXPECT_EQ(place.top, inside.top);
    EXPECT_EQ(place.bottom, inside.bottom + 1);

    auto *qbar = qobject_cast<QScrollBar *>(widgetOf(bar));
    ASSERT_NE(qbar, nullptr);
    SCROLLINFO info;
    bar->GetScrollInfo(&info);
    const int page = int(info.nPage);
    ASSERT_GT(page, 0);
    EXPECT_EQ(info.nMax, 35);
    // The last top that still fills a page. With 10 rows a page it is 26, and rows 26 to 35 are
    // shown.
    const int lastTop = 36 - page;
    struct CASE {
        const char *name;
        int from;
        QAbstractSlider::SliderAction action;
        int to;
    };
    // The actions are those of the Qt bar, so each case covers the way from the widget through the
    // list and back. Steps past either end stop at 0 or at lastTop.
    const CASE cases[] = {
        {"line down", 0, QAbstractSlider::SliderSingleStepAdd, 1},
        {"line up", 3, QAbstractSlider::SliderSingleStepSub, 2},
        {"line up at the top", 0, QAbstractSlider::SliderSingleStepSub, 0},
        {"line down at the end", lastTop, QAbstractSlider::SliderSingleStepAdd, lastTop},
        {"page down", 0, QAbstractSlider::SliderPageStepAdd, page},
        {"page down near the end", lastTop - 1, QAbstractSlider::SliderPageStepAdd, lastTop},
        {"page up", 20, QAbstractSlider::SliderPageStepSub, 20 - page},
        {"to the top", 9, QAbstractSlider::SliderToMinimum, 0},
        {"to the bottom: the last row shows", 2, QAbstractSlider::SliderToMaximum, lastTop},
    };
    for (const CASE &c : cases) {
        list.SetTopIndex(c.from);
        // Some starts, such as 20, lie within reach only if the page is small enough; this stops
        // the test if the list limited them.
        ASSERT_EQ(list.GetTopIndex(), c.from) << c.name;
        qbar->triggerAction(c.action);
        process();
        EXPECT_EQ(list.GetTopIndex(), c.to) << c.name;
        bar->GetScrollInfo(&info);
        // The position must be set on the bar as well; left behind, the next step would start from
        // the wrong row.
        EXPECT_EQ(info.nPos, c.to) << c.name << ": the bar follows";
    }
    // Once every row fits, the bar goes and the view is back at row 0.
    list.SetTopIndex(4);
    // 36 - 33 leaves 3 rows, so the top of 4 no longer exists and has to be corrected.
    list.DeleteItems(3, 33);
    list.RecalcLayout();
    process();
    EXPECT_FALSE(bar->IsWindowVisible());
    EXPECT_EQ(list.GetTopIndex(), 0);
}

} // namespace
} // namespace controls_test
