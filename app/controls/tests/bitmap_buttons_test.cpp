/*
 * Plays mouse and key input to a picker button, its popup grid and a toggle button on the
 * fixture's dialog, and checks selections, states and the commands the parent receives. A press on
 * the picker opens the grid; from then on the moves and the release are given to the popup, in its
 * own client coordinates. A release over a filled cell picks it and sends one command, while other
 * releases leave the selection alone. The grid is also created without the picker, to tear it off
 * as a palette and to feed it resource ids. Entry lists end at the first zero.
 */
#include "app/controls/tests/picture_fixture.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/bitmap_buttons.h"

#include <QTest>

namespace picture_test {
namespace {

class BitmapButtons : public PictureFixture {
protected:
    // The base SetUp runs first because the rest works on its dialog. The button is placed at 24 x
    // 24, the size the picker later reports for its cells.
    void SetUp() override
    {
        PictureFixture::SetUp();
        dialog.watched = {WM_BITMAP_GRID_PICK, WM_BITMAP_GRID_CLICK};
        placeItem(IDC_PICK_BUTTON, {300, 20, 324, 44});
        for (int i = 0; i < 7; ++i) {
            images[i].CreateBitmap(16, 16, 1, 32, nullptr);
            CDC dc(*images[i].GetSafeHandle());
            // Each image gets its own colour so that a pixel tells which one is drawn: image 4 is
            // RGB(120, 135, 7), or 0x788707.
            dc.FillSolidRect({0, 0, 16, 16}, RGB(30 * i, 255 - 30 * i, 7));
            // An entry is the address of the CBitmap itself, so the images have to stay in place
            // as long as a control uses the list.
            entries[i] = reinterpret_cast<uintptr_t>(&images[i]);
        }
    }
    // Pending events run first, so a command that was posted is counted too. The count covers all
    // the commands recorded so far, which is why later checks expect 2 and not 1.
    size_t commandsFrom(UINT id)
    {
        process();
        size_t n = 0;
        for (const auto &m : dialog.of(WM_COMMAND))
            n += LOWORD(m.wParam) == id ? 1 : 0;
        return n;
    }
    CRect screenOf(CWnd *window)
    {
        CRect r;
        window->GetClientRect(&r);
        window->ClientToScreen(&r);
        return r;
    }
    // The centre of a popup cell in the popup's client coordinates.
    QPoint cellCentre(CBitmapGridPopup &popup, int index)
    {
        const CRect r = popup.CellRect(index);
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A point of the screen in the popup's client coordinates.
    QPoint fromScreen(CBitmapGridPopup &popup, CPoint screen)
    {
        popup.ScreenToClient(&screen);
        return {screen.x, screen.y};
    }

    CBitmap images[7];
    // One longer than the images: the last entry stays 0 and ends the list.
    uintptr_t entries[8] = {};
    CBitmapPickerButton picker;
    CBitmapToggleButton toggle;
};

TEST_F(BitmapButtons, SevenEntriesInThreeColumnsOpenAThreeByThreeGrid)
{
    // The 9 is the wanted selection, past the last index 6, and the final 3 is the number of
    // columns.
    ASSERT_TRUE(picker.SubclassItem(IDC_PICK_BUTTON, &dialog, entries, 9, FALSE, 3));
    EXPECT_EQ(picker.GetSelection(), 0) << "a selection past the entries becomes 0";
    EXPECT_EQ(picker.GetCount(), 7);
    EXPECT_EQ(picker.GetCellSize(), (CSize{24, 24}));
    EXPECT_EQ(picker.GetFace(), images[0].GetSafeHandle());
    press(&picker, {10, 10});
    CBitmapGridPopup &popup = picker.Popup();
    ASSERT_TRUE(popup.IsWindow());
    EXPECT_EQ(popup.GetColumns(), 3);
    // Seven entries in rows of three need a third row, which leaves cells 7 and 8 blank.
    EXPECT_EQ(popup.GetRows(), 3);
    EXPECT_EQ(popup.GetCellSize(), (CSize{25, 25}));
    const CRect button = screenOf(&picker);
    // Three cells of 25 and a border of 2 on both sides make 3 * 25 + 4 = 79. The popup starts 2
    // pixels inside the button's right edge and 2 above its top.
    EXPECT_EQ(AfxGetPlacement(&popup), (CRect{button.right - 2, button.top - 2, button.right - 2 + 79,
                                             button.top - 2 + 79}))
        << "to the right of the button";
    EXPECT_EQ(popup.HitTest(cellCentre(popup, 6).x(), cellCentre(popup, 6).y()), 6);
    EXPECT_EQ(popup.HitTest(cellCentre(popup, 7).x(), cellCentre(popup, 7).y()), -1) << "a blank cell";
    EXPECT_EQ(popup.HitTest(cellCentre(popup, 8).x(), cellCentre(popup, 8).y()), -1) << "a blank cell";
    EXPECT_EQ(popup.HitTest(78, 10), -1) << "the border right of the last column";
    EXPECT_EQ(popup.HitTest(1, 1), -1) << "the border";
    // Over cell 4 and up: picked.
    move(&popup, cellCentre(popup, 1));
    EXPECT_EQ(popup.GetState(), CBitmapGridPopup::TRACKING);
    move(&popup, cellCentre(popup, 4));
    EXPECT_EQ(popup.GetHotCell(), 4);
    const QImage grid = shown(&popup);
    EXPECT_EQ(rgbAt(grid, cellCentre(popup, 4).x() + 2, cellCentre(popup, 4).y() + 2), 0x788707u)
        << "the hot cell's image pushed in";
    release(&popup, cellCentre(popup, 4));
    EXPECT_EQ(picker.GetSelection(), 4);
    EXPECT_EQ(picker.GetFace(), images[4].GetSafeHandle());
    EXPECT_EQ(commandsFrom(IDC_PICK_BUTTON), 1u);
    // The window is gone by now because commandsFrom has let the pending events run.
    EXPECT_FALSE(popup.IsWindow());
}

TEST_F(BitmapButtons, AReleaseOverAGapOrOutsidePicksNothing)
{
    ASSERT_TRUE(picker.SubclassItem(IDC_PICK_BUTTON, &dialog, entries, 2, FALSE, 3));
    struct CASE {
        const char *name;
        QPoint at;
    } cases[] = {{"a blank cell", {}}, {"the border", {1, 40}}, {"outside", {200, 200}}};
    for (const CASE &c : cases) {
        press(&picker, {10, 10});
        CBitmapGridPopup &popup = picker.Popup();
        ASSERT_TRUE(popup.IsWindow()) << c.name;
        // The pointer enters a filled cell first, so the -1 checked below shows that the hot cell
        // is given up again, not that there never was one.
        move(&popup, cellCentre(popup, 0));
        // A null point stands for cell 8, whose place can be worked out only while the popup is
        // open. The point (0, 0) therefore cannot be a case of its own.
        const QPoint at = c.at.isNull() ? cellCentre(popup, 8) : c.at;
        move(&popup, at);
        EXPECT_EQ(popup.GetHotCell(), -1) << c.name;
        release(&popup, at);
        EXPECT_EQ(picker.GetSelection(), 2) << c.name;
        EXPECT_EQ(commandsFrom(IDC_PICK_BUTTON), 0u) << c.name;
        process();
    }
}

TEST_F(BitmapButtons, OneColumnOpensBelow)
{
    ASSERT_TRUE(picker.SubclassItem(IDC_PICK_BUTTON, &dialog, entries, 0, FALSE, 1));
    press(&picker, {10, 10});
    const CRect button = screenOf(&picker);
    const CRect place = AfxGetPlacement(&picker.Popup());
    // With one column the popup goes under the button, again overlapping it by 2 pixels, and all
    // seven entries stand in seven rows.
    EXPECT_EQ(place.left, button.left - 2);
    EXPECT_EQ(place.top, button.bottom - 2);
    EXPECT_EQ(picker.Popup().GetRows(), 7);
    // Ends the drag outside the grid, so the test does not finish with the popup still holding the
    // mouse.
    release(&picker.Popup(), {-50, -50});
}

TEST_F(BitmapButtons, DraggingBackOverTheButtonClosesWithoutAPick)
{
    ASSERT_TRUE(picker.SubclassItem(IDC_PICK_BUTTON, &dialog, entries, 0, FALSE, 3));
    press(&picker, {10, 10});
    CBitmapGridPopup &popup = picker.Popup();
    move(&popup, cellCentre(popup, 2));
    EXPECT_EQ(popup.GetState(), CBitmapGridPopup::TRACKING);
    const CRect button = screenOf(&picker);
    // The popup gets the mouse input, so the point on the button is given relative to the popup: 5
    // - 22 = -17 across and 5 + 2 = 7 down.
    const QPoint overButton = fromScreen(popup, {button.left + 5, button.top + 5});
    move(&popup, overButton);
    // Coming back over the button undoes the tracking, and a release in this state closes the grid
    // without a pick.
    EXPECT_EQ(popup.GetState(), CBitmapGridPopup::OPENED);
    release(&popup, overButton);
    process();
    EXPECT_FALSE(popup.IsWindow());
    EXPECT_EQ(picker.GetSelection(), 0);
    EXPECT_EQ(commandsFrom(IDC_PICK_BUTTON), 0u);
}

// The window a torn-off grid reports its clicks to.
class GRID_OWNER : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_BITMAP_GRID_CLICK)
            clicks.push_back({wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WPARAM, LPARAM>> clicks;
};

TEST_F(BitmapButtons, TornOffTheGridBecomesAPalette)
{
    GRID_OWNER owner;
    ASSERT_TRUE(owner.Create(&dialog, CRect{10, 10, 60, 60}, WS_CHILD | WS_VISIBLE));
    CBitmapGridPopup popup;
    const CRect anchor = screenOf(&owner);
    // The 1 is the cell that is hot again after the tearing off, 77 the id that comes back with
    // each click, and 2 the number of columns. The owner is declared before the popup and so
    // outlives it.
    ASSERT_TRUE(popup.Create("Tools", TRUE, 1, 77, 2, 20, 20, anchor.right, anchor.top, entries, &owner, FALSE));
    EXPECT_EQ(popup.GetColumns(), 2);
    EXPECT_EQ(popup.GetRows(), 4);
    move(&popup, cellCentre(popup, 0));
    move(&popup, {300, 300});
    EXPECT_EQ(popup.GetState(), CBitmapGridPopup::TEARING_OFF);
    // Measured once the tearing off has begun, so only the next move counts: from (300, 300) to
    // (310, 305) is 10 across and 5 down.
    const CRect before = AfxGetPlacement(&popup);
    move(&popup, {310, 305});
    const CRect after = AfxGetPlacement(&popup);
    EXPECT_EQ(after.left - before.left, 10) << "the popup follows the mouse";
    EXPECT_EQ(after.top - before.top, 5);
    release(&popup, {310, 305});
    EXPECT_TRUE(popup.IsTornOff());
    EXPECT_EQ(popup.GetHotCell(), 1) << "the initial cell";
    // The torn-off grid stays open after a release, so it can be clicked again; the owner gets the
    // id in wParam and the cell in lParam.
    press(&popup, cellCentre(popup, 3));
    release(&popup, cellCentre(popup, 3));
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks[0].first, 77u);
    EXPECT_EQ(owner.clicks[0].second, 3);
    // Moving off the cell before the release clicks nothing.
    press(&popup, cellCentre(popup, 5));
    move(&popup, cellCentre(popup, 0));
    release(&popup, cellCentre(popup, 0));
    EXPECT_EQ(owner.clicks.size(), 1u);
    popup.DestroyWindow();
    process();
}

TEST_F(BitmapButtons, TheToggleFlipsOnClicksAndSpaceOnly)
{
    ASSERT_TRUE(toggle.SubclassItem(IDC_TOGGLE_BUTTON, &dialog));
    toggle.SetBitmaps(201, 202, 0);
    EXPECT_EQ(toggle.GetState(), 0);
    press(&toggle, {5, 5});
    release(&toggle, {50, 50});
    EXPECT_EQ(toggle.GetState(), 1) << "released wherever the mouse is";
    EXPECT_EQ(commandsFrom(IDC_TOGGLE_BUTTON), 1u);
    toggle.SetFocus();
    process();
    QTest::keyClick(widgetOf(&toggle), Qt::Key_Space);
    EXPECT_EQ(toggle.GetState(), 0);
    EXPECT_EQ(commandsFrom(IDC_TOGGLE_BUTTON), 2u);
    QTest::keyClick(widgetOf(&toggle), Qt::Key_Return);
    QTest::keyClick(widgetOf(&toggle), Qt::Key_A);
    EXPECT_EQ(toggle.GetState(), 0);
    EXPECT_EQ(commandsFrom(IDC_TOGGLE_BUTTON), 2u) << "Enter and other keys do nothing";
    toggle.SetState(1);
    EXPECT_EQ(toggle.GetState(), 1);
    EXPECT_EQ(commandsFrom(IDC_TOGGLE_BUTTON), 2u) << "SetState tells nothing";
}

TEST_F(BitmapButtons, BothWaitForAnEditOutOfRange)
{
    ASSERT_TRUE(picker.SubclassItem(IDC_PICK_BUTTON, &dialog, entries, 0, FALSE, 3));
    ASSERT_TRUE(toggle.SubclassItem(IDC_TOGGLE_BUTTON, &dialog));
    leaveEditOutOfRange();
    press(&picker, {10, 10});
    EXPECT_FALSE(picker.Popup().IsWindow());
    EXPECT_EQ(rangeMessages(), 1u);
    release(&picker, {10, 10});
    // The wrong value is set up again for the second control, and each refused press adds one
    // range message, hence 1 and then 2.
    leaveEditOutOfRange();
    press(&toggle, {5, 5});
    release(&toggle, {5, 5});
    EXPECT_EQ(toggle.GetState(), 0);
    EXPECT_EQ(rangeMessages(), 2u);
    EXPECT_EQ(commandsFrom(IDC_TOGGLE_BUTTON), 0u);
}

TEST_F(BitmapButtons, EmptyEntriesAreRefused)
{
    const uintptr_t none[1] = {0};
    // The first entry is already the closing zero, so the list is empty. The next call fails for
    // another reason, as the dialog has no control 4711.
    EXPECT_FALSE(picker.SubclassItem(IDC_PICK_BUTTON, &dialog, none, 0, FALSE, 3));
    EXPECT_FALSE(picker.SubclassItem(4711, &dialog, entries, 0, FALSE, 3));
    ASSERT_TRUE(picker.SubclassItem(IDC_PICK_BUTTON, &dialog, entries, 3, FALSE, 3));
    EXPECT_FALSE(picker.SetBitmaps(none, 0, FALSE));
    EXPECT_EQ(picker.GetSelection(), 3) << "the button keeps what it showed";
    // The valid indexes are 0 to 6. Here 7 is ignored, unlike in SubclassItem, where a selection
    // past the end becomes 0.
    picker.SetSelection(7);
    EXPECT_EQ(picker.GetSelection(), 3);
    CBitmapGridPopup popup;
    EXPECT_FALSE(popup.Create("", FALSE, 0, 0, 3, 10, 10, 0, 0, none, &dialog, FALSE));
    // Resource ids: 132 is a blank cell that cannot be picked.
    const uintptr_t ids[4] = {140, 132, 141, 0};
    // The last TRUE makes the entries resource ids; the calls with CBitmap addresses pass FALSE.
    // The same popup object is used again after its failed Create.
    ASSERT_TRUE(popup.Create("", FALSE, 0, 0, 3, 10, 10, 0, 0, ids, &dialog, TRUE));
    EXPECT_TRUE(popup.IsCellDisabled(1));
    // Past the border of 2, x = 17 falls into the second cell, which is disabled and gives -1; x =
    // 27 falls into the third, which gives its index.
    EXPECT_EQ(popup.HitTest(2 + 15, 5), -1);
    EXPECT_EQ(popup.HitTest(2 + 25, 5), 2);
    popup.DestroyWindow();
    process();
}

} // namespace
} // namespace picture_test
