// Posterize, Color Change, Color Spread and Threshold through their real
// controls: the twins' modes and remembered rows, the channel flags, the
// spread kinds with their controls, the threshold over its histogram.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/level_dialogs.h"
#include "effects/color_brush_effect.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/posterize_effect.h"
#include "paint/color_spread_op.h"

#include <array>

namespace effect_dialogs_test {
namespace {

using panels_test::choose;
using panels_test::comboSelection;
using panels_test::comboTexts;

// Runs the dialogs on operations set up in the test and compares what the controls show with what
// the operation stores. The dialogs write to the operation while they are open, so levelsOf and
// brushOf read its settings back in the middle of the steps as well as at the end. run hands the
// steps over and then blocks in DoModal until they click OK or Cancel. Session colours have to be
// set before a color spread dialog is made, as it reports them before it is shown.
std::array<int32_t, 4> levelsOf(POSTERIZE_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    // The mode comes first, then the three levels in row order.
    std::array<int32_t, 4> levels{};
    op.viewColorLevels(&interp, &levels[0], &levels[1], &levels[2], &levels[3]);
    return levels;
}

// The mode and three channels of a Color Change operation. shift and on share an index, 0 for the
// first row.
struct BRUSH_SETTINGS {
    int16_t mode, shift[3];
    Boolean on[3];
};

BRUSH_SETTINGS brushOf(COLOR_BRUSH_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    BRUSH_SETTINGS s{};
    // viewAttributes hands out a further word and a fourth channel as well; they need somewhere to
    // go and are dropped.
    int16_t word = 0, fourth = 0;
    Boolean fourthOn = FALSE;
    op.viewAttributes(&interp, &s.mode, &word, &s.shift[0], &s.shift[1], &s.shift[2], &fourth, &s.on[0], &s.on[1],
                      &s.on[2], &fourthOn);
    return s;
}

class LevelDialogs : public EffectDialogFixture {
protected:
    // Takes the dialog's own class so that the steps can call its methods without a cast. The
    // steps are registered first because DoModal blocks.
    template <class DIALOG>
    int run(DIALOG &dialog, std::function<void(DIALOG &)> steps)
    {
        whenShown<DIALOG>(steps);
        return int(dialog.DoModal());
    }
    void setSessionColors(COLORREF foreground, COLORREF background)
    {
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        setColorFromRef(&color, foreground);
        session->setForegroundColor(&color);
        setColorFromRef(&color, background);
        session->setBackgroundColor(&color);
    }
};

// Goes from RGB to HSB, back, and to HSB again. The RGB levels 10, 20, 30 must return untouched,
// and the HSB levels must return as they were edited.
TEST_F(LevelDialogs, PosterizeRemembersEachModesLevels)
{
    POSTERIZE_OP op;
    op.setColorLevels(LEVELS_MODE_RGB, 10, 20, 30);
    CPosterizeDialog dialog(&op, view, TRUE, nullptr);
    run<CPosterizeDialog>(dialog, [&](CPosterizeDialog &d) {
        EXPECT_EQ(comboTexts(&d, IDC_LEVELS_MODE), (std::vector<std::string>{"RGB", "HSB", "CMY"}));
        choose(&d, IDC_LEVELS_MODE, 1);
        EXPECT_EQ(d.GetDlgItemText(IDC_LEVELS_ROW1), "&H");
        EXPECT_EQ(d.GetDlgItemText(IDC_LEVELS_EDIT1), "3");
        // A mode not used before starts from 3, 2, 2, and the operation gets these levels at once,
        // without an OK.
        EXPECT_EQ(levelsOf(op), (std::array<int32_t, 4>{LEVELS_MODE_HSB, 3, 2, 2}));
        // The hue runs from 3.
        retype(&d, IDC_LEVELS_EDIT1, "2");
        // The typed 2 is already used as 3, before any message has been shown.
        EXPECT_EQ(d.GetLevel(0), 3);
        // Moving to the second edit brings up the range message for the first, so its answer is
        // queued beforehand. Afterwards the first edit reads 3.
        AfxScriptAnswer("dialog", "ok");
        retype(&d, IDC_LEVELS_EDIT2, "90");
        EXPECT_EQ(d.GetDlgItemText(IDC_LEVELS_EDIT1), "3");
        choose(&d, IDC_LEVELS_MODE, 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_LEVELS_ROW1), "&R");
        EXPECT_EQ(levelsOf(op), (std::array<int32_t, 4>{LEVELS_MODE_RGB, 10, 20, 30}));
        choose(&d, IDC_LEVELS_MODE, 1);
        // The 90 typed earlier was kept with the HSB levels although RGB was shown in between.
        EXPECT_EQ(levelsOf(op), (std::array<int32_t, 4>{LEVELS_MODE_HSB, 3, 90, 2}));
        click(&d, IDOK);
    });
    // The changes made before OK do not count as performs.
    EXPECT_EQ(picture.performs, 1);
}

// An operation made on a CMYK picture shows its own entry and labels.
TEST_F(LevelDialogs, TheTwinsShowTheCmykMode)
{
    POSTERIZE_OP posterize;
    posterize.setColorLevels(LEVELS_MODE_CMY, 4, 5, 6);
    COLOR_BRUSH_OP brush;
    brush.setAttribute(LEVELS_MODE_CMY);
    std::unique_ptr<CEffectDialogBase> dialogs[] = {makeEffectDialog(&posterize, view, TRUE, nullptr),
                                                    makeEffectDialog(&brush, view, TRUE, nullptr)};
    for (auto &dialog : dialogs) {
        ASSERT_NE(dialog, nullptr);
        run<CEffectDialogBase>(*dialog, [&](CEffectDialogBase &d) {
            // The mode stored in the operation picks the entry and the row labels; nothing is
            // chosen by hand here.
            EXPECT_EQ(comboSelection(&d, IDC_LEVELS_MODE), 2);
            EXPECT_EQ(d.GetDlgItemText(IDC_LEVELS_ROW3), "&Y");
            click(&d, IDCANCEL);
        });
    }
    // Opening and cancelling must not replace the stored levels with the mode's starting values.
    EXPECT_EQ(levelsOf(posterize), (std::array<int32_t, 4>{LEVELS_MODE_CMY, 4, 5, 6}));
}

TEST_F(LevelDialogs, ColorChangeChannelFlagIsStoredAndKeepsItsShift)
{
    COLOR_BRUSH_OP op;
    op.setAttribute(LEVELS_MODE_RGB);
    op.setChannel1(10, TRUE);
    op.setChannel2(-20, TRUE);
    op.setChannel3(30, TRUE);
    CColorChangeDialog dialog(&op, mainFrame, TRUE, nullptr);
    run<CColorChangeDialog>(dialog, [&](CColorChangeDialog &d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_LEVELS_EDIT2), "-20");
        // Filling the controls on opening must not count as a change by the user.
        EXPECT_FALSE(d.IsModified());
        // Clearing the mark switches the channel off without losing its number: the edit is
        // disabled, while -20 stays in the dialog and in the operation.
        clickMark(&d, IDC_LEVELS_ROW2);
        EXPECT_FALSE(itemOf(&d, IDC_LEVELS_EDIT2)->isEnabled());
        EXPECT_EQ(d.GetShift(1), -20);
        EXPECT_TRUE(d.IsModified());
        EXPECT_FALSE(brushOf(op).on[1]);
        EXPECT_EQ(brushOf(op).shift[1], -20);
        // Another mode starts at no shift; coming back restores.
        choose(&d, IDC_LEVELS_MODE, 1);
        EXPECT_EQ(d.GetDlgItemText(IDC_LEVELS_EDIT1), "0");
        EXPECT_EQ(brushOf(op).mode, LEVELS_MODE_HSB);
        // Coming back restores the cleared mark of the second channel too, as the flags read after
        // OK show.
        choose(&d, IDC_LEVELS_MODE, 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_LEVELS_EDIT3), "30");
        retype(&d, IDC_LEVELS_EDIT1, "-55");
        click(&d, IDOK);
    });
    EXPECT_EQ(picture.performs, 1);
    const BRUSH_SETTINGS stored = brushOf(op);
    EXPECT_EQ(stored.mode, LEVELS_MODE_RGB);
    EXPECT_EQ(stored.shift[0], -55);
    EXPECT_FALSE(stored.on[1]);
    EXPECT_TRUE(stored.on[2]);
}

TEST_F(LevelDialogs, ColorSpreadKindsEnableTheirControls)
{
    setSessionColors(RGB(255, 0, 0), RGB(0, 0, 255));
    COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
    CColorSpreadDialog dialog(&op, view, TRUE, nullptr);
    EXPECT_EQ(dialog.GetStartColor(), RGB(255, 0, 0));
    EXPECT_EQ(dialog.GetEndColor(), RGB(0, 0, 255));
    // List position and stored type differ by 701, so position 5 is stored as 706. The rows start
    // at 5 and end at 0, so the choice of 5 after the loop is a change again and turns the depth
    // edit back on for typing.
    struct CASE {
        int type;
        bool angle, dial, depth;
    } cases[] = {{5, false, false, true}, {4, true, true, false}, {1, false, false, false}, {0, true, true, false}};
    run<CColorSpreadDialog>(dialog, [&](CColorSpreadDialog &d) {
        for (const CASE &c : cases) {
            SCOPED_TRACE(c.type);
            choose(&d, IDC_SPREAD_TYPE, c.type);
            // Where an angle does not apply, its edit is disabled but stays in place, while the
            // dial is hidden.
            EXPECT_EQ(itemOf(&d, IDC_SPREAD_ANGLE)->isEnabled(), c.angle);
            EXPECT_EQ(itemOf(&d, IDC_SPREAD_DIAL)->isVisible(), c.dial);
            EXPECT_EQ(itemOf(&d, IDC_SPREAD_DEPTH)->isEnabled(), c.depth);
            EXPECT_EQ(op.viewSpreadType(), 701 + c.type);
        }
        choose(&d, IDC_SPREAD_TYPE, 5);
        retype(&d, IDC_SPREAD_DEPTH, "12");
        EXPECT_FALSE(d.GetPreview().HasStore());
        click(&d, IDOK);
    });
    EXPECT_EQ(op.viewDepth(), 12);
    EXPECT_EQ(op.viewSpreadType(), 706);
    COLOR *first = nullptr, *second = nullptr;
    op.viewColors(&first, &second);
    // The operation keeps the start colour first and the end colour second, matching the session's
    // foreground and background.
    EXPECT_EQ(colorRefOf(first), RGB(255, 0, 0));
    EXPECT_EQ(colorRefOf(second), RGB(0, 0, 255));
    EXPECT_EQ(picture.performs, 1);
}

TEST_F(LevelDialogs, ThresholdDrawsItsHistogramAndStoresTheLevel)
{
    // The 256 levels share 128 columns, two to a column, so 255 falls in column 127 and 0 in
    // column 0. The tallest column is drawn 128 high, here for a count of 9. The first row is an
    // empty histogram: no column equals -1, so all heights must be 0.
    struct CASE {
        int level;
        int32_t count;
        int tallColumn;
    } cases[] = {{-1, 0, -1}, {255, 9, 127}, {0, 9, 0}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.level);
        CONVERT_TO_BW_OP op;
        // The histogram is requested before its pointer is taken, and the counts go in before the
        // dialog is made, so that the dialog finds them.
        op.viewHistogram(FALSE);
        // A level of -1 is no place in the table; the count of 0 keeps that row from being added.
        if (HISTOGRAM histogram = op.viewHistogramPointer(); histogram != nullptr && c.count > 0)
            histogram->viewTable(0).addCount(c.level, c.count);
        CThresholdDialog dialog(&op, view, TRUE, nullptr);
        run<CThresholdDialog>(dialog, [&](CThresholdDialog &d) {
            const std::vector<int> &heights = d.Graph().Heights();
            ASSERT_EQ(heights.size(), 128u);
            for (int k = 0; k < 128; ++k)
                EXPECT_EQ(heights[size_t(k)], k == c.tallColumn ? 128 : 0) << k;
            // The typed level does not depend on the histogram: 200 is stored for the empty one
            // too.
            retype(&d, IDC_THRESHOLD_LEVEL, "200");
            click(&d, IDOK);
        });
        GEOM_INTERP *interp = nullptr;
        int32_t level = 0;
        op.viewAttributes(&interp, &level);
        EXPECT_EQ(level, 200);
    }
}

} // namespace
} // namespace effect_dialogs_test
