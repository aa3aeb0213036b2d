// The transform dialogs through their real controls: what they show for
// stored settings, what typing writes into the operation, and what OK
// refuses.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/geometric_dialogs.h"
#include "effects/special_transform.h"

#include <cmath>
#include <functional>

namespace effect_dialogs_test {
namespace {

// Opens the Flip, Rotate and Scale dialogs modally on operations built in the test, then checks
// the texts, the message count and the stored effect values. The steps for a dialog go to
// whenShown first and DoModal follows, since DoModal does not return until those steps click a
// button that closes it. Edits reach the operation while the dialog is still open, so some tests
// read the effect inside the steps as well as after them. Operations are declared before the
// dialogs that point at them and so outlive them.
class GeometricDialogs : public EffectDialogFixture {
protected:
    // Types into an edit and presses Return, answering a range message.
    void typeAndOk(CWnd *d, UINT id, const char *text)
    {
        retype(d, id, text);
        // The answer is queued before Return is pressed, because the range message is modal and
        // comes up while the key press is being handled.
        AfxScriptAnswer("dialog", "ok");
        QTest::keyClick(itemOf(d, id), Qt::Key_Return);
        process();
    }
};

// Whole degrees from a stored angle: 45 degrees stored as a float reads
// as 44.99999 and must still show 45, in Flip as in Rotate, or every
// reopening of Flip would turn the angle down by one.
TEST_F(GeometricDialogs, BothAngleDialogsShowTheStoredAngleInWholeDegrees)
{
    // A value within float error of a whole degree is taken as that degree, and after that the
    // fraction is cut, not rounded. 3.14159 radians is 179.9998 degrees and shows 180, while 0.5
    // radians is 28.65 degrees and shows 28. The negative row shows that the same holds below
    // zero.
    struct CASE {
        float radians;
        const char *shown;
    } cases[] = {{0.785398f, "45"}, {-0.785398f, "-45"}, {3.14159f, "180"}, {0.5f, "28"}, {0.0f, "0"}};
    for (const CASE &c : cases)
        for (bool flip : {true, false}) {
            SCOPED_TRACE(std::string(c.shown) + (flip ? " flip" : " rotate"));
            FLIP_EFFECT_OP flipOp;
            ROTATE_EFFECT_OP rotateOp;
            // Both operations are made and one is used. The cast gives the two branches of the
            // conditional a common base type, which pointers to sibling classes lack.
            BRED_OP *op = flip ? static_cast<BRED_OP *>(&flipOp) : &rotateOp;
            ANGLE_EFFECT *effect = flip ? static_cast<ANGLE_EFFECT *>(flipOp.viewOwnEffect()) : rotateOp.viewOwnEffect();
            effect->setAngle(c.radians);
            std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op, view, TRUE, nullptr);
            ASSERT_NE(dialog, nullptr);
            whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
                EXPECT_EQ(d.GetDlgItemText(IDC_TRANSFORM_ANGLE), c.shown);
                click(&d, IDCANCEL);
            });
            dialog->DoModal();
        }
}

// The stored float goes to degrees and back with each OK, so a loss of one degree per visit would
// show as 44 in the second round.
TEST_F(GeometricDialogs, ATypedAngleIsStoredInRadiansAndReopensUnchanged)
{
    for (bool flip : {true, false}) {
        SCOPED_TRACE(flip ? "flip" : "rotate");
        FLIP_EFFECT_OP flipOp;
        ROTATE_EFFECT_OP rotateOp;
        BRED_OP *op = flip ? static_cast<BRED_OP *>(&flipOp) : &rotateOp;
        ANGLE_EFFECT *effect = flip ? static_cast<ANGLE_EFFECT *>(flipOp.viewOwnEffect()) : rotateOp.viewOwnEffect();
        // The first round types the angle. The later two accept what the dialog read back from the
        // effect, and OK must store the same 0.785398 radians again.
        for (int round = 0; round < 3; ++round) {
            std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op, view, TRUE, nullptr);
            whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
                if (round == 0)
                    retype(&d, IDC_TRANSFORM_ANGLE, "45");
                EXPECT_EQ(d.GetDlgItemText(IDC_TRANSFORM_ANGLE), "45");
                click(&d, IDOK);
            });
            EXPECT_EQ(dialog->DoModal(), IDOK);
            EXPECT_FLOAT_EQ(effect->viewAngle(), float(45.0 * 3.14159265358979323846 / 180.0));
        }
    }
}

TEST_F(GeometricDialogs, ScaleShowsReductionsAsReciprocalsWithinItsRange)
{
    // A reducing factor is shown as 1 divided by it, and each axis is then held to 15 on its own:
    // 0.01 would read 100 and shows 15.0, while the 0.5 beside it shows 2.0. Enlarging factors are
    // shown as they are, with 20 held to 15.0.
    struct CASE {
        float x, y;
        bool reduce;
        const char *shownX, *shownY;
    } cases[] = {{0.5f, 0.5f, true, "2.0", "2.0"},   {0.25f, 0.25f, true, "4.0", "4.0"},
                 {20.0f, 20.0f, false, "15.0", "15.0"}, {2.0f, 3.0f, false, "2.0", "3.0"},
                 {0.01f, 0.5f, true, "15.0", "2.0"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.x);
        SCALE_EFFECT_OP op;
        op.viewOwnEffect()->setFactors(c.x, c.y);
        CScaleDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CScaleDialog>([&](CScaleDialog &d) {
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_SCALE_REDUCE) != 0, c.reduce);
            // The two direction buttons are checked separately, so that a state with both or
            // neither marked fails.
            EXPECT_EQ(d.IsDlgButtonChecked(IDC_SCALE_ENLARGE) != 0, !c.reduce);
            EXPECT_EQ(d.GetDlgItemText(IDC_SCALE_X), c.shownX);
            EXPECT_EQ(d.GetDlgItemText(IDC_SCALE_Y), c.shownY);
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
}

TEST_F(GeometricDialogs, ScaleWithConstrainedProportionsKeepsBothFactorsEqual)
{
    struct CASE {
        bool reduce;
        float sent;
    } cases[] = {{false, 3.0f}, {true, 1.0f / 3.0f}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.reduce);
        SCALE_EFFECT_OP op;
        // The factors start unequal, which goes with the constrain mark being off on opening. It
        // also means that the equal factors seen later come from the typing.
        op.viewOwnEffect()->setFactors(c.reduce ? 0.5f : 2.0f, c.reduce ? 0.25f : 5.0f);
        CScaleDialog dialog(&op, view, TRUE, nullptr);
        const size_t standing = picture.standing.size();
        whenShown<CScaleDialog>([&](CScaleDialog &d) {
            EXPECT_FALSE(d.IsDlgButtonChecked(IDC_SCALE_CONSTRAIN));
            clickMark(&d, IDC_SCALE_CONSTRAIN);
            // Typing in Y must rewrite X as well, in the one-decimal form of that edit.
            retype(&d, IDC_SCALE_Y, "3");
            EXPECT_EQ(d.GetDlgItemText(IDC_SCALE_X), "3.0");
            // GetFactorX gives the number as shown, 3 in both directions. The effect holds what is
            // sent, 3 when enlarging and a third when reducing.
            EXPECT_FLOAT_EQ(d.GetFactorX(), 3.0f);
            EXPECT_FLOAT_EQ(op.viewOwnEffect()->viewXFactor(), c.sent);
            EXPECT_FLOAT_EQ(op.viewOwnEffect()->viewYFactor(), c.sent);
            click(&d, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        // One dialog run leaves one new entry, although the operation was already changed before
        // OK.
        EXPECT_EQ(picture.standing.size(), standing + 1);
    }
}

// Switching to reduce turns the 4 and 2 in the effect into a quarter and a half at once, before
// OK.
TEST_F(GeometricDialogs, ScaleDirectionSwitchSendsTheReciprocals)
{
    SCALE_EFFECT_OP op;
    op.viewOwnEffect()->setFactors(4.0f, 2.0f);
    CScaleDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CScaleDialog>([&](CScaleDialog &d) {
        clickMark(&d, IDC_SCALE_REDUCE);
        EXPECT_TRUE(d.IsReduce());
        EXPECT_FLOAT_EQ(op.viewOwnEffect()->viewXFactor(), 0.25f);
        EXPECT_FLOAT_EQ(op.viewOwnEffect()->viewYFactor(), 0.5f);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    // Cancel has to put back the factor the dialog opened with, since the effect already held
    // 0.25.
    EXPECT_FLOAT_EQ(op.viewOwnEffect()->viewXFactor(), 4.0f);
}

// Out of range while typing: used at the nearest bound; at OK: the range
// message, the edit corrected and the dialog left open.
TEST_F(GeometricDialogs, NumbersOutOfRangeAreClampedWhileTypingAndRefusedAtOk)
{
    struct CASE {
        const char *name;
        // A factory and not a finished dialog, so that each dialog is built in its own round,
        // after an earlier one on the same operation has stored its result.
        std::function<std::unique_ptr<CEffectDialogBase>()> make;
        UINT edit;
        const char *typed;
        // Reads the number the dialog works with, apart from the text in the edit, so that the two
        // are checked separately.
        std::function<float(CEffectDialogBase &)> used;
        float expected;
        const char *corrected;
    };
    FLIP_EFFECT_OP flipOp;
    SCALE_EFFECT_OP scaleOp;
    ROTATE_EFFECT_OP rotateOp;
    // The cast to a reference throws if the factory made a dialog of another class, where a
    // pointer cast would give null.
    auto centerX = [](CEffectDialogBase &d) { return dynamic_cast<CTransformEffectDialog &>(d).GetCenterX(); };
    auto centerY = [](CEffectDialogBase &d) { return dynamic_cast<CTransformEffectDialog &>(d).GetCenterY(); };
    const CASE cases[] = {
        {"flip centre", [&] { return makeEffectDialog(&flipOp, view, TRUE, nullptr); }, IDC_TRANSFORM_CENTER_X, "2000",
         centerX, 1000.0f, "1000.00"},
        {"rotate centre", [&] { return makeEffectDialog(&rotateOp, view, TRUE, nullptr); }, IDC_TRANSFORM_CENTER_Y,
         "-2000", centerY, -1000.0f, "-1000.00"},
        {"scale centre", [&] { return makeEffectDialog(&scaleOp, view, TRUE, nullptr); }, IDC_TRANSFORM_CENTER_X,
         "2000", centerX, 1000.0f, "1000.00"},
        {"scale factor", [&] { return makeEffectDialog(&scaleOp, view, TRUE, nullptr); }, IDC_SCALE_X, "20",
         [](CEffectDialogBase &d) { return dynamic_cast<CScaleDialog &>(d).GetFactorX(); }, 15.0f, "15.0"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // The count may include messages from earlier rounds, so the check below compares with its
        // value at the start of this round.
        const size_t before = asked("message 4023");
        std::unique_ptr<CEffectDialogBase> dialog = c.make();
        ASSERT_NE(dialog, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            typeAndOk(&d, c.edit, c.typed);
            EXPECT_FLOAT_EQ(c.used(d), c.expected);
            // One message for the whole exchange: typing 2000 is clamped silently, and it is the
            // Return that asks.
            EXPECT_EQ(asked("message 4023"), before + 1);
            EXPECT_TRUE(d.IsWindowVisible());
            EXPECT_EQ(d.GetDlgItemText(int(c.edit)), c.corrected);
            // The edit now holds the corrected number, so this second OK is accepted and ends the
            // dialog.
            click(&d, IDOK);
        });
        EXPECT_EQ(dialog->DoModal(), IDOK);
    }
    // The scale factor case runs last, so its clamped 15 is what the operation keeps.
    EXPECT_FLOAT_EQ(scaleOp.viewOwnEffect()->viewXFactor(), 15.0f);
}

// The spin arrows beside the real-valued edits step them by one within
// their ranges and write the value as the edit shows it.
TEST_F(GeometricDialogs, SpinArrowsStepTheRealValuedEdits)
{
    // Two rows step inside the range, 20 to 21.00 and 2.5 to 3.5. The other two start on a bound,
    // -1000 for a centre and 1 for a factor. There a downward step leaves the value alone but
    // writes it with the edit's own number of decimals.
    struct CASE {
        bool scale;
        UINT edit, spin;
        const char *start;
        int direction;
        const char *shown;
    } cases[] = {{false, IDC_TRANSFORM_CENTER_X, IDC_TRANSFORM_CENTER_X_SPIN, "20", 1, "21.00"},
                 {false, IDC_TRANSFORM_CENTER_Y, IDC_TRANSFORM_CENTER_Y_SPIN, "-1000", -1, "-1000.00"},
                 {true, IDC_SCALE_X, IDC_SCALE_X_SPIN, "2.5", 1, "3.5"},
                 {true, IDC_SCALE_Y, IDC_SCALE_Y_SPIN, "1", -1, "1.0"}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.shown);
        ROTATE_EFFECT_OP rotateOp;
        SCALE_EFFECT_OP scaleOp;
        BRED_OP *op = c.scale ? static_cast<BRED_OP *>(&scaleOp) : &rotateOp;
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op, view, TRUE, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            retype(&d, c.edit, c.start);
            QWidget *arrows = itemOf(&d, c.spin);
            // Both arrows belong to one widget, so the place of the click picks the direction: two
            // pixels below the top edge for up, just above the bottom edge for down.
            QTest::mouseClick(arrows, Qt::LeftButton, Qt::NoModifier,
                              QPoint(arrows->width() / 2, c.direction > 0 ? 2 : arrows->height() - 3));
            process();
            EXPECT_EQ(d.GetDlgItemText(int(c.edit)), c.shown);
            click(&d, IDCANCEL);
        });
        dialog->DoModal();
    }
}

} // namespace
} // namespace effect_dialogs_test
