// Operation layers: the stored record and its older form, the damage passes
// through a layer, replay state, the freeze marker, copies in a duplication
// pass, the layer's pixel store and the file views through the root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/tests/page_test_support.h"
#include "foundation/ty_path.h"
#include "picture/objects/graphic_cache.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/tests/layout_table.h"
#include "picture/tests/hex_bytes.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"
#include "platform/file_system.h"
#include "picture/tests/picture_error_assert.h"


namespace {

class OpLayer : public PageSessionTestOf<REPLAY_TEST_SESSION> {
protected:
    void SetUp() override
    {
        PageSessionTestOf<REPLAY_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        picture.box = BBOX(0, 0, 99, 99);
        session->currentPicture = &picture;
    }
    void TearDown() override
    {
        for (GRAPHIC *graphic : graphics) {
            REGION *region = graphic->viewRegion();
            delete graphic;
            delete region;
        }
        PageSessionTestOf<REPLAY_TEST_SESSION>::TearDown();
    }

    // A lens holding one op over the box, added to the layer's lists; the
    // fixture deletes it (a layer does not own its graphics).
    LENS *addLens(OP_LAYER *layer, const BBOX &op_box, int32_t op_count = 1)
    {
        LENS *lens = new LENS(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(float(op_box.top), float(op_box.left),
                                                                       float(op_box.right), float(op_box.bottom))),
                                         REGION::newArgs()),
                              LENS::newArgs());
        graphics.push_back(lens);
        for (int32_t i = 0; i < op_count; ++i) {
            PAINT_TEST_OP op(op_box, 0);
            BRED_OP *copy = nullptr;
            lens->recordOp(&op, nullptr, &copy);
        }
        GRAPHIC_LIST *list = nullptr;
        LENS_LIST *lenses = nullptr;
        layer->viewGraphicList(&list);
        layer->viewLensList(&lenses);
        lens->setRef1(layer);
        list->addAtEnd(lens);
        lenses->addAtEnd(lens);
        return lens;
    }

    TEST_REPLAY_PICTURE picture;
    std::vector<GRAPHIC *> graphics;
};


// The record byte for byte: the graphic's part, the bounds, the pending and
// fast-mode damage, the unused float, damage mode 1 and the two zero bytes;
// slots 6 to 9.  Read back, the freeze marker sets the frozen flags again.
TEST_F(OpLayer, RecordBytesAndRoundTrip)
{
    MEM_PERS_FILE file;
    OP_LAYER *layer = new OP_LAYER(OTYPE_RGBA, BBOX(2, 3, 40, 50), OP_LAYER::newArgs());
    ASSERT_NO_PICTURE_ERROR();
    layer->setObjectName("base");
    LENS *first = addLens(layer, BBOX(5, 5, 9, 9));
    LENS *second = addLens(layer, BBOX(6, 6, 7, 7));
    layer->setFreezeMarker(first, FALSE);
    picture.suspended = TRUE;
    picture.fastZoom = 2;
    BBOX damage(1, 1, 4, 4);
    layer->spreadDamageForward(damage, nullptr, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    layer->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    const int32_t id = layer->viewObjectId();
    const MEM_PERS_FILE::ENTITY &stored = file.entities.at(id);
    EXPECT_EQ(stored.classNumber, OP_LAYER_TYPE);
    const std::vector<unsigned char> expected = fromHex(
        "62617365 00000000 00000000 00000000 00000000 00000000 00000000 00000000" // name
        "00000000"                                                                // state word
        "00000000 00000000 00000000 00000000"                                     // cache box
        "00000000 00000000 ffffffff ffffffff"                                     // damage box
        "00000000 00000000 ffffffff ffffffff"                                     // op box
        "00 00 0000"                                                              // flags
        "02000000 03000000 28000000 32000000"                                     // bounds
        "02000000 03000000 04000000 04000000"                                     // pending damage
        "02000000 03000000 04000000 04000000"                                     // fast-mode damage
        "00000000"                                                                // unused float
        "01 00 0000");                                                            // mode, unused, zero
    EXPECT_EQ(stored.data, expected);
    GRAPHIC_LIST *list = nullptr;
    LENS_LIST *lenses = nullptr;
    COLOR *color = nullptr;
    layer->viewGraphicList(&list);
    layer->viewLensList(&lenses);
    layer->viewBackgroundColor(&color);
    const std::vector<int32_t> refs = {0, 0, layer->viewOpList()->viewObjectId(), 0, 0, list->viewObjectId(),
                                       lenses->viewObjectId(), color->viewObjectId(), first->viewObjectId()};
    EXPECT_EQ(stored.refs, refs);
    EXPECT_EQ(file.entities.at(color->viewObjectId()).classNumber, RGB_COLOR_TYPE);

    graphics.clear();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_PICTURE_ERROR();
    OP_LAYER *again = dynamic_cast<OP_LAYER *>(object);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->viewDamageMode(), 1);
    EXPECT_EQ(again->viewPixelType(), OTYPE_RGBA);
    BBOX box;
    again->viewBounderBBox(box);
    EXPECT_EQ(box, BBOX(2, 3, 40, 50));
    again->viewPendingDamageBBox(box);
    EXPECT_EQ(box, BBOX(2, 3, 4, 4));
    GRAPHIC *marker = nullptr;
    again->viewFreezeMarker(&marker);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->isFrozen());
    EXPECT_TRUE(again->isFrozen());
    again->viewGraphicList(&list);
    GRAPHIC *last = nullptr;
    Boolean found = FALSE;
    list->viewLast(&last, &found);
    ASSERT_TRUE(found);
    EXPECT_FALSE(last->isFrozen()) << "only the graphics up to the marker are frozen";
    EXPECT_FALSE(again->isUpToDate());
    EXPECT_TRUE(again->isFullScale());
    (void)second;
    file.unloadObjects();
}

// A layer written before its body reached byte 145 reads with damage mode
// 0: a forward pass without a start graphic reaches every graphic, and the
// backward pass leaves the caller's box as it was.
TEST_F(OpLayer, OlderBodyReadsWithDamageModeZero)
{
    MEM_PERS_FILE file;
    giveOlderLayout(file, OP_LAYER_TYPE, 144, OP_LAYER_REF_SLOTS);
    OP_LAYER *model = new OP_LAYER(OTYPE_RGBA, BBOX(0, 0, 99, 99), OP_LAYER::newArgs());
    addLens(model, BBOX(10, 10, 20, 20));
    addLens(model, BBOX(60, 60, 70, 70));
    graphics.clear();
    model->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    const MEM_PERS_FILE::ENTITY written = file.entities.at(model->viewObjectId());
    file.unloadObjects();
    std::vector<unsigned char> older(written.data.begin(), written.data.begin() + 140);
    const int32_t id = file.putEntity(OP_LAYER_TYPE, older, written.refs);
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_PICTURE_ERROR();
    OP_LAYER *layer = dynamic_cast<OP_LAYER *>(object);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->viewDamageMode(), 0);

    BBOX damage(0, 0, 99, 99);
    layer->spreadDamageForward(damage, nullptr, nullptr);
    ASSERT_NO_PICTURE_ERROR();
    GRAPHIC_LIST *list = nullptr;
    layer->viewGraphicList(&list);
    ASSERT_EQ(list->viewCount(), 2);
    GRAPHIC *graphic = nullptr;
    Boolean found = FALSE;
    int32_t reached = 0;
    for (list->viewFirst(&graphic, &found); found; list->viewNext(&graphic, &found))
        reached += graphic->isAffected() ? 1 : 0;
    EXPECT_EQ(reached, 2);

    BBOX caller(30, 30, 40, 40);
    layer->spreadDamageBackward(caller);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(caller, BBOX(30, 30, 40, 40));
    BBOX clip;
    layer->viewReplayClipBBox(clip);
    EXPECT_EQ(clip, BBOX(30, 30, 40, 40));
    file.unloadObjects();
}

// A layer of today keeps damage in its own boxes (mode 1): its graphics are
// not asked, and the backward pass hands back the layer's box.  A new base
// layer's empty bounds empty every damage box, and its store is 0 by 0.
TEST_F(OpLayer, DamageThroughNewLayersAndEmptyBounds)
{
    OP_LAYER layer(OTYPE_RGBA, BBOX(0, 0, 49, 49), OP_LAYER::newArgs());
    LENS *lens = addLens(&layer, BBOX(10, 10, 20, 20));
    BBOX damage(15, 15, 80, 80);
    layer.spreadDamageForward(damage, nullptr, nullptr);
    EXPECT_EQ(damage, BBOX(15, 15, 49, 49));
    EXPECT_FALSE(lens->isAffected());
    BBOX roi;
    layer.viewReplayRoiBBox(roi);
    EXPECT_EQ(roi, BBOX(15, 15, 49, 49));
    BBOX back(0, 0, 1, 1);
    layer.spreadDamageBackward(back);
    EXPECT_EQ(back, BBOX(10, 10, 49, 49)) << "the roi box widened by the lens it meets, clipped to the bounds";

    // From a start graphic the graphics from it on are asked.
    BBOX from(12, 12, 13, 13);
    layer.markReplayDone();
    layer.spreadDamageForward(from, lens, nullptr);
    EXPECT_TRUE(lens->isAffected());
    EXPECT_FALSE(layer.isUpToDate());

    OP_LAYER base(OP_LAYER::newArgs());
    ASSERT_NO_PICTURE_ERROR();
    addLens(&base, BBOX(1, 1, 5, 5));
    for (BBOX box : {BBOX(1, 1, 5, 5), BBOX(-100, -100, 100, 100)}) {
        base.spreadDamageForward(box, nullptr, nullptr);
        EXPECT_TRUE(box.isEmpty());
        base.spreadDamageBackward(box);
        EXPECT_TRUE(box.isEmpty());
    }
    base.viewReplayRoiBBox(roi);
    EXPECT_TRUE(roi.isEmpty());
    PIX_STORE *store = nullptr;
    Boolean is_new = FALSE;
    base.viewCurrPixStore(&store, 0, &is_new);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(is_new);
    BBOX store_box;
    store->viewBBox(store_box);
    EXPECT_TRUE(store_box.isEmpty());
    PIX_STORE *again = nullptr;
    base.viewCurrPixStore(&again, 0, &is_new);
    EXPECT_EQ(again, store);
    EXPECT_FALSE(is_new);
}

// Damage noted while the picture is suspended or in fast mode waits in the
// layer's stored boxes and joins the replay boxes at the next replay; a
// replay that fails keeps its boxes.
TEST_F(OpLayer, ReplayTakesPendingDamageAndKeepsBoxesOnFailure)
{
    OP_LAYER layer(OTYPE_RGBA, BBOX(0, 0, 99, 99), OP_LAYER::newArgs());
    addLens(&layer, BBOX(10, 10, 20, 20));
    picture.layers = {&layer};
    picture.suspended = TRUE;
    BBOX damage(5, 5, 8, 8);
    layer.spreadDamageForward(damage, nullptr, nullptr);
    BBOX pending;
    layer.viewPendingDamageBBox(pending);
    EXPECT_EQ(pending, BBOX(5, 5, 8, 8));
    layer.clearReplayBoxes();
    picture.suspended = FALSE;

    picture.failReplay = TRUE;
    layer.replayOn(&picture);
    ASSERT_TRUE(errorPending());
    resetErrorState();
    BBOX roi, clip;
    layer.viewReplayRoiBBox(roi);
    layer.viewReplayClipBBox(clip);
    EXPECT_EQ(roi, BBOX(5, 5, 8, 8));
    EXPECT_EQ(clip, BBOX(5, 5, 8, 8));
    layer.viewPendingDamageBBox(pending);
    EXPECT_TRUE(pending.isEmpty());
    EXPECT_FALSE(layer.isUpToDate());

    picture.failReplay = FALSE;
    layer.replayOn(&picture);
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_EQ(picture.replayed.size(), 2u);
    layer.viewReplayRoiBBox(roi);
    EXPECT_TRUE(roi.isEmpty());
    EXPECT_TRUE(layer.isUpToDate());

    // Without damage the replay boxes come from what the layers cover: the
    // base layer takes the union of every layer's box.
    picture.layersBox = BBOX(0, 0, 30, 30);
    layer.resetReplayBoxes(&picture);
    layer.viewReplayRoiBBox(roi);
    EXPECT_EQ(roi, BBOX(0, 0, 30, 30));
    picture.layers = {nullptr, &layer};
    layer.resetReplayBoxes(&picture);
    layer.viewReplayRoiBBox(roi);
    EXPECT_EQ(roi, BBOX(0, 0, 30, 30)) << "the layer's own box, its clip box included";
    layer.clearReplayBoxes();
    layer.resetReplayBoxes(&picture);
    layer.viewReplayRoiBBox(roi);
    EXPECT_EQ(roi, BBOX(10, 10, 20, 20));

    layer.setSkipMark(TRUE);
    layer.replayOn(&picture);
    EXPECT_EQ(picture.replayed.size(), 2u) << "a skipped layer is not replayed";
}

// The freeze marker freezes the graphics up to it (all of them when it is
// not in the list); clearing it thaws them.
TEST_F(OpLayer, FreezeMarkerSetsAndClearsFrozenFlags)
{
    OP_LAYER layer(OTYPE_RGBA, BBOX(0, 0, 99, 99), OP_LAYER::newArgs());
    LENS *lenses[3] = {addLens(&layer, BBOX(1, 1, 2, 2)), addLens(&layer, BBOX(1, 1, 2, 2)),
                       addLens(&layer, BBOX(1, 1, 2, 2))};
    LENS outsider(LENS::newArgs());
    const struct {
        GRAPHIC *marker;
        bool frozen[3];
    } cases[] = {{lenses[0], {true, false, false}},
                 {lenses[1], {true, true, false}},
                 {&outsider, {true, true, true}}};
    for (const auto &c : cases) {
        layer.clearFreezeMarker();
        layer.setFreezeMarker(c.marker, FALSE);
        GRAPHIC *marker = nullptr;
        layer.viewFreezeMarker(&marker);
        EXPECT_EQ(marker, c.marker);
        EXPECT_TRUE(layer.isFrozen());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bool(lenses[i]->isFrozen()), c.frozen[i]) << i;
    }
    layer.setFreezeMarker(nullptr, FALSE);
    GRAPHIC *marker = &outsider;
    layer.viewFreezeMarker(&marker);
    EXPECT_EQ(marker, nullptr);
    EXPECT_FALSE(layer.isFrozen());
    for (LENS *lens : lenses)
        EXPECT_FALSE(lens->isFrozen());
}

// Replay steps: without a store every graphic counts its ops, a valid cache
// counts one; the list sums the layers up to the one given.
TEST_F(OpLayer, ReplayStepsCountOpsOrOneForAValidCache)
{
    OP_LAYER_LIST *list = new OP_LAYER_LIST(OP_LAYER_LIST::newArgs());
    OP_LAYER *bottom = new OP_LAYER(OTYPE_RGBA, BBOX(0, 0, 99, 99), OP_LAYER::newArgs());
    OP_LAYER *top = new OP_LAYER(OTYPE_RGBA, BBOX(0, 0, 99, 99), OP_LAYER::newArgs());
    list->addAtEnd(bottom);
    list->addAtEnd(top);
    addLens(bottom, BBOX(1, 1, 5, 5), 3);
    LENS *cached = addLens(top, BBOX(1, 1, 5, 5), 4);
    addLens(top, BBOX(1, 1, 5, 5), 2);
    EXPECT_EQ(bottom->countReplaySteps(), 3);
    EXPECT_EQ(top->countReplaySteps(), 6);
    auto store = whiteStore(100, 100);
    picture.top = store.get();
    cached->replayOn(&picture);
    ASSERT_TRUE(cached->isCacheValid());
    EXPECT_EQ(top->countReplaySteps(), 3);
    EXPECT_EQ(list->countReplayStepsUpTo(bottom), 3);
    EXPECT_EQ(list->countReplayStepsUpTo(top), 6);
    EXPECT_EQ(list->countReplayStepsUpTo(nullptr), 6);

    // With a store only the affected graphics count.
    PIX_STORE *layer_store = nullptr;
    top->viewCurrPixStore(&layer_store, 0, nullptr);
    EXPECT_EQ(top->countReplaySteps(), 0);
    cached->setAffected(TRUE);
    EXPECT_EQ(top->countReplaySteps(), 1);
    delete list;
}

// In one duplication pass a layer copied twice is one copy, filled again
// but holding each graphic once; a copy has no freeze marker and empty
// stored damage boxes.  A later failure never deletes the copy the pass
// holds.
TEST_F(OpLayer, DuplicatedTwiceInOnePassIsOneCopy)
{
    OP_LAYER *source = new OP_LAYER(OTYPE_RGBA, BBOX(0, 0, 99, 99), OP_LAYER::newArgs());
    OP_LAYER &layer = *source;
    layer.setObjectName("layer");
    LENS *lens = addLens(&layer, BBOX(1, 1, 5, 5));
    layer.setFreezeMarker(lens, FALSE);
    picture.suspended = TRUE;
    BBOX damage(1, 1, 2, 2);
    layer.spreadDamageForward(damage, nullptr, nullptr);
    picture.suspended = FALSE;

    // Objects are found in the pass by their ids: the layer is stored.
    MEM_PERS_FILE file;
    layer.storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    graphics.clear();
    PERS_OBJECT::beginEntityTable(16);
    GRAPHIC *first = nullptr, *second = nullptr;
    Boolean first_new = FALSE, second_new = TRUE;
    layer.duplicate(nullptr, &first, &first_new);
    ASSERT_NO_PICTURE_ERROR();
    layer.duplicate(nullptr, &second, &second_new);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(first_new);
    EXPECT_FALSE(second_new);
    EXPECT_EQ(first, second);
    OP_LAYER *copy = dynamic_cast<OP_LAYER *>(first);
    ASSERT_NE(copy, nullptr);
    GRAPHIC_LIST *copies = nullptr;
    copy->viewGraphicList(&copies);
    ASSERT_EQ(copies->viewCount(), 1);
    GRAPHIC *lens_copy = nullptr;
    Boolean found = FALSE;
    copies->viewFirst(&lens_copy, &found);
    EXPECT_EQ(lens_copy->viewRef1(), copy);
    graphics.push_back(lens_copy);
    char name[40];
    copy->viewObjectName(name);
    EXPECT_STREQ(name, "layer");
    GRAPHIC *marker = nullptr;
    copy->viewFreezeMarker(&marker);
    EXPECT_EQ(marker, nullptr);
    BBOX box;
    copy->viewPendingDamageBBox(box);
    EXPECT_TRUE(box.isEmpty());
    copy->viewBounderBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 99, 99));
    EXPECT_EQ(copy->viewDamageMode(), 1);

    // A graphic that cannot be copied makes the next copy fail; the copy
    // the pass holds stays alive.
    GRAPHIC *plain = new GRAPHIC(newPersArgs(30, 92, 24));
    graphics.push_back(plain);
    GRAPHIC_LIST *list = nullptr;
    layer.viewGraphicList(&list);
    list->addAtEnd(plain);
    GRAPHIC *third = nullptr;
    layer.duplicate(nullptr, &third, nullptr);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    EXPECT_EQ(third, nullptr);
    EXPECT_TRUE(INT_OBJECT::isLive(copy));
    PERS_OBJECT::endEntityTable();
    list->removeMember(plain);
    delete copy;
    file.unloadObjects();
}

// The layer's store follows the zoom factor: another factor drops it, and
// every graphic's cache goes.
TEST_F(OpLayer, ZoomFactorDropsStoreAndCaches)
{
    OP_LAYER layer(OTYPE_RGBA, BBOX(0, 0, 19, 19), OP_LAYER::newArgs());
    LENS *lens = addLens(&layer, BBOX(1, 1, 5, 5));
    auto store = whiteStore(100, 100);
    picture.top = store.get();
    lens->replayOn(&picture);
    ASSERT_NE(lens->viewCache(), nullptr);
    PIX_STORE *first = nullptr;
    layer.viewCurrPixStore(&first, 0, nullptr);
    layer.markReplayDone();
    layer.setZoomFactor(0);
    EXPECT_TRUE(layer.isFullScale());
    EXPECT_EQ(lens->viewCache(), nullptr);
    EXPECT_FALSE(layer.isUpToDate());
    PIX_STORE *same = nullptr;
    Boolean is_new = TRUE;
    layer.viewCurrPixStore(&same, 0, &is_new);
    EXPECT_FALSE(is_new) << "the same factor keeps the store";
    layer.setZoomFactor(2);
    layer.viewCurrPixStore(&same, 2, &is_new);
    EXPECT_TRUE(is_new);
    layer.setZoomFactor(4);
    EXPECT_FALSE(layer.isFullScale()) << "a store made for a reduction is not full scale";
}

// Keying out the black background: pure black pixels of the box become
// transparent, every other pixel opaque; outside the box nothing changes.
TEST_F(OpLayer, KeyOutBlackBackground)
{
    OP_LAYER layer(OTYPE_RGBA, BBOX(0, 0, 9, 9), OP_LAYER::newArgs());
    auto store = whiteStore(10, 10);
    RGB_COLOR black(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    black.setRGB(0.0f, 0.0f, 0.0f);
    store->fillWithColor(BBOX(2, 2, 5, 5), &black, 1.0f);
    store->setAlphaTo(0.5f);
    layer.keyOutBackground(store.get(), BBOX(0, 0, 9, 7));
    ASSERT_NO_PICTURE_ERROR();
    char *buffer = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, BBOX(0, 0, 9, 9), &buffer, TRUE, FALSE);
    ASSERT_NE(buffer, nullptr);
    const uint8_t half = uint8_t(buffer[(9 * 10) * 4]);
    EXPECT_NE(half, 255);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const uint8_t alpha = uint8_t(buffer[(y * 10 + x) * 4]);
            const bool black_pixel = x >= 2 && x <= 5 && y >= 2 && y <= 5;
            const uint8_t expected = y > 7 ? half : (black_pixel ? 0 : 255);
            EXPECT_EQ(alpha, expected) << x << "," << y;
        }
    PIX_STORE::deletePixelBuffer(buffer);
}

// Converting to the layer's own pixel type keeps the colour; the views of a
// file reach the root's current op-layer list, layer, groups and box.
TEST_F(OpLayer, PixelTypeAndFileViews)
{
    OP_LAYER layer(OP_LAYER::newArgs());
    COLOR *before = nullptr;
    layer.viewBackgroundColor(&before);
    layer.convertPixelTypeTo(OTYPE_RGBA);
    COLOR *after = nullptr;
    layer.viewBackgroundColor(&after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(layer.viewPixelType(), OTYPE_RGBA);
    // Another type gives a colour of that model with every value 0; the
    // pixel-type constructor makes the same colours.
    for (Otype type : {OTYPE_CMYKA, OTYPE_GRAYA, OTYPE_RGBA}) {
        layer.convertPixelTypeTo(type);
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(layer.viewPixelType(), type);
        COLOR *color = nullptr;
        layer.viewBackgroundColor(&color);
        char *pixel = nullptr;
        color->viewValue(type, &pixel);
        EXPECT_EQ(uint8_t(pixel[0]), 255) << int(type);
        for (int32_t i = 1; i < pixBytesPerPixel[type]; ++i)
            EXPECT_EQ(pixel[i], 0) << int(type) << " byte " << i;
        OP_LAYER typed(type, BBOX(0, 0, 3, 3), OP_LAYER::newArgs());
        EXPECT_EQ(typed.viewPixelType(), type);
    }

    TY_PATH path((folder + "views.opl").c_str());
    NUMBERED_PERS_FILE file(&path);
    file.create(0);
    PICTURE_ROOT *root = new PICTURE_ROOT(PICTURE_ROOT::newArgs());
    ASSERT_NO_PICTURE_ERROR();
    file.addObject(root);
    file.setRoot(root);
    ASSERT_NO_PICTURE_ERROR();
    OP_LAYER_LIST *layers = nullptr;
    viewCurrOpLayerList(&file, &layers);
    ASSERT_NE(layers, nullptr);
    OP_LAYER *current = nullptr;
    viewCurrOpLayer(&file, &current);
    ASSERT_NE(current, nullptr);
    GROUP_LIST *groups = nullptr;
    viewGroupList(&file, &groups);
    EXPECT_NE(groups, nullptr);
    OP_LAYER *added = new OP_LAYER(OTYPE_RGBA, BBOX(0, 0, 9, 9), OP_LAYER::newArgs());
    layers->addAtEnd(added);
    setCurrOpLayer(&file, added);
    viewCurrOpLayer(&file, &current);
    EXPECT_EQ(current, added);
    setPictureBBox(&file, BBOX(0, 0, 63, 31));
    BBOX box;
    viewPictureBBox(&file, box);
    EXPECT_EQ(box, BBOX(0, 0, 63, 31));
    ASSERT_NO_PICTURE_ERROR();
    // Committed, the objects are the file's and go with it.
    file.commit();
    file.release(FALSE);
    deleteFile((folder + "views.opl").c_str());
}

// Damaged layers are refused or read as far as they are sound: a record
// longer than its kind, a graphic list of another kind, a graphic list
// holding the layer itself.
TEST_F(OpLayer, DamagedRecordsAreRefused)
{
    MEM_PERS_FILE file;
    OP_LAYER *model = new OP_LAYER(OTYPE_RGBA, BBOX(0, 0, 9, 9), OP_LAYER::newArgs());
    model->storeTree(&file);
    ASSERT_NO_PICTURE_ERROR();
    const MEM_PERS_FILE::ENTITY written = file.entities.at(model->viewObjectId());
    COLOR *color = nullptr;
    model->viewBackgroundColor(&color);
    const int32_t color_id = color->viewObjectId();
    const int32_t model_id = model->viewObjectId();
    file.unloadObjects();

    // Longer than an op layer.
    std::vector<unsigned char> long_body(written.data);
    long_body.resize(240, 0);
    int32_t id = file.putEntity(OP_LAYER_TYPE, long_body, written.refs);
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
    resetErrorState();
    file.unloadObjects();

    // The colour in the graphic list's slot: no list, walks do nothing.
    std::vector<int32_t> refs = written.refs;
    refs[5] = color_id;
    id = file.putEntity(OP_LAYER_TYPE, written.data, refs);
    file.viewObject(id, &object);
    ASSERT_NO_PICTURE_ERROR();
    OP_LAYER *layer = dynamic_cast<OP_LAYER *>(object);
    ASSERT_NE(layer, nullptr);
    GRAPHIC_LIST *list = reinterpret_cast<GRAPHIC_LIST *>(layer);
    layer->viewGraphicList(&list);
    EXPECT_EQ(list, nullptr);
    BBOX damage(0, 0, 5, 5);
    layer->spreadDamageForward(damage, nullptr, nullptr);
    EXPECT_EQ(layer->countReplaySteps(), 0);
    ASSERT_NO_PICTURE_ERROR();
    file.unloadObjects();

    // A graphic list holding the layer itself is reported, not walked
    // forever.
    file.viewObject(model_id, &object);
    layer = dynamic_cast<OP_LAYER *>(object);
    ASSERT_NE(layer, nullptr);
    layer->viewGraphicList(&list);
    ASSERT_NE(list, nullptr);
    list->addAtEnd(layer);
    layer->spreadDamageForward(damage, nullptr, nullptr);
    EXPECT_EQ(layer->countReplaySteps(), 0);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    list->removeMember(layer);
    file.unloadObjects();
}

// Random sequences of damage passes, suspension, fast mode, replays (some
// failing), saves and reloads, checked against a plain model of the four
// boxes a layer keeps: the replay roi and clip boxes in memory, the pending
// and fast-mode damage stored.  The layer has no graphics, so its boxes
// follow only the layer's own rules.
TEST_F(OpLayer, DamageBookkeepingFollowsAModelThroughSavesAndReloads)
{
    struct MODEL {
        BBOX roi, clip, pending, fast;
        bool upToDate = false;
    };
    auto unite = [](BBOX &sum, const BBOX &box) {
        if (box.isEmpty())
            return;
        if (sum.isEmpty()) {
            sum = box;
            return;
        }
        sum = BBOX(std::min(sum.top, box.top), std::min(sum.left, box.left), std::max(sum.right, box.right),
                   std::max(sum.bottom, box.bottom));
    };
    auto clipTo = [](const BBOX &a, const BBOX &b) {
        BBOX c(std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom));
        return c.isEmpty() ? BBOX() : c;
    };
    auto same = [](const BBOX &a, const BBOX &b) { return (a.isEmpty() && b.isEmpty()) || a == b; };
    const BBOX bounds(10, 10, 89, 89);
    for (uint32_t seed : {3u, 11u, 29u, 2026u, 77777u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        uint32_t state = seed;
        auto next = [&state](uint32_t bound) {
            state = state * 1103515245u + 12345u;
            return (state >> 16) % bound;
        };
        MEM_PERS_FILE file;
        OP_LAYER *layer = new OP_LAYER(OTYPE_RGBA, bounds, OP_LAYER::newArgs());
        layer->storeTree(&file);
        ASSERT_NO_PICTURE_ERROR();
        const int32_t id = layer->viewObjectId();
        picture.layers = {layer};
        picture.layersBox = BBOX(0, 40, 95, 60);
        picture.suspended = FALSE;
        picture.fastZoom = 0;
        MODEL model;
        for (int step = 0; step < 120; ++step) {
            const uint32_t action = next(7);
            if (action <= 1) {
                const int32_t top = int32_t(next(120)) - 10, left = int32_t(next(120)) - 10;
                BBOX damage(top, left, top + int32_t(next(30)), left + int32_t(next(30)));
                layer->spreadDamageForward(damage, nullptr, nullptr);
                const BBOX clipped = clipTo(BBOX(top, left, damage.right, damage.bottom), bounds);
                EXPECT_TRUE(same(damage, clipped)) << "step " << step;
                unite(model.roi, clipped);
                if (picture.suspended && layer->isFullScale())
                    unite(model.pending, clipped);
                if (picture.fastZoom != 0 && layer->isFullScale())
                    unite(model.fast, clipped);
            } else if (action == 2) {
                BBOX caller(0, 0, 5, 5);
                layer->spreadDamageBackward(caller);
                model.clip = clipTo(model.roi, bounds);
                EXPECT_TRUE(same(caller, model.clip)) << "step " << step;
            } else if (action == 3) {
                picture.failReplay = next(3) == 0 ? TRUE : FALSE;
                layer->replayOn(&picture);
                MODEL after = model;
                unite(after.roi, model.pending);
                unite(after.clip, model.pending);
                after.pending = BBOX();
                // Without damage the boxes come from what the layers cover.
                auto reset = [&] {
                    if (picture.suspended) {
                        after.pending = picture.layersBox;
                    } else {
                        after.roi = clipTo(picture.layersBox, bounds);
                        after.clip = picture.layersBox;
                    }
                };
                if (picture.fastZoom == 0) {
                    if (after.roi.isEmpty() && after.clip.isEmpty())
                        reset();
                    unite(after.roi, model.fast);
                    unite(after.clip, model.fast);
                    after.fast = BBOX();
                } else if (layer->isFullScale()) {
                    unite(after.fast, after.roi);
                    if (after.roi.isEmpty() && after.clip.isEmpty())
                        reset();
                }
                if (picture.failReplay) {
                    EXPECT_TRUE(errorPending());
                    resetErrorState();
                } else {
                    ASSERT_NO_PICTURE_ERROR();
                    after.roi = BBOX();
                    after.clip = BBOX();
                    after.upToDate = true;
                }
                model = after;
            } else if (action == 4) {
                picture.suspended = picture.suspended ? FALSE : TRUE;
            } else if (action == 5) {
                picture.fastZoom = picture.fastZoom != 0 ? 0 : 2;
            } else {
                // Save and reload: the stored boxes survive, the replay boxes
                // and the replay state start afresh.
                layer->storeTree(&file);
                file.unloadObjects();
                PERS_OBJECT *object = nullptr;
                file.viewObject(id, &object);
                ASSERT_NO_PICTURE_ERROR();
                layer = dynamic_cast<OP_LAYER *>(object);
                ASSERT_NE(layer, nullptr);
                picture.layers = {layer};
                model.roi = BBOX();
                model.clip = BBOX();
                model.upToDate = false;
            }
            BBOX box;
            layer->viewReplayRoiBBox(box);
            EXPECT_TRUE(same(box, model.roi)) << "roi, step " << step;
            layer->viewReplayClipBBox(box);
            EXPECT_TRUE(same(box, model.clip)) << "clip, step " << step;
            layer->viewPendingDamageBBox(box);
            EXPECT_TRUE(same(box, model.pending)) << "pending, step " << step;
            layer->viewFastDamageBBox(box);
            EXPECT_TRUE(same(box, model.fast)) << "fast, step " << step;
            EXPECT_EQ(bool(layer->isUpToDate()), model.upToDate) << "step " << step;
            if (HasFailure())
                break;
        }
        picture.layers.clear();
        file.unloadObjects();
        if (HasFailure())
            break;
    }
}

} // namespace
