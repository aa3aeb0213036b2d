// What the replay tests of graphics and op layers share: a session that
// names a current picture and records progress, a picture that implements
// REPLAY_PICTURE over a store the test owns, and an operation that paints
// its box in one grey level and answers the replay queries as set.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/op_bases/bred_op.h"
#include "picture/picture/picture.h"
#include "picture/op_bases/plug_in_check.h"
#include "picture/objects/replay_picture.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/color.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_store.h"

class REPLAY_TEST_SESSION : public PICTURE_TEST_SESSION {
public:
    using PICTURE_TEST_SESSION::PICTURE_TEST_SESSION;

    void viewCurrentPicture(STORE_PICTURE **out) const override { *out = currentPicture; }
    void beginProgressStep() override { ++openSteps; }
    void endProgressStep() override { --openSteps; }
    void reportProgressCount(int32_t done, int32_t total) override
    {
        if (reporting)
            reports.emplace_back(done, total);
    }
    void setProgressReporting(Boolean on) override { reporting = on; }

    STORE_PICTURE *currentPicture = nullptr;
    int32_t openSteps = 0;
    Boolean reporting = TRUE;
    std::vector<std::pair<int32_t, int32_t>> reports;
};

// A picture whose replay state the test sets: its box, top store, fast
// mode, replay boxes and op layers.
class TEST_REPLAY_PICTURE : public PICTURE {
public:
    TEST_REPLAY_PICTURE() = default;

    void viewTopPixStore(PIX_STORE **store_ptr) override { *store_ptr = top; }
    void viewBBox(BBOX *box_ptr) override { *box_ptr = box; }
    Boolean isInFastMode() override { return fastZoom != 0 ? TRUE : FALSE; }
    int32_t viewFastZoomFactor() const override { return fastZoom; }
    void viewReplayBBox(BBOX *box_ptr) const override { *box_ptr = replayBox; }
    void viewReplayRoiBBox(BBOX *box_ptr) override { *box_ptr = roiBox; }
    void viewReplayClipBBox(BBOX *box_ptr) override { *box_ptr = clipBox; }
    Boolean isSuspended() override { return suspended; }
    int32_t viewOpLayerOrdinal(OP_LAYER *layer) override
    {
        for (size_t i = 0; i < layers.size(); ++i)
            if (layers[i] == layer)
                return int32_t(i);
        return -1;
    }
    void viewOpLayersBBox(BBOX &out) override { out = layersBox; }
    void replayOpLayer(OP_LAYER *layer) override
    {
        replayed.push_back(layer);
        if (failReplay)
            reportError(-77, "replay failed", "TEST_REPLAY_PICTURE::replayOpLayer");
    }

    PIX_STORE *top = nullptr;
    BBOX box;
    int32_t fastZoom = 0;
    BBOX replayBox, roiBox, clipBox, layersBox;
    Boolean suspended = FALSE;
    Boolean failReplay = FALSE;
    std::vector<OP_LAYER *> layers;
    std::vector<OP_LAYER *> replayed;
};

// An RGBA store of the size, every pixel white (255 in every byte).
inline std::unique_ptr<FAST_RASTER> whiteStore(uint32_t width, uint32_t height)
{
    auto store = std::make_unique<FAST_RASTER>();
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    store->createWithBackground(width, height, OTYPE_RGBA, 72.0f, &white, 8, 8, 1, 255);
    return store;
}

// The red byte of every pixel of the store, row by row.
inline std::vector<uint8_t> redBytes(PIX_STORE *store)
{
    BBOX box;
    store->viewBBox(box);
    char *buffer = nullptr;
    store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
    std::vector<uint8_t> reds;
    if (buffer == nullptr)
        return reds;
    const size_t count = size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1);
    for (size_t i = 0; i < count; ++i)
        reds.push_back(uint8_t(buffer[i * 4 + 1]));
    PIX_STORE::deletePixelBuffer(buffer);
    return reds;
}

// The value of a one-byte store (a region mask) at a pixel; -1 when it
// cannot be read.
inline int maskAlphaAt(PIX_STORE *mask, int32_t x, int32_t y)
{
    char *buffer = nullptr;
    mask->viewPixelBuffer(OTYPE_MASK, BBOX(y, x, x, y), &buffer, TRUE, FALSE);
    const int value = buffer != nullptr ? static_cast<unsigned char>(buffer[0]) : -1;
    PIX_STORE::deletePixelBuffer(buffer);
    return value;
}

// Paints its box with one grey level when replayed (and, when asked,
// redraws it on the canvases at once, as an effect does); answers the
// replay queries as set; counts replays and plug-in questions.
class PAINT_TEST_OP : public BRED_OP, public PLUG_IN_CHECK {
public:
    explicit PAINT_TEST_OP(const BBOX &paint_box = BBOX(), uint8_t grey = 0, int32_t type = 11)
        : BRED_OP(newPersArgs(type, 72, 8)), box(paint_box), level(grey)
    {
    }

    int32_t viewKind() override { return kind; }
    void replayOn(PICTURE *picture) override
    {
        ++(*replays);
        REPLAY_PICTURE *target = replayPictureOf(picture);
        PIX_STORE *store = nullptr;
        if (target != nullptr)
            target->viewTopPixStore(&store);
        if (store == nullptr || box.isEmpty())
            return;
        RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        color.setRGB(level / 255.0f, level / 255.0f, level / 255.0f);
        store->fillWithColor(box, &color, 1.0f);
        // An effect laid on the picture redraws its box at once, whatever
        // store the replay is writing into.
        if (showsAtOnce && picture != nullptr)
            picture->updateDisplay(box, FALSE);
    }
    void viewRenderedBBox(BBOX &out, int16_t *extra_margin_ptr, int32_t *brush_margin_ptr, int32_t *spare_ptr) override
    {
        out = whole ? BBOX() : box;
        *extra_margin_ptr = margin;
        *brush_margin_ptr = brushMargin;
        *spare_ptr = 0;
    }
    Boolean isWholePictureOp() override { return whole; }
    // An imported copy is moved and scaled with its graphic: so is the box
    // it paints.
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override
    {
        auto at = [](int32_t v, int32_t a, float f) { return a + int32_t(float(v - a) * f); };
        box = BBOX(at(box.top, anchor.y, y_factor), at(box.left, anchor.x, x_factor),
                   at(box.right, anchor.x, x_factor), at(box.bottom, anchor.y, y_factor));
    }
    using BRED_OP::scale;
    void moveBy(int32_t x, int32_t y) override { box = BBOX(box.top + y, box.left + x, box.right + x, box.bottom + y); }
    void viewShape(GEOM_COMP **shape_ptr) override { *shape_ptr = shape; }
    // Widens the box to the adjustment set, when there is one.
    void adjustBBox(BBOX &out, GEOM_COMP *) override
    {
        if (!adjustment.isEmpty())
            out = adjustment;
    }
    Boolean isCacheable() override { return cacheable; }
    Boolean isAreaDependent() override { return areaDependent; }
    Boolean readsReplayArea() override { return readsArea; }
    Boolean isPlugInAvailable() override { return plugInPresent; }
    Boolean confirmSkipMissingPlugIn() override
    {
        ++(*questions);
        return skipAnswer;
    }
    // The copy shares the counters, so a test sees the recorded copy's
    // replays through the op it recorded.
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        PAINT_TEST_OP *copy = new PAINT_TEST_OP(box, level, viewType());
        copy->kind = kind;
        copy->margin = margin;
        copy->brushMargin = brushMargin;
        copy->whole = whole;
        copy->cacheable = cacheable;
        copy->areaDependent = areaDependent;
        copy->readsArea = readsArea;
        copy->showsAtOnce = showsAtOnce;
        copy->plugInPresent = plugInPresent;
        copy->skipAnswer = skipAnswer;
        copy->shape = shape;
        copy->adjustment = adjustment;
        copy->replays = replays;
        copy->questions = questions;
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }

    BBOX box;
    uint8_t level;
    int32_t kind = 0;
    int16_t margin = 0;
    int32_t brushMargin = 0;
    Boolean whole = FALSE;
    Boolean cacheable = TRUE;
    Boolean areaDependent = FALSE;
    Boolean readsArea = FALSE;
    Boolean showsAtOnce = FALSE;
    Boolean plugInPresent = TRUE;
    Boolean skipAnswer = TRUE;
    // The op's shape, not owned (an RTOP takes its outline from it).
    GEOM_COMP *shape = nullptr;
    BBOX adjustment;
    std::shared_ptr<int32_t> replays = std::make_shared<int32_t>(0);
    std::shared_ptr<int32_t> questions = std::make_shared<int32_t>(0);
};
