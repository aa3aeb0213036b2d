/*
 * Checks a slider that takes the place of a dialog item: where it lands, how values map to track
 * pixels and back, and what it tells its parent. Tests typically lay out a placeholder, turn it
 * into a slider with CreateFromItem, then set values or send mouse input and read back position,
 * value, buddy text and the messages the dialog recorded. Moves under the mouse arrive as
 * WM_NOTIFY, while SetValue and a release post WM_COMMAND.
 */
#include "app/controls/tests/picture_fixture.h"

#include "app/afx/afx_mouse.h"
#include "app/controls/triangle_slider.h"

namespace picture_test {
namespace {

class TriangleSliders : public PictureFixture {
protected:
    void SetUp() override
    {
        PictureFixture::SetUp();
        // The recorded messages are emptied after the base set-up, so the counts in the tests
        // start from zero.
        dialog.watched = {};
        // A 102-pixel placeholder: a 100-pixel track.
        placeItem(IDC_PLACE_A, {20, 20, 122, 26});
    }
    std::string buddyText() { return dialog.GetDlgItem(IDC_BUDDY)->GetWindowText(); }
    size_t commands()
    {
        // Posted messages reach the dialog only when events run, so that happens before counting.
        // The count covers the whole test, not the time since the last call.
        process();
        size_t n = 0;
        for (const auto &m : dialog.of(WM_COMMAND))
            n += LOWORD(m.wParam) == IDC_PLACE_A ? 1 : 0;
        return n;
    }
    CTriangleSlider slider;
};

TEST_F(TriangleSliders, ValuesSitAtTheirPixels)
{
    ASSERT_TRUE(slider.CreateFromItem(IDC_PLACE_A, &dialog, 100, 0, 50));
    EXPECT_EQ(dialog.GetDlgItem(IDC_PLACE_A), &slider);
    EXPECT_EQ(slider.GetLength(), 100);
    EXPECT_EQ(slider.GetPosition(), 50);
    EXPECT_EQ(slider.GetValue(), 50);
    EXPECT_EQ(AfxGetPlacement(&slider), (CRect{14, 20, 128, 38})) << "grown 6 each side and 12 down";
    // In the slider's own coordinates: 20 - 14 = 6 and 122 - 14 = 108. The length is this width of
    // 102 less 2.
    EXPECT_EQ(slider.GetTrackRect(), (CRect{6, 0, 108, 6}));
    struct CASE {
        int min, max, value, position, readBack;
    } cases[] = {
        {0, 100, 150, 100, 100}, {0, 100, -5, 0, 0}, {-50, 50, 0, 50, 0}, {0, 1000, 333, 33, 330}, {0, 7, 3, 42, 3},
    };
    // Values clamp first. The position is cut down, the value read back is rounded: 3 in 0..7
    // gives 300 / 7 = 42.9, so 42, and 42 * 7 / 100 = 2.94 reads as 3. CreateFromItem takes the
    // maximum before the minimum.
    for (const CASE &c : cases) {
        CTriangleSlider other;
        placeItem(IDC_PLACE_B, {20, 60, 122, 66});
        ASSERT_TRUE(other.CreateFromItem(IDC_PLACE_B, &dialog, c.max, c.min, c.value));
        EXPECT_EQ(other.GetPosition(), c.position) << c.min << ".." << c.max << " " << c.value;
        EXPECT_EQ(other.GetValue(), c.readBack) << c.min << ".." << c.max << " " << c.value;
        other.DestroyWindow();
        // The place comes back for the next case.
        restoreItem(IDC_PLACE_B, {20, 60, 122, 66});
    }
}

TEST_F(TriangleSliders, SetValuePostsOnlyWhenTheThumbMoves)
{
    ASSERT_TRUE(slider.CreateFromItem(IDC_PLACE_A, &dialog, 100, 0, 20));
    // 150 clamps to 100, so the thumb goes from 20 to 100 and posts once; the creation at 20 has
    // posted nothing.
    slider.SetValue(150);
    EXPECT_EQ(slider.GetPosition(), 100);
    EXPECT_EQ(commands(), 1u);
    slider.SetValue(100);
    EXPECT_EQ(commands(), 1u) << "no move, no message";
}

TEST_F(TriangleSliders, APressLeftOfTheTrackPutsZeroInTheBuddy)
{
    ASSERT_TRUE(slider.CreateFromItem(IDC_PLACE_A, &dialog, 100, 0, 40));
    slider.SetBuddyEdit(IDC_BUDDY, 40);
    EXPECT_EQ(buddyText(), "40");
    press(&slider, {2, 3});
    EXPECT_EQ(slider.GetPosition(), 0);
    EXPECT_EQ(buddyText(), "0");
    ASSERT_EQ(dialog.of(WM_NOTIFY).size(), 1u);
    EXPECT_EQ(dialog.of(WM_NOTIFY)[0].code, TRIANGLE_SLIDER_MOVED);
    // The drag keeps the correction of the press; a move that changes
    // nothing tells nothing.
    move(&slider, {2, 3});
    EXPECT_EQ(dialog.of(WM_NOTIFY).size(), 1u);
    move(&slider, {6 + 30, 3});
    // The press at 2 lay 4 left of the track's start at 6, and that 4 is added throughout the
    // drag: 36 - 6 + 4 = 34.
    EXPECT_EQ(slider.GetPosition(), 34);
    EXPECT_EQ(buddyText(), "34");
    EXPECT_EQ(dialog.of(WM_NOTIFY).size(), 2u);
    release(&slider, {6 + 30, 3});
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(commands(), 1u);
    // The thumb sits under its position.
    const QImage image = shown(&slider);
    EXPECT_EQ(rgbAt(image, 6 + 34, slider.GetThumbStrip().top + 6), 0xC2CFDCu);
}

TEST_F(TriangleSliders, AOneValueRangeOrATrackWithoutPixelsReadsTheMinimum)
{
    // Neither divides by zero.
    ASSERT_TRUE(slider.CreateFromItem(IDC_PLACE_A, &dialog, 5, 5, 5));
    slider.SetValue(9);
    EXPECT_EQ(slider.GetPosition(), 0);
    EXPECT_EQ(slider.GetValue(), 5);
    CTriangleSlider narrow;
    placeItem(IDC_PLACE_B, {20, 60, 22, 66});
    // The placeholder is 2 wide, so 2 - 2 leaves no pixels and the starting 60 is lost: the value
    // reads as the minimum 10.
    ASSERT_TRUE(narrow.CreateFromItem(IDC_PLACE_B, &dialog, 100, 10, 60));
    EXPECT_EQ(narrow.GetLength(), 0);
    EXPECT_EQ(narrow.GetValue(), 10);
    press(&narrow, {30, 3});
    EXPECT_EQ(narrow.GetValue(), 10);
    release(&narrow, {30, 3});
    // The release's message names the slider: it is taken while it lives.
    process();
}

TEST_F(TriangleSliders, APressWaitsForAnEditOutOfRange)
{
    ASSERT_TRUE(slider.CreateFromItem(IDC_PLACE_A, &dialog, 100, 0, 40));
    leaveEditOutOfRange();
    press(&slider, {6 + 80, 3});
    EXPECT_EQ(slider.GetPosition(), 40) << "the press is ignored";
    EXPECT_EQ(rangeMessages(), 1u);
    EXPECT_EQ(dialog.of(WM_NOTIFY).size(), 0u);
}

TEST_F(TriangleSliders, AMissingItemIsRefused)
{
    EXPECT_FALSE(slider.CreateFromItem(4711, &dialog, 100, 0, 0));
    EXPECT_FALSE(slider.CreateFromItem(IDC_PLACE_A, nullptr, 100, 0, 0));
    EXPECT_FALSE(slider.CreateFromItem(IDC_PLACE_A, &dialog, 100, 0, 0, 65000)) << "no such thumb bitmap";
    EXPECT_NE(dialog.GetDlgItem(IDC_PLACE_A), nullptr) << "the item stays when the thumb is missing";
}

} // namespace
} // namespace picture_test
