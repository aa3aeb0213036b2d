#include "app/panels/tests/color_panel_fixture.h"
#include "platform/brush_color_host.h"

#include <QTest>

namespace panels_test {
namespace {

// The colour half of the application's brush and colour host, as the
// shell wires it to its panel.  `eager` hands a colour the session sets to
// the panel's SetForegroundColor, which sets the session's colour again.
class PANEL_COLOR_HOST : public BRUSH_COLOR_HOST {
public:
    explicit PANEL_COLOR_HOST(CColorPaletteDialog &panel) : panel(panel) {}
    CColorPaletteDialog &panel;
    bool eager = false;
    int sets = 0;
    int32_t viewBrushOpacityPercent() override { return 100; }
    int32_t viewBrushSpacingPercent() override { return 0; }
    int32_t viewBrushLevel() override { return 0; }
    int32_t viewChannels() override { return 1; }
    void viewColor(WHICH_COLOR which, float rgb[3]) override { panel.ViewHostColor(which, rgb); }
    void setColor(WHICH_COLOR which, const float rgb[3]) override
    {
        ++sets;
        if (!eager || which != FOREGROUND) {
            panel.SetHostColor(which, rgb);
            return;
        }
        std::unique_ptr<RGB_COLOR> color = rgbColor(0, 0, 0);
        color->setRGB(rgb[0], rgb[1], rgb[2]);
        panel.SetForegroundColor(color.get());
    }
};

// A view that records the keys posted to it.
class KeyView : public CWnd {
public:
    std::vector<UINT> keys, released;
    void OnKeyDown(UINT nChar, UINT, UINT) { keys.push_back(nChar); }
    void OnKeyUp(UINT nChar, UINT, UINT) { released.push_back(nChar); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(KeyView, CWnd)
    ON_WM_KEYDOWN()
    ON_WM_KEYUP()
END_MESSAGE_MAP()

using ColorPanelLinks = ColorPanelFixture;

TEST_F(ColorPanelLinks, TheSessionsColoursAreThePanelsAndSettingOneEnds)
{
    CColorPaletteDialog panel;
    session->setColorModel(CColorPaletteDialog::MODEL_RGB);
    showPanel(panel);
    PANEL_COLOR_HOST colors(panel);
    installBrushColorHost(&colors);
    std::unique_ptr<RGB_COLOR> teal = rgbColor(0, 128, 128), plum = rgbColor(120, 40, 90);
    session->setBackgroundColor(teal.get());
    EXPECT_EQ(rgbText(panel.m_pBackground.get()), "0,128,128");
    COLOR *background = nullptr;
    session->viewBackgroundColor(&background);
    EXPECT_EQ(rgbText(background), "0,128,128");
    // A shell that answers a colour set on the session by setting the
    // panel's foreground, which sets the session's: one round, then it ends.
    colors.eager = true;
    panel.SetForegroundColor(plum.get());
    EXPECT_EQ(colors.sets, 2);
    COLOR *foreground = nullptr;
    session->viewForegroundColor(&foreground);
    EXPECT_EQ(rgbText(foreground), "120,40,90");
    EXPECT_EQ(values(panel), (std::vector<int>{120, 40, 90}));
    installBrushColorHost(nullptr);
}

TEST_F(ColorPanelLinks, TheViewsKeysGoToItsGateFirst)
{
    CColorPaletteDialog panel;
    showPanel(panel);
    KeyView view;
    ASSERT_TRUE(view.Create(nullptr, CRect{0, 0, 30, 30}, 0));
    QWidget *edit = widgetOf(panel.GetDlgItem(1118));
    widgetOf(&panel)->activateWindow();
    edit->setFocus();
    // Without a view Escape is not the panel's own: the panel stays.
    QTest::keyClick(edit, Qt::Key_Escape);
    process();
    EXPECT_TRUE(panel.IsWindowVisible());
    EXPECT_TRUE(shell.keys.empty());
    shell.view = &view;
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Return);
    process();
    EXPECT_TRUE(panel.IsWindowVisible());
    EXPECT_EQ(shell.keys, (std::vector<UINT>{VK_ESCAPE, VK_ESCAPE, VK_RETURN, VK_RETURN}))
        << "the gate hears each key pressed and released";
    EXPECT_EQ(view.keys, (std::vector<UINT>{VK_ESCAPE})) << "Escape also reaches the view";
    EXPECT_EQ(view.released, (std::vector<UINT>{VK_ESCAPE})) << "as a press and as a release";
    // Any other pressed key goes to the gate and then on to the edit; its
    // release does not.
    panel.SetDlgItemText(1118, "");
    shell.keys.clear();
    QTest::keyClick(edit, Qt::Key_7);
    process();
    EXPECT_EQ(shell.keys, (std::vector<UINT>{UINT('7')}));
    EXPECT_EQ(panel.GetDlgItemText(1118), "7");
    view.DestroyWindow();
}


TEST_F(ColorPanelLinks, EachControlNamesItsTipFromTheStringTable)
{
    CColorPaletteDialog panel;
    showPanel(panel);
    const struct {
        int id;
        const char *tip;
    } cases[] = {
        {1124, "Switch Fore/Background Color"}, {1125, "Color Mode"}, {1126, "Foreground Color"},
        {1127, "Background Color"},             {1132, "Lock Color"}, {1134, "Lock Color"},
        {1139, "Color Picker"},                 {1118, ""},
    };
    for (const auto &c : cases)
        if (CWnd *control = panel.GetDlgItem(c.id); control != nullptr)
            EXPECT_EQ(AfxToolTipTextOf(control), c.tip) << c.id;
        else
            ADD_FAILURE() << "no control " << c.id;
}

} // namespace
} // namespace panels_test
