// The dialogs the factory makes for the Effects commands: the plain dialog
// with each effect's name, and the one-number dialogs, through typing in
// their real edits (what the operation holds at once, what the edit shows
// after OK's check).
#include "app/effect_dialogs/tests/effect_dialog_fixture.h"

#include "app/controls/slider_bar.h"
#include "app/effect_dialogs/effect_dialog_factory.h"
#include "app/effect_dialogs/level_dialogs.h"
#include "app/effect_dialogs/angle_dialogs.h"
#include "app/effect_dialogs/parameter_dialogs.h"
#include "effects/add_noise_effect.h"
#include "effects/average.h"
#include "effects/brighten_op.h"
#include "effects/contrast_effect.h"
#include "effects/convert_to_gray_effect.h"
#include "effects/edge_effects.h"
#include "effects/emboss.h"
#include "effects/equalize_effect.h"
#include "effects/gaussian_blur.h"
#include "effects/motion_blur.h"
#include "effects/negative_effect.h"
#include "effects/posterize_effect.h"
#include "effects/radial_distortions.h"
#include "effects/rank_effects.h"
#include "effects/reduce_effect.h"
#include "effects/stylise_crystallise.h"
#include "effects/stylise_diffuse.h"
#include "effects/stylise_mosaic.h"
#include "effects/stylise_photo_grain.h"
#include "effects/stylise_pointillise.h"
#include "effects/trace_contours.h"
#include "effects/video_color_effect.h"

#include <functional>

namespace effect_dialogs_test {
namespace {

using EffectDialogFactory = EffectDialogFixture;

// Gives the amount as the operation keeps it, a fraction from -1 to 1, while the dialog's edit
// shows a percentage: 0.5 appears as "50", and typing "-37" must leave -0.37. The interpolation
// pointer is only there to satisfy the call.
float contrastOf(CONTRAST_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    float amount = 0.0f;
    op.viewAttributes(&interp, &amount);
    return amount;
}

TEST_F(EffectDialogFactory, EffectsWithoutParametersOpenThePlainDialogTitledWithTheirName)
{
    // The table holds functions that make operations, not operations, so each one is created in
    // its own turn of the loop and gone before the next.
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
        // Declared before the dialog so that it is destroyed after it: the dialog is given only
        // the bare pointer.
        std::unique_ptr<BRED_OP> op(c.make());
        ASSERT_FALSE(errorPending());
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op.get(), view, TRUE, nullptr);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetTemplate()->id, unsigned(IDD_EFFECT_PLAIN));
        // The steps have to be registered before DoModal, which does not return until the dialog
        // ends. The Cancel click at their end is what lets the loop go on.
        whenShown<CEffectDialogBase>([&c](CEffectDialogBase &d) {
            EXPECT_EQ(d.GetWindowText(), c.caption);
            EXPECT_EQ(d.GetDlgItem(IDC_EFFECT_BEFORE), nullptr);
            click(&d, IDCANCEL);
        });
        dialog->DoModal();
    }
    // Posterize has a dialog of its own.
    POSTERIZE_OP posterize;
    // The dialog is never shown here, it lives only for this statement. Comparing runtime classes
    // asks for exactly CPosterizeDialog, so a class derived from it would fail too.
    EXPECT_EQ(makeEffectDialog(&posterize, view, TRUE, nullptr)->GetRuntimeClass(), RUNTIME_CLASS(CPosterizeDialog));
}

// What one setting of an operation holds, as a number.
template <class OP>
std::function<float(BRED_OP *)> held(std::function<float(OP &)> view)
{
    // The cast is unchecked. A row of the table must therefore name the same operation type in
    // held<> as in made<>, or the reader would work on an object of another type.
    return [view](BRED_OP *op) { return view(*static_cast<OP *>(op)); };
}

// Serves the operations whose viewAttributes gives an interpolation and one size: Average,
// Maximum, Median and Minimum.
template <class OP>
float windowOf(OP &op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t size = 0;
    op.viewAttributes(&interp, &size);
    return float(size);
}

float noiseOf(ADD_NOISE_OP &op) { return float(op.viewAmount()); }
// The tile size comes back through a 16-bit integer, unlike the 32-bit settings of the other
// readers, so the local must keep that type.
float tileOf(MOSAIC_OP &op)
{
    int16_t size = 0;
    op.viewAttributes(&size);
    return float(size);
}
float factorOf(REDUCE_OP &op)
{
    int32_t factor = 0;
    op.viewFactor(&factor);
    return float(factor);
}
// Returns the second number, not the cell size; the row that uses it types into
// IDC_EFFECT_PARAMETER2 accordingly.
float randomnessOf(CRYSTALIZE_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t size = 0, randomness = 0;
    op.viewAttributes(&interp, &size, &randomness);
    return float(randomness);
}
// Here the size is wanted and the levels are dropped, although the size is the setting edited in
// IDC_EFFECT_PARAMETER2.
float grainOf(PHOTOGRAIN_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t size = 0, levels = 0;
    op.viewAttributes(&interp, &size, &levels);
    return float(size);
}
// Returns the signed amount as stored. For Darken the sign matters: an operation set to -30 shows
// "30", and typing "20" stores plus 20, so the old sign is not carried over.
template <class OP>
float amountOf(OP &op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t amount = 0;
    op.viewAttributes(&interp, &amount);
    return float(amount);
}
float thresholdOf(TRACE_CONTOURS_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t level = 0;
    uint8_t mode = 0;
    op.viewAttributes(&interp, &level, &mode);
    return float(level);
}
// Returns the stored angle, which runs 0..359 and so differs from the edit's text for angles above
// 180: 200 is shown as 200 - 360 = -160.
float embossAngleOf(EMBOSS_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t angle = 0, depth = 0, intensity = 0, style = 0;
    op.viewAttributes(&interp, &angle, &depth, &intensity, &style);
    return float(angle);
}
// The distance comes before the angle in this call, whereas Emboss gives its angle first. Both are
// int32_t, so swapping them would compile and read the wrong setting.
float motionAngleOf(MOTION_BLUR_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t distance = 0, angle = 0, blend = 0, centred = 0;
    op.viewAttributes(&interp, &distance, &angle, &blend, &centred);
    return float(angle);
}
// Returns the window's side in pixels, not the distance the dialog shows. The two are tied by
// window = (2 * distance + 1) * block size.
float diffuseWindowOf(DIFFUSE_OP &op)
{
    GEOM_INTERP *interp = nullptr;
    int32_t mode = 0, window = 0, size = 0;
    op.viewAttributes(&interp, &mode, &window, &size);
    return float(window);
}
// The interpolation is the last argument here, not the first as in the other readers, and size and
// density are both int32_t, so their order has to be kept.
float densityOf(POINTILLIZE_OP &op)
{
    int32_t size = 0, density = 0;
    float variance = 0.0f;
    COLOR *color = nullptr;
    Boolean overlap = FALSE;
    GEOM_INTERP *interp = nullptr;
    op.viewAttributes(&size, &density, &variance, &color, &overlap, &interp);
    return float(density);
}

// Builds a maker for the table. The optional function adjusts the new operation before a dialog
// sees it, which decides what the edit shows at the start; without one the constructor's settings
// stand.
template <class OP>
std::function<BRED_OP *()> made(std::function<void(OP &)> set = nullptr)
{
    return [set] {
        auto *op = new OP();
        // An empty std::function tests false, and calling it would throw, so rows without a setter
        // must skip the call.
        if (set)
            set(*op);
        return static_cast<BRED_OP *>(op);
    };
}

TEST_F(EffectDialogFactory, TypedNumbersReachTheOperationAtOnceAndOkChecksTheRange)
{
    struct CASE {
        const char *name;
        std::function<BRED_OP *()> make;
        // Null leaves the opening text unchecked.
        const char *shownAtStart;
        const char *typed;
        std::function<float(BRED_OP *)> opValue;
        // Compared twice: right after typing, before OK has looked at the number, and again once
        // the dialog has closed. For "300" in Add Noise both must give 255.
        float expected;
        // What the edit shows after the first OK, and whether it stayed open.
        const char *shownAfterOk;
        // True when the first OK puts up a range message and leaves the dialog open with the
        // corrected number. It is false for Diffuse's 12, because that edit already reads "10"
        // before OK is pressed.
        bool refused;
        // Rows that leave out the last value type into the main parameter edit.
        UINT edit = IDC_EFFECT_PARAMETER;
    } cases[] = {
        {"Add Noise 300", made<ADD_NOISE_OP>(), "3", "300", held<ADD_NOISE_OP>(noiseOf), 255.0f, "255", true},
        {"Add Noise 17", made<ADD_NOISE_OP>(), "3", "17", held<ADD_NOISE_OP>(noiseOf), 17.0f, "17", false},
        {"Contrast -37", made<CONTRAST_OP>([](CONTRAST_OP &op) { op.setAmount(0.5f); }), "50", "-37",
         held<CONTRAST_OP>(contrastOf), -0.37f, "-37", false},
        {"Mosaic 1", made<MOSAIC_OP>(), nullptr, "1", held<MOSAIC_OP>(tileOf), 2.0f, "2", true},
        {"Contrast -150", made<CONTRAST_OP>(), "0", "-150", held<CONTRAST_OP>(contrastOf), -1.0f, "-100", true},
        // The window's side is the radius.
        {"Average 40", made<AVERAGE_OP>(), "3", "40", held<AVERAGE_OP>(windowOf<AVERAGE_OP>), 31.0f, "31", true},
        {"Maximum 5", made<MAXIMUM_OP>(), "3", "5", held<MAXIMUM_OP>(windowOf<MAXIMUM_OP>), 5.0f, "5", false},
        {"Median 7", made<MEDIAN_OP>(), "3", "7", held<MEDIAN_OP>(windowOf<MEDIAN_OP>), 7.0f, "7", false},
        {"Minimum 2", made<MINIMUM_OP>(), "3", "2", held<MINIMUM_OP>(windowOf<MINIMUM_OP>), 2.0f, "2", false},
        {"Reduce 20", made<REDUCE_OP>(), nullptr, "20", held<REDUCE_OP>(factorOf), 16.0f, "16", true},
        {"Crystallize randomness 150", made<CRYSTALIZE_OP>(), nullptr, "150", held<CRYSTALIZE_OP>(randomnessOf),
         100.0f, "100", true, IDC_EFFECT_PARAMETER2},
        {"Photo Grain size 40", made<PHOTOGRAIN_OP>(), nullptr, "40", held<PHOTOGRAIN_OP>(grainOf), 32.0f, "32",
         true, IDC_EFFECT_PARAMETER2},
        {"Brighten 150", made<BRIGHTEN_OP>(), nullptr, "150", held<BRIGHTEN_OP>(amountOf<BRIGHTEN_OP>), 100.0f,
         "100", true},
        // A level above 100 shows its distance from 100.
        {"Darken over level 130", made<DARKEN_OP>([](DARKEN_OP &op) { op.setAmount(-30); }), "30", "20",
         held<DARKEN_OP>(amountOf<DARKEN_OP>), 20.0f, "20", false},
        {"Despeckle 101", made<DESPECKLE_OP>(), nullptr, "101", held<DESPECKLE_OP>(amountOf<DESPECKLE_OP>), 100.0f,
         "100", true},
        {"Trace Contours 0", made<TRACE_CONTOURS_OP>(), "30", "0", held<TRACE_CONTOURS_OP>(thresholdOf), 1.0f, "1",
         true},
        // Shown -179..180, stored 0..359.
        {"Emboss 200 shows -160, -90 stores 270",
         made<EMBOSS_OP>([](EMBOSS_OP &op) { op.setEmbossParams(200, 2, 100, 0); }), "-160", "-90",
         held<EMBOSS_OP>(embossAngleOf), 270.0f, "-90", false},
        {"Motion Blur 270 shows -90",
         made<MOTION_BLUR_OP>([](MOTION_BLUR_OP &op) { op.setMotionParams(11, 270, 0, 1); }), "-90", "45",
         held<MOTION_BLUR_OP>(motionAngleOf), 45.0f, "45", false},
        {"Gaussian Blur 300", made<GAUSSIAN_BLUR_OP>([](GAUSSIAN_BLUR_OP &op) { op.setRadius(2.0f); }), "2.0",
         "300", held<GAUSSIAN_BLUR_OP>(blurRadiusOf), 250.0f, "250.0", true},
        // Distance 4 with blocks of 3: a window of 9 blocks.
        {"Diffuse distance 4",
         made<DIFFUSE_OP>([](DIFFUSE_OP &op) {
             // With blocks of 3 a window of 15 is 5 blocks wide, and 5 = 2 * 2 + 1, so the edit
             // opens at distance 2. Typing 4 gives (2 * 4 + 1) * 3 = 27.
             op.setBlockSize(3);
             op.setWindowSize(15);
         }),
         "2", "4", held<DIFFUSE_OP>(diffuseWindowOf), 27.0f, "4", false, 2365},
        // Another setting changed: the angle is stored as it was.
        {"Emboss 200 kept", made<EMBOSS_OP>([](EMBOSS_OP &op) { op.setEmbossParams(200, 2, 100, 0); }), "2", "3",
         held<EMBOSS_OP>(embossAngleOf), 200.0f, "3", false, IDC_EMBOSS_DEPTH},
        // Corrected to the bound while typing; the bound reaches the window.
        {"Diffuse distance 12",
         made<DIFFUSE_OP>([](DIFFUSE_OP &op) {
             // The same start as above, distance 2. The typed 12 is held to 10, which gives (2 *
             // 10 + 1) * 3 = 63.
             op.setBlockSize(3);
             op.setWindowSize(15);
         }),
         "2", "12", held<DIFFUSE_OP>(diffuseWindowOf), 63.0f, "10", false, 2365},
        {"Pointillize density 2000", made<POINTILLIZE_OP>(), nullptr, "2000", held<POINTILLIZE_OP>(densityOf),
         1000.0f, "1000", true},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case because the last check of the loop expects exactly one standing
        // operation from this case alone.
        picture.standing.clear();
        // The message count below is per case, so nothing scripted or recorded for an earlier row
        // may remain. Rows that raise no message would otherwise pass their unused answer on.
        AfxScriptReset();
        std::unique_ptr<BRED_OP> op(c.make());
        std::unique_ptr<CEffectDialogBase> dialog = makeEffectDialog(op.get(), view, TRUE, nullptr);
        ASSERT_NE(dialog, nullptr);
        whenShown<CEffectDialogBase>([&](CEffectDialogBase &d) {
            if (c.shownAtStart != nullptr) {
                EXPECT_EQ(d.GetDlgItemText(int(c.edit)), c.shownAtStart);
            }
            retype(&d, c.edit, c.typed);
            // Checked before OK: an out-of-range number is already held to its bound in the
            // operation while the edit may still show what was typed.
            EXPECT_FLOAT_EQ(c.opValue(op.get()), c.expected);
            EXPECT_TRUE(d.IsModified());
            // Must be set before Return is pressed, since the message comes up during that key
            // press and needs its answer there.
            AfxScriptAnswer("dialog", "ok");
            QTest::keyClick(itemOf(&d, c.edit), Qt::Key_Return);
            process();
            // Either of the two range messages counts, but a refused number must raise exactly one
            // in all and an accepted number none.
            EXPECT_EQ(asked("message 4023") + asked("message 4029"), c.refused ? 1u : 0u);
            if (c.refused) {
                EXPECT_TRUE(d.IsWindowVisible());
                EXPECT_EQ(d.GetDlgItemText(int(c.edit)), c.shownAfterOk);
                // The edit now holds the bound, so this second OK passes and closes the dialog.
                // For accepted numbers the first Return has done that already.
                QTest::keyClick(itemOf(&d, c.edit), Qt::Key_Return);
            }
        });
        EXPECT_EQ(dialog->DoModal(), IDOK);
        EXPECT_FLOAT_EQ(c.opValue(op.get()), c.expected);
        // One standing operation even after a refused OK: the refusal itself must perform nothing.
        EXPECT_EQ(picture.standing.size(), 1u);
    }
}

TEST_F(EffectDialogFactory, TheSliderFollowsTheTypedNumberAndCancelRestoresTheOperation)
{
    // A new operation starts at amount 0, which is the value the check after Cancel expects to
    // find again.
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
        // The end of the range is compared exactly, unlike 40 above, because the thumb rests at
        // its last position there. Typed 400 becomes 100 on the slider and 1.0 in the operation.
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
