// The choice dialogs through their real radio buttons: what a click writes
// into the operation, also when the button was already checked, and what
// Cancel puts back.
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/effect_dialogs/choice_dialogs.h"
#include "effects/blur_sharpen_ops.h"
#include "effects/de_interlace_effect.h"

namespace effect_dialogs_test {
namespace {

using ChoiceDialogs = EffectDialogFixture;

template <class OP>
int32_t levelOf(OP &op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t level = 0;
    op.viewAttributes(&interp, &level);
    return level;
}

// Opened by the lens editor (clean), a click on "More" again writes
// nothing but still counts as a change; Cancel leaves the operation's own
// level and its effect's in step, as they were.
TEST_F(ChoiceDialogs, BlurAndSharpenClicksAndCancelKeepTheLevelInStep)
{
    struct CASE {
        const char *name;
        int startLevel;
        UINT clicked;
        int levelAfterClick;
    } cases[] = {
        {"More again", 2, IDC_EFFECT_LEVEL_MORE, 2},
        {"More to plain", 2, IDC_EFFECT_LEVEL_PLAIN, 1},
        {"plain to More", 1, IDC_EFFECT_LEVEL_MORE, 2},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        BLUR_OP blur;
        blur.setLevel(c.startLevel);
        SHARPEN_OP sharpen;
        sharpen.setLevel(c.startLevel);
        CBlurDialog blurDialog(&blur, mainFrame, TRUE, nullptr);
        CSharpenDialog sharpenDialog(&sharpen, mainFrame, TRUE, nullptr);
        CLevelFilterDialog *dialogs[] = {&blurDialog, &sharpenDialog};
        for (CLevelFilterDialog *dialog : dialogs) {
            SCOPED_TRACE(dialog == &blurDialog ? "Blur" : "Sharpen");
            whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
                EXPECT_EQ(d.IsDlgButtonChecked(IDC_EFFECT_LEVEL_MORE) != 0, c.startLevel == 2);
                EXPECT_FALSE(d.IsModified());
                clickMark(&d, c.clicked);
                EXPECT_TRUE(d.IsModified());
                EXPECT_EQ(static_cast<CLevelFilterDialog &>(d).GetStrength(), c.levelAfterClick);
                click(&d, IDCANCEL);
            });
            dialog->DoModal();
        }
        EXPECT_EQ(levelOf(blur), c.startLevel);
        EXPECT_EQ(blur.viewOwnLevel(), c.startLevel);
        EXPECT_EQ(levelOf(sharpen), c.startLevel);
        EXPECT_EQ(sharpen.viewOwnLevel(), c.startLevel);
        // The level setter still works after Cancel.
        blur.setLevel(c.startLevel == 2 ? 1 : 2);
        EXPECT_EQ(levelOf(blur), c.startLevel == 2 ? 1 : 2);
    }
}

TEST_F(ChoiceDialogs, DeinterlaceWritesBothSettingsOnEveryClick)
{
    DE_INTERLACE_OP op;
    op.setParams(TRUE, FALSE);  // eliminate odd, duplicate
    CDeinterlaceDialog dialog(&op, mainFrame, TRUE, nullptr);
    whenShown<CEffectDialogBase>([&op](CEffectDialogBase &d) {
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_DEINTERLACE_ODD));
        EXPECT_TRUE(d.IsDlgButtonChecked(IDC_DEINTERLACE_DUPLICATE));
        // Someone else changed the operation: a click on a checked button
        // writes the dialog's two settings back.
        op.setParams(FALSE, TRUE);
        clickMark(&d, IDC_DEINTERLACE_ODD);
        Boolean odd = FALSE, interpolate = FALSE;
        op.viewParams(&odd, &interpolate);
        EXPECT_TRUE(odd);
        EXPECT_FALSE(interpolate);
        EXPECT_TRUE(d.IsModified());
        clickMark(&d, IDC_DEINTERLACE_INTERPOLATE);
        clickMark(&d, IDC_DEINTERLACE_EVEN);
        op.viewParams(&odd, &interpolate);
        EXPECT_FALSE(odd);
        EXPECT_TRUE(interpolate);
        click(&d, IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(picture.standing.size(), 1u);
}

} // namespace
} // namespace effect_dialogs_test
