// Editing a painted operation in the program: without a host of its own
// the lens editor opens the kind's option panel over the operation, and
// the panel's re-render request records the operation again.
#include "app/lens_editor/lens_editor_editing.h"
#include "app/lens_editor/tests/lens_editor_fixture.h"

#include "app/panels/options/paint_options_panel.h"
#include "app/panels/tests/modal_steps.h"
#include "paint/brush_box.h"
#include "paint/bucket_op.h"
#include "paint/paint_op.h"

namespace lens_editor_test {
namespace {

using BrushPanelOpening = LensEditorTest;

TEST_F(BrushPanelOpening, APaintOperationOpensThePaintPanelWhichRendersItAgain)
{
    // The base fixture installs no host, unlike the recording one of the editing tests; a host
    // left over from another test would take the call and no real panel would show.
    ASSERT_EQ(OPERATION_EDIT_HOST::current(), nullptr);
    CBrushBox::instance().initialize(0, 0);
    LENS *lens = addLens();
    ASSERT_NE(lens, nullptr);
    auto *paint = new PAINT_OP(PAINT_OP::newArgs());
    paint->setRecorded(TRUE);
    paint->setBrush(4, 0, 2);
    // Starts at 0.5 so that the 0.8 checked at the end can only come from the panel.
    paint->setOpacity(0.5f);
    lens->viewOpList()->addAtEnd(paint);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    panels_test::MODAL_WATCHDOG watchdog;
    std::string caption;
    BRED_OP *edited = nullptr;
    // Set up before the editing starts, because the panel is modal: EditItem returns only once
    // these steps have closed it.
    panels_test::whenShown<CPaintOptionsPanel>([&](CPaintOptionsPanel &panel) {
        caption = panel.GetWindowText();
        edited = panel.m_pEditOp;
        panels_test::retype(&panel, 1009, "80");
        panels_test::click(&panel, IDOK);
    });
    editor.EditItem(paint);
    resetErrorState();
    EXPECT_EQ(caption, "Paint Brush Options");
    EXPECT_EQ(edited, paint);
    // The field takes a percentage and the operation keeps a fraction: "80" typed over 0.5 comes
    // back as 0.8.
    float opacity = 0.0f;
    paint->viewOpacity(&opacity);
    EXPECT_FLOAT_EQ(opacity, 0.8f);
    EXPECT_EQ(PANEL_RERENDER::current(), nullptr) << "the editor's re-render goes with the panel";
}

TEST_F(BrushPanelOpening, ABucketFillOpensItsPanel)
{
    LENS *lens = addLens();
    ASSERT_NE(lens, nullptr);
    auto *bucket = new BUCKET_OP(BUCKET_OP::newArgs());
    bucket->setRecorded(TRUE);
    lens->viewOpList()->addAtEnd(bucket);
    panels_test::MODAL_WATCHDOG watchdog;
    std::string caption;
    // Waits for the general dialog class, so the caption alone tells which panel was opened.
    panels_test::whenShown<CDialog>([&](CDialog &panel) {
        caption = panel.GetWindowText();
        // Cancel ends the modal panel, letting EditItem return; only the opening is tested here.
        panels_test::click(&panel, IDCANCEL);
    });
    editor.EditItem(bucket);
    resetErrorState();
    EXPECT_EQ(caption, "Bucket Fill Tool Options");
}

} // namespace
} // namespace lens_editor_test
