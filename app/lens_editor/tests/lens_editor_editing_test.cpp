// Opening a recorded operation again from the lens editor: the editor each
// kind gets (as one table), the brush panels of painted operations, the
// effect dialogs of operations applied to an area or painted by a stroke
// (which the dialog is told of), the kinds that open nothing, a graphic
// opened through its first operation, and a plug-in whose module is gone.
#include "app/lens_editor/lens_editor_editing.h"
#include "effects/texture_paper_op.h"
#include "paint/pattern_op.h"
#include "app/lens_editor/tests/lens_editor_fixture.h"

#include "app/lens_dialogs/edit_lens_setup_dialog.h"

#include "app/effect_dialogs/choice_dialogs.h"
#include "app/effect_dialogs/effect_dialog_base.h"
#include "app/panels/tests/modal_steps.h"
#include "effects/blur_sharpen_ops.h"
#include "effects/brighten_op.h"
#include "effects/convert_to_bw_effect.h"
#include "app/effect_dialogs/level_dialogs.h"
#include "effects/negative_effect.h"
#include "editor/plug_in_effect_manager_maker.h"
#include "effects/plug_in_effect_manager.h"
#include "effects/plug_in_effect_op.h"
#include "paint/fill_interp.h"

#include <functional>
#include <string>
#include <vector>

namespace lens_editor_test {
namespace {

using op_list_test::LIMIT_INTERP;

class RECORDING_EDIT_HOST : public OPERATION_EDIT_HOST {
public:
    struct OPENED {
        UINT nTemplate;
        std::string caption;
        BRED_OP *op;
        GRAPHIC *graphic;
    };
    CWnd *MainWindow() override { return nullptr; }
    void RunBrushPanel(const BRUSH_PANEL_ENTRY &panel, BRED_OP *op, GRAPHIC *graphic) override
    {
        panels.push_back({panel.nTemplate, panel.caption, op, graphic});
    }
    std::vector<OPENED> panels;
};

class OperationEditing : public LensEditorTest {
protected:
    void SetUp() override
    {
        LensEditorTest::SetUp();
        OPERATION_EDIT_HOST::install(&host);
    }
    void TearDown() override
    {
        OPERATION_EDIT_HOST::install(nullptr);
        LensEditorTest::TearDown();
    }
    // Runs the steps on the effect dialog the editing opens, which they
    // close; the caption it showed and whether one showed.
    template <typename D = CEffectDialogBase>
    std::string openedEffectDialog(const std::function<void()> &edit, const std::function<void(D &)> &extra = {})
    {
        std::string caption = "(none)";
        panels_test::whenShown<D>([&](D &d) {
            caption = d.GetWindowText();
            if (extra)
                extra(d);
            d.EndDialog(IDCANCEL);
        });
        edit();
        std::string unused;
        AfxScriptTakeAnswer("window", &unused);
        return caption;
    }
    RECORDING_EDIT_HOST host;
    panels_test::MODAL_WATCHDOG watchdog;
};

TEST(OperationEditorChoice, EachKindGetsItsEditor)
{
    // Per kind 0..110: '-' nothing, 'E' the effect dialog, 'B' the brush or
    // tool panel, 'P' the plug-in's dialog, '?' the effect dialog when
    // painted by a stroke or applied to an area, else the brush panel,
    // 'A' the effect dialog only when applied to an area.
    std::string expected(111, 'E');
    expected[0] = '-';
    for (int k : {1, 2, 3, 6, 7, 9, 10, 12, 53})
        expected[size_t(k)] = '?';
    for (int k : {4, 8, 31, 52, 54, 55, 88})
        expected[size_t(k)] = 'B';
    expected[39] = 'A';
    expected[48] = 'P';
    for (int k : {28, 40, 41, 43, 49, 56, 81, 90, 91, 98, 109, 110})
        expected[size_t(k)] = '-';
    for (int k = 57; k <= 79; ++k)
        expected[size_t(k)] = '-';
    for (int k = 100; k <= 104; ++k)
        expected[size_t(k)] = '-';
    for (int kind = 0; kind <= 110; ++kind) {
        SCOPED_TRACE(kind);
        const char e = expected[size_t(kind)];
        const struct {
            bool wrapped, area;
        } ways[] = {{false, false}, {true, false}, {false, true}};
        for (const auto &w : ways) {
            OP_EDITOR want = OP_EDITOR::EFFECT_DIALOG;
            switch (e) {
            case '-': want = OP_EDITOR::NONE; break;
            case 'B': want = OP_EDITOR::BRUSH_PANEL; break;
            case 'P': want = OP_EDITOR::PLUG_IN; break;
            case '?': want = w.wrapped || w.area ? OP_EDITOR::EFFECT_DIALOG : OP_EDITOR::BRUSH_PANEL; break;
            case 'A': want = w.area ? OP_EDITOR::EFFECT_DIALOG : OP_EDITOR::BRUSH_PANEL; break;
            default: break;
            }
            EXPECT_EQ(ChooseOperationEditor(kind, w.wrapped, w.area, 0), want) << w.wrapped << w.area;
        }
    }
    // A stroke painted by a stroke: only smudge and water have a panel.
    EXPECT_EQ(ChooseOperationEditor(56, true, false, 31), OP_EDITOR::BRUSH_PANEL);
    EXPECT_EQ(ChooseOperationEditor(56, true, false, 52), OP_EDITOR::BRUSH_PANEL);
    EXPECT_EQ(ChooseOperationEditor(56, true, false, 2), OP_EDITOR::NONE);
}

TEST_F(OperationEditing, PaintedOperationsOpenTheirBrushPanel)
{
    KIND_OP dodge(6), smudge(31), water(52), paint(39), outerStroke(56), innerStroke(56), smudgeStroke(56),
        paintStroke(56);
    smudgeStroke.setRef(5, &smudge);
    innerStroke.setRef(5, &water);
    outerStroke.setRef(5, &innerStroke);
    paintStroke.setRef(5, &paint);
    const struct {
        const char *what;
        BRED_OP *op;
        UINT nTemplate;
        const char *caption;
        BRED_OP *target;
    } cases[] = {
        {"a dodge stroke", &dodge, 189, "Dodge & Burn Brush Options", &dodge},
        {"a stroke that smudges: the stroke itself", &smudgeStroke, 174, "Smudge Brush Options", &smudgeStroke},
        {"a stroke of a stroke that waters", &outerStroke, 176, "Water Brush Options", &innerStroke},
        {"paint carried by a stroke", &paintStroke, 167, "Paint Brush Options", &paint},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        host.panels.clear();
        editor.EditOperation(c.op, nullptr);
        ASSERT_EQ(host.panels.size(), 1u);
        EXPECT_EQ(host.panels[0].nTemplate, c.nTemplate);
        EXPECT_EQ(host.panels[0].caption, c.caption);
        EXPECT_EQ(host.panels[0].op, c.target);
    }
    for (KIND_OP *stroke : {&smudgeStroke, &innerStroke, &outerStroke, &paintStroke})
        stroke->setRef(5, nullptr);
}

TEST_F(OperationEditing, AreaAndStrokeEffectsOpenTheirDialog)
{
    FILL_INTERP area(FILL_INTERP::newArgs());
    BRIGHTEN_OP brighten;
    brighten.setRef(3, &area);
    EXPECT_EQ(openedEffectDialog([&] { editor.EditOperation(&brighten, nullptr); }), "Brighten");
    EXPECT_TRUE(host.panels.empty());
    brighten.setRef(3, nullptr);

    NEGATIVE_OP negative;
    EXPECT_EQ(openedEffectDialog([&] { editor.EditOperation(&negative, nullptr); }), "Negative");

    PATTERN_OP pattern(PATTERN_OP::newArgs());
    EXPECT_EQ(openedEffectDialog([&] { editor.EditOperation(&pattern, nullptr); }), "Pattern Fill");
    TEXTURE_PAPER_OP paper;
    EXPECT_EQ(openedEffectDialog([&] { editor.EditOperation(&paper, nullptr); }), "Highlighted Texture");

    BLUR_OP blur;
    KIND_OP stroke(56);
    stroke.setRef(5, &blur);
    BRED_OP *underEdit = nullptr;
    const std::string caption = openedEffectDialog<CBlurDialog>([&] { editor.EditOperation(&stroke, nullptr); },
                                                                [&](CBlurDialog &) {
                                                                    underEdit = editor.GetStrokeOpUnderEdit();
                                                                });
    EXPECT_EQ(caption, "Blur");
    EXPECT_EQ(underEdit, &stroke);
    stroke.setRef(5, nullptr);
    // The next editing starts without a stroke.
    BRED_OP *afterwards = &stroke;
    openedEffectDialog([&] { editor.EditOperation(&negative, nullptr); },
                       {[&](CEffectDialogBase &) { afterwards = editor.GetStrokeOpUnderEdit(); }});
    EXPECT_EQ(afterwards, nullptr);
    // No library failure was shown on the way.
    for (const std::string &line : AfxScriptAsked())
        EXPECT_EQ(line.rfind("msgbox", 0), std::string::npos) << line;
}

// A Threshold applied to an area opens its dialog with the operation's own
// stored histogram already fetched (not counted from the picture again).
TEST_F(OperationEditing, AThresholdOpensItsDialogWithItsHistogram)
{
    FILL_INTERP area(FILL_INTERP::newArgs());
    CONVERT_TO_BW_OP threshold;
    threshold.setRef(3, &area);
    ASSERT_EQ(threshold.viewHistogramPointer(), nullptr);
    const void *shown = nullptr;
    const std::string caption = openedEffectDialog<CThresholdDialog>(
        [&] { editor.EditOperation(&threshold, nullptr); },
        [&](CThresholdDialog &) { shown = threshold.viewHistogramPointer(); });
    EXPECT_EQ(caption, "Threshold");
    EXPECT_NE(shown, nullptr);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    threshold.setRef(3, nullptr);
}

TEST_F(OperationEditing, MovesAndSelectionsOpenNothing)
{
    for (int kind : {65, 73, 0, 109}) {
        SCOPED_TRACE(kind);
        KIND_OP op(kind);
        editor.EditOperation(&op, nullptr);
        panels_test::process();
        EXPECT_TRUE(host.panels.empty());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(OperationEditing, AGraphicOpensItsFirstOperationAndALensItsSetup)
{
    LENS *lens = addLens();
    auto *dodge = new KIND_OP(6);
    ASSERT_NE(lens, nullptr);
    lens->viewOpList()->addAtEnd(dodge);
    ASSERT_FALSE(errorPending());
    // The lens's Lens Setup, on the lens's own values.
    lens->viewRegion()->setStoredSoftness(7);
    std::string softness;
    panels_test::whenShown<CEditLensSetupDialog>([&](CEditLensSetupDialog &d) {
        softness = d.GetDlgItemText(int(IDC_LENS_SOFTEN));
        panels_test::click(&d, IDCANCEL);
    });
    editor.EditItem(lens);
    EXPECT_EQ(softness, "7");
    EXPECT_TRUE(host.panels.empty());
    // The operation alone finds the lens that holds it.
    editor.EditItem(dodge);
    ASSERT_EQ(host.panels.size(), 1u);
    EXPECT_EQ(host.panels[0].op, dodge);
    EXPECT_EQ(host.panels[0].graphic, lens);
    // A layer opens nothing.
    editor.EditItem(layers().front());
    EXPECT_EQ(host.panels.size(), 1u);
}

} // namespace
} // namespace lens_editor_test

namespace lens_editor_test {
namespace {

TEST_F(OperationEditing, APlugInWhoseModuleIsGoneIsToldOnceWithoutAnErrorBox)
{
    makeCurrent(picture.get());
    PLUG_IN_EFFECT_MANAGER::installSessionMaker();
    PLUG_IN_EFFECT_OP gone;
    gone.setName("Vanished Filter");
    AfxScriptAnswer("dialog", "ok");
    editor.EditOperation(&gone, nullptr);
    int told = 0;
    for (const std::string &line : AfxScriptAsked()) {
        told += line.rfind("message 4074", 0) == 0 ? 1 : 0;
        EXPECT_EQ(line.rfind("msgbox", 0), std::string::npos) << line;
    }
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(errorPending());
    session->endPlugInEffectManager();
    installPlugInEffectManagerMaker(nullptr);
}

} // namespace
} // namespace lens_editor_test
