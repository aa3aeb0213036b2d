/*
 * Drives a CColumnList in report view with mouse and key events and checks what its parent is
 * told, which rows end up selected, which pixels are drawn and how wide columns become. The list
 * is a child of the fixture's dialog, so its messages land in dialog.notices and its owner drawing
 * is requested through the dialog. Set-up leaves two columns, three one-colour images and no rows;
 * a test that needs rows calls fill first. Notices are posted, so events must be processed before
 * they are compared.
 */
#include "app/controls/tests/controls_fixture.h"

#include "app/afx/afx_dc.h"
#include "app/afx/afx_image.h"
#include "app/controls/column_list.h"
#include "app/controls/control_drawing.h"

#include <QAbstractScrollArea>

namespace controls_test {
namespace {

// Lies above the ids in the fixture's template, so it clashes with none of them. It is also the
// control id in WM_DRAWITEM.
constexpr UINT IDC_COLUMN_LIST = 1040;
// Two such columns take 244 of the list's 290 pixels, so both cells can be clicked without
// scrolling.
constexpr int COLUMN_WIDTH = 122;
constexpr int ICON = 16;
// The small images, one colour each, by index.
constexpr COLORREF IMAGE_COLORS[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 220)};

class ColumnList : public ControlsFixture {
protected:
    void SetUp() override
    {
        // Must come first, because it creates the dialog that becomes the list's parent.
        ControlsFixture::SetUp();
        // LVS_OWNERDRAWFIXED leaves the row drawing to WM_DRAWITEM, which drawnRow sends by hand.
        // LVS_SHOWSELALWAYS keeps a selection visible without the focus, a state the drawing test
        // checks.
        ASSERT_TRUE(list.Create(WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS,
                                {10, 10, 300, 200}, &dialog, IDC_COLUMN_LIST));
        list.InsertColumn(0, "Operations", LVCFMT_LEFT, COLUMN_WIDTH, 0);
        list.InsertColumn(1, "Images", LVCFMT_LEFT, COLUMN_WIDTH, 1);
        ASSERT_TRUE(images.Create(ICON, ICON, ILC_COLOR32, 0, 4));
        for (COLORREF color : IMAGE_COLORS) {
            // At 32 bits a pixel the rows need no padding, so one flat run of 16 * 16 = 256 words
            // fills the bitmap.
            std::vector<uint32_t> bits(ICON * ICON, pixelOf(color));
            CBitmap bitmap;
            ASSERT_TRUE(bitmap.CreateBitmap(ICON, ICON, 1, 32, bits.data()));
            // The order of adding gives the index: 0 is red, 1 green, 2 blue. The drawing test
            // looks colours up in IMAGE_COLORS by that same index.
            images.Add(&bitmap, CLR_NONE);
        }
        list.SetImageList(&images, LVSIL_SMALL);
        process();
    }
    void fill(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            // The item data is 100 + i, different from the row number, so a notice carrying 102
            // can only mean the data of row 2.
            list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, ("step " + std::to_string(i)).c_str(), 0, 0, 0, 100 + i);
            list.SetItemText(i, 1, "image");
        }
        process();
    }
    // Qt delivers a scroll area's mouse input to its viewport, so clicks must go there and not to
    // the list's own widget. The cast is unchecked and relies on the list's peer being a scroll
    // area.
    QWidget *viewport() { return static_cast<QAbstractScrollArea *>(widgetOf(&list))->viewport(); }
    // A press at x within the row, in the list's viewport.
    void clickRow(int row, int x)
    {
        CRect r;
        ASSERT_TRUE(list.GetItemRect(row, &r, LVIR_BOUNDS));
        // The row's rectangle is in the list's coordinates and a header may offset the viewport,
        // hence the mapping in the next step. x counts from the row's left edge: 132 is 10 pixels
        // into the second column.
        const QPoint inList(r.left + x, (r.top + r.bottom) / 2);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, viewport()->mapFrom(widgetOf(&list), inList));
        process();
    }
    std::vector<DWORD> selected() const
    {
        std::vector<DWORD> rows;
        list.GetSelectedRows(rows);
        return rows;
    }
    // Replaces the selection. An empty vector just clears it, which is how the "none, down" case
    // starts.
    void select(const std::vector<DWORD> &rows)
    {
        list.DeselectAll();
        for (DWORD row : rows)
            list.SetItemState(int(row), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Asks for one row the way an owner-drawn control does, through its parent, but into the
    // caller's bitmap. The bitmap's size becomes the row's rectangle, and the pixels come back as
    // a copy, row after row.
    std::vector<uint32_t> drawnRow(int row, CDIBSection &image)
    {
        CDC dc(image);
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_LISTVIEW;
        item.CtlID = IDC_COLUMN_LIST;
        item.itemID = UINT(row);
        item.hwndItem = &list;
        item.hDC = &dc;
        item.rcItem = {0, 0, image.Width(), image.Height()};
        dialog.SendMessage(WM_DRAWITEM, IDC_COLUMN_LIST, LPARAM(&item));
        return {image.Bits(), image.Bits() + image.Width() * image.Height()};
    }
    // Turns a COLORREF, with red in its low byte, into an opaque pixel with blue in its low byte.
    // RGB(200, 0, 0) is 0x0000C8 and becomes 0xFFC80000.
    static uint32_t pixelOf(COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

    CColumnList list;
    CImageList images;
};

TEST_F(ColumnList, ClicksArePostedPerCellOrSelectTheRow)
{
    // The part of a recorded notice that matters here. The row arrives as the notice's id, and the
    // value is a column for WM_COLUMNLIST_CELL but the item data for WM_COLUMNLIST_FIRST_COLUMN.
    struct NOTE {
        UINT message;
        UINT row;
        LPARAM value;
        bool operator==(const NOTE &) const = default;
    };
    struct CASE {
        const char *name;
        int rows;
        BOOL report, noFirstColumnMode;
        int row, x;  // -1: no row to click, a press in the empty list
        std::vector<NOTE> posted;
        std::vector<DWORD> selectedAfter;
        int clickedColumn;
    };
    // Only the case that doesn't report selects its row. In first-column mode x decides: 5 lies on
    // the 16-pixel icon and sends the item data, 60 lies past it and sends an ordinary cell notice
    // for column 0.
    const CASE cases[] = {
        {"an empty list", 0, TRUE, FALSE, -1, 0, {}, {}, 0},
        {"reporting, second column", 3, TRUE, TRUE, 1, COLUMN_WIDTH + 10, {{WM_COLUMNLIST_CELL, 1, 1}}, {}, 1},
        {"reporting, first column", 3, TRUE, TRUE, 2, 40, {{WM_COLUMNLIST_CELL, 2, 0}}, {}, 0},
        {"not reporting: the row is selected", 3, FALSE, TRUE, 1, COLUMN_WIDTH + 10, {}, {1}, 1},
        {"first-column mode, on the icon", 3, TRUE, FALSE, 2, 5, {{WM_COLUMNLIST_FIRST_COLUMN, 2, 102}}, {}, 0},
        {"first-column mode, past the icon", 3, TRUE, FALSE, 0, 60, {{WM_COLUMNLIST_CELL, 0, 0}}, {}, 0},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        list.DeleteAllItems();
        fill(c.rows);
        list.m_bReportOtherClicks = c.report;
        list.m_bNoFirstColumnMode = c.noFirstColumnMode;
        // An earlier case may have left 1 here, which would hide whether this click set the
        // column.
        list.m_nClickedColumn = 0;
        // Cleared after filling, so only what the click causes is compared.
        dialog.notices.clear();
        if (c.row >= 0) {
            clickRow(c.row, c.x);
        } else {
            QTest::mouseClick(viewport(), Qt::LeftButton, {}, QPoint(30, 30));
            process();
        }
        std::vector<NOTE> posted;
        for (const auto &n : dialog.notices)
            posted.push_back({n.message, n.id, n.value});
        EXPECT_TRUE(posted == c.posted) << posted.size() << " posted";
        EXPECT_EQ(selected(), c.selectedAfter);
        EXPECT_EQ(list.m_nClickedColumn, c.clickedColumn);
        // The flag is expected exactly when the case's single notice is the first-column one. The
        // size test also guards the index on an empty vector.
        EXPECT_EQ(list.m_bFirstColumnClick, c.posted.size() == 1 && c.posted[0].message == WM_COLUMNLIST_FIRST_COLUMN);
    }
}

TEST_F(ColumnList, UpAndDownMoveOneSelectionAroundAndRestartMany)
{
    fill(4);
    struct CASE {
        const char *name;
        std::vector<DWORD> before;
        int key;
        std::vector<DWORD> after;
    };
    // A single selection moves by one row and wraps within rows 0 to 3. With several rows or none
    // selected, both directions tried lead to row 0.
    const CASE cases[] = {
        {"down on the last wraps", {3}, Qt::Key_Down, {0}},
        {"up on the first wraps", {0}, Qt::Key_Up, {3}},
        {"down", {1}, Qt::Key_Down, {2}},
        {"up", {2}, Qt::Key_Up, {1}},
        {"two, up", {1, 2}, Qt::Key_Up, {0}},
        {"two, down", {0, 3}, Qt::Key_Down, {0}},
        {"none, down", {}, Qt::Key_Down, {0}},
    };
    widgetOf(&list)->setFocus();
    process();
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        select(c.before);
        // Confirms the starting point, so that a selection which could not be made isn't mistaken
        // for a wrong key reaction.
        ASSERT_EQ(selected(), c.before);
        QTest::keyClick(widgetOf(&list), Qt::Key(c.key));
        process();
        EXPECT_EQ(selected(), c.after);
        EXPECT_EQ(list.GetFirstSelected(), int(c.after.front()));
    }
    list.DeselectAll();
    EXPECT_EQ(list.GetFirstSelected(), -1);
}

TEST_F(ColumnList, CellsShowImagesBoxesOrTextAndTheClickedCellItsButton)
{
    using namespace control_drawing;
    fill(1);
    const int width = 2 * COLUMN_WIDTH, height = ICON + 4;
    // Pixels are stored row by row: (130, 8) in a 244-pixel row is element 8 * 244 + 130 = 2082.
    const auto at = [&](const std::vector<uint32_t> &px, int x, int y) { return px[std::size_t(y * width + x)]; };
    struct CASE {
        const char *name;
        const char *first, *second;
        int x, y;
        COLORREF expected;
    };
    // The cell's text chooses the drawing: "---" an image, an empty string a sunken box, "+++" an
    // etched one. Column 1 is probed at 122 + 8 = 130, and height - 1 = 19 is the row's last line.
    const CASE cases[] = {
        {"\"---\" in column 1 shows image 1", "text", "---", COLUMN_WIDTH + 8, 8, IMAGE_COLORS[1]},
        {"\"---\" in column 0 shows image 0", "---", "text", 8, 8, IMAGE_COLORS[0]},
        {"an empty cell is sunken: its top edge", "text", "", COLUMN_WIDTH + 8, 0, BUTTON_SHADOW},
        {"an empty cell is sunken: its bottom edge", "text", "", COLUMN_WIDTH + 8, height - 1, BUTTON_LIGHT},
        {"an empty cell is sunken: inside", "text", "", COLUMN_WIDTH + 8, 8, WINDOW},
        {"an etched cell: the groove's inner line", "+++", "x", 8, 1, BUTTON_LIGHT},
        {"an etched cell: inside", "+++", "x", 8, 8, WINDOW},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        list.SetItemText(0, 0, c.first);
        list.SetItemText(0, 1, c.second);
        // A fresh bitmap for each case, so no pixel of the previous drawing can satisfy the check.
        CDIBSection image(width, height);
        EXPECT_EQ(at(drawnRow(0, image), c.x, c.y), pixelOf(c.expected));
    }

    // The clicked cell of a selected row: highlighted, with its button.
    list.SetItemText(0, 0, "text");
    list.SetItemText(0, 1, "text");
    list.m_nClickedColumn = 1;
    // The button sits at the right end of the clicked cell; two pixels in from its left edge is
    // past the border.
    const int buttonInside = width - CColumnList::BUTTON_WIDTH + 2;
    CDIBSection plain(width, height);
    EXPECT_EQ(at(drawnRow(0, plain), buttonInside, 3), pixelOf(WINDOW)) << "not selected: no button";
    // Selects without focusing. The clicked column alone drew no button above; together with the
    // selection it must.
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    CDIBSection chosen(width, height);
    const std::vector<uint32_t> px = drawnRow(0, chosen);
    EXPECT_EQ(at(px, buttonInside, 3), pixelOf(BUTTON_FACE));
    EXPECT_EQ(at(px, width - CColumnList::BUTTON_WIDTH + 5, 6), pixelOf(BUTTON_LIGHT)) << "the first square";
    // Without the focus the cell is filled with the complement of HIGHLIGHT; the mask drops the
    // top byte that the inversion also sets.
    EXPECT_EQ(at(px, COLUMN_WIDTH + 60, 2), pixelOf(~HIGHLIGHT & 0xFFFFFF)) << "without the focus";
    EXPECT_EQ(at(px, 60, 2), pixelOf(WINDOW)) << "the other cell";
}

TEST_F(ColumnList, ColumnsFitTheClientOrTheirHeading)
{
    CRect client;
    list.GetClientRect(&client);
    // A one-pixel bitmap is enough, since the context only measures text.
    CDIBSection scratch(1, 1);
    CDC dc(scratch);
    const int heading = dc.GetTextExtent("Wide heading").cx;
    const int used = 2 * COLUMN_WIDTH;
    EXPECT_EQ(list.InsertTextColumn("Wide heading", 2, 0, FALSE), heading);
    // An empty heading still gets a usable width, that of "WWW".
    EXPECT_EQ(list.InsertTextColumn("", 3, 3, FALSE), dc.GetTextExtent("WWW").cx);
    const int usedNow = used + heading + dc.GetTextExtent("WWW").cx;
    // With TRUE the column takes the space left in the client, less 18 pixels, unless its heading
    // needs more.
    const int fitted = list.InsertTextColumn("Wide heading", 4, 0, TRUE);
    // Text widths depend on the font, so both outcomes are covered. At most 290 - 244 = 46 pixels
    // are free before the two new columns, so a heading of, say, 70 pixels takes the second branch
    // and expects 70 - 18 = 52.
    if (heading <= client.Width() - usedNow - 18)
        EXPECT_EQ(fitted, client.Width() - usedNow - 18);
    else
        EXPECT_EQ(fitted, heading - 18);
    EXPECT_EQ(list.GetColumnWidth(4), fitted);
    EXPECT_EQ(list.m_columnWidths[4], fitted);
}

} // namespace
} // namespace controls_test
