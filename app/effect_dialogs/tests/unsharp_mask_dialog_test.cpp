// The Unsharp Mask dialog through its real edits and spins: the settings
// held to the dialog's ranges on opening, the radius spin's tenths with
// the After preview held back while an arrow is down, OK's range checks,
// what the operation holds after OK, and a recorded lens left alone when
// its sharpness comes back to where it was.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/unsharp_mask_dialog.h"
#include "effects/unsharp_mask.h"

namespace effect_dialogs_test {
namespace {

// Types into the Unsharp Mask dialog's edits and presses its spin arrows, then compares three
// things: the texts shown, the settings the operation holds and how often rendering was asked for.
// Each test sets the operation's parameters before it builds the dialog, since the dialog opens on
// them. The callback given to whenShown runs inside DoModal and must close the dialog with OK or
// Cancel; what remains in the operation or was done to the fixture's picture is checked after
// that.
struct USM_SETTINGS {
    float threshold, sharpness, radius;
};

// The values travel in the order threshold, sharpness, radius, the same as in setParams and in the
// struct, so a braced list fills them in that order too.
USM_SETTINGS settingsOf(USM_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    USM_SETTINGS s{};
    op.viewAttributes(&interp, &s.threshold, &s.sharpness, &s.radius);
    return s;
}

// Counts the After preview's renderings.
class COUNTING_USM : public CUnsharpMaskDialog {
public:
    using CUnsharpMaskDialog::CUnsharpMaskDialog;
    // The base class is not called, so nothing is rendered here and the count is purely one of
    // requests.
    void UpdatePreviews() override { ++renders; }
    int renders = 0;
};

using UnsharpMask = EffectDialogFixture;

TEST_F(UnsharpMask, OpensWithTheSettingsHeldToItsRanges)
{
    // The stored values come as threshold, sharpness, radius, but the expected texts as sharpness,
    // radius, threshold. Values outside a range move to its nearer end, such as 5000 to 1024 or
    // 0.05 to 0.1, and a sharpness of 77.9 loses its fraction and shows 77 instead of 78.
    const struct {
        USM_SETTINGS stored;
        const char *sharpness, *radius, *threshold;
    } cases[] = {
        {{25.0f, 100.0f, 1.5f}, "100", "1.5", "25"},
        {{25.0f, 0.0f, 0.05f}, "1", "0.1", "25"},
        {{300.0f, 5000.0f, 300.0f}, "1024", "250.0", "255"},
        {{-4.0f, 77.9f, 2.0f}, "77", "2.0", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sharpness);
        USM_OP op;
        op.setParams(c.stored.threshold, c.stored.sharpness, c.stored.radius);
        CUnsharpMaskDialog dialog(&op, view, TRUE, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            EXPECT_EQ(d.GetDlgItemText(IDC_USM_SHARPNESS), c.sharpness);
            EXPECT_EQ(d.GetDlgItemText(IDC_USM_RADIUS), c.radius);
            EXPECT_EQ(d.GetDlgItemText(IDC_USM_THRESHOLD), c.threshold);
            click(&d, IDCANCEL);
        });
        dialog.DoModal();
    }
}

TEST_F(UnsharpMask, TheHeldRadiusArrowStepsTenthsAndRendersOnRelease)
{
    USM_OP op;
    op.setParams(25.0f, 100.0f, 1.5f);
    COUNTING_USM dialog(&op, view, TRUE, nullptr);
    whenShown<CEffectDialogBase>([&](CEffectDialogBase &) {
        pressArrow(&dialog, IDC_USM_RADIUS_SPIN, 1);
        EXPECT_TRUE(dialog.IsSpinHeld());
        EXPECT_EQ(dialog.GetDlgItemText(IDC_USM_RADIUS), "1.6");
        // While the arrow is down the edit and the operation already hold the new radius; the
        // rendering alone is put off until the release.
        EXPECT_FLOAT_EQ(settingsOf(op).radius, 1.6f);
        EXPECT_EQ(dialog.renders, 0);
        releaseArrow(&dialog, IDC_USM_RADIUS_SPIN, 1);
        EXPECT_FALSE(dialog.IsSpinHeld());
        EXPECT_EQ(dialog.renders, 1);
        // Down to the floor: 0.1 stays 0.1.
        retype(&dialog, IDC_USM_RADIUS, "0.1");
        // Typing the radius may render by itself, so the count is taken afresh before the arrow is
        // tried.
        const int typed = dialog.renders;
        pressArrow(&dialog, IDC_USM_RADIUS_SPIN, -1);
        releaseArrow(&dialog, IDC_USM_RADIUS_SPIN, -1);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_USM_RADIUS), "0.1");
        // The release renders once even though the radius could not go below 0.1 and kept its
        // value.
        EXPECT_EQ(dialog.renders, typed + 1);
        // The other two render at each change.
        retype(&dialog, IDC_USM_SHARPNESS, "150");
        // One rendering for each character typed: three for 150 here, and one for 9 below.
        EXPECT_EQ(dialog.renders, typed + 1 + 3);
        retype(&dialog, IDC_USM_THRESHOLD, "9");
        EXPECT_EQ(dialog.renders, typed + 1 + 3 + 1);
        click(&dialog, IDCANCEL);
    });
    dialog.DoModal();
    // Cancel puts the operation's settings back.
    EXPECT_FLOAT_EQ(settingsOf(op).radius, 1.5f);
    EXPECT_FLOAT_EQ(settingsOf(op).sharpness, 100.0f);
}

TEST_F(UnsharpMask, OKChecksTheEditsInOrderThenPerformsTheSettings)
{
    USM_OP op;
    op.setParams(25.0f, 100.0f, 1.5f);
    CUnsharpMaskDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
        // The answer has to be waiting before the message comes up, because the key press does not
        // return until the message is closed. Each pass through the loop then leaves one for the
        // message after it.
        AfxScriptAnswer("dialog", "ok");
        // Enter presses OK with the focus still in the edit: OK's own
        // check says so, corrects it, and the dialog stays.
        for (UINT id : {IDC_USM_SHARPNESS, IDC_USM_THRESHOLD, IDC_USM_RADIUS}) {
            // One value outside each range: 256 is above the threshold's 255, and 0 is below the
            // smallest sharpness of 1 and the smallest radius of 0.1. Each edit is corrected
            // before the next pass, so one edit at a time is wrong.
            retype(&d, id, id == IDC_USM_THRESHOLD ? "256" : "0");
            QTest::keyClick(itemOf(&d, id), Qt::Key_Return);
            process();
            EXPECT_TRUE(d.WasOkRefused()) << id;
            AfxScriptAnswer("dialog", "ok");
        }
        EXPECT_EQ(d.GetDlgItemText(IDC_USM_SHARPNESS), "1");
        EXPECT_EQ(d.GetDlgItemText(IDC_USM_THRESHOLD), "255");
        EXPECT_EQ(d.GetDlgItemText(IDC_USM_RADIUS), "0.1");
        // Three refused OKs must not have performed anything on the picture.
        EXPECT_TRUE(picture.standing.empty());
        retype(&d, IDC_USM_SHARPNESS, "240");
        retype(&d, IDC_USM_RADIUS, "3.5");
        retype(&d, IDC_USM_THRESHOLD, "12");
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    // Three messages for the three refusals, so the final OK passed without one, and the picture
    // holds exactly one performed operation.
    EXPECT_EQ(asked("message"), 3u);
    ASSERT_EQ(picture.standing.size(), 1u);
    const USM_SETTINGS s = settingsOf(op);
    EXPECT_FLOAT_EQ(s.sharpness, 240.0f);
    EXPECT_FLOAT_EQ(s.radius, 3.5f);
    EXPECT_FLOAT_EQ(s.threshold, 12.0f);
}

TEST_F(UnsharpMask, ARecordedLensKeepsItsRenderingWhenTheSharpnessComesBack)
{
    // The rows differ in what is left at OK compared with the start. Sharpness 100, 150, 100 ends
    // where it began and needs no new rendering; a threshold moved from 25 to 30 needs one,
    // whether it was typed before or between the sharpness edits.
    const struct {
        const char *what;
        std::vector<std::pair<UINT, const char *>> typed;
        size_t rerenders;
    } cases[] = {
        {"sharpness there and back", {{IDC_USM_SHARPNESS, "150"}, {IDC_USM_SHARPNESS, "100"}}, 0},
        {"and the threshold changed",
         {{IDC_USM_THRESHOLD, "30"}, {IDC_USM_SHARPNESS, "150"}, {IDC_USM_SHARPNESS, "100"}},
         1},
        {"the threshold changed after", {{IDC_USM_SHARPNESS, "150"}, {IDC_USM_THRESHOLD, "30"}, {IDC_USM_SHARPNESS, "100"}}, 1},
        {"a new sharpness", {{IDC_USM_SHARPNESS, "150"}}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The picture is shared by the cases, so the list is emptied for each. The count of
        // performs is left to run on and must still be 0 after the last case.
        picture.rerendered.clear();
        USM_OP op;
        op.setParams(25.0f, 100.0f, 1.5f);
        // Marks the operation as already recorded, so OK has to render it again at most and must
        // not perform it as a new one.
        op.setRecorded(TRUE);
        auto dialog = makeEffectDialog(&op, mainFrame, TRUE, nullptr);
        ASSERT_NE(dynamic_cast<CUnsharpMaskDialog *>(dialog.get()), nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            for (const auto &[id, text] : c.typed)
                retype(&d, id, text);
            click(&d, IDOK);
        });
        EXPECT_EQ(dialog->DoModal(), IDOK);
        EXPECT_EQ(picture.rerendered.size(), c.rerenders);
        EXPECT_EQ(picture.performs, 0);
    }
}

} // namespace
} // namespace effect_dialogs_test
