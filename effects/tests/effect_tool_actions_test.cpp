// The tool switcher's actions on effect brushes and the twirl, through the
// host the effect rows install: the brush carries what it is given, taking
// the brush's settings only when asked; the twirl takes its centre and
// angle; other operations are left alone.
#include <gtest/gtest.h>

#include "effects/blur_sharpen_ops.h"
#include "effects/brighten_op.h"
#include "effects/effect_prototype_rows.h"
#include "effects/effect_tool_actions.h"
#include "effects/stroke_effect_op.h"
#include "effects/twirl_effect.h"
#include "foundation/error_slots.h"
#include "tools/polygon_op.h"

namespace {

TEST(EffectToolActions, TheEffectRowsPutThemInForce)
{
    TOOL_ACTION_HOST *before = TOOL_ACTION_HOST::current();
    installEffectPrototypeRows();
    EXPECT_NE(dynamic_cast<EFFECT_TOOL_ACTIONS *>(TOOL_ACTION_HOST::current()), nullptr);
    TOOL_ACTION_HOST::install(before);
}

TEST(EffectToolActions, BrushesCarryWhatTheyAreGiven)
{
    EFFECT_TOOL_ACTIONS actions;
    STROKE_EFFECT_OP brush;
    BLUR_OP blur, other;
    EXPECT_EQ(actions.viewStrokeEffect(&brush), nullptr);
    brush.setUserSpacing(40);
    for (const Boolean take : {FALSE, TRUE}) {
        SCOPED_TRACE(int(take));
        blur.setUserSpacing(7);
        actions.setStrokeEffect(&brush, &blur, take);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(actions.viewStrokeEffect(&brush), &blur);
        int32_t spacing = 0;
        blur.viewUserSpacing(&spacing);
        EXPECT_EQ(spacing, take ? 40 : 7);
        actions.setStrokeEffect(&brush, nullptr, FALSE);
    }
    // Not an effect brush: nothing carried, nothing changed.
    actions.setStrokeEffect(&other, &blur, TRUE);
    EXPECT_EQ(actions.viewStrokeEffect(&other), nullptr);
}

TEST(EffectToolActions, TheTwirlTakesCentreAndAngle)
{
    EFFECT_TOOL_ACTIONS actions;
    TWIRL_OP twirl;
    actions.setTwirl(&twirl, 0.5f, 0.25f, 90.0f);
    GEOM_INTERP *interp = nullptr;
    float x = 0.0f, y = 0.0f, degrees = 0.0f;
    twirl.viewParameters(&interp, &x, &y, &degrees);
    EXPECT_EQ(x, 0.5f);
    EXPECT_EQ(y, 0.25f);
    EXPECT_NEAR(degrees, 90.0f, 1e-4f);
    BLUR_OP blur;
    actions.setTwirl(&blur, 0.1f, 0.1f, 10.0f);
    EXPECT_FALSE(errorPending());
}

} // namespace
