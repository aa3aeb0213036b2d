// Editing a painted operation in the program (no host installed): the lens
// editor opens the option panel of the operation's kind itself, modally
// over the operation, and takes the panel's render requests while it runs.
#include "app/lens_editor/lens_editor_editing.h"
#include "app/lens_editor/tests/lens_editor_fixture.h"

#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"
#include "app/panels/tests/modal_steps.h"
#include "effects/blur_sharpen_ops.h"
#include "effects/brighten_op.h"
#include "effects/convert_to_bw_effect.h"
#include "effects/posterize_effect.h"
#include "effects/smudge_effect.h"
#include "effects/stroke_effect_op.h"
#include "effects/water_effect.h"
#include "paint/erase_op.h"
#include "paint/line_tool_op.h"
#include "paint/neon_brush_op.h"

#include <functional>
#include <string>

namespace lens_editor_test {
namespace {

// EditOperation does not return while a panel is up, so the watchdog lives as long as each test of
// this fixture.
class StrokePanelsInTheProgram : public LensEditorTest {
protected:
    panels_test::MODAL_WATCHDOG watchdog;
};

TEST_F(StrokePanelsInTheProgram, EachPaintedKindOpensItsPanel)
{
    ERASE_OP erase(ERASE_OP::newArgs());
    BLUR_OP blur;
    SHARPEN_OP sharpen;
    BRIGHTEN_OP dodge;
    DARKEN_OP burn;
    POSTERIZE_OP posterize;
    CONVERT_TO_BW_OP threshold;
    NEON_BRUSH_OP neon(NEON_BRUSH_OP::newArgs());
    LINE_TOOL_OP line(LINE_TOOL_OP::newArgs());
    SMUDGE_OP smudge;
    WATER_OP water;
    // Smudge and water go in wrapped in a stroke operation, and the cases list the wrapper. The
    // panel is therefore expected to edit the stroke, not the effect inside it.
    STROKE_EFFECT_OP smudgeStroke, waterStroke;
    smudgeStroke.setEffectOp(&smudge, TRUE);
    waterStroke.setEffectOp(&water, TRUE);
    const struct {
        const char *caption;
        BRED_OP *op;
    } cases[] = {
        {"Erase Brush Options", &erase},
        {"Sharpen & Blur Brush Options", &blur},
        {"Sharpen & Blur Brush Options", &sharpen},
        {"Dodge & Burn Brush Options", &dodge},
        {"Dodge & Burn Brush Options", &burn},
        {"Posterize Brush Options", &posterize},
        {"Threshold Brush Options", &threshold},
        {"Neon Brush Options", &neon},
        {"Line Tool Options", &line},
        {"Smudge Brush Options", &smudgeStroke},
        {"Water Brush Options", &waterStroke},
    };
    ASSERT_EQ(OPERATION_EDIT_HOST::current(), nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption);
        // These start at values no case expects, so a panel that never comes up fails the checks
        // instead of passing on leftovers from the case before.
        std::string caption = "(none)";
        BRED_OP *edited = nullptr;
        bool rendersTaken = false;
        // The step is set up before EditOperation, which returns only after the panel closes. It
        // reads the panel while it is up, then cancels it so that the call can end.
        panels_test::whenShown<CToolOptionsPanel>([&](CToolOptionsPanel &panel) {
            caption = panel.GetWindowText();
            edited = panel.m_pEditOp;
            rendersTaken = PANEL_RERENDER::current() != nullptr;
            panels_test::click(&panel, IDCANCEL);
        });
        editor.EditOperation(c.op, nullptr);
        std::string unused;
        AfxScriptTakeAnswer("window", &unused);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(edited, c.op);
        EXPECT_TRUE(rendersTaken);
        // Both halves matter: the step saw a render target during the panel, and none may be left
        // once the call has returned.
        EXPECT_EQ(PANEL_RERENDER::current(), nullptr) << "given back after the panel";
    }
    // The effects are locals handed over by address, so the strokes let go of them before the
    // test's objects are destroyed.
    smudgeStroke.setEffectOp(nullptr, TRUE);
    waterStroke.setEffectOp(nullptr, TRUE);
}

} // namespace
} // namespace lens_editor_test
