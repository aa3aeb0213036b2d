// What the tests of the stroke option panels (dodge and burn, erase, line,
// neon, posterize, threshold, sharpen and blur, smudge, water) share: a
// recorded operation with a brush of the brush box, the renders the lens
// editor was asked for, a panel run modally with steps on its real
// controls, and, for the panels that read the current picture, a real
// picture in the session whose selection may hold a lens.
#pragma once

#include "app/panels/options/option_panel_shared.h"
#include "app/panels/options/tool_options_panel.h"
#include "app/panels/tests/brush_fixture.h"
#include "app/panels/tests/modal_steps.h"
#include "editor/bred.h"
#include "paint/graphist_gi_op.h"
#include "picture/picture/picture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LENS;
class RGB_COLOR;

namespace panels_test {

// The operation's opacity and its brush's spacing as stored (-1 without).
float strokeOpacity(BRED_OP *op);
float strokeSpacing(BRED_OP *op);

// The render requests, each with the operation's opacity at that moment.
class STROKE_RENDERS : public PANEL_RERENDER {
public:
    struct CALL {
        BRED_OP *op;
        void *context;
        float opacity;
    };
    std::vector<CALL> calls;
    void UpdateObject(BRED_OP *pOp, void *pContext) override;
};

class StrokePanelFixture : public BrushFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A recorded operation of the class with the box's brush (column 4,
    // shape 0, row 2), the opacity and the brush's spacing in percent.
    template <class OP>
    std::unique_ptr<OP> recorded(float opacity = 0.5f, int32_t spacing = 25)
    {
        auto op = std::make_unique<OP>(OP::newArgs());
        prepare(op.get(), opacity, spacing);
        return op;
    }
    void prepare(GRAPHIST_GI_OP *op, float opacity, int32_t spacing);

    // Runs the panel over the operation; the steps run once it shows and
    // end it.  The dialog's result.
    template <class PANEL>
    INT_PTR run(PANEL &panel, BRED_OP *op, std::function<void(PANEL &)> steps)
    {
        panel.m_pEditOp = op;
        panel.m_editContext = &context;
        whenShown<PANEL>(steps);
        return panel.DoModal();
    }

    // A real 400 x 300 picture made current in the session; with a lens
    // the selection holds it.
    PICTURE *makeCurrentPicture(bool selectLens);
    // The selection holds that lens alone.
    void selectOnly(LENS *selected);

    static bool enabled(const CWnd *panel, UINT id);
    static bool checked(const CWnd *panel, UINT id);
    static std::string text(const CWnd *panel, UINT id);
    // Presses OK or Cancel on the real button.
    static void press(const CWnd *panel, UINT id);

    STROKE_RENDERS renders;
    int context = 0;
    MODAL_WATCHDOG watchdog;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> bred;
    LENS *lens = nullptr;
};

} // namespace panels_test

namespace panels_test {

// Clicks the brush button and, in the Brush Change dialog that opens,
// picks the size of the index and takes it with OK.
void takeBrushThrough(const CWnd *panel, UINT button, int sizeIndex);
// Clicks the page's tab (item 239).
void selectPage(const CWnd *panel, int page);

} // namespace panels_test
