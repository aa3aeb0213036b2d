/*
 * Sends the view commands for the Colors panel and the densitometer to their command target and
 * checks that one command both shows and hides its panel. After a send, the test lets pending
 * events run and compares the panel's own visibility with the expected state. It then asks the
 * same target for the command's menu state, which must be enabled, and checked just while the
 * panel shows.
 */
#include "app/panels/colors/color_panel_commands.h"
#include "app/panels/colors/densitometer.h"
#include "app/panels/tests/color_panel_fixture.h"

namespace panels_test {
namespace {

using ColorPanelCommands = ColorPanelFixture;

TEST_F(ColorPanelCommands, EachCommandShowsItsPanelWhenHiddenAndHidesItWhenShown)
{
    CWinApp app;
    CColorPaletteDialog colors;
    ASSERT_TRUE(colors.CreatePanel(nullptr));
    CDensitometerHost densitometer;
    CColorPanelCommands commands(&colors, &densitometer);
    const struct {
        UINT id;
        std::function<bool()> visible;
    } cases[] = {
        {CColorPanelCommands::ID_VIEW_COLORS, [&]() { return colors.IsWindowVisible() != FALSE; }},
        {CColorPanelCommands::ID_VIEW_DENSITOMETER, [&]() { return densitometer.IsVisible() != FALSE; }},
    };
    for (const auto &c : cases) {
        // Both panels start hidden, so three sends give shown, hidden, shown.
        for (const bool shown : {true, false, true}) {
            ASSERT_TRUE(commands.OnCmdMsg(c.id, CN_COMMAND, nullptr, nullptr));
            process();
            EXPECT_EQ(c.visible(), shown) << c.id;
            CCmdUI item;
            item.m_nID = c.id;
            item.DoUpdate(&commands, TRUE);
            EXPECT_TRUE(item.enabled) << c.id;
            EXPECT_EQ(item.checked, shown ? 1 : 0) << c.id;
        }
    }
    densitometer.Hide();
    // Without its panel a command is not handled here.
    CColorPanelCommands none(nullptr, nullptr);
    CCmdUI item;
    item.m_nID = CColorPanelCommands::ID_VIEW_COLORS;
    // TRUE has DoUpdate disable an item that no handler claims, so a disabled item means the
    // command went unhandled.
    item.DoUpdate(&none, TRUE);
    EXPECT_FALSE(item.enabled);
}

} // namespace
} // namespace panels_test
