// The fill dialogs through their real controls: the paint record each
// choice stores, the band edits of Border Fill and 3D Bevel with their
// range checks, and the alternative source.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/fill_dialogs.h"
#include "paint/bevel_fill_op.h"
#include "paint/border_fill_op.h"
#include "paint/paint_op.h"

#include <array>

namespace effect_dialogs_test {
namespace {

using panels_test::choose;
using panels_test::comboSelection;
using panels_test::comboTexts;

using RECORD = std::array<uint8_t, 4>;

RECORD recordOf(const GRAPHIST_GI_OP &op)
{
    RECORD bytes{};
    op.viewReplaceBytes(bytes.data());
    return bytes;
}

class FillDialogs : public EffectDialogFixture {
protected:
    template <class DIALOG>
    int run(DIALOG &dialog, std::function<void(DIALOG &)> steps)
    {
        whenShown<DIALOG>(steps);
        return int(dialog.DoModal());
    }
};

TEST_F(FillDialogs, ColorFillStoresTheRecordOfEachChoice)
{
    PAINT_OP op(PAINT_OP::newArgs());
    const uint8_t mixed[4] = {0, 2, 1, 0x3F};
    op.setReplaceBytes(mixed);
    CFillDialog dialog(&op, view, TRUE);
    run<CFillDialog>(dialog, [&](CFillDialog &d) {
        EXPECT_EQ(comboTexts(&d, IDC_FILL_COMBINE), (std::vector<std::string>{"Replace", "Subtract", "Add"}));
        EXPECT_EQ(comboSelection(&d, IDC_FILL_COMBINE), 2);
        EXPECT_EQ(comboSelection(&d, IDC_FILL_CONDITION), 1);
        choose(&d, IDC_FILL_COMBINE, 0);
        choose(&d, IDC_FILL_CONDITION, 0);
        // Replace, Always, All: the plain fill.
        EXPECT_EQ(recordOf(op), (RECORD{1, 0, 0, 0}));
        clickMark(&d, IDC_FILL_BRIGHTNESS);
        EXPECT_EQ(comboSelection(&d, IDC_FILL_REPLACE_WHAT), REPLACE_COLOR_ONLY);
        EXPECT_EQ(comboSelection(&d, IDC_FILL_COMBINE), 0);
        EXPECT_EQ(recordOf(op), (RECORD{0, 3, 0, 0x1B}));
        choose(&d, IDC_FILL_REPLACE_WHAT, REPLACE_BRIGHTNESS_ONLY);
        EXPECT_FALSE(d.GetHue());
        EXPECT_TRUE(d.GetBrightness());
        EXPECT_EQ(recordOf(op), (RECORD{0, 3, 0, 0x24}));
        choose(&d, IDC_FILL_CONDITION, 2);
        EXPECT_EQ(recordOf(op), (RECORD{0, 3, 2, 0x24}));
        // Subtract greys the channel choice; the mask still follows the
        // ticked boxes.
        choose(&d, IDC_FILL_COMBINE, 1);
        for (UINT id : {IDC_FILL_REPLACE_WHAT, IDC_FILL_HUE, IDC_FILL_SATURATION, IDC_FILL_BRIGHTNESS})
            EXPECT_FALSE(itemOf(&d, id)->isEnabled()) << id;
        EXPECT_EQ(recordOf(op), (RECORD{0, 1, 2, 0x24}));
        choose(&d, IDC_FILL_COMBINE, 0);
        EXPECT_TRUE(itemOf(&d, IDC_FILL_HUE)->isEnabled());
        click(&d, IDOK);
    });
    EXPECT_EQ(picture.performs, 1);
}

TEST_F(FillDialogs, AStoredRecordReopensAsItsChoices)
{
    struct CASE {
        RECORD stored;
        int combine, condition, replaceWhat;
        bool hue, saturation, brightness;
    } cases[] = {
        {{1, 0, 0, 0}, 0, 0, REPLACE_ALL, true, true, true},
        {{0, 3, 1, 0x2D}, 0, 1, REPLACE_CUSTOM, true, false, true},
        {{0, 3, 0, 0x09}, 0, 0, REPLACE_HUE_ONLY, true, false, false},
        {{0, 2, 2, 0x3F}, 2, 2, REPLACE_ALL, true, true, true},
        // A damaged record reads as the nearest choices the lists hold.
        {{0, 9, 7, 0xFF}, 2, 2, REPLACE_ALL, true, true, true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(int(c.stored[3]));
        PAINT_OP op(PAINT_OP::newArgs());
        op.setReplaceBytes(c.stored.data());
        CFillDialog dialog(&op, view, TRUE);
        EXPECT_EQ(dialog.GetCombine(), c.combine);
        EXPECT_EQ(dialog.GetCondition(), c.condition);
        EXPECT_EQ(dialog.GetReplaceWhat(), c.replaceWhat);
        run<CFillDialog>(dialog, [&](CFillDialog &d) {
            EXPECT_EQ(comboSelection(&d, IDC_FILL_REPLACE_WHAT), c.replaceWhat);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_FILL_HUE) == BST_CHECKED, c.hue);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_FILL_SATURATION) == BST_CHECKED, c.saturation);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_FILL_BRIGHTNESS) == BST_CHECKED, c.brightness);
            click(&d, IDCANCEL);
        });
    }
}

TEST_F(FillDialogs, ColorFillTakesThePickedColorAndFlagsAndCancelPutsThemBack)
{
    PAINT_OP op(PAINT_OP::newArgs());
    op.setColor(0, 0, 0, 0);
    const uint32_t flagsBefore = op.viewPaintFlags();
    picture.paletteColor = true;
    picture.picked = RGB(255, 0, 0);
    CFillDialog dialog(&op, view, TRUE);
    run<CFillDialog>(dialog, [&](CFillDialog &d) {
        click(&d, IDC_FILL_COLOR);
        EXPECT_EQ(d.GetFillColor(), RGB(255, 0, 0));
        EXPECT_EQ(colorRefOf(op.viewPaintColor()), RGB(255, 0, 0));
        clickMark(&d, IDC_FILL_HOST_BACKGROUND);
        EXPECT_NE(op.viewPaintFlags() & PAINT_FLAG_HOST_BACKGROUND, 0u);
        clickMark(&d, IDC_FILL_SATURATION);
        click(&d, IDCANCEL);
    });
    EXPECT_EQ(op.viewPaintFlags(), flagsBefore);
    EXPECT_EQ(recordOf(op), (RECORD{1, 0, 0, 0}));
    EXPECT_EQ(picture.performs, 0);
}

TEST_F(FillDialogs, BorderFillKeepsTheInnerEdgeAndCancelLeavesTheBand)
{
    BORDER_FILL_OP op(BORDER_FILL_OP::newArgs());
    op.setBorder(3.0f, 2.0f, 0.0f, 0, 0);
    CBorderFillDialog dialog(&op, mainFrame, TRUE);
    run<CBorderFillDialog>(dialog, [&](CBorderFillDialog &d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_BORDER_INSIDE), "3");
        retype(&d, IDC_BORDER_INSIDE, "4");
        retype(&d, IDC_BORDER_OFFSET, "1");
        // The widths alone leave a clean dialog clean until Apply compares.
        EXPECT_FALSE(d.IsModified());
        EXPECT_FLOAT_EQ(op.viewInsideWidth(), 3.0f);
        click(&d, IDC_EFFECT_APPLY);
        EXPECT_FLOAT_EQ(op.viewInnerDistance(), -3.0f);
        EXPECT_FLOAT_EQ(op.viewOuterDistance(), 3.0f);
        EXPECT_EQ(picture.performs, 1);
        click(&d, IDOK);
    });
    EXPECT_FLOAT_EQ(op.viewInsideWidth(), 4.0f);
    EXPECT_FLOAT_EQ(op.viewCenterOffset(), 1.0f);

    BORDER_FILL_OP kept(BORDER_FILL_OP::newArgs());
    kept.setBorder(3.0f, 2.0f, 0.0f, 5, 0);
    CBorderFillDialog cancelled(&kept, view, TRUE);
    run<CBorderFillDialog>(cancelled, [&](CBorderFillDialog &d) {
        retype(&d, IDC_BORDER_INSIDE, "9");
        retype(&d, IDC_BORDER_OUTSIDE, "7");
        click(&d, IDCANCEL);
    });
    EXPECT_FLOAT_EQ(kept.viewInsideWidth(), 3.0f);
    EXPECT_FLOAT_EQ(kept.viewOutsideWidth(), 2.0f);
    EXPECT_EQ(kept.viewSoftness(), 5);
    EXPECT_TRUE(kept.viewBorderChanged());
}

TEST_F(FillDialogs, BorderFillSoftenMarksTheDialogAndOkRefusesOutOfRange)
{
    BORDER_FILL_OP op(BORDER_FILL_OP::newArgs());
    op.setBorder(3.0f, 2.0f, 0.0f, 0, 0);
    CBorderFillDialog dialog(&op, mainFrame, TRUE);
    run<CBorderFillDialog>(dialog, [&](CBorderFillDialog &d) {
        retype(&d, IDC_BORDER_SOFTEN, "6");
        EXPECT_TRUE(d.IsModified());
        retype(&d, IDC_BORDER_OFFSET, "-90");
        AfxScriptAnswer("dialog", "ok");
        d.SendMessage(WM_COMMAND, IDOK, 0);
        process();
        EXPECT_TRUE(d.WasOkRefused());
        EXPECT_EQ(asked("message 4023"), 1u);
        EXPECT_EQ(d.GetDlgItemText(IDC_BORDER_OFFSET), "-64");
        click(&d, IDOK);
    });
    EXPECT_EQ(op.viewSoftness(), 6);
    EXPECT_FLOAT_EQ(op.viewCenterOffset(), -64.0f);
    EXPECT_EQ(picture.performs, 1);
}

TEST_F(FillDialogs, BevelLimitsItsWidthsAndStoresItsBehaviour)
{
    BEVEL_FILL_OP op(BEVEL_FILL_OP::newArgs());
    op.setBevel(20.0f, 30.0f, 0.0f, 0, 0, 2, 135, 50, 50, 100);
    CBevelDialog dialog(&op, view, TRUE);
    EXPECT_EQ(dialog.GetInside(), 8);
    EXPECT_EQ(dialog.GetOutside(), 16);
    run<CBevelDialog>(dialog, [&](CBevelDialog &d) {
        EXPECT_EQ(d.GetDlgItemText(IDC_BORDER_INSIDE), "8");
        EXPECT_FALSE(itemOf(&d, IDC_BEVEL_USE_COLOR)->isVisible());
        EXPECT_FALSE(itemOf(&d, IDC_FILL_COMBINE)->isVisible());
        retype(&d, IDC_BORDER_INSIDE, "12");
        AfxScriptAnswer("dialog", "ok");
        d.SendMessage(WM_COMMAND, IDOK, 0);
        process();
        EXPECT_TRUE(d.WasOkRefused());
        EXPECT_EQ(asked("message 4023"), 1u);
        EXPECT_EQ(d.GetDlgItemText(IDC_BORDER_INSIDE), "8");
        retype(&d, IDC_BEVEL_ANGLE, "-45");
        retype(&d, IDC_BEVEL_SHADOW, "70");
        clickMark(&d, IDC_BEVEL_FILL_INSIDE);
        EXPECT_EQ(d.GetBevelMode(), BEVEL_MODE_INSIDE);
        // The behaviour reaches the operation with Apply or OK only.
        EXPECT_EQ(op.viewShadowDarkness(), 50);
        click(&d, IDOK);
    });
    EXPECT_FLOAT_EQ(op.viewInsideWidth(), 8.0f);
    EXPECT_FLOAT_EQ(op.viewOutsideWidth(), 16.0f);
    EXPECT_EQ(op.viewLightAngle(), -45);
    EXPECT_EQ(op.viewShadowDarkness(), 70);
    EXPECT_EQ(op.viewBevelMode(), BEVEL_MODE_INSIDE);
    EXPECT_EQ(picture.performs, 1);
}

// Choosing the source alone is a change that OK performs.
TEST_F(FillDialogs, AlternativeSourceIsStoredAndPerformedAtOk)
{
    PAINT_SOURCE_OP op(PAINT_SOURCE_OP::newArgs());
    op.setAltSource(2);
    CAltSourceFillDialog dialog(&op, mainFrame);
    EXPECT_EQ(dialog.GetAltSource(), 2);
    run<CAltSourceFillDialog>(dialog, [&](CAltSourceFillDialog &d) {
        EXPECT_FALSE(d.IsModified());
        EXPECT_FALSE(itemOf(&d, IDC_ALT_SOURCE_FIRST + 1)->isVisible());
        clickMark(&d, IDC_ALT_SOURCE_FIRST);
        EXPECT_TRUE(d.IsModified());
        click(&d, IDOK);
    });
    EXPECT_EQ(op.viewAltSource(), 0);
    EXPECT_EQ(picture.performs, 1);
}

TEST_F(FillDialogs, TheFactoryOpensEachFillOnItsOwnOperation)
{
    PAINT_OP paint(PAINT_OP::newArgs());
    BORDER_FILL_OP border(BORDER_FILL_OP::newArgs());
    BEVEL_FILL_OP bevel(BEVEL_FILL_OP::newArgs());
    PAINT_SOURCE_OP source(PAINT_SOURCE_OP::newArgs());
    EXPECT_NE(dynamic_cast<CFillDialog *>(makeEffectDialog(&paint, view, TRUE, nullptr).get()), nullptr);
    EXPECT_EQ(makeEffectDialog(&border, view, TRUE, nullptr)->GetRuntimeClass(), RUNTIME_CLASS(CBorderFillDialog));
    EXPECT_EQ(makeEffectDialog(&bevel, view, TRUE, nullptr)->GetRuntimeClass(), RUNTIME_CLASS(CBevelDialog));
    EXPECT_EQ(makeEffectDialog(&source, view, TRUE, nullptr)->GetRuntimeClass(), RUNTIME_CLASS(CAltSourceFillDialog));
}

} // namespace
} // namespace effect_dialogs_test
