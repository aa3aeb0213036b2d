/*
 * Checks that a colour patch bound to a dialog item becomes that item's window at its size, paints
 * mid grey until a colour is set, and refuses an id the dialog lacks.
 */
#include "app/panels/colors/color_patch.h"
#include "app/panels/tests/panels_fixture.h"

namespace panels_test {
namespace {

using ColorPatches = HostFixture;

TEST_F(ColorPatches, TakeTheItemsPlaceInMidGreyAndPaintTheirColour)
{
    CColorPatch patch;
    ASSERT_TRUE(patch.SubclassItem(&host, IDC_PATCH));
    EXPECT_EQ(host.GetDlgItem(IDC_PATCH), &patch);
    CRect client;
    patch.GetClientRect(&client);
    EXPECT_EQ(client.Size(), (CSize{30, 20})) << "the item's size in pixels";
    const int cx = client.Width() / 2, cy = client.Height() / 2;
    EXPECT_EQ(rgbAt(grab(&patch), cx, cy), 0x808080u);
    patch.SetColor(RGB(10, 200, 30));
    const QImage shown = grab(&patch);
    // COLORREF holds red in its low byte, the grabbed pixel in bits 16 to 23.
    EXPECT_EQ(rgbAt(shown, cx, cy), 0x0AC81Eu);
    EXPECT_NE(rgbAt(shown, 0, 0), 0x0AC81Eu) << "a sunken edge frames the colour";

    CColorPatch missing;
    EXPECT_FALSE(missing.SubclassItem(&host, 4242));
}

} // namespace
} // namespace panels_test
