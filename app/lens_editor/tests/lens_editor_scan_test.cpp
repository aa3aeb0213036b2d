// The idle scan over a real picture into a palette with a real tree:
// what each step lists, how restarts keep or drop the items, what happens
// without a picture or on another picture, and the last step's settings.
#include "app/lens_editor/tests/lens_editor_fixture.h"

#include "picture/render_layers/region_layer.h"

// Inside the namespace whose names the cases use: they come first,
// whatever other test files compiled with this one open.
namespace lens_editor_test {

namespace {

using Lines = std::vector<std::string>;

TEST_F(LensEditorTest, ScanListsOneObjectPerStepThenRests)
{
    LENS *blurs = addLens();
    record(blurs, {26, 25});
    addLens();
    // One step for the layer, one per graphic, one per operation, one for
    // the lens without operations; the last step rests.
    EXPECT_EQ(scan(), 6);
    EXPECT_EQ(lines(), (Lines{"Background +", "  Gaussian B...", "    Gaussian...", "    Emboss", "  Lens"}));
    EXPECT_FALSE(editor.IsScanActive());
    EXPECT_FALSE(editor.DoIdleStep());
    EXPECT_TRUE(palette->IsCurrent(layers()[0]));
    EXPECT_EQ(palette->currentLayer, layers()[0]);
}

TEST_F(LensEditorTest, NoPaletteOrHiddenFrameLeavesTheScanWhereItIs)
{
    addLens();
    shell.palette = nullptr;
    EXPECT_FALSE(editor.DoIdleStep());
    shell.palette = palette.get();
    shell.frameVisible = false;
    EXPECT_FALSE(editor.DoIdleStep());
    EXPECT_TRUE(editor.IsScanActive());
    EXPECT_TRUE(palette->Lines().empty());
    shell.frameVisible = true;
    EXPECT_EQ(scan(), 3);
}

TEST_F(LensEditorTest, WithoutAPictureThePaletteIsEmptiedAndDisabledOnce)
{
    record(addLens(), {2});
    scan();
    ASSERT_FALSE(lines().empty());
    makeCurrent(nullptr);
    int resets = palette->resets;
    EXPECT_FALSE(editor.DoIdleStep());
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(palette->enabled);
    EXPECT_EQ(palette->resets, resets + 1);
    int enables = palette->enableCalls;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(editor.DoIdleStep());
    EXPECT_EQ(palette->resets, resets + 1);
    EXPECT_EQ(palette->enableCalls, enables);
    EXPECT_TRUE(editor.IsScanActive());

    // The same picture back: listed again from nothing, controls enabled.
    makeCurrent(picture.get());
    scan();
    EXPECT_TRUE(palette->enabled);
    EXPECT_EQ(lines(), (Lines{"Background +", "  Blur 1", "    Blur"}));
}

TEST_F(LensEditorTest, AnotherPictureIsListedFromItsFirstLayer)
{
    record(addLens(), {2});
    scan();
    other = newPicture("second.tsy");
    LENS *lens = addLens(other.get());
    record(lens, {9, 12}, other.get());
    addLayer(other.get());
    makeCurrent(other.get());
    scan();
    EXPECT_EQ(lines(), (Lines{"Background +", "  Posterize 2", "    Posterize", "    Threshold", "Layer 1"}));
}

TEST_F(LensEditorTest, GroupsAndPlainGraphicsGetNoItemsButRebuildListsThem)
{
    LENS *a = addLens();
    GROUP *group = addGroup({a});
    // The group itself sits in the layer's graphic list.
    OP_LAYER *layer = layers()[0];
    GRAPHIC_LIST *graphics = nullptr;
    layer->viewGraphicList(&graphics);
    graphics->removeMember(a);
    graphics->addAtEnd(group);
    group->setRef1(layer);
    scan();
    EXPECT_EQ(lines(), (Lines{"Background"}));
    editor.RebuildOpList(TRUE);
    EXPECT_EQ(lines(), (Lines{"Background +", "  "}));
    graphics->removeMember(group);
    graphics->addAtEnd(a);
}

TEST_F(LensEditorTest, NewOperationIsListedNextScanWithItsLensRelabelled)
{
    LENS *lens = addLens();
    record(lens, {2});
    scan();
    HTREEITEM lensItem = palette->ItemOf(lens);
    palette->Expand(lens, true);
    record(lens, {3});
    editor.RestartIdleScan(CHANGE_OPERATIONS);
    scan();
    // Items and their expansion are kept; only the new one is added.
    EXPECT_EQ(palette->ItemOf(lens), lensItem);
    EXPECT_EQ(lines(), (Lines{"Background +", "  Blur 2 +", "    Blur", "    Sharpen"}));

    editor.RestartIdleScan(CHANGE_FLATTENED);
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(lens->viewListItem(), nullptr);
    scan();
    EXPECT_EQ(lines(), (Lines{"Background +", "  Blur 2", "    Blur", "    Sharpen"}));
}

TEST_F(LensEditorTest, ChecksFollowTheSelectedMarks)
{
    LENS *lens = addLens();
    std::vector<BRED_OP *> ops = record(lens, {2, 3});
    lens->setSelectionMark(1);
    ops[1]->setSelectionMark(1);
    scan();
    EXPECT_EQ(lines(), (Lines{"Background +", "  Blur 2 *", "    Blur", "    Sharpen *"}));
    lens->setSelectionMark(0);
    editor.RestartIdleScan(CHANGE_SELECTION);
    scan();
    EXPECT_FALSE(palette->IsChecked(lens));
}

TEST_F(LensEditorTest, MaskOutButtonFollowsThePicturesFlagAtTheEndOfEachScan)
{
    REGION_LAYER *regions = picture->viewRegionLayer();
    ASSERT_NE(regions, nullptr);
    scan();
    EXPECT_EQ(palette->maskOut, 0);
    EXPECT_EQ(palette->maskOutSets, 0);
    regions->setMaskOut();
    editor.RestartIdleScan(CHANGE_IMAGE);
    scan();
    EXPECT_EQ(palette->maskOut, 1);
    regions->setMaskIn();
    editor.RestartIdleScan(CHANGE_IMAGE);
    scan();
    EXPECT_EQ(palette->maskOut, 0);
    EXPECT_EQ(palette->maskOutSets, 2);
}

// A damaged layer without a graphic list, or a lens without an operation
// list, is passed over: everything after it is still listed.
TEST_F(LensEditorTest, ListsWithoutTheirListsArePassedOver)
{
    LENS *bare = addLens();
    record(addLens(), {2});
    addLayer();
    OP_LAYER *second = layers()[1];
    record(addLens(), {3});
    PERS_OBJECT *ops = bare->viewRef(3);
    bare->setRef(3, nullptr);
    PERS_OBJECT *graphics = layers()[0]->viewRef(6);
    scan();
    EXPECT_EQ(lines(), (Lines{"Background +", "  Lens", "  Blur 1", "    Blur", "Layer 1 +", "  Sharpen 1",
                              "    Sharpen"}));
    layers()[0]->setRef(6, nullptr);
    editor.RestartIdleScan(CHANGE_FLATTENED);
    scan();
    EXPECT_EQ(lines(), (Lines{"Background", "Layer 1 +", "  Sharpen 1", "    Sharpen"}));
    layers()[0]->setRef(6, graphics);
    bare->setRef(3, ops);
    (void)second;
}

TEST_F(LensEditorTest, RebuildListsEverythingAtOnce)
{
    LENS *lens = addLens();
    record(lens, {2, 3});
    addLayer();
    editor.RebuildOpList(TRUE);
    EXPECT_EQ(lines(), (Lines{"Background +", "  Blur 2", "    Blur", "    Sharpen", "Layer 1"}));
    EXPECT_TRUE(palette->IsCurrent(layers()[1]));
    EXPECT_FALSE(palette->IsCurrent(lens));
    // The scan that follows only refreshes.
    HTREEITEM item = palette->ItemOf(lens);
    scan();
    EXPECT_EQ(palette->ItemOf(lens), item);
}

} // namespace

namespace {

TEST(LensEditorInstance, EveryCallerReachesTheSameEditor)
{
    CLensEditor *first = LensEditor();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(LensEditor(), first);
    EXPECT_TRUE(first->IsKindOf(RUNTIME_CLASS(CLensEditor)));
}

} // namespace

namespace {

// Another walker of the lists the scan reads finds its place kept, also
// when a step ends with a failure.
TEST_F(LensEditorTest, StepsLeaveTheListsWhereOtherWalkersHadThem)
{
    LENS *lens = addLens();
    record(lens, {2, 3, 9});
    addLens();
    PERS_LINKED_LIST *ops = lens->viewOpList();
    GRAPHIC_LIST *graphics = nullptr;
    layers()[0]->viewGraphicList(&graphics);
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    ops->viewFirst(&member, &found);
    ops->viewNext(&member, &found);
    graphics->PERS_LINKED_LIST::viewFirst(&member, &found);
    graphics->PERS_LINKED_LIST::viewNext(&member, &found);
    PERS_LIST_LINK *opAt = ops->viewCurrentLink();
    PERS_LIST_LINK *graphicAt = graphics->viewCurrentLink();
    ASSERT_NE(opAt, nullptr);
    while (editor.DoIdleStep()) {
        EXPECT_EQ(ops->viewCurrentLink(), opAt);
        EXPECT_EQ(graphics->viewCurrentLink(), graphicAt);
    }
    editor.RestartIdleScan(CHANGE_FLATTENED);
    scan();
    EXPECT_EQ(ops->viewCurrentLink(), opAt);
    EXPECT_EQ(graphics->viewCurrentLink(), graphicAt);
}

} // namespace

}  // namespace lens_editor_test
