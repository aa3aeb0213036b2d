// The dialogs with an angle wheel, a radius in tenths, derived settings,
// colours and the eraser's modes, through their real controls: spin
// arrows pressed and released, swatches clicked, buttons checked.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/effect_dialogs/angle_dialogs.h"
#include "app/effect_dialogs/radius_mode_dialogs.h"
#include "effects/gaussian_blur.h"
#include "effects/negative_effect.h"
#include "effects/motion_blur.h"
#include "effects/stylise_diffuse.h"
#include "effects/stylise_pointillise.h"
#include "paint/erase_op.h"

#include <cstdlib>

namespace effect_dialogs_test {
namespace {

// Adds access to the session's background colour, which the Pointillize and swatch tests set first
// and compare again after the dialog has closed.
class RadiusModeDialogs : public EffectDialogFixture {
protected:
    // Channels run from 0 to 1, so 1.0 reads back as 255 in sessionBackground().
    void setSessionBackground(float red, float green, float blue)
    {
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color.setRGB(red, green, blue);
        session->setBackgroundColor(&color);
    }
    COLORREF sessionBackground()
    {
        COLOR *color = nullptr;
        session->viewBackgroundColor(&color);
        return colorRefOf(color);
    }
};


// Each case makes one arrow step of a tenth. At the ends the step is held: 0.1 - 0.1 would be 0
// but stays 0.1, and 249.95 + 0.1 would be 250.05 but stops at 250.0.
TEST_F(RadiusModeDialogs, TheGaussianSpinStepsByTenthsWithinItsRange)
{
    struct CASE {
        float start;
        // 1 presses the up arrow, -1 the down arrow.
        int direction;
        float radius;
        const char *shown;
    } cases[] = {{2.0f, 1, 2.1f, "2.1"}, {0.1f, -1, 0.1f, "0.1"}, {249.95f, 1, 250.0f, "250.0"},
                 {3.0f, -1, 2.9f, "2.9"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.start);
        GAUSSIAN_BLUR_OP op;
        op.setRadius(c.start);
        CGaussianBlurDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            pressArrow(&d, IDC_RADIUS_SPIN, c.direction);
            releaseArrow(&d, IDC_RADIUS_SPIN, c.direction);
            EXPECT_EQ(d.GetDlgItemText(IDC_RADIUS_EDIT), c.shown);
            EXPECT_FLOAT_EQ(blurRadiusOf(op), c.radius);
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
        // Cancel must restore the exact start, so 249.95 comes back and not a value rounded to the
        // tenths the edit shows.
        EXPECT_FLOAT_EQ(blurRadiusOf(op), c.start);
    }
}

// Counts the After preview's renderings.
template <class DIALOG>
class COUNTING : public DIALOG {
public:
    using DIALOG::DIALOG;
    // Replaces the rendering without calling the base, so the number counts requests for a preview
    // and none is drawn. This works only because the dialog calls the method virtually.
    void UpdatePreviews() override { ++renders; }
    int renders = 0;
};

// Held down, the arrow (or the wheel) keeps the operation current at every
// step; the preview is rendered once, on release.
TEST_F(RadiusModeDialogs, HoldingAnArrowRendersThePreviewOnceOnRelease)
{
    {
        GAUSSIAN_BLUR_OP op;
        op.setRadius(2.0f);
        COUNTING<CGaussianBlurDialog> dialog(&op, view, TRUE, nullptr);
        // The steps use the outer dialog and not their argument, because the counter exists only
        // in the derived type.
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &) {
            pressArrow(&dialog, IDC_RADIUS_SPIN, 1);
            EXPECT_FLOAT_EQ(blurRadiusOf(op), 2.1f);
            // Still 0 shows two things: opening the dialog asked for no rendering through this
            // method, and neither did the pressed arrow.
            EXPECT_EQ(dialog.renders, 0);
            releaseArrow(&dialog, IDC_RADIUS_SPIN, 1);
            EXPECT_EQ(dialog.renders, 1);
            retype(&dialog, IDC_RADIUS_EDIT, "3.5");
            // One rendering from the arrow's release plus one for each of the three characters
            // typed in "3.5". Typing is not held back the way a pressed arrow is.
            EXPECT_EQ(dialog.renders, 1 + 3);
            click(&dialog, IDCANCEL);
        });
        dialog.DoModal();
    }
    {
        MOTION_BLUR_OP op;
        // Distance 11, angle 270, blend 0, centred 1. The last two decide the marks checked below:
        // centred gives non-directional, and blend 0 gives decreasing.
        op.setMotionParams(11, 270, 0, 1);
        COUNTING<CMotionBlurDialog> dialog(&op, view, TRUE, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &) {
            EXPECT_TRUE(dialog.IsDlgButtonChecked(IDC_MOTION_NON_DIRECTIONAL));
            EXPECT_TRUE(dialog.IsDlgButtonChecked(IDC_MOTION_DECREASING));
            pressArrow(&dialog, IDC_ANGLE_SPIN, 1);
            // The arrow is still down at this point, so the dialog must report that it is
            // spinning; that is the state in which the preview waits.
            EXPECT_TRUE(dialog.IsSpinning());
            GEOM_INTERP *interp = nullptr;
            int32_t distance = 0, angle = 0, blend = 0, centred = 0;
            op.viewAttributes(&interp, &distance, &angle, &blend, &centred);
            EXPECT_EQ(angle, 271);
            EXPECT_EQ(dialog.renders, 0);
            releaseArrow(&dialog, IDC_ANGLE_SPIN, 1);
            EXPECT_EQ(dialog.renders, 1);
            // A mark is a single change with no release to wait for, so it renders at once and the
            // count goes from 1 to 2.
            clickMark(&dialog, IDC_MOTION_UNIFORM);
            op.viewAttributes(&interp, &distance, &angle, &blend, &centred);
            EXPECT_NE(blend, 0);
            EXPECT_EQ(dialog.renders, 2);
            // The wheel pressed on its left and dragged to its top: the
            // operation follows, the preview waits for the release.
            QWidget *wheel = itemOf(&dialog, IDC_ANGLE_WHEEL);
            // Both points lie one pixel inside the wheel's edge, halfway along a side. Angles grow
            // counterclockwise from the right, so the left point means 180 and the top point 90.
            const QPoint left(1, wheel->height() / 2), top(wheel->width() / 2, 1);
            QTest::mousePress(wheel, Qt::LeftButton, Qt::NoModifier, left);
            process();
            op.viewAttributes(&interp, &distance, &angle, &blend, &centred);
            EXPECT_EQ(angle, 180);
            QTest::mouseMove(wheel, top);
            process();
            op.viewAttributes(&interp, &distance, &angle, &blend, &centred);
            EXPECT_EQ(angle, 90);
            EXPECT_EQ(dialog.GetDlgItemText(IDC_ANGLE_EDIT), "90");
            // Press and drag have both changed the angle, yet the count is still the 2 left by the
            // Uniform mark. Only the release below brings it to 3.
            EXPECT_EQ(dialog.renders, 2);
            QTest::mouseRelease(wheel, Qt::LeftButton, Qt::NoModifier, top);
            process();
            EXPECT_EQ(dialog.renders, 3);
            click(&dialog, IDCANCEL);
        });
        dialog.DoModal();
    }
}

// The distance shown is (window / size - 1) / 2 in whole numbers. 15 / 3 = 5 gives 2, 16 / 3 also
// gives 5 and so 2, and 3 / 1 = 3 gives 1.
TEST_F(RadiusModeDialogs, DiffuseShowsTheDistanceOfItsWindowAndANewSizeKeepsIt)
{
    struct CASE {
        // Mode 0 is normal, 1 lighter and -1 darker, as the checked button of each row shows.
        int32_t window, size, mode;
        const char *distance;
        UINT checked;
    } cases[] = {
        {15, 3, 0, "2", IDC_DIFFUSE_NORMAL},
        {16, 3, 1, "2", IDC_DIFFUSE_LIGHTER},
        {3, 1, -1, "1", IDC_DIFFUSE_DARKER},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.window);
        DIFFUSE_OP op;
        op.setBlockSize(c.size);
        op.setWindowSize(c.window);
        op.setMode(c.mode);
        CDiffuseDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_DIFFUSE_DISTANCE), c.distance);
            EXPECT_TRUE(d.IsDlgButtonChecked(int(c.checked)));
            retype(&d, IDC_DIFFUSE_SIZE, "4");
            GEOM_INTERP *interp = nullptr;
            int32_t mode = 0, window = 0, size = 0;
            op.viewAttributes(&interp, &mode, &window, &size);
            const int distance = std::atoi(c.distance);
            EXPECT_EQ(size, 4);
            // The distance is what survives a new size, not the window. Distance 2 with blocks of
            // 4 gives 5 * 4 = 20, for the window of 16 as well, whose odd pixel is dropped;
            // distance 1 gives 12.
            EXPECT_EQ(window, (2 * distance + 1) * 4);
            clickMark(&d, IDC_DIFFUSE_DARKER);
            op.viewAttributes(&interp, &mode, &window, &size);
            EXPECT_EQ(mode, -1);
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
}

// A new Pointillize operation takes the session's background colour at
// once; the swatch picks another for the operation alone.
TEST_F(RadiusModeDialogs, PointillizeTakesTheSessionsBackgroundAndItsSwatchPicksAnother)
{
    // Has to come before the operation and the dialog are made, because the colour is already
    // expected in the operation before the dialog is shown.
    setSessionBackground(1.0f, 0.0f, 0.0f);
    POINTILLIZE_OP op;
    CPointillizeDialog dialog(&op, view, TRUE, nullptr);
    // Asks the operation afresh at each call, so the check after the pick does not rely on a
    // colour pointer fetched earlier.
    auto backgroundOf = [&op]() {
        int32_t size = 0, density = 0;
        float variance = 0.0f;
        COLOR *color = nullptr;
        Boolean overlap = FALSE;
        GEOM_INTERP *interp = nullptr;
        op.viewAttributes(&size, &density, &variance, &color, &overlap, &interp);
        return colorRefOf(color);
    };
    EXPECT_EQ(backgroundOf(), RGB(255, 0, 0));
    whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
        auto *swatch = dynamic_cast<CEffectColorWell *>(d.GetDlgItem(IDC_POINT_BACKGROUND));
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(swatch->GetColor(), RGB(255, 0, 0));
        // Set before the click, which opens the colour picker and needs the answer while it runs.
        AfxScriptAnswer("color", "#00ff00");
        click(&d, IDC_POINT_BACKGROUND);
        EXPECT_EQ(swatch->GetColor(), RGB(0, 255, 0));
        EXPECT_EQ(backgroundOf(), RGB(0, 255, 0));
        EXPECT_TRUE(d.IsModified());
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Still red after OK: the green went into the operation and not into the session.
    EXPECT_EQ(sessionBackground(), RGB(255, 0, 0));
}

// A dialog with the background swatch (as the transform dialogs have).
class CBackgroundDialog : public CEffectDialogBase {
public:
    using CEffectDialogBase::CEffectDialogBase;
    // The swatch is created before the base class initialises, so that the item already exists
    // when the base sets up the dialog's controls.
    BOOL OnInitDialog() override
    {
        m_swatchItem.Create("", SS_NOTIFY, CRect{10, 10, 40, 24}, this, IDC_EFFECT_BACKGROUND);
        return CEffectDialogBase::OnInitDialog();
    }
    // Counts how often the base reports a changed setting; a single pick must give exactly one.
    void ParametersChanged() override { ++parameterWrites; }
    int parameterWrites = 0;
    CStatic m_swatchItem;
};

// The picker may change the session's background colour while it is open;
// the dialog keeps the picked colour as its own and puts the session's
// back, in the palettes too.
TEST_F(RadiusModeDialogs, PickingABackgroundColourLeavesTheSessionsAsItWas)
{
    setSessionBackground(1.0f, 1.0f, 0.0f);
    // Together with the next line this sets up a picker that returns its own colour and changes
    // the session's background on the way, which is the case the dialog has to undo.
    picture.paletteColor = true;
    picture.picked = RGB(10, 20, 30);
    NEGATIVE_OP op;
    CBackgroundDialog dialog(&op, IDD_EFFECT_PLAIN, mainFrame, 0, 0, TRUE, nullptr, "Negative");
    whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
        EXPECT_EQ(d.GetBackgroundColor(), RGB(255, 255, 0));
        // Taking over the session's colour while opening is no change by the user, so the dialog
        // must not count as modified yet.
        EXPECT_FALSE(d.IsModified());
        click(&d, IDC_EFFECT_BACKGROUND);
        EXPECT_EQ(d.GetBackgroundColor(), RGB(10, 20, 30));
        EXPECT_TRUE(d.IsModified());
        EXPECT_EQ(dialog.parameterWrites, 1);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    // One entry means the picker opened once, and it started from the dialog's yellow.
    EXPECT_EQ(picture.pickedFrom, (std::vector<uint32_t>{RGB(255, 255, 0)}));
    EXPECT_EQ(sessionBackground(), RGB(255, 255, 0));
    // The palettes are told once, with the restored yellow, so they do not go on showing the
    // picked colour.
    EXPECT_EQ(picture.shownBackgrounds, (std::vector<uint32_t>{RGB(255, 255, 0)}));
}

// With no lens selected the inside-lens mode is out of reach, even for an
// operation that has it set.
TEST_F(RadiusModeDialogs, EraseWithoutALensOffersOnlyTheOriginalPicture)
{
    ERASE_OP op(ERASE_OP::newArgs());
    // Set on purpose against the state of the picture: the dialog must show the original-picture
    // mode all the same, because no lens is selected.
    op.setLensFlag(TRUE);
    CEraseDialog dialog(&op, view, TRUE);
    whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
        EXPECT_EQ(d.GetDlgItem(IDC_EFFECT_BEFORE), nullptr);
        EXPECT_FALSE(d.GetDlgItem(IDC_ERASE_INSIDE)->IsWindowEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDC_ERASE_INSIDE_BUTTON)->IsWindowEnabled());
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_ERASE_ORIGINAL));
        EXPECT_FALSE(d.IsDlgButtonChecked(IDC_ERASE_INSIDE));
        click(&d, IDC_ERASE_ORIGINAL_BUTTON);
        click(&d, IDC_EFFECT_APPLY);
        // The flag was TRUE before the dialog, so finding it cleared proves that Apply wrote the
        // shown mode into the operation.
        EXPECT_FALSE(op.viewLensFlag());
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Apply followed by OK leaves one standing operation, not two.
    EXPECT_EQ(picture.standing.size(), 1u);
}

} // namespace
} // namespace effect_dialogs_test
