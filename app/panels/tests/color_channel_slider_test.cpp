#include "app/afx/afx_mouse.h"
#include "app/panels/tests/color_panel_fixture.h"

namespace panels_test {
namespace {

using ColorChannelSliders = ColorPanelFixture;

TEST_F(ColorChannelSliders, HangTheirThumbUnderARampOfTheEditedColour)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_RGB);
    std::unique_ptr<RGB_COLOR> blue = rgbColor(0, 0, 255);
    session->setForegroundColor(blue.get());
    showPanel(panel);
    CColorChannelSlider &red = panel.m_sliders[0];
    // The placeholder's 255 pixels, 7 more on each side and below; the
    // track an even number of pixels wide.
    const CRect window = AfxGetPlacement(&red);
    EXPECT_EQ(window.Width(), 255 + 14);
    EXPECT_EQ(red.TrackRect().left, 7);
    EXPECT_EQ(red.TrackRect().Width(), 254);
    grab(&red);
    const CDIBSection *ramp = red.Ramp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ramp->Bits()[0] & 0xFFFFFFu, 0x0000FFu) << "blue at the start";
    EXPECT_EQ(ramp->Bits()[253] & 0xFFFFFFu, 0xFD00FFu) << "red almost full with full blue at the end";
    const QImage shown = grab(&red);
    EXPECT_EQ(rgbAt(shown, 7 + 100, 1), ramp->Bits()[100] & 0xFFFFFFu);

    // SetPos above the maximum: the right end.
    red.SetPos(400);
    EXPECT_EQ(red.GetPixelPos(), 254);
    EXPECT_EQ(red.GetPos(), 255);
}

TEST_F(ColorChannelSliders, APressLeftOfTheTrackGivesTheMinimumAtOnce)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_RGB);
    std::unique_ptr<RGB_COLOR> start = rgbColor(180, 60, 90);
    session->setForegroundColor(start.get());
    showPanel(panel);
    ASSERT_EQ(panel.m_nValue1, 180);
    CColorChannelSlider &red = panel.m_sliders[0];
    mouse(&red, QEvent::MouseButtonPress, CPoint{1, 2});
    // Before the release: the buddy and the owner have it already.
    EXPECT_EQ(red.GetPixelPos(), 0);
    EXPECT_EQ(panel.GetDlgItemText(1118), "0");
    EXPECT_EQ(panel.m_nValue1, 0);
    EXPECT_EQ(rgbText(panel.m_pForeground.get()), "0,60,90");
    // Dragged right past the end: the maximum.
    mouse(&red, QEvent::MouseMove, CPoint{400, 2});
    EXPECT_EQ(panel.GetDlgItemText(1118), "255");
    mouse(&red, QEvent::MouseButtonRelease, CPoint{400, 2});
    process();
    EXPECT_FALSE(red.IsDragging());
    EXPECT_EQ(panel.m_nValue1, 255);
}

} // namespace
} // namespace panels_test
