/*
 * Checks the colour square of the palette, first as bare pixel buffers and then on the live panel.
 * The buffer tests fill planes and ramps from a starting colour and compare single pixels with
 * worked values. The panel tests set a model and a colour, let the panel paint, and grab what is
 * on the screen, including the ring that marks the current colour. The last one follows a colour
 * from a well to the tools and the shell through recorded calls, so those records are cleared
 * before each part that counts them.
 */
#include "app/afx/afx_mouse.h"
#include "app/panels/colors/color_plane.h"
#include "app/panels/tests/color_panel_fixture.h"
#include "kernels/hsb.h"

#include <vector>

namespace panels_test {
namespace {

TEST(ColorPlane, EachModelRunsItsFreeChannelsAcrossAndDown)
{
    color_plane::PLANE_COLOR start;
    start.red = 10.0f / 255.0f;
    start.green = 77.0f / 255.0f;
    start.blue = 200.0f / 255.0f;
    start.hue = 359;
    start.saturation = 1.0f;
    start.brightness = 1.0f;
    std::vector<uint32_t> plane(256 * 256);
    // A free channel comes out one below its coordinate, except at 0: column 255 gives 0xFE,
    // column 128 gives 0x7F and row 64 gives 0x3F. The locked channel keeps its exact value, so
    // green 77 stays 0x4D.
    const struct {
        int model, locked, x, y;
        uint32_t pixel;
    } cases[] = {
        // RGB, green locked: red across, blue down, green kept.
        {color_plane::RGB, 1, 0, 0, 0x004D00},
        {color_plane::RGB, 1, 255, 0, 0xFE4D00},
        {color_plane::RGB, 1, 0, 255, 0x004DFE},
        {color_plane::RGB, 1, 128, 64, 0x7F4D3F},
        // red locked: green across, blue down; blue locked: red across,
        // green down.
        {color_plane::RGB, 0, 255, 128, 0x0AFE7F},
        {color_plane::RGB, 2, 1, 255, 0x00FEC8},
        // Grey: every row the same ramp.
        {color_plane::GRAY, 0, 200, 0, 0xC7C7C7},
        {color_plane::GRAY, 2, 200, 255, 0xC7C7C7},
        // HSB, hue locked at 359 (255 on the byte scale): saturation
        // across, brightness down; the top row is black.
        {color_plane::HSB, 0, 255, 0, 0x000000},
        {color_plane::HSB, 0, 0, 255, 0xFEFEFE},
    };
    for (const auto &c : cases) {
        color_plane::buildPlane(c.model, c.locked, start, plane.data());
        // The plane is 256 pixels wide and stored row by row, so a pixel's index is y * 256 + x.
        // The top byte is masked off because only the colour is compared.
        EXPECT_EQ(plane[size_t(c.y * 256 + c.x)] & 0xFFFFFFu, c.pixel)
            << "model " << c.model << " locked " << c.locked << " at " << c.x << "," << c.y;
    }
    // HSB with full saturation and brightness at the bottom-right: the
    // byte conversion of (254, 254, 254).
    color_plane::buildPlane(color_plane::HSB, 0, start, plane.data());
    // Hue 359 is 255 on the byte scale, and the last column and row give 254. The colour channels
    // are in bytes 1 to 3 of both arrays, so byte 0 plays no part in the comparison.
    const uint8_t hsb[4] = {0, 255, 254, 254};
    uint8_t rgb[4] = {};
    hsbToRgb(hsb, rgb);
    EXPECT_EQ(plane[255 * 256 + 255] & 0xFFFFFFu, (uint32_t(rgb[1]) << 16) | (uint32_t(rgb[2]) << 8) | rgb[3]);
}

TEST(ColorPlane, RampsOfEachModel)
{
    color_plane::PLANE_COLOR blue;
    blue.blue = 1.0f;
    blue.hue = 240;
    blue.saturation = 1.0f;
    blue.brightness = 1.0f;
    std::vector<uint32_t> ramp(256);
    // Grey: the running step before each column, summed as a float.
    color_plane::buildRamp(color_plane::GRAY, 1, blue, 100, ramp.data());
    // With 100 columns the step is 2.55, and column 0 already holds one step, cut to 2. The last
    // column should reach 255, but the float sum ends slightly below it and is cut to 254.
    EXPECT_EQ(ramp[0] & 0xFF, 2u);
    EXPECT_EQ(ramp[99] & 0xFF, 254u);
    color_plane::buildRamp(color_plane::GRAY, 1, blue, 128, ramp.data());
    // With 128 columns the step is 255 / 128 = 1.9921875, which a float holds exactly, so the sum
    // reaches the full 255.
    EXPECT_EQ(ramp[127] & 0xFF, 255u);
    // Red of pure blue over 255 columns: column i has red i.
    color_plane::buildRamp(color_plane::RGB, 1, blue, 255, ramp.data());
    // The assert stops at the first wrong column, so a shifted ramp does not report all the others
    // too.
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(ramp[size_t(i)] & 0xFFFFFFu, (uint32_t(i) << 16) | 0xFFu) << i;
    // Hue at full saturation and brightness: once round the circle, from
    // red back to almost red.
    color_plane::buildRamp(color_plane::HSB, 1, blue, 255, ramp.data());
    EXPECT_EQ(ramp[0] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ((ramp[254] >> 16) & 0xFF, 255u);
    // A column is about 360 / 255 = 1.4 degrees of hue, so the last one ends just short of red
    // with a small amount of blue.
    EXPECT_LT(ramp[254] & 0xFF, 16u);
    EXPECT_GT(ramp[254] & 0xFF, 0u) << "almost red: a little blue left";
    // Zero also means not found yet. That works because column 0 was just checked to be pure red,
    // so neither full green nor full blue can be found there.
    int greenest = 0, bluest = 0;
    for (int i = 0; i < 255; ++i) {
        greenest = (ramp[size_t(i)] & 0x00FF00u) == 0x00FF00u && greenest == 0 ? i : greenest;
        bluest = (ramp[size_t(i)] & 0xFFu) == 0xFFu && bluest == 0 ? i : bluest;
    }
    EXPECT_GT(greenest, 0);
    EXPECT_GT(bluest, greenest) << "green comes before blue";
}

using ColorField = ColorPanelFixture;

TEST_F(ColorField, ShowsRedAcrossAndBlueDownWithGreenLocked)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_RGB);
    std::unique_ptr<RGB_COLOR> start = rgbColor(10, 77, 200);
    // Model and colour are put into the session before the panel is shown, since that is where the
    // panel takes them from.
    session->setForegroundColor(start.get());
    showPanel(panel);
    ASSERT_EQ(panel.m_nModel, CColorPaletteDialog::MODEL_RGB);
    press(panel, 1133);
    EXPECT_EQ(panel.m_nLocked, 1);
    const QImage field = grab(&panel.m_field);
    ASSERT_EQ(field.width(), 256);
    ASSERT_EQ(field.height(), 256);
    EXPECT_EQ(rgbAt(field, 0, 0), 0x004D00u);
    EXPECT_EQ(rgbAt(field, 250, 0), 0xF94D00u);
    EXPECT_EQ(rgbAt(field, 0, 250), 0x004DF9u);
    // The same rule of one less applies on the screen: column 100 gives red 0x63 and row 30 gives
    // blue 0x1D, with the locked green at 0x4D.
    EXPECT_EQ(rgbAt(field, 100, 30), 0x634D1Du);
}

TEST_F(ColorField, MarkerIsDarkOverLightAndLightOverDarkAndGreyStaysOnOneLine)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_RGB);
    showPanel(panel);
    struct {
        int level;
        bool light;
        uint32_t ring;
    } cases[] = {{255, true, 0x000000}, {0, false, 0xFFFFFF}};
    for (const auto &c : cases) {
        std::unique_ptr<RGB_COLOR> color = rgbColor(c.level, c.level, c.level);
        panel.SetForegroundColor(color.get());
        process();
        EXPECT_EQ(panel.m_marker.IsOverLight(), c.light) << c.level;
        // A side of the ring, five pixels beside the centre, inside the field.
        const CPoint centre = panel.m_marker.Centre();
        const CRect placed = AfxGetPlacement(&panel.m_marker);
        const CPoint origin{placed.left, placed.top};
        // The ring is sampled on the side facing the middle of the field, so the point stays
        // inside it even for a colour at the edge. The sum turns a field position into one in the
        // marker's own window.
        const int ringX = panel.m_rcField.left + centre.x + (centre.x < 128 ? 5 : -5) - origin.x;
        const int ringY = panel.m_rcField.top + centre.y - origin.y;
        EXPECT_EQ(rgbAt(grab(&panel.m_marker), ringX, ringY), c.ring) << c.level;
    }
    chooseModel(panel, CColorPaletteDialog::ID_MODEL_GRAY);
    std::vector<int> tops;
    for (int level : {0, 90, 200, 255}) {
        std::unique_ptr<RGB_COLOR> color = rgbColor(level, level, level);
        panel.SetForegroundColor(color.get());
        EXPECT_EQ(panel.m_marker.Centre().x, level);
        // Grey has a single free channel, so the level moves the marker across and the height
        // stays in the middle row.
        EXPECT_EQ(panel.m_marker.Centre().y, 128);
        tops.push_back(AfxGetPlacement(&panel.m_marker).top - panel.m_rcField.top);
    }
    // The marker's window starts 7 pixels above its centre row: 128 - 7 = 121.
    EXPECT_EQ(tops, (std::vector<int>{121, 121, 121, 121}));
}

TEST_F(ColorField, ALiveWellPassesEachColourHandedToItOnOnce)
{
    CColorPaletteDialog panel;
    showPanel(panel);
    // Opening the panel may already have passed colours on, so the records start afresh here.
    tools.calls.clear();
    shell.colors.clear();
    std::unique_ptr<RGB_COLOR> color = rgbColor(1, 2, 3);
    // The same colour is handed over twice, and both times it must be passed on: the well reacts
    // to the handing over, not to a change of value.
    for (int i = 0; i < 2; ++i) {
        panel.m_foregroundWell.SetColor(color.get());
        panel.m_foregroundWell.Invalidate();
        panel.m_foregroundWell.UpdateWindow();
        process();
    }
    EXPECT_EQ(shell.colors, (std::vector<std::string>{"fg 1,2,3", "fg 1,2,3"}));
    EXPECT_EQ(tools.calls, (std::vector<std::string>{"fg 1,2,3", "swatch fg", "options", "fg 1,2,3", "swatch fg",
                                                     "options"}));
    // A repaint with nothing handed over passes nothing on.
    panel.m_foregroundWell.Invalidate();
    panel.m_foregroundWell.UpdateWindow();
    process();
    // Still 2 after the extra repaint, so painting alone does not repeat the last colour. The
    // swatch entries are not part of this count.
    EXPECT_EQ(tools.count("fg"), 2u);
    // A picker's wells never pass their colours on.
    CColorPaletteDialog picker;
    // Cleared again so that the calls made by the open panel above are not counted against the
    // picker.
    tools.calls.clear();
    runPicker(picker, [&]() {
        picker.m_foregroundWell.SetColor(color.get());
        picker.m_foregroundWell.Invalidate();
        picker.m_foregroundWell.UpdateWindow();
        process();
        press(picker, IDCANCEL);
    });
    EXPECT_EQ(tools.count("fg"), 0u);
}

} // namespace
} // namespace panels_test
