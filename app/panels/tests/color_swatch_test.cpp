/*
 * Drives colour swatches bound to host items, alone and through the modal picker that PickColor
 * runs. PickColor blocks until the picker ends, so the picker tests queue their steps beforehand
 * with whenPickerShows; the steps run inside the picker's message loop and end it with OK or
 * Cancel. The outcome is then read from the returned colour, the swatch's display colour, the
 * session's colour pair and the fixture's log of tool calls.
 */
#include "app/panels/colors/color_swatch.h"
#include "app/panels/tests/color_panel_fixture.h"
#include "pixels/color_index_table.h"

#include <QTimer>

namespace panels_test {
namespace {

using ColorSwatches = ColorPanelFixture;

// The picker running now, while PickColor waits for it.
CColorPaletteDialog *runningPicker()
{
    // Null both when nothing modal is up and when the modal window is of another kind, as the
    // dynamic_cast then fails.
    QWidget *modal = QApplication::activeModalWidget();
    return modal != nullptr ? dynamic_cast<CColorPaletteDialog *>(windowOfWidget(modal)) : nullptr;
}

// Runs `inside` once the picker shows; it ends the picker.
void whenPickerShows(const std::function<void(CColorPaletteDialog &)> &inside)
{
    // The timer fires only once an event loop runs, here the picker's, so this call must come
    // before PickColor. The function is captured by copy because the caller's temporary is gone by
    // then.
    QTimer::singleShot(0, [inside]() {
        CColorPaletteDialog *picker = runningPicker();
        // Leaves just this lambda, so the steps are not run on a null picker.
        ASSERT_NE(picker, nullptr);
        inside(*picker);
    });
}

TEST_F(ColorSwatches, ShowTheirColourAndComeBackFromDisablingAsThemselves)
{
    CColorSwatch swatch;
    ASSERT_TRUE(swatch.SubclassItem(&host, IDC_SWATCH, 0, TRUE));
    EXPECT_EQ(host.GetDlgItem(IDC_SWATCH), &swatch);
    std::unique_ptr<RGB_COLOR> orange = rgbColor(250, 120, 10), grey = rgbColor(192, 192, 192);
    const struct {
        COLOR *color;
        COLORREF shown;
    } cases[] = {
        {orange.get(), RGB(250, 120, 10)},
        {nullptr, RGB(0, 0, 0)},
        // Exactly the disabled grey: it stays itself after disabling and
        // enabling, not the colour of an earlier disabling.
        {grey.get(), RGB(192, 192, 192)},
    };
    for (const auto &c : cases) {
        swatch.SetColor(c.color);
        EXPECT_EQ(swatch.GetDisplayColor(), c.shown);
        // Red and blue trade places between COLORREF and the grabbed pixel: RGB(250, 120, 10) is
        // 0x0A78FA and turns into 0xFA780A.
        EXPECT_EQ(rgbAt(grab(&swatch), 10, 8), ((c.shown & 0xFF) << 16) | (c.shown & 0xFF00) | (c.shown >> 16));
        swatch.EnableSwatch(FALSE);
        EXPECT_EQ(swatch.GetDisplayColor(), CColorSwatch::DISABLED_GREY);
        EXPECT_FALSE(swatch.IsWindowEnabled());
        swatch.EnableSwatch(TRUE);
        EXPECT_EQ(swatch.GetDisplayColor(), c.shown);
        EXPECT_TRUE(swatch.IsWindowEnabled());
    }
    EXPECT_FALSE(CColorSwatch().SubclassItem(&host, 4242, 0, TRUE));
}

TEST_F(ColorSwatches, CancelKeepsTheStartingColour)
{
    CColorSwatch swatch;
    ASSERT_TRUE(swatch.SubclassItem(&host, IDC_SWATCH, 0, TRUE));
    std::unique_ptr<RGB_COLOR> red = rgbColor(255, 0, 0);
    swatch.SetColor(red.get());
    whenPickerShows([](CColorPaletteDialog &picker) {
        // A different colour is clicked first, so that Cancel has a choice to discard.
        click(&picker.m_field, CPoint{100, 100});
        ColorPanelFixture::press(picker, IDCANCEL);
    });
    COLOR *own = swatch.PickColor(red.get(), nullptr);
    EXPECT_EQ(rgbText(own), "255,0,0");
    EXPECT_EQ(swatch.GetDisplayColor(), RGB(255, 0, 0));
    EXPECT_EQ(tools.count("fg"), 0u);
    EXPECT_EQ(tools.count("bg"), 0u);
}

TEST_F(ColorSwatches, ATableOpensThePickerAtTheEntrysCell)
{
    COLOR_INDEX_TABLE table;
    table.fillWebColors();
    CColorSwatch swatch;
    ASSERT_TRUE(swatch.SubclassItem(&host, IDC_SWATCH, 0, TRUE));
    swatch.SetColorTable(&table, 37, 1);
    std::vector<int> cell;
    int model = -1;
    whenPickerShows([&](CColorPaletteDialog &picker) {
        // Read before the click, so they hold the cell and model the picker opened with.
        cell = {picker.m_nValue1, picker.m_nValue2};
        model = picker.m_nModel;
        // A click on the cell of entry 7 (column 7, row 0).
        click(&picker.m_field, CPoint{7 * 16 + 8, 8});
        ColorPanelFixture::press(picker, IDOK);
    });
    COLOR *own = swatch.PickColor(nullptr, nullptr);
    // With 16 cells to a row, entry 37 lies in column 5 of row 2: 2 * 16 + 5.
    EXPECT_EQ(cell, (std::vector<int>{5, 2}));
    EXPECT_EQ(model, CColorPaletteDialog::MODEL_WEB);
    EXPECT_EQ(rgbText(own), "0,51,51") << "entry 7";
    EXPECT_EQ(swatch.GetDisplayColor(), RGB(0, 51, 51));
    EXPECT_EQ(tools.calls, std::vector<std::string>{}) << "a table leaves the application's colours alone";
}

TEST_F(ColorSwatches, PushSetsTheApplicationsPairToThePickersColours)
{
    CColorPaletteDialog panel;
    CColorPaletteDialog::SetApplicationPanel(&panel);
    session->setColorModel(CColorPaletteDialog::MODEL_RGB);
    showPanel(panel);
    CColorSwatch swatch, partner;
    ASSERT_TRUE(swatch.SubclassItem(&host, IDC_SWATCH, 0, TRUE));
    ASSERT_TRUE(partner.SubclassItem(&host, IDC_SECOND_SWATCH, 1, TRUE));
    std::unique_ptr<RGB_COLOR> start = rgbColor(10, 20, 30), other = rgbColor(200, 210, 220);
    // Forgets the calls made while the panel was set up, so the counts below cover PickColor
    // alone.
    tools.calls.clear();
    bool panelHidden = false;
    whenPickerShows([&](CColorPaletteDialog &picker) {
        panelHidden = !panel.IsWindowVisible();
        EXPECT_EQ(picker.m_nModel, CColorPaletteDialog::MODEL_RGB);
        EXPECT_EQ(rgbText(picker.m_pForeground.get()), "10,20,30");
        EXPECT_EQ(rgbText(picker.m_pBackground.get()), "200,210,220");
        click(&picker.m_field, CPoint{90, 40});  // red locked: green 90, blue 40
        ColorPanelFixture::press(picker, IDOK);
    });
    COLOR *own = swatch.PickColor(start.get(), other.get());
    EXPECT_TRUE(panelHidden);
    EXPECT_TRUE(panel.IsWindowVisible()) << "shown again";
    EXPECT_EQ(rgbText(own), "10,90,40");
    EXPECT_EQ(rgbText(swatch.GetPartnerColor()), "200,210,220");
    COLOR *foreground = nullptr, *background = nullptr;
    session->viewForegroundColor(&foreground);
    session->viewBackgroundColor(&background);
    EXPECT_EQ(rgbText(foreground), "10,90,40");
    EXPECT_EQ(rgbText(background), "200,210,220");
    EXPECT_EQ(rgbText(panel.m_pForeground.get()), "10,90,40");
    // The background pair first for a foreground swatch, then the
    // foreground; the palette repainted last.
    ASSERT_GE(tools.calls.size(), 3u);
    // The background must be sent exactly once, while the foreground may be sent again.
    EXPECT_EQ(tools.count("bg 200,210,220"), 1u);
    EXPECT_GE(tools.count("fg 10,90,40"), 1u);
    EXPECT_EQ(tools.calls.back(), "repaint");
    // The test itself hands the second colour on to the partner swatch.
    partner.SetColor(swatch.GetPartnerColor());
    EXPECT_EQ(partner.GetDisplayColor(), RGB(200, 210, 220));
    // The application panel is a local of this test, so the static pointer to it is cleared before
    // the panel goes.
    CColorPaletteDialog::SetApplicationPanel(nullptr);
}

} // namespace
} // namespace panels_test
