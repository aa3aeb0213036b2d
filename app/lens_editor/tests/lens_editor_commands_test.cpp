// The Operation List commands on a real picture with the palette's real
// tree: deleting selected items a lens at a time, layers and everything,
// the layer menu, the picture modes, the exportable mark and mask-out.
#include "app/lens_editor/tests/lens_editor_fixture.h"

#include "app/afx/afx_menu.h"
#include "editor/tool_switcher.h"
#include "picture/render_layers/region_layer.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace lens_editor_test {

namespace {

using Lines = std::vector<std::string>;

// Walks a delete of mixed selections through its stages: lenses a and b hold two operations each,
// c holds none, and one operation of a, one of b and c itself are selected. Three calls in a row
// must take a's operation, then b's, then the lens c.
TEST_F(LensEditorTest, EachDeleteTakesTheSelectedOperationsOfOneLens)
{
    LENS *a = addLens(), *b = addLens(), *c = addLens();
    std::vector<BRED_OP *> opsA = record(a, {2, 3});
    std::vector<BRED_OP *> opsB = record(b, {9, 12});
    // The first selection replaces whatever was selected; the TRUE in the next two adds to it. The
    // assertions below confirm that c stays selected beside the operations, since the whole case
    // rests on that mix.
    editor.SelectObject(c, FALSE, FALSE);
    editor.SelectObject(opsA[1], TRUE, FALSE);
    editor.SelectObject(opsB[0], TRUE, FALSE);
    ASSERT_EQ(opsA[1]->viewSelectionMark(), 1);
    ASSERT_EQ(c->viewSelectionMark(), 1);
    scan();
    palette->Expand(a, true);
    palette->Expand(b, true);
    // In these lines a plus marks an open item and a star a selected one, and the indent gives the
    // depth. A lens is labelled with its first operation and their number: Blur and Sharpen on a
    // read as Blur 2.
    ASSERT_EQ(lines(), (Lines{"Background +", "  Blur 2 +", "    Blur", "    Sharpen *", "  Posterize 2 +",
                              "    Posterize *", "    Threshold", "  Lens *"}));

    // Only a loses an operation here, going from 2 to 1. Posterize on b stays selected for the
    // next call, and c is untouched because selected operations go before selected graphics.
    editor.DeleteSelectedItems(picture.get());
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(opsOf(a).size(), 1u);
    EXPECT_EQ(opsOf(b).size(), 2u);
    EXPECT_EQ(graphicsOf(layers()[0]).size(), 3u);
    // The labels carry counts and names taken from the operations, so the tree is listed anew
    // before it is read: Blur 2 has become Blur 1.
    editor.RestartIdleScan(CHANGE_OPERATIONS);
    scan();
    EXPECT_EQ(lines(), (Lines{"Background +", "  Blur 1 +", "    Blur", "  Posterize 2 +", "    Posterize *",
                              "    Threshold", "  Lens *"}));

    editor.DeleteSelectedItems(picture.get());
    EXPECT_EQ(opsOf(b).size(), 1u);
    EXPECT_EQ(graphicsOf(layers()[0]).size(), 3u);
    // No selected operation is left: the selected graphic goes.
    editor.DeleteSelectedItems(picture.get());
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(graphicsOf(layers()[0]).size(), 2u);
    editor.RestartIdleScan(CHANGE_OPERATIONS);
    scan();
    // With Posterize gone, b is named after the operation that is now its first, so Posterize 2
    // reads Threshold 1.
    EXPECT_EQ(lines(), (Lines{"Background +", "  Blur 1 +", "    Blur", "  Threshold 1 +", "    Threshold"}));
}

// Covers an empty layer, a layer with graphics whose question is first cancelled and then
// confirmed, and the bottom layer, which cannot go.
TEST_F(LensEditorTest, DeletingALayerAsksOnlyWhenItHoldsGraphics)
{
    addLayer();
    scan();
    editor.DeleteLayer();
    EXPECT_TRUE(shownTitles().empty());
    EXPECT_EQ(layers().size(), 1u);
    EXPECT_EQ(palette->Labels(), (Lines{"Background"}));

    OP_LAYER *second = addLayer();
    record(addLens(), {2});
    scan();
    ASSERT_EQ(lines(), (Lines{"Background", "Layer 1 +", "  Blur 1", "    Blur"}));
    messages.answers = {1};  // Cancel
    editor.DeleteLayer();
    // Reading the titles also empties the record, so the same single title is expected again after
    // the second question.
    EXPECT_EQ(shownTitles(), (Lines{"Delete Layer"}));
    EXPECT_EQ(layers().size(), 2u);
    messages.answers = {0};  // Delete
    editor.DeleteLayer();
    EXPECT_EQ(shownTitles(), (Lines{"Delete Layer"}));
    ASSERT_EQ(layers().size(), 1u);
    // Only the pointers are compared: the survivor has to be the bottom layer, and the deleted one
    // is not touched.
    EXPECT_NE(layers()[0], second);
    // The items of what was deleted left the tree with it.
    EXPECT_EQ(palette->Labels(), (Lines{"Background"}));
    // DeleteLayer has run three times by now, the cancelled call included, and each must have
    // ended label editing in the tree.
    EXPECT_GE(palette->labelEditsEnded, 3);

    // The bottom layer is emptied and stays; its graphics' items go.
    record(addLens(), {3});
    // The lens was recorded behind the palette's back, so a new scan has to list it before its
    // items can be seen to go.
    editor.RestartIdleScan(CHANGE_OPERATIONS);
    scan();
    ASSERT_EQ(palette->Labels(), (Lines{"Background", "Sharpen 1", "Sharpen"}));
    messages.answers = {0};
    editor.DeleteLayer();
    EXPECT_EQ(layers().size(), 1u);
    EXPECT_TRUE(graphicsOf(layers()[0]).empty());
    EXPECT_EQ(palette->Labels(), (Lines{"Background"}));
}

// Deleting everything asks first only when the main window is visible, and it reaches no further
// than the current layer.
TEST_F(LensEditorTest, DeleteAllEmptiesTheTreeOrTheCurrentLayersItems)
{
    // With one layer the tree ends up empty. With a second one, Sharpen on the current Layer 1
    // goes while Background keeps its Blur lens, and both layers stay listed.
    struct CASE {
        int extraLayers;
        bool mainVisible;
        Lines asked;
        Lines after;
    } cases[] = {
        {0, true, {"Operations"}, {}},
        {0, false, {}, {}},
        {1, true, {"Operations"}, {"Background +", "  Blur 1", "    Blur", "Layer 1 +"}},
    };
    for (const CASE &c : cases) {
        // A fresh picture for each case.
        other = newPicture(("all" + std::to_string(&c - cases) + ".tsy").c_str());
        makeCurrent(other.get());
        record(addLens(other.get()), {2}, other.get());
        for (int i = 0; i < c.extraLayers; ++i) {
            addLayer(other.get());
            record(addLens(other.get()), {3}, other.get());
        }
        scan();
        shell.mainVisible = c.mainVisible;
        messages.answers = {0};
        editor.DeleteAll();
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(shownTitles(), c.asked) << &c - cases;
        EXPECT_EQ(lines(), c.after) << &c - cases;
        // The last layer is the current one in each case, as the extra layer is added on top, so
        // this is where the graphics must be gone.
        EXPECT_TRUE(graphicsOf(layers(other.get()).back()).empty()) << &c - cases;
        // The fixture's own picture becomes current again before the other picture's editor and
        // then the picture itself are let go, so the lens editor is not left on a picture that is
        // closing.
        makeCurrent(picture.get());
        otherBred.reset();
        other->flush();
        other->forceClose();
        other.reset();
        messages.answers.clear();
    }
    shell.mainVisible = true;
    // Nothing listed: nothing to delete, nothing asked.
    makeCurrent(nullptr);
    editor.DoIdleStep();
    editor.DeleteAll();
    EXPECT_TRUE(shownTitles().empty());
}

TEST_F(LensEditorTest, LayerMenuListsTheLayersWithTheCurrentOneChecked)
{
    addLayer();
    addLayer();
    layers()[1]->setObjectName("Clouds");
    picture->refreshAll(layers()[1], TRUE);
    editor.BuildLayerMenu();
    CMenu &menu = palette->layerMenu;
    // Two commands, a separator and three layers make six items. A layer's command id is 57700
    // plus its index from the bottom, so Clouds at index 1 has 57701.
    ASSERT_EQ(menu.GetMenuItemCount(), 6u);
    struct ROW {
        UINT id;
        const char *text;
        bool checked;
    } rows[] = {
        {34771, "New Layer", false}, {34772, "Delete Layer", false}, {0, "", false},
        {57700, "Background", false}, {57701, "Clouds", true},       {57702, "Layer 2", false},
    };
    for (UINT i = 0; i < 6; ++i) {
        EXPECT_EQ(menu.GetMenuItemID(int(i)), rows[i].id) << i;
        // The lookup goes by position because i is an index; by command, it would be taken for an
        // item's id.
        EXPECT_EQ(menu.GetMenuString(i, MF_BYPOSITION), rows[i].text) << i;
        EXPECT_EQ((menu.GetMenuState(i, MF_BYPOSITION) & MF_CHECKED) != 0, rows[i].checked) << i;
    }
    // Built again, not added to; without a picture it stays empty.
    editor.BuildLayerMenu();
    EXPECT_EQ(menu.GetMenuItemCount(), 6u);
    makeCurrent(nullptr);
    editor.BuildLayerMenu();
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);
}

TEST_F(LensEditorTest, NewLayerAndSelectingALayerMakeItCurrent)
{
    scan();
    editor.NewLayer();
    ASSERT_EQ(layers().size(), 2u);
    EXPECT_EQ(palette->Labels(), (Lines{"Background", "Layer 1"}));
    // Selecting a layer is not only a mark in the tree: the picture's own current layer is read
    // back to prove it.
    editor.SelectObject(layers()[0], FALSE, FALSE);
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(picture.get(), &current);
    EXPECT_EQ(current, layers()[0]);
    EXPECT_FALSE(errorPending());
}

// The modes are states to be set, not toggles: asking twice for suspend leaves the picture
// suspended, and resuming a running picture does nothing.
TEST_F(LensEditorTest, PictureModesChangeOnlyWhatDiffers)
{
    editor.SetPictureMode(CLensEditor::MODE_RESUME);
    EXPECT_FALSE(picture->isSuspended());
    editor.SetPictureMode(CLensEditor::MODE_SUSPEND);
    EXPECT_TRUE(picture->isSuspended());
    editor.SetPictureMode(CLensEditor::MODE_SUSPEND);
    EXPECT_TRUE(picture->isSuspended());
    editor.SetPictureMode(CLensEditor::MODE_RESUME);
    EXPECT_FALSE(picture->isSuspended());
    EXPECT_TRUE(shownTitles().empty());
    // Real mode in real mode asks nothing.
    editor.SetPictureMode(CLensEditor::MODE_REAL);
    EXPECT_TRUE(shownTitles().empty());
    EXPECT_FALSE(errorPending());
}

// A window's canvas layer on the picture.
class WINDOW_CLIENT : public REND_LAYER_CLIENT {
public:
    // The overrides are empty because the case needs clients for two canvas layers, not any
    // drawing.
    void updateDisplay(const BBOX &, Boolean) override {}
    void updateFromTile(TILE *, PIX_VEC_LIST *) override {}
    void noteSizeChanged() override {}
    void updateColorArray(const unsigned char *) override {}
    void setDeferredRedraw(Boolean) override {}
    void noteRendLayerGone(REND_LAYER *) override {}
    void updatePixels(TILE *, const LONG_POINT &, PixelRoutine, BlockRoutine, int32_t, const uint8_t *) override {}
    void clearToEmpty() override {}
};

TEST_F(LensEditorTest, FastModeWithTwoWindowsOnThePictureIsRefused)
{
    WINDOW_CLIENT first, second;
    picture->addCanvasLayer(&first);
    picture->addCanvasLayer(&second);
    messages.answers = {0};  // OK to the mode change
    editor.SetPictureMode(CLensEditor::MODE_FAST);
    // The first box is the question, answered with OK; the second, under the same title, is the
    // refusal. Cancelling below therefore leaves just one.
    EXPECT_EQ(shownTitles(), (Lines{"Operation Mode", "Operation Mode"}));
    EXPECT_FALSE(picture->isInFastMode());
    // Cancel to the question asks nothing more.
    messages.answers = {1};
    editor.SetPictureMode(CLensEditor::MODE_FAST);
    EXPECT_EQ(shownTitles(), (Lines{"Operation Mode"}));
    // Both clients are locals and the picture outlives them, so their layers are removed before
    // they go out of scope.
    picture->removeCanvasLayer(&second);
    picture->removeCanvasLayer(&first);
}

TEST_F(LensEditorTest, ExportableMarksTheSelectedLensesOnly)
{
    LENS *a = addLens(), *b = addLens(), *c = addLens();
    addGroup({c});
    editor.SelectObject(a, FALSE, FALSE);
    ASSERT_EQ(selection()->viewMode(), 2);
    editor.SetExportable(TRUE);
    // The exportable mark is the bit of value 4 in the state word; b, which is not selected, must
    // keep it clear.
    EXPECT_EQ(a->viewStateWord() & 4, 4u);
    EXPECT_EQ(b->viewStateWord() & 4, 0u);
    // The palette is asked to redraw the mark of the changed lens alone.
    EXPECT_EQ(palette->exportMarks, (std::vector<INT_OBJECT *>{a}));
    editor.SetExportable(FALSE);
    EXPECT_EQ(a->viewStateWord() & 4, 0u);
    // The skip mark in the same word is left alone.
    a->setSkipMark(TRUE);
    editor.SetExportable(TRUE);
    // The skip mark is read back through isReplayed after the exportable bit was set, which shows
    // that the rest of the word is kept.
    EXPECT_TRUE(a->isReplayed());
}

TEST_F(LensEditorTest, MaskOutIsRefusedForTheBucketAndForOtherSelections)
{
    REGION_LAYER *regions = picture->viewRegionLayer();
    ASSERT_NE(regions, nullptr);
    LENS *lens = addLens();
    // Nothing selected.
    editor.ToggleMaskOut();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("current selection"), std::string::npos);
    // The texts are read directly here, so the record is cleared by hand; otherwise the next check
    // for exactly one message would count this one too.
    messages.shown.clear();
    EXPECT_FALSE(regions->isMaskOut());

    editor.SelectObject(lens, FALSE, FALSE);
    KIND_OP bucket(55);
    TOOL_SWITCHER *tools = session->viewToolSwitcher();
    // The current operation is kept and put back later, both because bucket is a local and because
    // the last part needs a tool that mask-out accepts.
    BRED_OP *before = tools->viewCurrentOp();
    tools->setCurrentOp(&bucket);
    editor.ToggleMaskOut();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_NE(messages.shown[0].text.find("Bucket Fill"), std::string::npos);
    messages.shown.clear();
    EXPECT_FALSE(regions->isMaskOut());
    tools->setCurrentOp(before);

    // The lens is still selected and the earlier tool is back, so neither refusal applies and the
    // toggle goes through without a message.
    editor.ToggleMaskOut();
    EXPECT_TRUE(shownTitles().empty());
    EXPECT_TRUE(regions->isMaskOut());
    // The scan the change code started shows it on the button.
    scan();
    EXPECT_EQ(palette->maskOut, 1);
    editor.ToggleMaskOut();
    EXPECT_FALSE(regions->isMaskOut());
}

} // namespace

}  // namespace lens_editor_test
