// The Line and Neon panels over recorded strokes: thickness and opacity as
// typed and on the spin, stored fractions shown rounded, colours picked
// through the real picker (a colour picked again is no change), smoothing
// switched off, a line without a colour of its own, and the neon's live
// brush and colour choices put back by Cancel.
#include "app/panels/colors/color_palette_dialog.h"
#include "app/panels/options/line_options_panel.h"
#include "app/panels/options/neon_options_panel.h"
#include "app/panels/tests/color_panel_fixture.h"
#include "app/panels/tests/stroke_panel_fixture.h"
#include "geometry/brushes/brush.h"
#include "geometry/brushes/line_brush.h"
#include "geometry/rectangle.h"
#include "paint/brush_box.h"
#include "paint/line_tool_op.h"
#include "paint/neon_brush_op.h"
#include "pixels/color.h"

namespace panels_test {
namespace {

// Ends the picker the swatch opened: with a swap of its two colours when
// asked, then OK.
void answerPicker(bool swap)
{
    // The click that opens the picker does not return until the picker closes, so this must be
    // called before the click. The zero timer then fires inside the picker's own event loop, where
    // the picker is the active modal widget. If it is not, the ASSERT leaves just this callback.
    QTimer::singleShot(0, [swap]() {
        QWidget *modal = QApplication::activeModalWidget();
        auto *picker = modal != nullptr ? dynamic_cast<CColorPaletteDialog *>(windowOfWidget(modal)) : nullptr;
        ASSERT_NE(picker, nullptr);
        if (swap)
            click(picker, 1124);
        picker->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(IDOK), BN_CLICKED), 0);
    });
}

class LinePanel : public StrokePanelFixture {
protected:
    // A recorded line of the width, smoothed or not, with a colour or none.
    std::unique_ptr<LINE_TOOL_OP> line(int32_t width, bool smoothed, COLOR *color, float opacity = 0.29f)
    {
        auto op = std::make_unique<LINE_TOOL_OP>(LINE_TOOL_OP::newArgs());
        op->setRecorded(TRUE);
        RECTANGLE shape(RECTANGLE::newArgs());
        shape.setAntiAlias(smoothed ? TRUE : FALSE);
        LINE_BRUSH brush(LINE_BRUSH::newArgs());
        brush.setLineWidth(width);
        op->setParts(&shape, &brush);
        // Leaving setColor out is what makes a line without a colour; viewPaintColor is then null.
        if (color != nullptr)
            op->setColor(color);
        // The default of 0.29 is stored in a float a little below 0.29, so a percentage that is
        // cut instead of rounded can come out as 28.
        op->setOpacity(opacity);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        return op;
    }
    static int32_t widthOf(LINE_TOOL_OP *op) { return dynamic_cast<LINE_BRUSH *>(op->viewInterp())->viewLineWidth(); }
    static bool smoothed(LINE_TOOL_OP *op)
    {
        GEOM_COMP *shape = nullptr;
        op->viewShape(&shape);
        return shape->isAntiAliased() != FALSE;
    }
    // Copies the stored body of the operation up to its end offset, so a comparison catches a
    // write to a field the test does not name.
    static std::vector<unsigned char> bytes(BRED_OP *op)
    {
        return std::vector<unsigned char>(op->viewBody(), op->viewBody() + GRAPHIST_GI_OP_BODY_END);
    }
};

// The three values read from m_thickness are 1 for a typed 0, 1 after the spin's down arrow at the
// lower bound, and 5. Typing the opening 5 again at the end leaves nothing changed, which is why
// OK then asks for no render and the bytes agree.
TEST_F(LinePanel, ThicknessAndOpacityKeepTheirRangesAndAnUntouchedPanelWritesNothing)
{
    std::unique_ptr<RGB_COLOR> orange = rgbColor(250, 120, 10);
    auto op = line(5, true, orange.get());
    const std::vector<unsigned char> before = bytes(op.get());
    CLineOptionsPanel panel;
    std::vector<std::string> shown;
    std::vector<int> thickness;
    int low = 0, high = 0;
    run<CLineOptionsPanel>(panel, op.get(), [&](CLineOptionsPanel &p) {
        shown = {text(&p, 1075), text(&p, 1009)};
        auto *spin = dynamic_cast<CSpinButtonCtrl *>(p.GetDlgItem(1004));
        ASSERT_NE(spin, nullptr);
        spin->GetRange32(low, high);
        retype(&p, 1075, "0");
        thickness.push_back(p.m_thickness);
        retype(&p, 1075, "1");
        // The spin's down arrow stops at 1.
        QWidget *arrows = itemOf(&p, 1004);
        // The point lies two pixels above the bottom edge in the middle, which is where the down
        // arrow is.
        QTest::mouseClick(arrows, Qt::LeftButton, {}, QPoint(arrows->width() / 2, arrows->height() - 2));
        process();
        thickness.push_back(p.m_thickness);
        retype(&p, 1075, "5");
        thickness.push_back(p.m_thickness);
        press(&p, IDOK);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "29"})) << "0.29 shows rounded";
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 100);
    EXPECT_EQ(thickness, (std::vector<int>{1, 1, 5}));
    EXPECT_TRUE(renders.calls.empty());
    EXPECT_EQ(bytes(op.get()), before) << "0.29 stays as stored";

    // A second panel on the same stroke with two real changes: thickness and opacity together cost
    // a single render, and it is the first in the list since the panel before asked for none.
    CLineOptionsPanel wider;
    run<CLineOptionsPanel>(wider, op.get(), [](CLineOptionsPanel &p) {
        retype(&p, 1075, "12");
        retype(&p, 1009, "60");
        press(&p, IDOK);
    });
    EXPECT_EQ(widthOf(op.get()), 12);
    EXPECT_FLOAT_EQ(strokeOpacity(op.get()), 0.6f);
    EXPECT_EQ(renders.calls.size(), 1u);
}

TEST_F(LinePanel, TheOpeningColourPickedAgainIsNoChangeAndAnotherRenders)
{
    std::unique_ptr<RGB_COLOR> orange = rgbColor(250, 120, 10);
    auto op = line(5, true, orange.get());
    CLineOptionsPanel same;
    run<CLineOptionsPanel>(same, op.get(), [](CLineOptionsPanel &p) {
        // Queued ahead of the click on the swatch; without the swap, OK returns the colour the
        // picker opened with.
        answerPicker(false);
        click(&p, 1266);
        press(&p, IDOK);
    });
    EXPECT_TRUE(renders.calls.empty());

    // The picker opens with the line's colour and the session's background
    // as its second: the swap makes the background the line's colour.
    COLOR *background = nullptr;
    session->viewBackgroundColor(&background);
    // Taken as text before the panel runs, so that the comparison does not depend on what happens
    // to the background colour afterwards.
    const std::string expected = rgbText(background);
    CLineOptionsPanel other;
    run<CLineOptionsPanel>(other, op.get(), [](CLineOptionsPanel &p) {
        answerPicker(true);
        click(&p, 1266);
        press(&p, IDOK);
    });
    EXPECT_EQ(rgbText(op->viewPaintColor()), expected);
    EXPECT_EQ(renders.calls.size(), 1u);
}

// The line is made smoothed, so the box must open checked and the click turns it off; the result
// is read from the line's shape, not from the panel.
TEST_F(LinePanel, SmoothingSwitchedOffRendersTheLineUnsmoothed)
{
    auto op = line(5, true, nullptr);
    CLineOptionsPanel panel;
    run<CLineOptionsPanel>(panel, op.get(), [](CLineOptionsPanel &p) {
        EXPECT_TRUE(checked(&p, 1076));
        click(&p, 1076);
        press(&p, IDOK);
    });
    EXPECT_FALSE(smoothed(op.get()));
    EXPECT_EQ(renders.calls.size(), 1u);
}

// A line without a colour of its own shows the foreground colour; opening
// and closing it writes no colour and asks for no render.
TEST_F(LinePanel, ALineWithoutAColourStaysWithoutOne)
{
    auto op = line(5, false, nullptr);
    ASSERT_EQ(op->viewPaintColor(), nullptr);
    COLOR *foreground = nullptr;
    session->viewForegroundColor(&foreground);
    ASSERT_NE(foreground, nullptr);
    CLineOptionsPanel panel;
    COLORREF shown = 0x123456;
    run<CLineOptionsPanel>(panel, op.get(), [&](CLineOptionsPanel &p) {
        shown = p.m_swatch.GetDisplayColor();
        press(&p, IDOK);
    });
    float r = 0, g = 0, b = 0;
    foreground->viewRGB(&r, &g, &b);
    // The swatch is expected to cut the fractions to whole bytes instead of rounding them: 0.5 *
    // 255 = 127.5 becomes 127.
    EXPECT_EQ(shown, RGB(int(r * 255), int(g * 255), int(b * 255)));
    EXPECT_TRUE(renders.calls.empty());
    EXPECT_EQ(op->viewPaintColor(), nullptr);
}

// The using declarations make the two colour setters public here, so a test can give the stroke
// its colours without going through the panel.
class OPEN_NEON : public NEON_BRUSH_OP {
public:
    OPEN_NEON() : NEON_BRUSH_OP(NEON_BRUSH_OP::newArgs()) {}
    using NEON_BRUSH_OP::putGlowColor;
    using NEON_BRUSH_OP::putTubeColor;
};

class NeonPanel : public StrokePanelFixture {
protected:
    // A recorded neon stroke: glow brush (8, 0, 2) red, tube (3, 0, 2)
    // blue, opacity 0.29, spacing 30 %.
    std::unique_ptr<OPEN_NEON> neon(bool withBrushes = true)
    {
        auto op = std::make_unique<OPEN_NEON>();
        op->setRecorded(TRUE);
        if (withBrushes) {
            op->setGlowBrush(8, 0, 2);
            op->setTubeBrush(3, 0, 2);
            // The spacing is 100 less the frequency: 70 gives an edge factor of 0.3, and the panel
            // shows 30.
            op->setOpacityAndFrequency(0.29f, 70);
        } else {
            op->setOpacity(0.29f);
        }
        auto red = rgbColor(255, 0, 0), blue = rgbColor(0, 0, 255);
        // release() hands over the colours: the unique_ptrs no longer delete them.
        op->putGlowColor(red.release(), true);
        op->putTubeColor(blue.release(), true);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        return op;
    }
    // The stored choice of brushes as numbers: three for the glow, then three for the tube, such
    // as 8, 0, 2, 3, 0, 2.
    static std::vector<int> selectors(NEON_BRUSH_OP *op)
    {
        return std::vector<int>(op->viewBody() + NEON_SELECTOR_OFFSET,
                                op->viewBody() + NEON_SELECTOR_OFFSET + NEON_SELECTOR_BYTES);
    }
    static float widthOf(BRUSH *brush)
    {
        float w = 0, h = 0;
        brush->viewSize(&w, &h);
        return w;
    }
};

TEST_F(NeonPanel, StoredFractionsShowRoundedAndUntouchedOkRendersNothing)
{
    // The percentage is rounded to the nearest whole: 0.555 is 55.5 and shows as 56, 0.994 is 99.4
    // and shows as 99. The stored fraction must survive an untouched OK, or 0.555 would turn into
    // 0.56.
    const struct {
        float stored;
        const char *shown;
    } cases[] = {{0.29f, "29"}, {0.555f, "56"}, {0.994f, "99"}};
    std::vector<std::string> shown;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        auto op = neon();
        op->setOpacity(c.stored);
        float edge = 0.0f;
        op->viewGlowBrush()->viewEdgeFactor(&edge);
        // A precondition for the 30 expected below, which is this edge factor as a percentage.
        ASSERT_FLOAT_EQ(edge, 0.3f);
        CNeonOptionsPanel panel;
        run<CNeonOptionsPanel>(panel, op.get(), [&](CNeonOptionsPanel &p) {
            shown = {text(&p, 1009), text(&p, 1071)};
            press(&p, IDOK);
        });
        EXPECT_EQ(shown, (std::vector<std::string>{c.shown, "30"}));
        EXPECT_TRUE(renders.calls.empty());
        EXPECT_FLOAT_EQ(strokeOpacity(op.get()), c.stored);
    }

    // Without a first brush the spacing reads 25.
    auto bare = neon(false);
    CNeonOptionsPanel without;
    run<CNeonOptionsPanel>(without, bare.get(), [&](CNeonOptionsPanel &p) {
        shown = {text(&p, 1071)};
        press(&p, IDCANCEL);
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"25"}));
}

// 150 is brought down to the upper bound of 100 and stored as 1.0. The spacing is checked on the
// tube brush, to which a typed 40 must go as 0.4. Both changes share one render.
TEST_F(NeonPanel, TypedValuesStayInRangeAndReachTheStroke)
{
    auto op = neon();
    CNeonOptionsPanel panel;
    run<CNeonOptionsPanel>(panel, op.get(), [](CNeonOptionsPanel &p) {
        retype(&p, 1009, "150");
        retype(&p, 1071, "40");
        press(&p, IDOK);
    });
    EXPECT_FLOAT_EQ(strokeOpacity(op.get()), 1.0f) << "150 is 100";
    float edge = 0.0f;
    op->viewTubeBrush()->viewEdgeFactor(&edge);
    EXPECT_FLOAT_EQ(edge, 0.4f);
    EXPECT_EQ(renders.calls.size(), 1u);
}

TEST_F(NeonPanel, ATubeColourGivesTheGlowThePickersSecondColour)
{
    auto op = neon();
    CNeonOptionsPanel panel;
    std::vector<COLORREF> swatches;
    run<CNeonOptionsPanel>(panel, op.get(), [&](CNeonOptionsPanel &p) {
        // The picker opens on the tube (blue) over the glow (red); swapped,
        // the tube takes red and the glow blue.
        answerPicker(true);
        click(&p, 2114);
        // Both swatches are read before OK, as the two colours must show in the panel while it is
        // still open.
        swatches = {p.m_tubeSwatch.GetDisplayColor(), p.m_glowSwatch.GetDisplayColor()};
        press(&p, IDOK);
    });
    EXPECT_EQ(swatches, (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 0, 255)}));
    EXPECT_EQ(rgbText(op->viewTubeColor()), "255,0,0");
    EXPECT_EQ(rgbText(op->viewGlowColor()), "0,0,255");
    EXPECT_EQ(renders.calls.size(), 1u);
}

TEST_F(NeonPanel, CancelPutsTheOpeningBrushesAndColoursBack)
{
    auto op = neon();
    // Copied before the panel opens, because the panel changes the stroke itself while it is open.
    const std::vector<int> opening = selectors(op.get());
    const float glowWidth = widthOf(op->viewGlowBrush());
    CNeonOptionsPanel panel;
    std::vector<int> whileOpen;
    run<CNeonOptionsPanel>(panel, op.get(), [&](CNeonOptionsPanel &p) {
        takeBrushThrough(&p, 1061, 11);
        // A colour choice besides the brush, so that Cancel has both to undo. The glow selector
        // has gone from 8 to 11 by then.
        answerPicker(true);
        click(&p, 1100);
        whileOpen = selectors(op.get());
        press(&p, IDCANCEL);
    });
    EXPECT_EQ(whileOpen, (std::vector<int>{11, 0, 2, 3, 0, 2})) << "the choice is live";
    EXPECT_EQ(selectors(op.get()), opening);
    EXPECT_FLOAT_EQ(widthOf(op->viewGlowBrush()), glowWidth);
    float edge = 0.0f;
    op->viewGlowBrush()->viewEdgeFactor(&edge);
    EXPECT_FLOAT_EQ(edge, 0.3f) << "the stroke's own spacing, not the table's";
    EXPECT_EQ(rgbText(op->viewGlowColor()), "255,0,0");
    EXPECT_EQ(rgbText(op->viewTubeColor()), "0,0,255");
    EXPECT_TRUE(renders.calls.empty());
}

// The panel's pictures come from the stroke's own brushes: the brush
// table's entries keep their use counts.
TEST_F(NeonPanel, TheBrushTablesBrushesAreLeftAlone)
{
    auto op = neon();
    BRUSH *glowEntry = nullptr, *tubeEntry = nullptr;
    // The same table positions that neon() uses for glow and tube. The counts are read after both
    // lookups, so a use taken by a lookup would not disturb the comparison.
    CBrushBox::instance().viewBrushAt(8, 0, 2, &glowEntry);
    CBrushBox::instance().viewBrushAt(3, 0, 2, &tubeEntry);
    ASSERT_NE(glowEntry, nullptr);
    ASSERT_NE(tubeEntry, nullptr);
    const std::vector<int> before = {glowEntry->viewAcquireCount(), tubeEntry->viewAcquireCount()};
    CNeonOptionsPanel panel;
    std::vector<int> whileOpen;
    run<CNeonOptionsPanel>(panel, op.get(), [&](CNeonOptionsPanel &p) {
        // Counted with the panel open as well as after it: a use taken at opening and given back
        // at closing would show up here alone.
        whileOpen = {glowEntry->viewAcquireCount(), tubeEntry->viewAcquireCount()};
        press(&p, IDOK);
    });
    EXPECT_EQ(whileOpen, before);
    EXPECT_EQ((std::vector<int>{glowEntry->viewAcquireCount(), tubeEntry->viewAcquireCount()}), before);
}

} // namespace
} // namespace panels_test
