/*
 * Checks, pixel for pixel, what an owner-drawn combo box paints for its entries. The fixture fills
 * a combo with two plain entries around a marked one, then has the dialog pass WM_DRAWITEM to it
 * with an in-memory bitmap as the target. The same entry is painted here by hand as the reference,
 * and the two pixel vectors are compared. One test leaves drawing aside and checks how the marker
 * is recognised and stripped.
 */
#include "app/controls/tests/controls_fixture.h"

#include "app/afx/afx_dc.h"
#include "app/controls/control_drawing.h"
#include "app/controls/owner_draw_combo_box.h"

#include <cstring>

namespace controls_test {
namespace {

constexpr int ITEM_WIDTH = 120;
constexpr int ITEM_HEIGHT = 16;

class OwnerDrawnCombo : public ControlsFixture {
protected:
    void SetUp() override
    {
        ControlsFixture::SetUp();
        ASSERT_TRUE(combo.SubclassDlgItem(IDC_COMBO, &dialog));
        // The literal is split because C is a hex digit: written in one piece, the escape \xA5
        // would run on into "Custom". The marked entry gets index 1, which the tests rely on.
        for (const char *entry : {"Small", "\xC2\xA5" "Custom", "Large"})
            combo.AddString(entry);
    }
    // The item drawn as the list draws it: the dialog gets WM_DRAWITEM and
    // hands it to the combo.
    std::vector<uint32_t> drawn(int index, UINT action, UINT state)
    {
        CDIBSection image(ITEM_WIDTH, ITEM_HEIGHT);
        CDC dc(image);
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = IDC_COMBO;
        // An index of -1 becomes 0xFFFFFFFF, the item number Windows uses when there is no entry
        // to draw.
        item.itemID = UINT(index);
        item.itemAction = action;
        item.itemState = state;
        item.hwndItem = &combo;
        item.hDC = &dc;
        item.rcItem = {0, 0, ITEM_WIDTH, ITEM_HEIGHT};
        dialog.SendMessage(WM_DRAWITEM, IDC_COMBO, LPARAM(&item));
        // The vector copies the 120 x 16 = 1920 pixels, row by row, before the bitmap goes out of
        // scope.
        return {image.Bits(), image.Bits() + ITEM_WIDTH * ITEM_HEIGHT};
    }
    // A text on a background as an entry shows it.
    std::vector<uint32_t> expected(const char *text, COLORREF color, COLORREF background)
    {
        CDIBSection image(ITEM_WIDTH, ITEM_HEIGHT);
        CDC dc(image);
        dc.FillSolidRect({0, 0, ITEM_WIDTH, ITEM_HEIGHT}, background);
        dc.SetTextColor(color);
        // Centres an 8 pixel high text in the combo's own item height: 16 gives an offset of 4. A
        // height below 8 would give a negative offset, so it is held at 0.
        dc.TextOut(0, std::max(0, (combo.GetItemHeight(0) - 8) / 2), text);
        return {image.Bits(), image.Bits() + ITEM_WIDTH * ITEM_HEIGHT};
    }
    static uint32_t pixelOf(COLORREF c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

    COwnerDrawComboBox combo;
};

TEST_F(OwnerDrawnCombo, MarkedEntriesAreGreyWithoutTheirMarkerAndNeverHighlighted)
{
    using namespace control_drawing;
    const COLORREF grey = RGB(128, 128, 128);
    struct CASE {
        const char *name;
        int index;
        UINT action, state;
        const char *text;
        COLORREF color, background;
    };
    // The three marked rows expect the same grey on the window colour whatever state is passed,
    // while a selected plain entry swaps both of its colours.
    const CASE cases[] = {
        {"marked", 1, ODA_DRAWENTIRE, 0, "Custom", grey, WINDOW},
        {"marked and selected", 1, ODA_DRAWENTIRE, ODS_SELECTED, "Custom", grey, WINDOW},
        {"marked with the focus", 1, ODA_DRAWENTIRE | ODA_FOCUS, ODS_SELECTED | ODS_FOCUS, "Custom", grey, WINDOW},
        {"plain", 0, ODA_DRAWENTIRE, 0, "Small", WINDOW_TEXT, WINDOW},
        {"plain and selected", 2, ODA_DRAWENTIRE, ODS_SELECTED, "Large", HIGHLIGHT_TEXT, HIGHLIGHT},
    };
    for (const CASE &c : cases) {
        EXPECT_TRUE(drawn(c.index, c.action, c.state) == expected(c.text, c.color, c.background)) << c.name;
    }
    // The loop ends with the plain entries 0 and 2, so the index must survive drawing entries that
    // carry no marker.
    EXPECT_EQ(combo.m_nMarkedIndex, 1);
}

TEST_F(OwnerDrawnCombo, FocusRectanglesAndTheDisabledLook)
{
    // The focus of a plain entry inverts a dotted frame; an empty list
    // draws that frame alone.
    const std::vector<uint32_t> plain = expected("Small", control_drawing::WINDOW_TEXT, control_drawing::WINDOW);
    const std::vector<uint32_t> focused = drawn(0, ODA_DRAWENTIRE | ODA_FOCUS, ODS_FOCUS);
    EXPECT_NE(focused[0], plain[0]) << "the frame's corner";
    EXPECT_EQ(focused[1], plain[1]) << "a gap of the dots";
    // Index -1 without the focus is the reference for the empty list; the next draw differs from
    // it just by the focus.
    const std::vector<uint32_t> blank = drawn(-1, 0, 0);
    const std::vector<uint32_t> empty = drawn(-1, ODA_FOCUS, ODS_FOCUS);
    EXPECT_NE(empty[0], blank[0]);
    // Row 8, column 60, which is pixel 1020: far from the edges the frame runs along.
    const size_t middle = ITEM_WIDTH * (ITEM_HEIGHT / 2) + ITEM_WIDTH / 2;
    EXPECT_EQ(empty[middle], blank[middle]) << "nothing inside";

    combo.EnableWindow(FALSE);
    EXPECT_FALSE(combo.IsWindowEnabled());
    // The entry is drawn as selected, yet a disabled combo shows no highlight. Its grey is 127,
    // one less than the 128 of marked entries, so the two colours are not interchangeable in an
    // exact comparison.
    EXPECT_TRUE(drawn(0, ODA_DRAWENTIRE, ODS_SELECTED) ==
                expected("Small", RGB(127, 127, 127), control_drawing::BUTTON_FACE));
    combo.EnableWindow(TRUE);
    EXPECT_TRUE(drawn(0, ODA_DRAWENTIRE, 0) == plain);
}

TEST_F(OwnerDrawnCombo, MarkerIsTheYenSignOfOurUtf8Texts)
{
    EXPECT_TRUE(COwnerDrawComboBox::IsMarked("\xC2\xA5" "Unknown"));
    EXPECT_EQ(COwnerDrawComboBox::Unmarked("\xC2\xA5" "Unknown"), "Unknown");
    EXPECT_FALSE(COwnerDrawComboBox::IsMarked("Unknown"));
    // The marker takes two bytes; a text that ends after the first of them is not marked.
    EXPECT_FALSE(COwnerDrawComboBox::IsMarked("\xC2"));
    EXPECT_EQ(COwnerDrawComboBox::Unmarked("Plain"), "Plain");
    std::string text;
    combo.GetLBText(1, text);
    EXPECT_EQ(text, "\xC2\xA5" "Custom") << "the list keeps the marker";
}

} // namespace
} // namespace controls_test
