// The dialogs the factory makes for the Effects commands: the plain dialog
// with each effect's name, and the one-number dialogs, through typing in
// their real edits (what the operation holds at once, what the edit shows
// after OK's check).
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/controls/slider_bar.h"
#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/parameter_dialogs.h"
#include "effects/add_noise_effect.h"
#include "effects/brighten_op.h"
#include "effects/contrast_effect.h"
#include "effects/convert_to_gray_effect.h"
#include "effects/edge_effects.h"
#include "effects/equalize_effect.h"
#include "effects/negative_effect.h"
#include "effects/radial_distortions.h"
#include "effects/stylise_mosaic.h"
#include "effects/video_color_effect.h"

#include <functional>

namespace effect_dialogs_test {
namespace {

using EffectDialogFactory = EffectDialogFixture;

float contrastOf(CONTRAST_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    float amount = 0.0f;
    op.viewAttributes(&interp, &amount);
    return amount;
}

TEST_F(EffectDialogFactory, EffectsWithoutParametersOpenThePlainDialogTitledWithTheirName)
{
    struct CASE {
        std::function<BRED_OP *()> make;
        const char *caption;
    } cases[] = {
        {[] { return new NEGATIVE_OP(); }, "Negative"},
        {[] { return new EDGE_OP(); }, "Find Edges"},
        {[] { return new ENHANCE_EDGE_OP(); }, "Enhance Edges"},
        {[] { return new CYLINDER_OP(); }, "Cylinder"},
        {[] { return new SPHERE_OP(); }, "Sphere"},
        {[] { return new CONVERT_TO_GRAY_OP(); }, "Grayscale"},
        {[] { return new EQUALIZE_OP(); }, "Equalize"},
        {[] { return new VIDEO_COLOR_OP(); }, "Video Color"},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.caption);
        std::unique_ptr<BRED_OP> op(c.make());
        ASSERT_FALSE(errorPending());
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op.get(), view, TRUE, nullptr);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetTemplate()->id, unsigned(IDD_EFFECT_PLAIN));
        whenShown<CEffectDialogBase>([&c](CEffectDialogBase &d) {
            EXPECT_EQ(d.GetWindowText(), c.caption);
            EXPECT_EQ(d.GetDlgItem(IDC_EFFECT_BEFORE), nullptr);
            click(&d, IDCANCEL);
        });
        dialog->DoModal();
    }
    BRIGHTEN_OP brighten;
    EXPECT_EQ(makeEffectDialog(&brighten, view, TRUE, nullptr), nullptr);
}

TEST_F(EffectDialogFactory, TypedNumbersReachTheOperationAtOnceAndOkChecksTheRange)
{
    struct CASE {
        const char *name;
        std::function<BRED_OP *()> make;
        const char *shownAtStart;
        const char *typed;
        std::function<float(BRED_OP *)> opValue;
        float expected;
        // What the edit shows after the first OK, and whether it stayed open.
        const char *shownAfterOk;
        bool refused;
    } cases[] = {
        {"Add Noise 300", [] { return new ADD_NOISE_OP(); }, "3", "300",
         [](BRED_OP *op) { return float(static_cast<ADD_NOISE_OP *>(op)->viewAmount()); }, 255.0f, "255", true},
        {"Add Noise 17", [] { return new ADD_NOISE_OP(); }, "3", "17",
         [](BRED_OP *op) { return float(static_cast<ADD_NOISE_OP *>(op)->viewAmount()); }, 17.0f, "17", false},
        {"Contrast -37",
         [] {
             auto *op = new CONTRAST_OP();
             op->setAmount(0.5f);
             return op;
         },
         "50", "-37", [](BRED_OP *op) { return contrastOf(*static_cast<CONTRAST_OP *>(op)); }, -0.37f, "-37", false},
        {"Mosaic 1", [] { return new MOSAIC_OP(); }, nullptr, "1",
         [](BRED_OP *op) {
             int16_t size = 0;
             static_cast<MOSAIC_OP *>(op)->viewAttributes(&size);
             return float(size);
         },
         2.0f, "2", true},
        {"Contrast -150", [] { return new CONTRAST_OP(); }, "0", "-150",
         [](BRED_OP *op) { return contrastOf(*static_cast<CONTRAST_OP *>(op)); }, -1.0f, "-100", true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        picture.standing.clear();
        AfxScriptReset();
        std::unique_ptr<BRED_OP> op(c.make());
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op.get(), view, TRUE, nullptr);
        ASSERT_NE(dialog, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            if (c.shownAtStart != nullptr) {
                EXPECT_EQ(d.GetDlgItemText(IDC_EFFECT_PARAMETER), c.shownAtStart);
            }
            retype(&d, IDC_EFFECT_PARAMETER, c.typed);
            EXPECT_FLOAT_EQ(c.opValue(op.get()), c.expected);
            EXPECT_TRUE(d.IsModified());
            AfxScriptAnswer("dialog", "ok");
            QTest::keyClick(itemOf(&d, IDC_EFFECT_PARAMETER), Qt::Key_Return);
            process();
            EXPECT_EQ(asked("message 4023"), c.refused ? 1u : 0u);
            if (c.refused) {
                EXPECT_TRUE(d.IsWindowVisible());
                EXPECT_EQ(d.GetDlgItemText(IDC_EFFECT_PARAMETER), c.shownAfterOk);
                QTest::keyClick(itemOf(&d, IDC_EFFECT_PARAMETER), Qt::Key_Return);
            }
        });
        EXPECT_EQ(dialog->DoModal(), IDOK);
        EXPECT_FLOAT_EQ(c.opValue(op.get()), c.expected);
        EXPECT_EQ(picture.standing.size(), 1u);
    }
}

TEST_F(EffectDialogFactory, TheSliderFollowsTheTypedNumberAndCancelRestoresTheOperation)
{
    CONTRAST_OP op;
    CContrastDialog dialog(&op, view, TRUE, nullptr);
    whenShown<CEffectDialogBase>([&op](CEffectDialogBase &d) {
        auto *slider = dynamic_cast<CSliderBar *>(d.GetDlgItem(IDC_EFFECT_PARAMETER_SLIDER));
        ASSERT_NE(slider, nullptr);
        retype(&d, IDC_EFFECT_PARAMETER, "40");
        // The thumb moves by whole pixels: 200 steps over fewer pixels.
        EXPECT_NEAR(slider->GetPos(), 40, 1);
        // Clamped while typing: the thumb and the operation stop at the end.
        retype(&d, IDC_EFFECT_PARAMETER, "400");
        EXPECT_EQ(slider->GetPos(), 100);
        EXPECT_FLOAT_EQ(contrastOf(op), 1.0f);
        click(&d, IDCANCEL);
    });
    dialog.DoModal();
    // Cancel put the operation's settings back.
    EXPECT_FLOAT_EQ(contrastOf(op), 0.0f);
}

} // namespace
} // namespace effect_dialogs_test
