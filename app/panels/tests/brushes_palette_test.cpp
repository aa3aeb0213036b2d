// The Brushes palette and its pages as the user drives them: typed
// opacity and spacing, shape and hardness lists, the roll toggle and its
// sound, the stored placement, the Ctrl+4 command, the Shape page's
// designer and preview, fading and the channels.
#include "app/afx/afx_mouse.h"
#include "app/afx/afx_screen.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/panels/palettes/brushes_palette.h"
#include "app/panels/tests/brush_fixture.h"
#include "geometry/brushes/brush.h"
#include "paint/brush_box.h"
#include "paint/brush_settings.h"

#include <QTest>

namespace panels_test {
namespace {

using BrushesPalette = BrushFixture;

// A radio button takes a click on its circle or its label only.
void clickRadio(const CWnd *page, UINT id)
{
    QWidget *widget = itemOf(page, id);
    // The point lies 6 pixels in from the left edge, halfway down, so that it lands on the circle;
    // the centre of a button wider than its label could miss both.
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(6, widget->height() / 2));
    process();
}

const std::vector<std::string> HARDNESS_NAMES = {"Very Hard", "Hard", "Medium", "Soft", "Very Soft"};
const std::vector<std::string> CUSTOM_NAMES = {"Default #1", "Default #2", "Default #3", "Default #4", "Default #5"};

TEST_F(BrushesPalette, TypedOpacityAndSpacingAreKeptToTheirRanges)
{
    CBrushesPalette &palette = showPalette();
    EXPECT_EQ(palette.GetDlgItemText(1070), "100");
    EXPECT_EQ(palette.GetDlgItemText(1116), "25");
    // The rows run in turn on one palette, so each expects what the earlier ones left: opacity
    // stays 37 through the spacing rows because the third row typed it. Opacity is held to 1..100
    // and spacing to 0..100, so a typed 0 gives 1 in one and 0 in the other. A slider of -1 means
    // its position is not checked.
    const struct {
        UINT id;
        const char *typed;
        int opacity, spacing, slider;
    } cases[] = {
        {1070, "0", 1, 25, 1},    {1070, "150", 100, 25, 100}, {1070, "37", 37, 25, -1},
        {1116, "0", 37, 0, 0},    {1116, "150", 37, 100, 100}, {1116, "60", 37, 60, -1},
    };
    for (const auto &c : cases) {
        retype(&palette, c.id, c.typed);
        EXPECT_EQ(settings().GetOpacity(), c.opacity) << c.typed;
        EXPECT_EQ(settings().GetSpacing(), c.spacing) << c.typed;
        CSliderBar &slider = c.id == 1070 ? palette.OpacitySlider() : palette.SpacingSlider();
        if (c.slider >= 0) {
            EXPECT_EQ(slider.GetPos(), c.slider) << c.typed;
        }
    }
    float opacity = 0.0f;
    CBrushBox::instance().viewCurrentOpacity(&opacity);
    EXPECT_FLOAT_EQ(opacity, 0.37f) << "the brush box reads what the palette set";
}

// The row for Custom is kept apart from the row the other shapes share. Row 3 is chosen under
// shape 0; shape 2 then shows its own row 0, set by the fixture; going back to shape 0, and on to
// shape 1, shows row 3 again. Column 4, also from the fixture, holds until SelectBrush changes it.
TEST_F(BrushesPalette, CustomListsItsOwnRowsAndRoundGetsItsRowBack)
{
    CBrushesPalette &palette = showPalette();
    ASSERT_TRUE(palette.Sheet().SetActivePage(2));
    process();
    CWnd *apply = palette.ShapePage().GetDlgItem(316);
    ASSERT_NE(apply, nullptr);
    EXPECT_EQ(comboTexts(&palette, 243), HARDNESS_NAMES);
    choose(&palette, 243, 3);
    EXPECT_EQ(boxIndex(), (std::vector<int>{0, 3, 4}));
    EXPECT_FALSE(apply->IsWindowVisible());
    const struct {
        int shape;
        std::vector<std::string> names;
        int selected;
        bool applyShown;
    } steps[] = {{2, CUSTOM_NAMES, 0, true}, {0, HARDNESS_NAMES, 3, false}, {1, HARDNESS_NAMES, 3, false}};
    for (const auto &step : steps) {
        choose(&palette, 242, step.shape);
        EXPECT_EQ(comboTexts(&palette, 243), step.names) << step.shape;
        EXPECT_EQ(comboSelection(&palette, 243), step.selected) << step.shape;
        EXPECT_EQ(boxIndex(), (std::vector<int>{step.shape, step.selected, 4}));
        EXPECT_EQ(apply->IsWindowVisible() != FALSE, step.applyShown) << "Apply only for Custom";
    }
    // A size picked reaches the settings, the box and the Shape page.
    palette.SelectBrush(9);
    EXPECT_EQ(boxIndex(), (std::vector<int>{1, 3, 9}));
    EXPECT_EQ(palette.ShapePage().IsDlgButtonChecked(332 + 9), 1u);
}

TEST_F(BrushesPalette, StoredRolledUpOpensRolledUpWithOneSound)
{
    // Replaces the fixture's 0, and has to come before showPalette, as the palette takes up the
    // stored state when it opens.
    app.WriteProfileInt("Brush", "Expand", 1);
    CBrushesPalette &palette = showPalette();
    EXPECT_TRUE(palette.IsRolledUp());
    EXPECT_EQ(soundsPlayed(), (std::vector<std::string>{"WHOOSH"}));
    CRect client;
    palette.GetClientRect(&client);
    EXPECT_EQ(client.Height(), AfxGetPlacement(palette.GetDlgItem(1168)).bottom + 6);
    const CRect rolled = AfxGetPlacement(&palette);
    click(&palette, 2000u);
    EXPECT_FALSE(palette.IsRolledUp());
    palette.GetClientRect(&client);
    EXPECT_EQ(client.Height(), AfxGetPlacement(palette.GetDlgItem(1165)).bottom + 4);
    EXPECT_EQ(AfxGetPlacement(&palette).left, rolled.left);
    EXPECT_EQ(AfxGetPlacement(&palette).top, rolled.top);
    EXPECT_EQ(soundsPlayed().size(), 2u);
}

// Each axis falls back by itself, so a bad x keeps the stored y and the reverse. With the main
// frame at left 30, top 20 and right 930, a bad y becomes 20 + 74 = 94 and a bad x becomes 930 -
// 623 = 307. The cases try both ends: a small negative value and one past the screen's size.
TEST_F(BrushesPalette, AStoredPlaceOffTheScreenOnEitherSideFallsBack)
{
    mainFrame.MoveWindow(CRect{30, 20, 930, 720});
    const CSize screen = AfxGetMaximizedSize();
    const struct {
        int x, y;
        int left, top;
    } cases[] = {
        {120, 90, 120, 90},
        {120, screen.cy + 1, 120, 20 + 74},
        {120, -5, 120, 20 + 74},
        {screen.cx + 1, 90, 930 - 623, 90},
        {-1, 90, 930 - 623, 90},
    };
    for (const auto &c : cases) {
        app.WriteProfileInt("Brush", "PositionX", c.x);
        app.WriteProfileInt("Brush", "PositionY", c.y);
        CBrushesPalette &palette = showPalette();
        EXPECT_EQ(AfxGetPlacement(&palette).left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(AfxGetPlacement(&palette).top, c.top) << c.x << "," << c.y;
        // The palette has to be made afresh in each pass to take up the position just stored.
        CBrushesPalette::Destroy();
    }
}

// Three commands show, hide and show the palette again, so it is up for the second half. Moving it
// to 210, 160 gives it a place unlike the stored 100, 100, so that the write made by closing can
// be told from the values already there.
TEST_F(BrushesPalette, CtrlFourTogglesAndOnlyClosingWritesThePlace)
{
    CBrushesPaletteCommands commands;
    const bool shown[] = {true, false, true};
    for (bool expected : shown) {
        ASSERT_TRUE(commands.OnCmdMsg(CBrushesPaletteCommands::ID_VIEW_BRUSHES, CN_COMMAND, nullptr, nullptr));
        process();
        CCmdUI item;
        item.m_nID = CBrushesPaletteCommands::ID_VIEW_BRUSHES;
        item.DoUpdate(&commands, TRUE);
        EXPECT_TRUE(item.enabled);
        EXPECT_EQ(item.checked, expected ? 1 : 0);
    }
    CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->GetParent(), &mainFrame);
    const CRect placed = AfxGetPlacement(palette);
    palette->MoveWindow(CRect{210, 160, 210 + placed.Width(), 160 + placed.Height()});
    EXPECT_EQ(app.GetProfileInt("Brush", "PositionX", -1), 100) << "hiding by the command writes nothing";
    palette->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    process();
    EXPECT_FALSE(palette->IsWindowVisible());
    EXPECT_EQ(app.GetProfileInt("Brush", "PositionX", -1), 210);
    EXPECT_EQ(app.GetProfileInt("Brush", "PositionY", -1), 160);
    EXPECT_EQ(app.GetProfileInt("Brush", "Expand", -1), 0);
}

TEST_F(BrushesPalette, ModifierKeysGoToTheViewAndEnterChecksTheValues)
{
    CBrushesPalette &palette = showPalette();
    // The shell has no view until a test gives it one; with it set, Escape typed in the edit
    // reaches the view instead of closing the palette.
    shell.view = &view;
    QWidget *edit = itemOf(&palette, 1070);
    widgetOf(&palette)->activateWindow();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Escape);
    process();
    EXPECT_TRUE(palette.IsWindowVisible()) << "Escape is the view's";
    EXPECT_EQ(view.keys, (std::vector<UINT>{VK_ESCAPE}));
    // Enter is the view's to hear and then the palette's OK, which keeps
    // it open on a value out of range and puts the nearer bound back.
    retype(&palette, 1116, "150");
    // The answer has to be waiting before Enter is pressed, because the value out of range brings
    // up a dialog that would otherwise stay unanswered.
    AfxScriptAnswer("dialog", "ok");
    QTest::keyClick(itemOf(&palette, 1116), Qt::Key_Return);
    process();
    EXPECT_TRUE(palette.IsWindowVisible());
    EXPECT_EQ(palette.GetDlgItemText(1116), "100");
    EXPECT_NE(std::find(shell.keys.begin(), shell.keys.end(), UINT(VK_RETURN)), shell.keys.end());
}

TEST_F(BrushesPalette, ToolModesEnableTheirControls)
{
    CBrushesPalette &palette = showPalette();
    // Mode 0 enables all four groups and mode 1 none; 2 takes away only opacity, 3 leaves only
    // opacity, and 4 takes away only the brush picker with its shape list. One palette goes
    // through them in order, so the step from 1 to 2 also checks that disabled controls come back.
    const struct {
        int mode;
        bool brush, path, opacity, spacing;
    } cases[] = {{0, true, true, true, true},   {1, false, false, false, false}, {2, true, true, false, true},
                 {3, false, false, true, false}, {4, false, true, true, true}};
    for (const auto &c : cases) {
        palette.EnableForTool(c.mode);
        EXPECT_EQ(palette.BrushPicker().IsWindowEnabled() != FALSE, c.brush) << c.mode;
        EXPECT_EQ(palette.GetDlgItem(242)->IsWindowEnabled() != FALSE, c.brush) << c.mode;
        EXPECT_EQ(palette.PathPicker().IsWindowEnabled() != FALSE, c.path) << c.mode;
        EXPECT_EQ(palette.OpacitySlider().IsEnabled() != FALSE, c.opacity) << c.mode;
        EXPECT_EQ(palette.GetDlgItem(1116)->IsWindowEnabled() != FALSE, c.spacing) << c.mode;
    }
}

// ---- Shape page

class ShapePage : public BrushFixture {
protected:
    // The palette outlives the call, so a test can reach it again with CBrushesPalette::Get(FALSE)
    // while it works on the page returned.
    CBrushShapePage &page()
    {
        CBrushesPalette &palette = showPalette();
        EXPECT_TRUE(palette.Sheet().SetActivePage(2));
        process();
        return palette.ShapePage();
    }
    // Cyan pixels stand for the size digits drawn over the preview. The mask drops the top byte,
    // so 0xFF00FFFF and 0x0000FFFF both count; an image that is null or has no bitmap counts as
    // having none.
    static bool hasCyan(const CPixStoreBitmap *image)
    {
        const CDIBSection *dib = image != nullptr ? image->GetSafeHandle() : nullptr;
        if (dib == nullptr)
            return false;
        const uint32_t *bits = dib->Bits();
        for (int i = 0; i < dib->Width() * dib->Height(); ++i)
            if ((bits[i] & 0xFFFFFFu) == 0x00FFFFu)
                return true;
        return false;
    }
};

TEST_F(ShapePage, ASizeBeyondItsRangeShowsTheEndAndOneBeyondThePreviewShowsDigits)
{
    CBrushShapePage &shape = page();
    EXPECT_FALSE(hasCyan(shape.PreviewImage()));
    retype(&shape, CBrushShapePage::IDC_SIZE, "300");
    // The typed 300 is cut to 256 in the shown values. GetRange gives the high end first, and that
    // is where slider 0 must stand.
    EXPECT_EQ(shape.ShownValues()[0], 256);
    int high = 0, low = 0;
    shape.Slider(0).GetRange(&high, &low);
    EXPECT_EQ(shape.Slider(0).GetPos(), high) << "the slider at its end";
    EXPECT_TRUE(hasCyan(shape.PreviewImage())) << "the size is written over a preview it outgrows";
    retype(&shape, CBrushShapePage::IDC_SIZE, "20");
    EXPECT_FALSE(hasCyan(shape.PreviewImage()));
}

// A press and a move without a release keep the drag open, and the working softness drops from 80
// to 0 meanwhile. The release takes it back from slider 1, whose position may differ a little from
// the typed 80, so the checks compare with GetPos and ask only for more than 70.
TEST_F(ShapePage, DraggingLeavesSoftnessOutAndTheReleaseBringsItBack)
{
    CBrushShapePage &shape = page();
    retype(&shape, CBrushShapePage::IDC_SOFTNESS, "80");
    EXPECT_EQ(shape.WorkingValues()[1], 80);
    CSliderBar &roundness = shape.Slider(2);
    const SLIDER_LAYOUT &layout = roundness.Layout();
    const int y = (layout.track.top + layout.track.bottom) / 2;
    mouse(&roundness, QEvent::MouseButtonPress, CPoint{layout.track.left + 2, y});
    mouse(&roundness, QEvent::MouseMove, CPoint{(layout.track.left + layout.track.right) / 2, y});
    process();
    EXPECT_EQ(shape.WorkingValues()[1], 0) << "no softness while dragging";
    mouse(&roundness, QEvent::MouseButtonRelease, CPoint{(layout.track.left + layout.track.right) / 2, y});
    process();
    EXPECT_EQ(shape.WorkingValues()[1], shape.Slider(1).GetPos()) << "the softness slider's value";
    EXPECT_GT(shape.WorkingValues()[1], 70);
    EXPECT_EQ(shape.WorkingValues()[2], roundness.GetPos());
}

TEST_F(ShapePage, LeavingThePageChecksEachValue)
{
    CBrushShapePage &shape = page();
    retype(&shape, CBrushShapePage::IDC_ANGLE, "-45");
    EXPECT_TRUE(shape.OnKillActive());
    EXPECT_EQ(shape.ShownValues()[3], -45);
    retype(&shape, CBrushShapePage::IDC_ROUNDNESS, "150");
    // Queued before OnKillActive for the same reason as before Enter in the palette: a roundness
    // of 150 brings up a dialog, and only then is the edit put back to 100.
    AfxScriptAnswer("dialog", "ok");
    EXPECT_FALSE(shape.OnKillActive()) << "a roundness beyond 100 keeps the page";
    EXPECT_EQ(shape.GetDlgItemText(CBrushShapePage::IDC_ROUNDNESS), "100");
}

TEST_F(ShapePage, ExtractTakesTheCurrentBrushAndApplyStoresACustomOne)
{
    CBrushShapePage &shape = page();
    CBrushesPalette &palette = *CBrushesPalette::Get(FALSE);
    // Column 7 of shape 1, at the fixture's row 2, has a roundness of 33 and an angle of -45,
    // which Extract copies into the page's edits.
    palette.SelectShape(1);
    palette.SelectBrush(7);
    click(&shape, UINT(CBrushShapePage::IDC_EXTRACT));
    EXPECT_EQ(shape.GetDlgItemText(CBrushShapePage::IDC_ROUNDNESS), "33");
    EXPECT_EQ(shape.GetDlgItemText(CBrushShapePage::IDC_ANGLE), "-45");
    // Custom: Apply puts the edited brush at the current place.
    palette.SelectShape(2);
    retype(&shape, CBrushShapePage::IDC_SIZE, "40");
    click(&shape, UINT(CBrushShapePage::IDC_APPLY));
    BRUSH *brush = nullptr;
    // The arguments are column 7, shape 2 and row 0: the column is still the one picked before
    // Extract, and the row is the custom row set by the fixture.
    CBrushBox::instance().viewBrushAt(7, 2, 0, &brush);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->viewBaseSize(), 40.0f);
}

// ---- Fade and Channels

TEST_F(BrushesPalette, FadeStoresItsRateOnlyWhileEnabled)
{
    CBrushesPalette &palette = showPalette();
    CBrushFadePage &fade = palette.FadePage();
    ASSERT_TRUE(fade.IsWindow());
    EXPECT_EQ(fade.GetDlgItemText(323), "30");
    EXPECT_EQ(settings().GetFade(), 0);
    // Switching on stores the 30 already in the edit. While on, a typed 0 is raised to 1, since 0
    // is what the settings hold with fading off.
    click(&fade, 322u);
    EXPECT_EQ(settings().GetFade(), 30);
    retype(&fade, 323, "0");
    EXPECT_EQ(settings().GetFade(), 1);
    retype(&fade, 323, "55");
    EXPECT_EQ(settings().GetFade(), 55);
    click(&fade, 322u);
    EXPECT_EQ(settings().GetFade(), 0);
    retype(&fade, 323, "70");
    EXPECT_EQ(settings().GetFade(), 0) << "a rate typed while off is not stored";
}

TEST_F(BrushesPalette, OnlyTheShownChannelsCanBeChosen)
{
    CBrushesPalette &palette = showPalette();
    ASSERT_TRUE(palette.Sheet().SetActivePage(1));
    process();
    CBrushChannelsPage &channels = palette.ChannelsPage();
    clickRadio(&channels, 311u);
    EXPECT_EQ(channels.IsDlgButtonChecked(312), 1u) << "Red";
    EXPECT_EQ(settings().GetChannels(), 1) << "until a channel is clicked";
    // Hidden buttons are passed over, so the list tells both which channels are offered and what
    // each one stores: six values from the visible buttons, then the 1 that button 310 brings
    // back.
    std::vector<int> reachable;
    for (int i = 0; i < CBrushChannelsPage::CHANNEL_COUNT; ++i) {
        CWnd *button = channels.GetDlgItem(int(CBrushChannelsPage::CHANNEL_IDS[i]));
        if (!button->IsWindowVisible())
            continue;
        clickRadio(&channels, CBrushChannelsPage::CHANNEL_IDS[i]);
        reachable.push_back(settings().GetChannels());
    }
    clickRadio(&channels, 310u);
    reachable.push_back(settings().GetChannels());
    EXPECT_EQ(reachable, (std::vector<int>{3, 4, 5, 9, 10, 11, 1}));
    EXPECT_FALSE(channels.GetDlgItem(312)->IsWindowEnabled());
}

} // namespace
} // namespace panels_test
