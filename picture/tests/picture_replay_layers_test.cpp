// Replay of a picture's op layers above the base, and the replay entries
// that work on one lens or on a part of a list: what lands in which store,
// and that every pass leaves the picture's replay and region state as it
// found it, also when a graphic's replay fails.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/tests/container_test_support.h"
#include "foundation/tests/model_test_support.h"
#include "picture/objects/box_union.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_layer.h"
#include "picture/objects/selection.h"
#include "picture/tests/copying_canvas.h"
#include "picture/tests/lens_replay_support.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/replay_test_support.h"

#define ASSERT_NO_REPLAY_ERROR() \
    ASSERT_FALSE(errorPending()) << errorCode[errorLevel] << " " << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

// A session whose current editor shows a set area of the picture, with its
// canvas flags and the current tool's interpreter kind as set.
class LAYERS_TEST_SESSION : public REPLAY_TEST_SESSION {
public:
    using REPLAY_TEST_SESSION::REPLAY_TEST_SESSION;

    Boolean viewEditorVisibleBox(BBOX *box_ptr) const override
    {
        if (!hasEditor)
            return FALSE;
        *box_ptr = visible;
        return TRUE;
    }
    Boolean isEditorCanvasShowing() const override { return canvasShowing; }
    Boolean isToolInterpreterOfKind(int32_t kind) const override { return kind == toolKind ? TRUE : FALSE; }

    Boolean hasEditor = FALSE;
    BBOX visible;
    Boolean canvasShowing = FALSE;
    int32_t toolKind = 0;
};

// What the picture's region layer held when an op replayed.
struct REGION_SEEN {
    REGION_LAYER *layer;
    int32_t regions;
    BBOX bounds;
};

// Paints like PAINT_TEST_OP and notes the region layer it replays through.
class REGION_PROBE_OP : public PAINT_TEST_OP {
public:
    using PAINT_TEST_OP::PAINT_TEST_OP;
    void replayOn(PICTURE *picture) override
    {
        REGION_SEEN entry = {picture->viewRegionLayer(), 0, BBOX()};
        if (entry.layer != nullptr) {
            entry.regions = entry.layer->viewRegionCount();
            entry.layer->viewBoundingBox(entry.bounds);
        }
        seen->push_back(entry);
        PAINT_TEST_OP::replayOn(picture);
    }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        REGION_PROBE_OP *copy = new REGION_PROBE_OP(box, level, viewType());
        copy->cacheable = cacheable;
        copy->replays = replays;
        copy->seen = seen;
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
    std::shared_ptr<std::vector<REGION_SEEN>> seen = std::make_shared<std::vector<REGION_SEEN>>();
};

class PictureReplayLayers : public ContainerTestOf<LAYERS_TEST_SESSION> {
protected:
    PictureReplayLayers() { undoLevels = 8; }

    using LENS_CASE = PAINTED_BOX;

    void SetUp() override
    {
        ContainerTestOf<LAYERS_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
        replays.clear();
        TY_PATH path = pathOf("layers.tsy");
        picture = makeWhitePicture(&path, W, H);
        ASSERT_NO_REPLAY_ERROR();
        session->currentPicture = picture.get();
        viewCurrOpLayer(picture.get(), &base);
    }
    void TearDown() override
    {
        resetErrorState();
        session->currentPicture = nullptr;
        if (picture != nullptr) {
            picture->flush();
            picture->forceClose();
        }
        picture.reset();
        ContainerTestOf<LAYERS_TEST_SESSION>::TearDown();
    }

    // A new op layer over the box (the whole picture by default), on top
    // of the list.
    OP_LAYER *addLayer(const BBOX &bounds = BBOX(0, 0, W - 1, H - 1))
    {
        OP_LAYER_LIST *layers = nullptr;
        viewCurrOpLayerList(picture.get(), &layers);
        OP_LAYER *layer = new OP_LAYER(OTYPE_RGBA, bounds, OP_LAYER::newArgs());
        layers->addAtEnd(layer);
        return layer;
    }
    // A lens over the box that paints it in the grey level, appended to the
    // layer's graphics.
    LENS *addLens(OP_LAYER *layer, const LENS_CASE &k, Boolean cacheable = FALSE, Boolean plug_in = TRUE)
    {
        PAINT_TEST_OP op(k.box, k.grey);
        op.cacheable = cacheable;
        op.plugInPresent = plug_in;
        if (!plug_in)
            op.kind = PLUG_IN_OP_KIND;
        op.skipAnswer = FALSE;
        BRED_OP *copy = nullptr;
        LENS *lens = appendTestLens(layer, k.box, op, &copy);
        replays.push_back(static_cast<PAINT_TEST_OP *>(copy)->replays);
        return lens;
    }
    static std::vector<uint8_t> painted(const std::vector<LENS_CASE> &lenses, uint8_t ground = 255)
    {
        return paintedReds(W, H, lenses, ground);
    }
    PIX_STORE *work()
    {
        PIX_STORE *store = nullptr;
        picture->viewWorkPixStore(&store);
        return store;
    }
    PIX_STORE *own()
    {
        PIX_STORE *store = nullptr;
        picture->viewCurrPixStore(&store);
        return store;
    }
    static PIX_STORE *storeOf(OP_LAYER *layer)
    {
        PIX_STORE *store = nullptr;
        layer->viewCurrPixStore(&store, 1, nullptr);
        return store;
    }
    // The red bytes of the store's built level.
    static std::vector<uint8_t> builtRedBytes(PIX_STORE *store)
    {
        std::vector<uint8_t> reds(size_t(W) * H, 0);
        int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
        store->viewTileRange(BBOX(0, 0, W - 1, H - 1), &first_row, &first_col, &last_row, &last_col);
        for (int32_t row = first_row; row <= last_row; ++row)
            for (int32_t col = first_col; col <= last_col; ++col) {
                TILE *tile = nullptr;
                store->viewBuiltTile(row, col, &tile);
                if (tile == nullptr)
                    return {};
                BBOX box;
                tile->viewBBox(&box);
                box = sharedBox(box, BBOX(0, 0, W - 1, H - 1));
                std::vector<char> pixels(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4);
                tile->readPixelBuffer(OTYPE_RGBA, box, pixels.data(), FALSE);
                size_t at = 0;
                for (int32_t y = box.top; y <= box.bottom; ++y)
                    for (int32_t x = box.left; x <= box.right; ++x, at += 4)
                        reds[size_t(y) * W + size_t(x)] = uint8_t(pixels[at + 1]);
                store->releaseTile(tile);
            }
        return reds;
    }
    void replayWhole()
    {
        BBOX whole;
        picture->viewBBox(&whole);
        picture->_replay(whole, whole, nullptr, nullptr, nullptr, FALSE);
    }
    int32_t replayCount(size_t lens) const { return *replays[lens]; }

    static constexpr int32_t W = 40, H = 30;
    std::unique_ptr<PICTURE> picture;
    OP_LAYER *base = nullptr;
    std::vector<std::shared_ptr<int32_t>> replays;
};

// ---------------------------------------------------------------------------
// Op layers above the base

// Each layer replays into its own store; the working store shows the
// layers stacked, bottom first, up to the current (top) one.
TEST_F(PictureReplayLayers, OpLayersReplayIntoTheirStoresAndStackInTheWorkingStore)
{
    const std::vector<std::vector<LENS_CASE>> layer_lenses = {
        {{BBOX(2, 3, 20, 12), 40}, {BBOX(20, 0, 39, 5), 60}},
        {{BBOX(8, 10, 35, 25), 120}},
        {{BBOX(0, 30, 39, 29), 200}, {BBOX(5, 5, 9, 9), 90}},
    };
    for (size_t layer_count : {size_t(2), size_t(3)}) {
        SCOPED_TRACE(layer_count);
        TearDown();
        SetUp();
        std::vector<OP_LAYER *> layers = {base};
        std::vector<LENS_CASE> stacked;
        for (size_t i = 0; i < layer_count; ++i) {
            if (i > 0)
                layers.push_back(addLayer());
            for (const LENS_CASE &k : layer_lenses[i]) {
                addLens(layers[i], k);
                stacked.push_back(k);
            }
        }
        ASSERT_NO_REPLAY_ERROR();
        picture->switchToOpLayer(layers.back(), FALSE);
        ASSERT_NO_REPLAY_ERROR();
        EXPECT_EQ(picture->viewCurrLayerIndex(), int32_t(layer_count - 1));
        EXPECT_EQ(redBytes(work()), painted(stacked));
        // A layer's own store holds its graphics over its background
        // (black), nothing of the layers below.
        for (size_t i = 1; i < layer_count; ++i)
            EXPECT_EQ(redBytes(storeOf(layers[i])), painted(layer_lenses[i], 0)) << "layer " << i;
        EXPECT_EQ(redBytes(own()), painted({})) << "the picture's own pixels keep nothing";
        EXPECT_EQ(picture->viewValidBelowCount(), int32_t(layer_count - 1));
    }
}

// A layer whose bounds are not the picture box (a layer brought from a
// picture of another size, or a damaged one) still lies over the picture
// pixel for pixel: what its graphics paint shows within its bounds only.
TEST_F(PictureReplayLayers, ALayerBoundedOtherwiseThanThePictureStacksInPlace)
{
    const BBOX bounds[] = {
        BBOX(5, 6, 30, 20),           // inside the picture
        BBOX(-7, -9, W + 15, H + 40), // around it
        BBOX(12, 25, W + 50, H + 3),  // over its lower right corner
        BBOX(0, 0, 17, 11),           // its top left part
    };
    for (const bool small_tiles : {false, true})
    for (const BBOX &b : bounds) {
        SCOPED_TRACE(::testing::Message() << b.top << " " << b.left << " " << b.right << " " << b.bottom
                                          << (small_tiles ? " in 8 x 8 tiles" : ""));
        TearDown();
        SetUp();
        if (small_tiles) {
            // A picture made from a store keeps the store's tile grid.
            picture->forceClose();
            picture.reset();
            TY_PATH path = pathOf("tiled.tsy");
            picture = std::make_unique<PICTURE>(&path);
            picture->create(whiteStore(W, H).get(), 0);
            ASSERT_NO_REPLAY_ERROR();
            session->currentPicture = picture.get();
            viewCurrOpLayer(picture.get(), &base);
            uint32_t w = 0, h = 0, tile_w = 0, tile_h = 0;
            picture->viewStoreLayout(&w, &h, &tile_w, &tile_h);
            ASSERT_EQ(tile_w, 8u);
        }
        const LENS_CASE below = {BBOX(0, 0, 19, 19), 50};
        const LENS_CASE upper = {BBOX(2, 1, 38, 27), 170};
        addLens(base, below);
        OP_LAYER *top = addLayer(b);
        addLens(top, upper);
        picture->switchToOpLayer(top, FALSE);
        ASSERT_NO_REPLAY_ERROR();
        const LENS_CASE shown = {sharedBox(upper.box, b), upper.grey};
        EXPECT_EQ(redBytes(work()), painted({below, shown}));
        EXPECT_EQ(redBytes(storeOf(top)), painted({shown}, 0));
        // An edit inside the layer replays it in place as well.
        const LENS_CASE added = {BBOX(3, 14, 33, 24), 230};
        LENS *lens = addLens(top, added);
        BBOX roi, clip;
        picture->replayFromEdit(lens, nullptr, added.box, &roi, &clip, FALSE);
        picture->noteDamage(roi, clip);
        ASSERT_NO_REPLAY_ERROR();
        const LENS_CASE added_shown = {sharedBox(added.box, b), added.grey};
        EXPECT_EQ(redBytes(work()), painted({below, shown, added_shown}));
    }
}

// A lens added to the top layer replays that layer only, over its damage:
// the layers below are not replayed again and show through around it.
TEST_F(PictureReplayLayers, AnEditOfTheTopLayerReplaysItOverTheLayersBelow)
{
    const LENS_CASE below = {BBOX(0, 0, 19, 19), 50};
    const LENS_CASE first = {BBOX(10, 10, 30, 25), 150};
    addLens(base, below);
    OP_LAYER *top = addLayer();
    addLens(top, first);
    picture->switchToOpLayer(top, FALSE);
    ASSERT_NO_REPLAY_ERROR();
    const int32_t base_replays = replayCount(0);
    const LENS_CASE added = {BBOX(15, 2, 8, 28), 230};
    LENS *lens = addLens(top, added);
    BBOX roi, clip;
    picture->replayFromEdit(lens, nullptr, added.box, &roi, &clip, FALSE);
    picture->noteDamage(roi, clip);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_EQ(redBytes(work()), painted({below, first, added}));
    EXPECT_EQ(replayCount(0), base_replays);
}

// Rendering into the current layer above the base lands in the layer's
// store; the display update lays it over the layers below in the working
// store.
TEST_F(PictureReplayLayers, WhatIsRenderedIntoTheTopLayerShowsOverTheLayersBelow)
{
    const LENS_CASE below = {BBOX(0, 0, 39, 14), 50};
    const LENS_CASE middle_lens = {BBOX(10, 10, 30, 25), 110};
    addLens(base, below);
    OP_LAYER *middle = addLayer();
    addLens(middle, middle_lens);
    OP_LAYER *top = addLayer();
    picture->switchToOpLayer(top, FALSE);
    picture->setOpLayerMode(TRUE);
    ASSERT_NO_REPLAY_ERROR();
    PIX_STORE *target = nullptr;
    picture->viewRenderPixStore(&target);
    ASSERT_EQ(target, storeOf(top));
    const LENS_CASE rendered = {BBOX(5, 20, 35, 22), 10};
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(10 / 255.0f, 10 / 255.0f, 10 / 255.0f);
    target->fillWithColor(rendered.box, &colour, 1.0f);
    picture->_updateAreaDisplay(rendered.box);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_EQ(redBytes(work()), painted({below, middle_lens, rendered}));
    EXPECT_EQ(redBytes(storeOf(middle)), painted({middle_lens}, 0));
}

// ---------------------------------------------------------------------------
// Replaying part of a list

// replayUntil of the graphic before the Nth lens gives what the first N-1
// lenses paint, frozen lenses left out (their effect belongs to the start
// pixels), on the base store itself or on a duplicate handed back.
TEST_F(PictureReplayLayers, ReplayUntilEqualsTheLensesUpToTheLast)
{
    struct CASE {
        bool out_store;
        bool first_frozen;
    };
    const CASE cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    const std::vector<LENS_CASE> lenses = {
        {BBOX(0, 0, 15, 15), 30}, {BBOX(10, 10, 30, 20), 80}, {BBOX(5, 20, 39, 29), 130}, {BBOX(0, 0, 39, 29), 250}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << "out store " << c.out_store << ", frozen " << c.first_frozen);
        TearDown();
        SetUp();
        std::vector<LENS *> made;
        for (const LENS_CASE &k : lenses)
            made.push_back(addLens(base, k));
        if (c.first_frozen)
            base->setFreezeMarker(made[0], FALSE);
        ASSERT_NO_REPLAY_ERROR();
        BBOX whole;
        picture->viewBBox(&whole);
        PIX_STORE *out = nullptr;
        picture->replayUntil(made[2], whole, c.out_store ? &out : nullptr);
        ASSERT_NO_REPLAY_ERROR();
        std::vector<LENS_CASE> expected(lenses.begin() + (c.first_frozen ? 1 : 0), lenses.begin() + 3);
        if (c.out_store) {
            ASSERT_NE(out, nullptr);
            EXPECT_NE(out, own());
            EXPECT_EQ(redBytes(out), painted(expected));
            EXPECT_EQ(redBytes(own()), painted({})) << "the base store is only duplicated";
        } else {
            EXPECT_EQ(redBytes(own()), painted(expected));
        }
        EXPECT_EQ(replayCount(3), 0) << "nothing after the last graphic";
        EXPECT_FALSE(picture->isReplayingOnCurrent());
    }
}

// A list that does not run in step with the current layer's list replays
// its graphics without their pixel caches; the layer's own list uses them.
TEST_F(PictureReplayLayers, ReplayUntilUsesCachesOnlyWhileTheListRunsInStep)
{
    const LENS_CASE a = {BBOX(0, 0, 15, 15), 30}, b = {BBOX(10, 10, 30, 20), 80};
    LENS *first = addLens(base, a, TRUE);
    LENS *second = addLens(base, b, TRUE);
    replayWhole();
    ASSERT_NO_REPLAY_ERROR();
    ASSERT_TRUE(first->isCacheValid() && second->isCacheValid());
    BBOX whole;
    picture->viewBBox(&whole);
    GRAPHIC_LIST *full = nullptr;
    base->viewGraphicList(&full);
    const int32_t before[] = {replayCount(0), replayCount(1)};
    PIX_STORE *out = nullptr;
    picture->replayUntil(second, full, whole, &out, FALSE);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_EQ(replayCount(0), before[0]) << "in step: the cache is painted";
    EXPECT_EQ(replayCount(1), before[1]);
    EXPECT_EQ(redBytes(out), painted({a, b}));

    GRAPHIC_LIST reordered(GRAPHIC_LIST::newArgs());
    reordered.addAtEnd(second);
    reordered.addAtEnd(first);
    picture->replayUntil(first, &reordered, whole, &out, FALSE);
    reordered.removeAll();
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_EQ(replayCount(0), before[0] + 1) << "out of step: the ops run";
    EXPECT_EQ(replayCount(1), before[1] + 1);
    EXPECT_EQ(redBytes(out), painted({b, a}));
    EXPECT_TRUE(first->isCacheable() && second->isCacheable()) << "the flag comes back";
}

// Each graphic replays through a temporary region layer holding its own
// region only; with whole box the last graphic replays through its whole
// op box instead.
TEST_F(PictureReplayLayers, ReplayUntilReplaysThroughEachGraphicsRegionOrTheWholeOpBox)
{
    const BBOX region_box(5, 5, 10, 10), op_box(0, 0, 30, 20);
    REGION_PROBE_OP op(op_box, 90);
    op.cacheable = FALSE;
    BRED_OP *copy = nullptr;
    LENS *lens = appendTestLens(base, region_box, op, &copy);
    GRAPHIC_LIST *list = nullptr;
    base->viewGraphicList(&list);
    ASSERT_NO_REPLAY_ERROR();
    BBOX whole;
    picture->viewBBox(&whole);
    REGION_LAYER *own_layer = picture->viewRegionLayer();
    for (bool whole_box : {false, true}) {
        SCOPED_TRACE(whole_box);
        op.seen->clear();
        PIX_STORE *out = nullptr;
        picture->replayUntil(lens, list, whole, &out, whole_box ? TRUE : FALSE);
        ASSERT_NO_REPLAY_ERROR();
        ASSERT_EQ(op.seen->size(), 1u);
        const REGION_SEEN &seen = op.seen->front();
        EXPECT_NE(seen.layer, own_layer);
        EXPECT_EQ(seen.regions, 1);
        if (whole_box)
            EXPECT_EQ(sharedBox(seen.bounds, op_box), op_box);
        else
            EXPECT_EQ(sharedBox(seen.bounds, region_box), seen.bounds) << "the lens's own region only";
        EXPECT_EQ(picture->viewRegionLayer(), own_layer);
        EXPECT_EQ(own_layer->viewRegionCount(), 0);
    }
}

// replayOnCurrent replays every graphic that meets the box, frozen ones
// included, onto a duplicate of the picture's own pixels.
TEST_F(PictureReplayLayers, ReplayOnCurrentReplaysEveryGraphicMeetingTheBox)
{
    const LENS_CASE a = {BBOX(0, 0, 9, 9), 30}, b = {BBOX(25, 20, 39, 29), 80}, c = {BBOX(5, 5, 14, 14), 160};
    LENS *first = addLens(base, a);
    addLens(base, b);
    addLens(base, c);
    base->setFreezeMarker(first, FALSE);
    GRAPHIC_LIST *list = nullptr;
    base->viewGraphicList(&list);
    PIX_STORE *out = nullptr;
    picture->replayOnCurrent(list, BBOX(0, 0, 19, 19), &out);
    ASSERT_NO_REPLAY_ERROR();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(redBytes(out), painted({a, c}));
    EXPECT_EQ(replayCount(1), 0) << "a lens outside the box is passed over";
    EXPECT_EQ(redBytes(own()), painted({}));
}

// Partial replays against whole ones on random pictures: after every edit
// replayed over its damage only, and after replays of random parts or of the
// picture cell by cell, the working store holds what painting every lens in
// order gives (the plain model).  A fixed seed; LW_PARTIAL_REPLAY_SEED
// replays another, printed with the steps on a failure.
TEST_F(PictureReplayLayers, PartialReplaysGiveTheWholeReplaysPixels)
{
    const uint32_t seed = uint32_t(modelEnvNumber("LW_PARTIAL_REPLAY_SEED", 20261213));
    std::mt19937 random(seed);
    auto pick = [&random](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(random); };
    auto anyBox = [&]() {
        // One draw a statement: the order of arguments is the compiler's.
        // At least 2 x 2: a thinner lens runs none of its ops.
        const int32_t left = pick(0, W - 2);
        const int32_t top = pick(0, H - 2);
        const int32_t right = std::min(W - 1, left + 1 + pick(0, W / 2));
        const int32_t bottom = std::min(H - 1, top + 1 + pick(0, H / 2));
        return BBOX(top, left, right, bottom);
    };
    const BBOX whole(0, 0, W - 1, H - 1);
    for (int round = 0; round < 6; ++round) {
        TearDown();
        SetUp();
        std::vector<LENS_CASE> model;
        std::string steps;
        auto expected = [&]() {
            std::vector<LENS_CASE> inside;
            for (const LENS_CASE &k : model)
                inside.push_back({sharedBox(k.box, whole), k.grey});
            return painted(inside);
        };
        for (int i = pick(0, 3); i > 0; --i) {
            const LENS_CASE k = {anyBox(), uint8_t(pick(0, 254))};
            addLens(base, k);
            model.push_back(k);
        }
        replayWhole();
        steps += "whole;";
        for (int step = 0; step < 10; ++step) {
            const int kind = pick(0, 2);
            if (kind == 0) {
                const LENS_CASE k = {anyBox(), uint8_t(pick(0, 254))};
                LENS *lens = addLens(base, k);
                model.push_back(k);
                BBOX roi, clip;
                picture->replayFromEdit(lens, nullptr, sharedBox(k.box, whole), &roi, &clip, FALSE);
                picture->noteDamage(roi, clip);
                steps += " add " + std::to_string(k.box.left) + "," + std::to_string(k.box.top) + "-" +
                         std::to_string(k.box.right) + "," + std::to_string(k.box.bottom) + ";";
            } else if (kind == 1) {
                const BBOX part = sharedBox(anyBox(), whole);
                if (!part.isEmpty())
                    picture->_replay(part, part, nullptr, nullptr, nullptr, FALSE);
                steps += " part;";
            } else {
                const int32_t cell = pick(3, 17);
                for (int32_t top = 0; top < H; top += cell)
                    for (int32_t left = 0; left < W; left += cell) {
                        const BBOX part(top, left, std::min(W - 1, left + cell - 1), std::min(H - 1, top + cell - 1));
                        picture->_replay(part, part, nullptr, nullptr, nullptr, FALSE);
                    }
                steps += " cells of " + std::to_string(cell) + ";";
            }
            ASSERT_NO_REPLAY_ERROR() << " seed " << seed << " round " << round << ":" << steps;
            const std::vector<uint8_t> partial = redBytes(work());
            ASSERT_EQ(partial, expected()) << "seed " << seed << " round " << round << ":" << steps;
            replayWhole();
            ASSERT_EQ(redBytes(work()), partial) << "seed " << seed << " round " << round << ":" << steps << " whole";
        }
    }
}

// ---------------------------------------------------------------------------
// One lens

// Not suspended, the lens draws into the current layer's store and shows in
// the working store; suspended, its damage is only noted on the layer.
TEST_F(PictureReplayLayers, ReplayOfOneLensDrawsOrOnlyNotesDamage)
{
    struct CASE {
        bool upper;
        bool suspended;
    };
    const CASE cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    const LENS_CASE below = {BBOX(0, 0, 39, 9), 70};
    const LENS_CASE k = {BBOX(5, 6, 30, 20), 140};
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << "upper " << c.upper << ", suspended " << c.suspended);
        TearDown();
        SetUp();
        addLens(base, below);
        OP_LAYER *layer = base;
        if (c.upper) {
            layer = addLayer();
            picture->switchToOpLayer(layer, FALSE);
        } else {
            replayWhole();
        }
        ASSERT_NO_REPLAY_ERROR();
        if (c.suspended)
            picture->suspendUpdate();
        LENS *lens = addLens(layer, k);
        ASSERT_NO_REPLAY_ERROR();
        picture->replay(lens);
        ASSERT_NO_REPLAY_ERROR();
        BBOX pending;
        layer->viewPendingDamageBBox(pending);
        if (c.suspended) {
            EXPECT_EQ(redBytes(work()), painted({below}));
            EXPECT_EQ(replayCount(1), 0);
            EXPECT_FALSE(pending.isEmpty());
            EXPECT_EQ(sharedBox(pending, k.box), k.box);
        } else {
            EXPECT_EQ(redBytes(work()), painted({below, k}));
            EXPECT_EQ(replayCount(1), 1);
            EXPECT_TRUE(pending.isEmpty());
        }
    }
}

// ---------------------------------------------------------------------------
// The picture beneath a lens

TEST_F(PictureReplayLayers, TheBaseBeneathTheSelectedLensHoldsTheLensesBeforeIt)
{
    const LENS_CASE a = {BBOX(0, 0, 19, 19), 30}, b = {BBOX(10, 10, 30, 25), 90}, c = {BBOX(5, 5, 35, 28), 200};
    LENS *first = addLens(base, a);
    addLens(base, b);
    LENS *third = addLens(base, c);
    PICTURE_ROOT *root = nullptr;
    picture->viewPictureRoot(&root);
    SELECTION *selection = nullptr;
    root->viewSelection(&selection);
    ASSERT_NE(selection, nullptr);

    selection->addLens(third, FALSE);
    picture->buildBaseBeneathLens();
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_TRUE(picture->isEraseBaseBuilt());
    EXPECT_EQ(picture->viewReplayStore(), own());
    // Within the area the lens's region reaches, the built level shows the
    // two lenses before it and not the lens itself.
    const std::vector<uint8_t> built = builtRedBytes(own());
    const std::vector<uint8_t> beneath = painted({a, b});
    ASSERT_EQ(built.size(), beneath.size());
    for (int32_t y = c.box.top; y <= c.box.bottom; ++y)
        for (int32_t x = c.box.left; x <= c.box.right; ++x)
            ASSERT_EQ(built[size_t(y) * W + size_t(x)], beneath[size_t(y) * W + size_t(x)]) << x << "," << y;
    EXPECT_EQ(replayCount(2), 0);
    picture->releaseBaseBeneathLens();
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_FALSE(picture->isEraseBaseBuilt());
    EXPECT_EQ(picture->viewReplayStore(), nullptr);

    // Nothing lies beneath the first lens.
    selection->removeAll(FALSE);
    selection->addLens(first, FALSE);
    picture->buildBaseBeneathLens();
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_FALSE(picture->isEraseBaseBuilt());
    EXPECT_EQ(picture->viewReplayStore(), nullptr);
}

// ---------------------------------------------------------------------------
// Fast mode

// In fast mode an edit's damage is cut to what the current editor shows;
// the picture's replay box is narrowed for the call only.
TEST_F(PictureReplayLayers, FastModeNarrowsTheDamageToTheEditorsView)
{
    struct CASE {
        int32_t factor;
        bool keep_replay_box;
        bool editor;
        bool narrowed;
    };
    const CASE cases[] = {
        {2, false, true, true},
        {2, true, true, false},
        {0, false, true, false},
        {2, false, false, false},
    };
    const LENS_CASE k = {BBOX(0, 0, 39, 29), 100};
    LENS *lens = addLens(base, k);
    const BBOX view(5, 10, 25, 20);
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << ", keep " << c.keep_replay_box << ", editor "
                                        << c.editor);
        session->hasEditor = c.editor;
        session->visible = view;
        picture->setFastZoomFactor(c.factor);
        BBOX before;
        picture->viewReplayBBox(&before);
        BBOX roi, clip;
        picture->replayFromEdit(lens, nullptr, k.box, &roi, &clip, c.keep_replay_box);
        ASSERT_NO_REPLAY_ERROR();
        EXPECT_EQ(roi, c.narrowed ? view : k.box);
        BBOX after;
        picture->viewReplayBBox(&after);
        EXPECT_EQ(after, before);
        picture->setFastZoomFactor(0);
        picture->clearLayerReplayBoxes();
    }
}

// In fast mode a canvas asking for pixels first has the shown area
// replayed, unless the editor's canvas is not showing or the tool at work
// draws itself (interpreter kind 801).
TEST_F(PictureReplayLayers, FastModeSupplyReplaysTheShownAreaFirst)
{
    struct CASE {
        bool showing;
        int32_t tool_kind;
        bool replayed;
    };
    const CASE cases[] = {{true, 0, true}, {false, 0, false}, {true, 801, false}};
    const LENS_CASE k = {BBOX(4, 4, 20, 16), 60};
    for (const CASE &c : cases) {
        SCOPED_TRACE(testing::Message() << "showing " << c.showing << ", tool " << c.tool_kind);
        TearDown();
        SetUp();
        addLens(base, k);
        ASSERT_NO_REPLAY_ERROR();
        session->hasEditor = TRUE;
        session->visible = BBOX(0, 0, W - 1, H - 1);
        session->canvasShowing = c.showing;
        session->toolKind = c.tool_kind;
        picture->setFastZoomFactor(1);
        COPYING_CANVAS canvas(picture.get(), W);
        canvas.updateDisplay(BBOX(0, 0, W - 1, H - 1), FALSE);
        ASSERT_NO_REPLAY_ERROR();
        picture->setFastZoomFactor(0);
        EXPECT_EQ(replayCount(0), c.replayed ? 1 : 0);
        EXPECT_EQ(canvas.surface[size_t(10) * W + 10][1], c.replayed ? 60 : 255);
    }
}

// ---------------------------------------------------------------------------
// State kept on every exit

// Every pass puts back the region layer, the root's region boxes and mark,
// the replay target and the replay box, whether its graphic's replay
// succeeds or fails (a missing plug-in declined: code 10000).
TEST_F(PictureReplayLayers, PassesRestoreThePicturesStateOnEveryExit)
{
    enum PASS { LENS_REPLAY, UNTIL_OUT, UNTIL_IN_PLACE, UNTIL_WHOLE_BOX, ON_CURRENT };
    const PASS passes[] = {LENS_REPLAY, UNTIL_OUT, UNTIL_IN_PLACE, UNTIL_WHOLE_BOX, ON_CURRENT};
    const char *names[] = {"replay(LENS*)", "replayUntil out", "replayUntil in place", "replayUntil whole box",
                           "replayOnCurrent"};
    const BBOX removed(1, 2, 3, 4), added(5, 6, 7, 8);
    for (PASS pass : passes) {
        for (bool failing : {false, true}) {
            SCOPED_TRACE(testing::Message() << names[pass] << (failing ? ", failing" : ""));
            TearDown();
            SetUp();
            addLens(base, {BBOX(0, 0, 9, 9), 20});
            LENS *lens = addLens(base, {BBOX(5, 5, 25, 25), 120}, FALSE, failing ? FALSE : TRUE);
            PICTURE_ROOT *root = nullptr;
            picture->viewPictureRoot(&root);
            root->setBox(PICTURE_ROOT_REMOVED_REGION_AREA, removed);
            root->setBox(PICTURE_ROOT_ADDED_REGION_AREA, added);
            root->setRegionLayerStale(TRUE);
            REGION_LAYER *layer = picture->viewRegionLayer();
            PIX_STORE *top_before = nullptr;
            picture->viewTopPixStore(&top_before);
            BBOX whole;
            picture->viewBBox(&whole);
            GRAPHIC_LIST *list = nullptr;
            base->viewGraphicList(&list);
            PIX_STORE *out = reinterpret_cast<PIX_STORE *>(&out);
            switch (pass) {
            case LENS_REPLAY: picture->replay(lens); break;
            case UNTIL_OUT: picture->replayUntil(lens, whole, &out); break;
            case UNTIL_IN_PLACE: picture->replayUntil(lens, whole, nullptr); break;
            case UNTIL_WHOLE_BOX: picture->replayUntil(lens, list, whole, &out, TRUE); break;
            case ON_CURRENT: picture->replayOnCurrent(list, whole, &out); break;
            }
            if (failing) {
                ASSERT_TRUE(errorPending());
                EXPECT_EQ(errorCode[errorLevel], 10000);
                resetErrorState();
                if (pass != LENS_REPLAY && pass != UNTIL_IN_PLACE) {
                    EXPECT_EQ(out, nullptr) << "no result after a failure";
                }
            } else {
                ASSERT_NO_REPLAY_ERROR();
            }
            EXPECT_EQ(picture->viewRegionLayer(), layer);
            // The areas come back; what the pass's regions covered in the
            // shared mask is added, to be recomputed.
            BBOX box;
            root->viewBox(PICTURE_ROOT_REMOVED_REGION_AREA, box);
            EXPECT_EQ(box, removed);
            root->viewBox(PICTURE_ROOT_ADDED_REGION_AREA, box);
            EXPECT_EQ(sharedBox(box, added), added);
            EXPECT_TRUE(root->isRegionLayerStale());
            BBOX replay_box;
            picture->viewReplayBBox(&replay_box);
            EXPECT_EQ(replay_box, whole);
            EXPECT_FALSE(picture->isReplayingOnCurrent());
            EXPECT_EQ(picture->viewReplayStore(), nullptr);
            PIX_STORE *top_after = nullptr;
            picture->viewTopPixStore(&top_after);
            if (pass == LENS_REPLAY || pass == UNTIL_IN_PLACE)
                EXPECT_EQ(top_after, top_before) << "no replay target is left set";
            else
                EXPECT_EQ(top_after, work()) << "no replay target is left set";
        }
    }
}

// ---------------------------------------------------------------------------
// Undo and redo

// Undo and redo step every layer's store with the objects: the current
// layer's store and the working store step, the other layers' stores are
// kept through the object file's step.
TEST_F(PictureReplayLayers, UndoAndRedoKeepEveryLayersStoreInStep)
{
    struct STATE {
        std::vector<uint8_t> work, middle, top;
        int32_t top_lenses;
        bool operator==(const STATE &o) const
        {
            return work == o.work && middle == o.middle && top == o.top && top_lenses == o.top_lenses;
        }
    };
    const LENS_CASE a = {BBOX(0, 0, 19, 19), 30}, b = {BBOX(10, 10, 30, 25), 90}, c = {BBOX(5, 25, 39, 29), 150};
    addLens(base, a);
    OP_LAYER *middle = addLayer();
    addLens(middle, b);
    OP_LAYER *top = addLayer();
    addLens(top, c);
    picture->switchToOpLayer(top, FALSE);
    ASSERT_NO_REPLAY_ERROR();
    auto state = [&] {
        OP_LAYER *m = nullptr, *t = nullptr;
        picture->viewOpLayerAt(1, &m);
        picture->viewOpLayerAt(2, &t);
        GRAPHIC_LIST *list = nullptr;
        t->viewGraphicList(&list);
        return STATE{redBytes(work()), redBytes(storeOf(m)), redBytes(storeOf(t)), list->viewCount()};
    };
    const STATE before = state();
    ASSERT_EQ(before.work, painted({a, b, c}));

    picture->softCommit();
    const LENS_CASE d = {BBOX(0, 15, 25, 22), 220};
    LENS *lens = addLens(top, d);
    BBOX roi, clip;
    picture->replayFromEdit(lens, nullptr, d.box, &roi, &clip, FALSE);
    picture->noteDamage(roi, clip);
    ASSERT_NO_REPLAY_ERROR();
    const STATE after = state();
    ASSERT_EQ(after.work, painted({a, b, c, d}));
    ASSERT_EQ(after.middle, before.middle);

    Boolean moved = FALSE;
    picture->undo(&moved);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_TRUE(moved);
    EXPECT_TRUE(state() == before);
    picture->redo(&moved);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_TRUE(moved);
    EXPECT_TRUE(state() == after);
    // Jumping to the last level leaves the working store at the current
    // layer's composite level.
    picture->undoRedoAll(FALSE);
    ASSERT_NO_REPLAY_ERROR();
    EXPECT_EQ(picture->viewCurrLayerIndex(), 2);
    EXPECT_EQ(work()->viewCurrLayerLevel(), 1);
    EXPECT_EQ(redBytes(work()), after.work);
}

} // namespace
