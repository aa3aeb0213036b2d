// The Colors panel and the Densitometer in the program: the View
// commands (and their keys) show and hide them, and the panels reach the
// program through the shell's answers.
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_doc.h"
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/colors/densitometer.h"
#include "app/panels/palettes/brushes_palette.h"
#include "app/panels/panel_shell.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

#include <QApplication>
#include <QTest>

#include <functional>

namespace {

using ColorPanels = ShellFixture;

// Sends each View command as a menu message and then as its Ctrl+digit key, and after each toggle
// checks that the panel's visibility and the command's check mark agree. A second test asks the
// panel shell for the active view, its resolution and the unit, and sets colours that it then
// reads back from the session. The three predicates count a panel that does not exist as hidden,
// so one case table serves before and after a panel is first built.
bool colorsShown()
{
    CColorPaletteDialog *panel = CColorPaletteDialog::ApplicationPanel();
    return panel != nullptr && panel->IsWindowVisible();
}

bool brushesShown()
{
    // The palette object can be there without a window, so IsWindow is asked before
    // IsWindowVisible.
    CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
    return palette != nullptr && palette->IsWindow() && palette->IsWindowVisible();
}

bool densitometerShown()
{
    CDensitometerHost *host = currentDensitometerHost();
    return host != nullptr && host->IsVisible();
}

TEST_F(ColorPanels, EachCommandAndItsKeyShowsItsPanelWhenHiddenAndHidesItWhenShown)
{
    app->ShowMainWindow(TRUE);
    newPictureThroughTheDialog(*app);
    QWidget *keys = frame()->Peer()->widget;
    // The ids are written as numbers here, so a renumbered command or a changed key must be
    // changed in this table too: 33021 goes with Ctrl+3.
    const struct {
        UINT id;
        Qt::Key key;
        std::function<bool()> shown;
    } cases[] = {
        {33021, Qt::Key_3, colorsShown},
        {33022, Qt::Key_4, brushesShown},
        {33023, Qt::Key_5, densitometerShown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // The first toggle is expected to show the panel; one already open would turn all four
        // expectations below around.
        ASSERT_FALSE(c.shown());
        // Four toggles for each panel: command shows, command hides, key shows, key hides. Each
        // pair ends hidden, which is where the next pair starts.
        for (const bool byKey : {false, true}) {
            for (const bool shown : {true, false}) {
                if (byKey) {
                    // As the user clicks back into the main window first.
                    keys->activateWindow();
                    QApplication::processEvents();
                    // The key goes to whichever widget has the focus, as typing would; with no
                    // focus it goes to the main window's own widget.
                    QWidget *focus = QApplication::focusWidget();
                    QTest::keyClick(focus != nullptr ? focus : keys, c.key, Qt::ControlModifier);
                }
                else
                    frame()->SendMessage(WM_COMMAND, c.id, 0);
                QApplication::processEvents();
                EXPECT_EQ(c.shown(), shown) << (byKey ? "key" : "command");
                CCmdUI item;
                item.m_nID = c.id;
                item.DoUpdate(frame(), FALSE);
                EXPECT_TRUE(item.enabled);
                EXPECT_EQ(item.checked, shown ? 1 : 0);
            }
        }
    }
}

// What a panel asks of the program: the active picture view and its
// resolution, the unit preference, and the current colours it sets.
TEST_F(ColorPanels, ThePanelsReachTheActiveViewTheUnitAndTheSessionsColours)
{
    PANEL_SHELL *shell = currentPanelShell();
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->MainFrame(), frame());
    EXPECT_EQ(shell->ActiveView(), nullptr);
    newPictureThroughTheDialog(*app);
    CWnd *view = shell->ActiveView();
    ASSERT_NE(view, nullptr);
    PICTURE *picture = nullptr;
    SESSION::current()->viewCurrentPicture(&picture);
    ASSERT_NE(picture, nullptr);
    // 150 differs from the 72 given for a null view, so the right answer can only come from the
    // picture.
    picture->setResolution(150.0f);
    EXPECT_FLOAT_EQ(shell->ViewResolution(view), 150.0f);
    EXPECT_FLOAT_EQ(shell->ViewResolution(nullptr), 72.0f);
    app->m_unit = 3;
    EXPECT_EQ(shell->MeasurementUnit(), 3);
    app->m_unit = 0;

    const struct {
        PANEL_SHELL::WHICH_COLOR which;
        int red, green, blue;
    } cases[] = {{PANEL_SHELL::FOREGROUND, 255, 0, 0}, {PANEL_SHELL::BACKGROUND, 0, 0, 255}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.which);
        std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
        // Channels run from 0 to 1, so 255 becomes 1.0 and 0 stays 0.0.
        color->setRGB(float(c.red) / 255.0f, float(c.green) / 255.0f, float(c.blue) / 255.0f);
        shell->SetCurrentColor(c.which, color.get());
        COLOR *current = nullptr;
        if (c.which == PANEL_SHELL::FOREGROUND)
            SESSION::current()->viewForegroundColor(&current);
        else
            SESSION::current()->viewBackgroundColor(&current);
        ASSERT_NE(current, nullptr);
        // A COLORREF keeps red in its low byte: pure red is 0x0000FF and pure blue 0xFF0000, so
        // swapped channels, or a foreground taken for a background, would show.
        EXPECT_EQ(color_drawing::colorRefOf(current), COLORREF(c.red | c.green << 8 | c.blue << 16));
    }
    EXPECT_FALSE(errorPending());
}

} // namespace
