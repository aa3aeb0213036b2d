// The curtain, a deleted layer over a skipped one, and a changed operation
// recorded again, on a real picture whose lenses paint grey squares: what
// each leaves frozen, skipped or drawn is read from the picture itself.
#include "app/lens_editor/tests/lens_editor_fixture.h"

#include "app/afx/afx_script.h"
#include "app/panels/options/option_panel_shared.h"
#include "app/panels/tests/modal_steps.h"
#include "editor/picture_state_ops.h"
#include "editor/plug_in_effect_manager_maker.h"
#include "effects/plug_in_effect_manager.h"
#include "effects/plug_in_effect_op.h"
#include "picture/tests/replay_test_support.h"

#include <filesystem>
#include <functional>

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace lens_editor_test {

namespace {

// Three lenses of the bottom layer, each painting one grey square, drawn.
class LensEditorCurtainTest : public LensEditorTest {
protected:
    void SetUp() override
    {
        LensEditorTest::SetUp();
        for (int n = 0; n < 3; ++n) {
            const int32_t at = 10 + 60 * n;
            lenses.push_back(addLens(nullptr, BBOX(at, at, at + 50, at + 50)));
            ops.push_back(paint(lenses.back(), BBOX(at + 10, at + 10, at + 20, at + 20), uint8_t(40 + 40 * n)));
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        BBOX whole;
        picture->viewBBox(&whole);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_EQ(drawn(), (std::vector<int>{40, 80, 120}));
        scan();
    }
    PAINT_TEST_OP *paint(LENS *lens, const BBOX &box, uint8_t grey)
    {
        OP_RASTER_MGR *mgr = nullptr;
        picture->viewOpRasterMgr(&mgr);
        PAINT_TEST_OP op(box, grey);
        BRED_OP *copy = nullptr;
        lens->recordOp(&op, mgr, &copy);
        return static_cast<PAINT_TEST_OP *>(copy);
    }
    int redAt(int32_t x, int32_t y)
    {
        PIX_STORE *work = nullptr;
        picture->viewWorkPixStore(&work);
        char *buffer = nullptr;
        work->viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &buffer, TRUE, FALSE);
        const int red = buffer != nullptr ? static_cast<unsigned char>(buffer[1]) : -1;
        PIX_STORE::deletePixelBuffer(buffer);
        return red;
    }
    // The red level in the middle of each lens's square, in order.
    std::vector<int> drawn() { return {redAt(25, 25), redAt(85, 85), redAt(145, 145)}; }
    std::vector<bool> frozen()
    {
        std::vector<bool> marks;
        for (LENS *lens : lenses)
            marks.push_back(lens->isFrozen() != 0);
        return marks;
    }
    GRAPHIC *marker()
    {
        GRAPHIC *graphic = nullptr;
        layers()[0]->viewFreezeMarker(&graphic);
        return graphic;
    }

    std::vector<LENS *> lenses;
    std::vector<PAINT_TEST_OP *> ops;
};

// The curtain freezes the graphics down to the object's (an operation's
// lens), moves up and down, goes to the top, and leaves nothing selected;
// what cannot carry it changes nothing.
TEST_F(LensEditorCurtainTest, TheCurtainFreezesTheGraphicsDownToItsObject)
{
    struct CASE {
        const char *name;
        std::function<INT_OBJECT *()> object;
        BOOL belowTop;
        std::vector<bool> frozen;
        int marker;  // index into lenses, -1: none
    };
    const std::vector<CASE> cases = {
        {"below an operation of the second lens", [&] { return ops[1]; }, TRUE, {true, true, false}, 1},
        {"down to the last lens", [&] { return lenses[2]; }, TRUE, {true, true, true}, 2},
        {"back up to the first lens", [&] { return lenses[0]; }, TRUE, {true, false, false}, 0},
        {"a layer cannot carry it", [&] { return layers()[0]; }, TRUE, {true, false, false}, 0},
        {"no object below the top changes nothing", [] { return nullptr; }, TRUE, {true, false, false}, 0},
        {"to the top with an object", [&] { return lenses[1]; }, FALSE, {false, false, false}, -1},
        {"down again", [&] { return lenses[1]; }, TRUE, {true, true, false}, 1},
        {"to the top without an object", [] { return nullptr; }, FALSE, {false, false, false}, -1},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        editor.SelectObject(lenses[2], FALSE, FALSE);
        ASSERT_EQ(lenses[2]->viewSelectionMark(), 1);
        editor.MoveCurtain(c.object(), c.belowTop);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(frozen(), c.frozen);
        EXPECT_EQ(marker(), c.marker < 0 ? nullptr : lenses[size_t(c.marker)]);
        EXPECT_EQ(lenses[2]->viewSelectionMark(), 0) << "nothing stays selected";
        // Freezing keeps what the picture shows.
        EXPECT_EQ(drawn(), (std::vector<int>{40, 80, 120}));
    }
    EXPECT_TRUE(shownTitles().empty());

    // A lens of another layer than the current one cannot carry it.
    editor.MoveCurtain(lenses[0], TRUE);
    addLayer();
    editor.MoveCurtain(lenses[1], TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(frozen(), (std::vector<bool>{true, false, false}));
    // Without a picture nothing happens.
    makeCurrent(nullptr);
    editor.MoveCurtain(nullptr, FALSE);
    EXPECT_EQ(frozen(), (std::vector<bool>{true, false, false}));
}

// A changed operation is recorded again in place: its lens keeps one
// copy, the picture shows the change, under a progress level named after
// the operation.  An operation its graphic does not hold is performed as a
// new one.
TEST_F(LensEditorCurtainTest, AChangedOperationIsRecordedAgainInPlace)
{
    progress.calls.clear();
    ops[1]->level = 200;
    ops[1]->box = BBOX(75, 75, 95, 95);
    editor.RecordEditedOperation(ops[1], lenses[1]);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(opsOf(lenses[1]).size(), 1u);
    EXPECT_EQ(drawn(), (std::vector<int>{40, 200, 120}));
    EXPECT_EQ(redAt(77, 77), 200) << "the grown part is drawn too";
    EXPECT_TRUE(shownTitles().empty());
    bool titled = false;
    for (const std::string &event : progress.calls)
        titled = titled || event.find(ops[1]->viewName()) != std::string::npos;
    EXPECT_TRUE(titled);

    // Changed again: still one copy.
    ops[1]->level = 160;
    editor.RecordEditedOperation(ops[1], lenses[1]);
    EXPECT_EQ(drawn(), (std::vector<int>{40, 160, 120}));
    EXPECT_EQ(opsOf(lenses[1]).size(), 1u);

    // Not held by the graphic given: performed as a new operation.
    PAINT_TEST_OP fresh(BBOX(140, 140, 150, 150), 90);
    editor.SelectObject(lenses[2], FALSE, FALSE);
    editor.RecordEditedOperation(&fresh, lenses[1]);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(opsOf(lenses[1]).size(), 1u);
}

// Made smaller in its panel, a painted operation is drawn anew where it
// draws now and where it drew before: nothing of the old one stays.
TEST_F(LensEditorCurtainTest, AnOperationMadeSmallerInItsPanelLeavesNothingBehind)
{
    ops[1]->kind = 39;  // painted: its editor is the Paint panel
    ops[1]->box = BBOX(75, 75, 95, 95);
    editor.RecordEditedOperation(ops[1], lenses[1]);
    ASSERT_EQ(redAt(77, 77), 80);
    panels_test::MODAL_WATCHDOG watchdog;
    std::string caption;
    panels_test::whenShown<CDialog>([&](CDialog &panel) {
        caption = panel.GetWindowText();
        // The panel's change, and its request to draw the operation anew.
        ops[1]->box = BBOX(80, 80, 90, 90);
        ops[1]->level = 200;
        RequestRerender(ops[1], lenses[1]);
        panels_test::click(&panel, IDCANCEL);
    });
    editor.EditOperation(ops[1], nullptr);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(caption, "Paint Brush Options");
    EXPECT_EQ(redAt(85, 85), 200);
    EXPECT_EQ(redAt(77, 77), 255) << "where it drew before";
    EXPECT_EQ(opsOf(lenses[1]).size(), 1u);
}

// Deleting the layer over a skipped one: the skipped layer, current again,
// is skipped again and the palette's marks follow.
TEST_F(LensEditorCurtainTest, ADeletedLayersSkippedLayerBelowStaysSkipped)
{
    OP_LAYER *middle = addLayer();
    editor.SkipObject(middle, TRUE);
    ASSERT_TRUE(isSkippedObject(middle));
    addLayer();
    scan();
    const int syncs = palette->syncs;
    editor.DeleteLayer();
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(layers().size(), 2u);
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture.get(), &current);
    ASSERT_EQ(current, middle);
    EXPECT_TRUE(isSkippedObject(middle));
    EXPECT_GT(palette->syncs, syncs) << "the skip mark is brought into the tree";

    // Over a shown layer nothing is skipped.
    editor.SkipObject(middle, FALSE);
    addLayer();
    const int before = palette->syncs;
    editor.DeleteLayer();
    EXPECT_FALSE(isSkippedObject(middle));
    EXPECT_EQ(palette->syncs, before);
}

} // namespace

namespace {

// A plug-in operation whose module is not in the plug-ins folder (which
// exists): the dialog answers that it is gone without a failure; the user
// is told once and the operation is skipped, its lens kept.
TEST_F(LensEditorCurtainTest, APlugInNotInItsFolderIsToldOfAndSkipped)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "empty_plug_ins";
    std::filesystem::create_directories(folder);
    PLUG_IN_EFFECT_MANAGER::installSessionMaker();
    PLUG_IN_EFFECT_MANAGER *run = nullptr;
    session->viewPlugInEffectManager(&run);
    ASSERT_NE(run, nullptr);
    run->setPlugInFolder(folder.string() + "/");
    auto *gone = new PLUG_IN_EFFECT_OP();
    gone->setName("Moved Filter");
    lenses[0]->viewOpList()->addAtEnd(gone);
    gone->setRef1(lenses[0]);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    AfxScriptAnswer("dialog", "ok");
    editor.EditOperation(gone, lenses[0]);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    int told = 0;
    for (const std::string &line : AfxScriptAsked()) {
        told += line.rfind("message 4074", 0) == 0 ? 1 : 0;
        EXPECT_EQ(line.rfind("msgbox", 0), std::string::npos) << line;
    }
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(isSkippedObject(gone));
    EXPECT_FALSE(isSkippedObject(lenses[0]));
    EXPECT_EQ(drawn(), (std::vector<int>{40, 80, 120}));
    session->endPlugInEffectManager();
    installPlugInEffectManagerMaker(nullptr);
    std::filesystem::remove_all(folder);
}

} // namespace

}  // namespace lens_editor_test
