// The Brushes palette and the Colors panel in the program: a tool change
// reaches the palette through the tool switcher, and the library reads the
// brush and the painting colours from the panels.
#include "app/panels/colors/color_drawing.h"
#include "app/panels/colors/color_palette_dialog.h"
#include "app/docview/tessaly_view.h"
#include "app/panels/palettes/brushes_palette.h"
#include "app/panels/palettes/tools_palette.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/op_prototypes.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "geometry/shape_events.h"
#include "paint/brush_settings.h"
#include "picture/op_bases/bred_op.h"
#include "pixels/color.h"

#include <QApplication>

#include <array>
#include <memory>
#include <string>

namespace {

class BrushLinks : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        CBrushSettings &s = CBrushSettings::instance();
        saved = {s.GetColumn(), s.GetShape(), s.GetRow(), s.GetOpacity(), s.GetSpacing(), s.GetChannels()};
    }
    void TearDown() override
    {
        CBrushSettings &s = CBrushSettings::instance();
        s.SetColumn(saved[0]);
        s.SetShape(saved[1]);
        s.SetRow(saved[2]);
        s.SetOpacity(saved[3]);
        s.SetSpacing(saved[4]);
        s.SetChannels(saved[5]);
        ProgramFixture::TearDown();
    }
    // The palette shown by the Brushes command, as the user opens it.
    CBrushesPalette *showPalette()
    {
        frame()->SendMessage(WM_COMMAND, CBrushesPaletteCommands::ID_VIEW_BRUSHES, 0);
        QApplication::processEvents();
        CBrushesPalette *palette = CBrushesPalette::Get(FALSE);
        return palette != nullptr && palette->IsWindow() ? palette : nullptr;
    }
    static bool enabled(CBrushesPalette *palette, UINT id)
    {
        CWnd *item = palette->GetDlgItem(int(id));
        return item != nullptr && item->IsWindowEnabled();
    }
    static TOOL_SWITCHER &switcher() { return *SESSION::current()->viewToolSwitcher(); }

    std::array<int, 6> saved = {};
};

// Each tool enables the palette's brush, opacity and spacing controls it
// uses, and its own brush, opacity and spacing fill them.
TEST_F(BrushLinks, AToolChangeEnablesAndRefillsTheBrushesPalette)
{
    CBrushesPalette *palette = showPalette();
    ASSERT_NE(palette, nullptr);
    const struct {
        int32_t tool;
        bool brush, opacity, spacing;
    } cases[] = {
        {171, false, false, false},  // Select: no brush
        {160, true, true, true},     // Paint
        {136, false, true, false},   // Bucket Fill: opacity only
        {157, false, true, true},    // Neon brush: no brush picker
        {135, true, false, true},    // Brush Trace (area): no opacity
        {172, true, false, true},    // Sharpen/Blur, an effect brush: no opacity
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        switcher().setTool(c.tool);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(enabled(palette, CBrushesPalette::IDC_BRUSH_PICKER), c.brush);
        EXPECT_EQ(enabled(palette, CBrushesPalette::IDC_SHAPE), c.brush);
        EXPECT_EQ(enabled(palette, CBrushesPalette::IDC_OPACITY), c.opacity);
        EXPECT_EQ(enabled(palette, CBrushesPalette::IDC_SPACING), c.spacing);
    }

    // The paint tool's own settings come into the palette when it becomes
    // current, and what the user sets there goes back into it on leaving.
    switcher().setTool(171);
    BRED_OP *paint = TOOL_SWITCHER::viewToolPrototype(PROTO_PAINT_TOOL);
    ASSERT_NE(paint, nullptr);
    paint->setUserBrush(7, CBrushSettings::ROUND, 1);
    paint->setUserOpacity(0.4f);
    paint->setUserSpacing(12);
    switcher().setTool(160);
    const CBrushSettings &settings = CBrushSettings::instance();
    EXPECT_EQ(settings.GetColumn(), 7);
    EXPECT_EQ(settings.GetShape(), int(CBrushSettings::ROUND));
    EXPECT_EQ(settings.GetRow(), 1);
    EXPECT_EQ(palette->GetDlgItemText(int(CBrushesPalette::IDC_OPACITY)), "40");
    EXPECT_EQ(palette->GetDlgItemText(int(CBrushesPalette::IDC_SPACING)), "12");
    EXPECT_EQ(palette->GetSelectedBrush(), 7);

    palette->SetDlgItemText(int(CBrushesPalette::IDC_OPACITY), "55");
    palette->SetDlgItemText(int(CBrushesPalette::IDC_SPACING), "30");
    palette->SelectBrush(3);
    switcher().setTool(171);
    int16_t brush[3] = {};
    paint->viewUserBrush(&brush[0], &brush[1], &brush[2]);
    EXPECT_EQ(brush[0], 3);
    EXPECT_EQ(brush[2], 1);
    float opacity = 0.0f;
    paint->viewUserOpacity(&opacity);
    EXPECT_FLOAT_EQ(opacity, 0.55f);
    int32_t spacing = 0;
    paint->viewUserSpacing(&spacing);
    EXPECT_EQ(spacing, 30);
    EXPECT_FALSE(errorPending());
}

// Opened while a tool is current, the palette enables what that tool
// takes, as a later tool change would: the brush trace and the effect
// brushes take no opacity.
TEST_F(BrushLinks, OpeningThePaletteFollowsTheCurrentTool)
{
    const struct {
        int32_t tool;
        bool brush, opacity;
    } cases[] = {{160, true, true}, {135, true, false}, {172, true, false}, {136, false, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tool);
        CBrushesPalette::Destroy();
        switcher().setTool(c.tool);
        ASSERT_FALSE(errorPending());
        CBrushesPalette *palette = showPalette();
        ASSERT_NE(palette, nullptr);
        EXPECT_EQ(enabled(palette, CBrushesPalette::IDC_BRUSH_PICKER), c.brush);
        EXPECT_EQ(enabled(palette, CBrushesPalette::IDC_OPACITY), c.opacity);
    }
}

// The library's brush opacity, spacing and channels are the palette's;
// the painting colours are the Colors panel's both ways.
TEST_F(BrushLinks, TheLibraryReadsTheBrushAndTheColoursFromThePanels)
{
    SESSION *session = SESSION::current();
    CBrushSettings &settings = CBrushSettings::instance();
    settings.SetOpacity(30);
    settings.SetSpacing(20);
    settings.SetChannels(5);
    float opacity = 0.0f;
    int32_t frequency = 0, level = 0, channels = 0;
    session->viewBrushOpacity(&opacity);
    session->viewBrushFrequency(&frequency);
    session->viewBrushLevel(&level);
    session->viewCurrentChannels(&channels);
    EXPECT_FLOAT_EQ(opacity, 0.3f);
    EXPECT_EQ(frequency, 80);
    EXPECT_EQ(level, 20);
    EXPECT_EQ(channels, 5);

    CColorPaletteDialog *panel = CColorPaletteDialog::ApplicationPanel();
    ASSERT_NE(panel, nullptr);
    frame()->SendMessage(WM_COMMAND, 33021, 0);
    QApplication::processEvents();
    // The foregrounds are whole hue, saturation and brightness values: the
    // panel edits the foreground in its colour model.
    const struct {
        bool foreground;
        bool fromPanel;
        int red, green, blue;
    } cases[] = {
        {true, true, 255, 0, 0},
        {false, true, 0, 128, 128},
        {true, false, 255, 255, 255},
        {false, false, 250, 250, 5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.foreground) + (c.fromPanel ? " set on the panel" : " set on the session"));
        std::unique_ptr<RGB_COLOR> color = color_drawing::newRgbColor();
        color->setRGB(float(c.red) / 255.0f, float(c.green) / 255.0f, float(c.blue) / 255.0f);
        if (c.fromPanel)
            c.foreground ? panel->SetForegroundColor(color.get()) : panel->SetBackgroundColor(color.get());
        else
            c.foreground ? session->setForegroundColor(color.get()) : session->setBackgroundColor(color.get());
        QApplication::processEvents();
        COLOR *current = nullptr;
        c.foreground ? session->viewForegroundColor(&current) : session->viewBackgroundColor(&current);
        ASSERT_NE(current, nullptr);
        const COLORREF expected = RGB(c.red, c.green, c.blue);
        EXPECT_EQ(color_drawing::colorRefOf(current), expected);
        EXPECT_EQ(color_drawing::colorRefOf(c.foreground ? static_cast<COLOR *>(panel->m_pForeground.get())
                                                          : panel->m_pBackground.get()),
                  expected);
    }
    EXPECT_FALSE(errorPending());
}

// A colour the Eyedropper picks in a picture window shows in the Tools
// palette's swatches: the picked colour as the foreground, the session's
// background beside it.
TEST_F(BrushLinks, AnEyedropperPickShowsInTheToolsPalettesSwatches)
{
    frame()->SendMessage(WM_COMMAND, 33019, 0);
    settle();
    CToolsPalette *palette = CToolsPalette::Get(FALSE);
    ASSERT_NE(palette, nullptr);
    newPictureThroughTheDialog(*app);
    settle();
    CFrameWnd *active = frame()->GetActiveFrame();
    CTessalyView *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr);
    BRED *editor = view->Editor();
    ASSERT_NE(editor, nullptr);
    switcher().setTool(147);
    ASSERT_EQ(switcher().viewToolCode(), 147);
    const LONG_POINT at(12, 9);
    uint8_t shown[3] = {};
    ASSERT_TRUE(editor->viewCanvas()->pickColor(at, shown));
    const COLORREF picked = COLORREF(shown[0] | shown[1] << 8 | shown[2] << 16);
    ASSERT_NE(palette->ForegroundRGB(), picked) << "the swatch shows another colour before the pick";
    DOWN_EVENT down(FLOAT_POINT(float(at.x), float(at.y)), 0, 0);
    editor->handleEvent(down);
    UP_EVENT up(FLOAT_POINT(float(at.x), float(at.y)), 0, 0);
    editor->handleEvent(up);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(palette->ForegroundRGB(), picked);
    COLOR *background = nullptr;
    SESSION::current()->viewBackgroundColor(&background);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(palette->BackgroundRGB(), color_drawing::colorRefOf(background));
}

} // namespace
