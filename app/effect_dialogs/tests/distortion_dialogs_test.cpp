// Ripple and Magnify through their real controls: what they show for
// stored settings, what they send, and what OK refuses.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/effect_dialogs/distortion_dialogs.h"
#include "app/effect_dialogs/effect_dialog_factory.h"
#include "effects/radial_distortions.h"
#include "effects/ripple_effect.h"
#include "effects/twirl_effect.h"

namespace effect_dialogs_test {
namespace {

using DistortionDialogs = EffectDialogFixture;

// Opens the distortion dialogs modally over operations built on the stack and compares their
// controls with the operation's values, before and after. A callback given to whenShown does the
// checks and the typing while DoModal runs, so it is registered first and has to end by closing
// the dialog. Results are read back from the operation afterwards, for ripple through this helper.
// Opening a second dialog on the same operation shows how the stored values look to the user
// again.
RIPPLE_PARAMS rippleOf(RIPPLE_OP &op)
{
    // The call has an interpolation out argument as well, which the tests take and drop.
    GEOM_INTERP *interp = nullptr;
    RIPPLE_PARAMS params;
    op.viewEffectParameters(&interp, &params);
    return params;
}

TEST_F(DistortionDialogs, RippleShowsStoredSettingsWithinItsRanges)
{
    // Angles over 180 show less a full turn: 270 gives -90, 181 gives -179 and 360 gives 0, while
    // 180 itself stays. Amplitude drops its fraction, so 63.9 shows 63, but a spacing of 9.5 shows
    // 10. Values beyond the range show its nearest end: amplitude 80 and spacing 100 both give 63,
    // spacing -4 gives 0.
    struct CASE {
        float amplitude, angle, spacing;
        int32_t wrap;
        const char *amplitudeShown, *angleShown, *spacingShown;
        bool wrapChecked;
    } cases[] = {
        {10.0f, 270.0f, 9.0f, 1, "10", "-90", "9", true},  {80.0f, 360.0f, -4.0f, 0, "63", "0", "0", false},
        {10.0f, 270.0f, 9.5f, 1, "10", "-90", "10", true},
        {63.9f, 180.0f, 63.0f, 1, "63", "180", "63", true}, {0.0f, 181.0f, 100.0f, 0, "0", "-179", "63", false},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.angle);
        RIPPLE_OP op;
        op.setEffectParameters(c.amplitude, c.angle, c.spacing, c.wrap);
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(&op, view, TRUE, nullptr);
        // The dialog comes from the factory, so this also pins which class a ripple operation
        // gets.
        ASSERT_NE(dynamic_cast<CRippleDialog *>(dialog.get()), nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_RIPPLE_AMPLITUDE), c.amplitudeShown);
            EXPECT_EQ(d.GetDlgItemText(IDC_RIPPLE_ANGLE), c.angleShown);
            EXPECT_EQ(d.GetDlgItemText(IDC_RIPPLE_SPACING), c.spacingShown);
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_RIPPLE_WRAP) != 0, c.wrapChecked);
            // Wrap and repeat are one choice: exactly one of the two is checked.
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_RIPPLE_REPEAT) != 0, !c.wrapChecked);
            click(&d, IDCANCEL);
        });
        dialog->DoModal();
    }
}

// A new ripple shows the spacing it draws with, and typing that spacing
// back shows it again when the dialog reopens.
TEST_F(DistortionDialogs, RippleShowsANewRipplesSpacingAsItIsDrawn)
{
    struct CASE {
        const char *typed; // nothing typed: OK as the dialog opened
        const char *reopened;
    } cases[] = {{nullptr, "10"}, {"10", "10"}, {"9", "9"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.reopened);
        RIPPLE_OP op;
        EXPECT_EQ(rippleOf(op).spacing, 10.0f);
        CRippleDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CRippleDialog>([&](CRippleDialog &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_RIPPLE_SPACING), "10");
            if (c.typed != nullptr)
                retype(&d, IDC_RIPPLE_SPACING, c.typed);
            click(&d, IDOK);
        });
        dialog.DoModal();
        // The second dialog reads the same operation, so it shows what the first one's OK left
        // there.
        CRippleDialog again(&op, view, TRUE, nullptr);
        whenShown<CRippleDialog>([&](CRippleDialog &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_RIPPLE_SPACING), c.reopened);
            click(&d, IDCANCEL);
        });
        again.DoModal();
    }
}

// The operation takes directions 1..360: 0 goes as 360 and shows as 0
// again when the dialog reopens.
TEST_F(DistortionDialogs, RippleSendsItsSettingsAndAZeroAngleAs360)
{
    // Negative angles go out plus a full turn: -90 is sent as 270, and -180 as 180. The latter
    // reopens as 180, not as the -180 typed, since both are one direction and the display keeps
    // the positive form.
    struct CASE {
        const char *angle;
        float sent;
        const char *reopened;
    } cases[] = {{"0", 360.0f, "0"}, {"-90", 270.0f, "-90"}, {"45", 45.0f, "45"}, {"-180", 180.0f, "180"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.angle);
        RIPPLE_OP op;
        // The starting angle, amplitude and wrap all differ from what is entered below, so a
        // setting that OK failed to send would show up as a mismatch.
        op.setEffectParameters(10.0f, 30.0f, 9.0f, 1);
        {
            CRippleDialog dialog(&op, view, TRUE, nullptr);
            whenShown<CRippleDialog>([&](CRippleDialog &d) {
                retype(&d, IDC_RIPPLE_ANGLE, c.angle);
                retype(&d, IDC_RIPPLE_AMPLITUDE, "20");
                // Marking repeat is what turns the stored wrap from 1 to 0.
                clickMark(&d, IDC_RIPPLE_REPEAT);
                click(&d, IDOK);
            });
            EXPECT_EQ(dialog.DoModal(), IDOK);
        }
        const RIPPLE_PARAMS sent = rippleOf(op);
        EXPECT_FLOAT_EQ(sent.angle, c.sent);
        EXPECT_FLOAT_EQ(sent.amplitude, 20.0f);
        EXPECT_EQ(sent.wrap, 0);
        CRippleDialog again(&op, view, TRUE, nullptr);
        whenShown<CRippleDialog>([&](CRippleDialog &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_RIPPLE_ANGLE), c.reopened);
            click(&d, IDCANCEL);
        });
        again.DoModal();
    }
}

TEST_F(DistortionDialogs, OutOfRangeNumbersAreRefusedAtOkAndCorrected)
{
    struct CASE {
        const char *name;
        bool magnify;
        UINT edit;
        const char *typed;
        const char *corrected;
    } cases[] = {{"magnify 1", true, IDC_MAGNIFY_FACTOR, "1", "2"},
                 {"magnify 17", true, IDC_MAGNIFY_FACTOR, "17", "16"},
                 {"amplitude 80", false, IDC_RIPPLE_AMPLITUDE, "80", "63"},
                 {"spacing 99", false, IDC_RIPPLE_SPACING, "99", "63"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        MAGNIFY_OP magnify;
        RIPPLE_OP ripple;
        // The cast gives both branches a common pointer type; without it the two operation classes
        // would not mix in one conditional.
        BRED_OP *op = c.magnify ? static_cast<BRED_OP *>(&magnify) : &ripple;
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op, view, TRUE, nullptr);
        ASSERT_NE(dialog, nullptr);
        // The count runs on across the cases, so each case compares against its value from before.
        // The two messages are summed because either one counts as the refusal.
        const size_t before = asked("message 4023") + asked("message 4029");
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            retype(&d, c.edit, c.typed);
            // The answer has to be waiting before Return is pressed, since the message comes up
            // while that key is handled.
            AfxScriptAnswer("dialog", "ok");
            QTest::keyClick(itemOf(&d, c.edit), Qt::Key_Return);
            process();
            EXPECT_EQ(asked("message 4023") + asked("message 4029"), before + 1);
            EXPECT_EQ(d.GetDlgItemText(int(c.edit)), c.corrected);
            // The first Return was refused and left the dialog open with the corrected number;
            // this one finds it in range and closes with OK.
            QTest::keyClick(itemOf(&d, c.edit), Qt::Key_Return);
        });
        EXPECT_EQ(dialog->DoModal(), IDOK);
        if (c.magnify)
            EXPECT_EQ(magnify.viewFactor(), std::atoi(c.corrected));
        else // the spacing comes back as stored, half a pixel wider
            EXPECT_FLOAT_EQ(c.edit == IDC_RIPPLE_AMPLITUDE ? rippleOf(ripple).amplitude
                                                           : rippleOf(ripple).spacing - 0.5f,
                            63.0f);
    }
}

// Whether the lines are the square's two centre lines, point by point.
bool straightLines(const std::vector<CPoint> &points, int side)
{
    // The horizontal line's points come first, then the vertical one's. For side 4 that is (0,2)
    // to (3,2), then (2,0) to (2,3). The size check also keeps the index side + i inside the
    // vector.
    if (points.size() != size_t(side) * 2)
        return false;
    for (int i = 0; i < side; ++i)
        if (points[size_t(i)].x != i || points[size_t(i)].y != side / 2 || points[size_t(side + i)].x != side / 2 ||
            points[size_t(side + i)].y != i)
            return false;
    return true;
}

// The drawing's lines cover its whole side, wider than a hundred pixels
// too; Reset brings the angle, edit, slider and lines back to none.
TEST_F(DistortionDialogs, TwirlDrawsItsWholeSideAndResetStraightensTheLines)
{
    TWIRL_OP op;
    op.setAngle(200.0f);
    std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(&op, view, TRUE, nullptr);
    ASSERT_NE(dynamic_cast<CTwirlDialog *>(dialog.get()), nullptr);
    whenShown<CTwirlDialog>([&](CTwirlDialog &d) {
        const int side = d.GetSide();
        EXPECT_GT(side, 100);
        EXPECT_EQ(widgetOf(&d.GetDrawing())->width(), side);
        EXPECT_EQ(widgetOf(&d.GetDrawing())->height(), side);
        EXPECT_EQ(d.GetDlgItemText(IDC_TWIRL_ANGLE), "200");
        // The tolerance shrinks as the drawing widens: a side of 200 allows 2000 / 200 + 1 = 11
        // degrees.
        EXPECT_NEAR(d.GetSlider().GetPos(), 200, 2000 / side + 1);
        EXPECT_EQ(d.GetDrawing().GetLines().size(), size_t(side) * 2);
        // The lines must be bent here, or finding them straight after Reset would prove nothing.
        EXPECT_FALSE(straightLines(d.GetDrawing().GetLines(), side));
        retype(&d, IDC_TWIRL_ANGLE, "-300");
        // The thumb lands on a whole pixel of the track.
        EXPECT_NEAR(d.GetSlider().GetPos(), -300, 2000 / side + 1);
        click(&d, IDC_TWIRL_RESET);
        EXPECT_EQ(d.GetAngle(), 0);
        EXPECT_EQ(d.GetDlgItemText(IDC_TWIRL_ANGLE), "0");
        // Zero is expected exactly, without the tolerance used for the other positions.
        EXPECT_EQ(d.GetSlider().GetPos(), 0);
        EXPECT_TRUE(straightLines(d.GetDrawing().GetLines(), side));
        // Reset counts as a change, and OK then has to store the zero over the 200 set at the
        // start.
        EXPECT_TRUE(d.IsModified());
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog->DoModal(), IDOK);
    GEOM_INTERP *interp = nullptr;
    // Degrees starts at 1 so that the zero checked below can only have come from the operation.
    float x = 0.0f, y = 0.0f, degrees = 1.0f;
    op.viewParameters(&interp, &x, &y, &degrees);
    EXPECT_FLOAT_EQ(degrees, 0.0f);
}

} // namespace
} // namespace effect_dialogs_test
