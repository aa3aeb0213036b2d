// The Sharpen & Blur, Smudge and Water panels over recorded strokes: the
// fixed kind and the radius (live, undone by Cancel), the dirty rule of
// the smudge, the water mixture, a stroke that carries another effect,
// and untouched panels that write nothing.
#include "app/panels/options/sharpen_blur_options_panel.h"
#include "app/panels/options/smudge_options_panel.h"
#include "app/panels/options/water_options_panel.h"
#include "app/panels/tests/stroke_panel_fixture.h"
#include "effects/blur_sharpen_ops.h"
#include "effects/smudge_effect.h"
#include "effects/stroke_effect_op.h"
#include "effects/water_effect.h"

namespace panels_test {
namespace {

// Runs the effect option panels modally over recorded strokes: each case builds an operation,
// hands it to run with steps that act while the panel is open, and checks afterwards what the
// closing button left. Values read inside the steps show what is live, values read after them what
// OK or Cancel kept. The render calls collect in renders.calls across all panels of a case, so a
// later count includes earlier runs unless the list is cleared.
class SharpenBlurPanel : public StrokePanelFixture {
protected:
    template <class OP>
    static int32_t radiusOf(OP *op)
    {
        // The level starts at -1, which no case expects, so a view call that wrote nothing cannot
        // pass for radius 0.
        GEOM_INTERP *interp = nullptr;
        int32_t level = -1;
        op->viewAttributes(&interp, &level);
        return level;
    }
};

TEST_F(SharpenBlurPanel, TheKindIsFixedAndRadiusZeroShowsOnePixel)
{
    auto blur = recorded<BLUR_OP>();
    auto sharpen = recorded<SHARPEN_OP>();
    // Level 0 has no radio of its own: the panel checks 1064 for it, and an untouched OK must not
    // write the shown choice back over the 0.
    blur->setToolLevel(0);
    sharpen->setToolLevel(0);
    const struct {
        const char *name;
        BRED_OP *op;
        std::vector<bool> kinds;  // Sharpen, Blur: checked, enabled
    } cases[] = {
        {"blur", blur.get(), {false, true, false, true}},
        {"sharpen", sharpen.get(), {true, false, true, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CSharpenBlurOptionsPanel panel;
        std::vector<bool> kinds, radius;
        run<CSharpenBlurOptionsPanel>(panel, c.op, [&](CSharpenBlurOptionsPanel &p) {
            // Read in the order of the kinds column: for blur, {false, true, false, true} means
            // 248 unchecked, 199 checked, 248 disabled, 199 enabled, so the other kind cannot be
            // chosen.
            kinds = {checked(&p, 248), checked(&p, 199), enabled(&p, 248), enabled(&p, 199)};
            radius = {checked(&p, 1064), checked(&p, 1065)};
            press(&p, IDOK);
        });
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(radius, (std::vector<bool>{true, false}));
    }
    EXPECT_EQ(radiusOf(blur.get()), 0) << "an untouched OK leaves radius 0";
    EXPECT_EQ(radiusOf(sharpen.get()), 0);
    EXPECT_TRUE(renders.calls.empty());
}

TEST_F(SharpenBlurPanel, TheRadiusIsLiveAndCancelPutsItBack)
{
    auto blur = recorded<BLUR_OP>();
    ASSERT_EQ(radiusOf(blur.get()), 1);
    CSharpenBlurOptionsPanel cancelled;
    int32_t whileOpen = 0;
    run<CSharpenBlurOptionsPanel>(cancelled, blur.get(), [&](CSharpenBlurOptionsPanel &p) {
        click(&p, 1065);
        // Read before the panel closes: the click alone has already moved the operation from 1 to
        // 2.
        whileOpen = radiusOf(blur.get());
        press(&p, IDCANCEL);
    });
    EXPECT_EQ(whileOpen, 2);
    EXPECT_EQ(radiusOf(blur.get()), 1);
    EXPECT_TRUE(renders.calls.empty());

    // This second panel opens on the restored radius 1, so its OK has a real difference to render.
    CSharpenBlurOptionsPanel taken;
    run<CSharpenBlurOptionsPanel>(taken, blur.get(), [](CSharpenBlurOptionsPanel &p) {
        click(&p, 1065);
        press(&p, IDOK);
    });
    EXPECT_EQ(radiusOf(blur.get()), 2);
    EXPECT_EQ(renders.calls.size(), 1u);
}

class SmudgeWaterPanels : public StrokePanelFixture {
protected:
    // A recorded effect brush stroke carrying the operation (which it
    // owns), opacity 0.5 and spacing 25 %.
    std::unique_ptr<STROKE_EFFECT_OP> stroke(BRED_OP *carried)
    {
        auto op = recorded<STROKE_EFFECT_OP>();
        op->setEffectOp(carried, TRUE);
        return op;
    }
    // The caller must give the bare pointer an owner, either through stroke() or a unique_ptr.
    static WATER_OP *water(float mixture)
    {
        auto *op = new WATER_OP();
        op->setMixture(mixture);
        return op;
    }
    static float mixtureOf(WATER_OP *op)
    {
        // A fraction is never negative, so -1 shows a mixture that was not delivered.
        float value = -1.0f;
        op->viewMixture(&value);
        return value;
    }
};

TEST_F(SmudgeWaterPanels, ASmudgeStaysDirtyAndRendersOnlyOnADifference)
{
    auto op = stroke(new SMUDGE_OP());
    CSmudgeOptionsPanel retyped;
    int dirty = -1;
    run<CSmudgeOptionsPanel>(retyped, op.get(), [&](CSmudgeOptionsPanel &p) {
        EXPECT_EQ(text(&p, 1009), "50");
        // Both edits end on the opening 50: the dirty flag stays set, but OK compares values,
        // finds no difference and renders nothing.
        retype(&p, 1009, "60");
        retype(&p, 1009, "50");
        dirty = p.m_bDirty;
        press(&p, IDOK);
    });
    EXPECT_EQ(dirty, 1);
    EXPECT_TRUE(renders.calls.empty());
    EXPECT_FLOAT_EQ(strokeOpacity(op.get()), 0.5f);

    CSmudgeOptionsPanel changed;
    run<CSmudgeOptionsPanel>(changed, op.get(), [](CSmudgeOptionsPanel &p) {
        // The field holds a percentage and the stroke a fraction: 40 is stored as 0.4.
        retype(&p, 1071, "40");
        press(&p, IDOK);
    });
    EXPECT_FLOAT_EQ(strokeSpacing(op.get()), 0.4f);
    ASSERT_EQ(renders.calls.size(), 1u);
    EXPECT_EQ(renders.calls[0].op, op.get());

    // Untouched: nothing written.
    CSmudgeOptionsPanel untouched;
    run<CSmudgeOptionsPanel>(untouched, op.get(), [&](CSmudgeOptionsPanel &p) {
        // Read before any edit, so it shows that opening and filling the fields does not itself
        // set the flag.
        dirty = p.m_bDirty;
        press(&p, IDOK);
    });
    EXPECT_EQ(dirty, 0);
    // Still the one call of the panel before.
    EXPECT_EQ(renders.calls.size(), 1u);
}

TEST_F(SmudgeWaterPanels, TheMixtureIsWrittenAsAFractionAndRenders)
{
    const struct {
        const char *name;
        bool inStroke;
    } cases[] = {{"a water stroke", true}, {"a water operation of its own", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case expects exactly one render of its own.
        renders.calls.clear();
        WATER_OP *carried = water(0.3f);
        std::unique_ptr<STROKE_EFFECT_OP> holder;
        std::unique_ptr<WATER_OP> alone;
        BRED_OP *op = carried;
        // Just one of the two holders owns the operation, and both outlive the checks below, so
        // carried stays readable after the panel closes.
        if (c.inStroke) {
            holder = stroke(carried);
            op = holder.get();
        } else {
            alone.reset(carried);
            // Gives the lone operation the opacity and spacing a recorded stroke has, so both
            // cases expect the same three texts.
            prepare(carried, 0.5f, 25);
        }
        CWaterOptionsPanel panel;
        std::vector<std::string> shown;
        run<CWaterOptionsPanel>(panel, op, [&](CWaterOptionsPanel &p) {
            shown = {text(&p, 1074), text(&p, 1009), text(&p, 1071)};
            retype(&p, 1074, "50");
            press(&p, IDOK);
        });
        EXPECT_EQ(shown, (std::vector<std::string>{"30", "50", "25"}));
        EXPECT_FLOAT_EQ(mixtureOf(carried), 0.5f);
        EXPECT_EQ(renders.calls.size(), 1u) << "opacity and spacing unchanged";
    }
}

// A water panel over a stroke that carries a smudge has no mixture to
// show or write: the smudge's record stays as it is.
TEST_F(SmudgeWaterPanels, OnlyAWaterOperationHasAMixture)
{
    auto *smudge = new SMUDGE_OP();
    auto op = stroke(smudge);
    // A copy of the bytes, since the pointer would only show the record as it is later.
    const std::vector<unsigned char> before(smudge->viewBody(), smudge->viewBody() + smudge->viewBodyBytes());
    CWaterOptionsPanel panel;
    bool mixtureEnabled = true;
    run<CWaterOptionsPanel>(panel, op.get(), [&](CWaterOptionsPanel &p) {
        mixtureEnabled = enabled(&p, 1074);
        // Changing the opacity makes OK write and render, which proves that the write reaches the
        // stroke while the smudge's bytes stay equal.
        retype(&p, 1009, "70");
        press(&p, IDOK);
    });
    EXPECT_FALSE(mixtureEnabled);
    EXPECT_EQ(std::vector<unsigned char>(smudge->viewBody(), smudge->viewBody() + smudge->viewBodyBytes()), before);
    EXPECT_FLOAT_EQ(strokeOpacity(op.get()), 0.7f);
    EXPECT_EQ(renders.calls.size(), 1u);
}

} // namespace
} // namespace panels_test
