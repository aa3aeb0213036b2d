// The pixel mask: made from a store, read over tiles, runs and sampled
// boxes, cut to its outline, moved between key frames, copied, stored.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "geometry/controlled_str.h"
#include "kernels/otype.h"
#include "picture/op_masks/mask.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/tests/mask_test_host.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/scratch_manager.h"
#include "pixels/tile.h"

#define ASSERT_NO_MASK_ERROR() ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

namespace {

unsigned char ramp(uint32_t x, uint32_t y) { return static_cast<unsigned char>(10 * y + x + 1); }

class Mask : public PicturePageSessionTest {
protected:
    // A mask made from a w x h ramp store whose valid box is `valid`,
    // placed with its box at `place`.
    MASK *made(uint32_t w, uint32_t h, const BBOX &valid, const LONG_POINT &place)
    {
        RASTER_FILE *source = makeMaskSource(w, h, valid, ramp);
        MASK *mask = new MASK(MASK::newArgs());
        BBOX whole;
        source->viewBBox(whole);
        mask->create(source, whole, place, nullptr);
        delete source;
        return mask;
    }
    // A mask read back from the file (so that a duplication pass can key
    // its copy on its id) and then made from a side x side ramp placed at
    // `place`.  The file owns it.
    MASK *loadedMask(MEM_PERS_FILE &file, const LONG_POINT &offset, uint32_t side, const LONG_POINT &place)
    {
        MASK *stored = new MASK(MASK::newArgs());
        stored->setOffset(offset);
        file.storeObject(stored);
        const int32_t id = stored->viewObjectId();
        file.unloadObjects();
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        MASK *mask = dynamic_cast<MASK *>(object);
        EXPECT_NE(mask, nullptr);
        if (mask == nullptr)
            return nullptr;
        std::unique_ptr<RASTER_FILE> source(makeMaskSource(side, side, BBOX(0, 0, side - 1, side - 1), ramp));
        BBOX whole;
        source->viewBBox(whole);
        mask->create(source.get(), whole, place, nullptr);
        EXPECT_FALSE(errorPending());
        return mask;
    }
    // The store's values over a box of the store.
    static std::vector<unsigned char> valuesOf(PIX_STORE *store, const BBOX &box)
    {
        std::vector<unsigned char> v(size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1));
        store->open(TRUE);
        store->fillPixelBuffer(OTYPE_MASK, box, reinterpret_cast<char *>(v.data()), TRUE);
        store->close(TRUE);
        return v;
    }
};

TEST_F(Mask, StoreHasTheSourceSizeAndOutlineTheValidBoxSize)
{
    SCRATCH_MANAGER *scratch = session->viewScratchManager();
    {
        std::unique_ptr<MASK> mask(made(8, 6, BBOX(1, 2, 5, 3), LONG_POINT(100, 50)));
        ASSERT_NO_MASK_ERROR();
        EXPECT_EQ(mask->viewAttenuatorKind(), ATTENUATOR_KIND_MASK);
        PIX_STORE *store = mask->viewStore();
        ASSERT_NE(store, nullptr);
        EXPECT_TRUE(scratch->isListed(store)) << "made without a manager: a temporary store";
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        EXPECT_EQ(w, 8u);
        EXPECT_EQ(h, 6u);
        BBOX valid;
        store->viewValidBBox(valid);
        EXPECT_EQ(valid, BBOX(1, 2, 5, 3));
        // Pixels only inside the valid box.
        const std::vector<unsigned char> v = valuesOf(store, BBOX(0, 0, 7, 5));
        for (uint32_t y = 0; y < 6; ++y)
            for (uint32_t x = 0; x < 8; ++x) {
                const bool inside = x >= 2 && x <= 5 && y >= 1 && y <= 3;
                EXPECT_EQ(v[y * 8 + x], inside ? ramp(x, y) : 0) << x << "," << y;
            }
        // The outline: the box's top left moved by the place, the valid
        // box's size.
        GEOM_COMP *outline = nullptr;
        mask->viewShape(&outline);
        ASSERT_NE(outline, nullptr);
        EXPECT_NE(dynamic_cast<CONTROLLED_STR *>(outline), nullptr);
        BBOX box;
        outline->viewBBox(box);
        EXPECT_EQ(box, BBOX(50, 100, 103, 52));
    }
    EXPECT_EQ(scratch->viewTmpStoreCount(), 0u) << "the store goes with the mask";
    EXPECT_FALSE(errorPending());
}

// Runs of a list read the mask at the outline's place; what lies outside
// the valid area placed there is 0, runs cut at its edges.
TEST_F(Mask, RunsReadTheMaskAndZeroOutsideItsArea)
{
    std::unique_ptr<MASK> mask(made(6, 4, BBOX(0, 0, 5, 3), LONG_POINT(10, 20)));
    ASSERT_NO_MASK_ERROR();
    // Mask area: x 10..15, y 20..23; value at (x, y) ramp(x - 10, y - 20).
    auto expected = [](int32_t x, int32_t y) -> unsigned char {
        return x >= 10 && x <= 15 && y >= 20 && y <= 23 ? ramp(uint32_t(x - 10), uint32_t(y - 20)) : 0;
    };
    struct Run {
        int32_t x, y, width;
    };
    const std::vector<Run> runs = {{8, 21, 10}, {0, 0, 5}, {12, 23, 1}, {14, 22, 4}, {10, 24, 6}, {-3, 20, 14}};
    PIX_VEC_LIST list(4096, OTYPE_MASK);
    for (const Run &r : runs) {
        Boolean overflow = FALSE;
        PIX_ROW *row = nullptr;
        list.addPixRow(r.x, r.y, r.width, &row, overflow);
        ASSERT_FALSE(overflow);
    }
    list.initAlpha(99);
    mask->loadPixelData(&list);
    ASSERT_NO_MASK_ERROR();
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list.viewFirstVec(&vec, &found);
    int checked = 0;
    while (found) {
        for (int32_t i = 0; i < vec->viewCount(); ++i) {
            void *pixel = nullptr;
            vec->viewPixelAt(&pixel, i);
            EXPECT_EQ(*static_cast<unsigned char *>(pixel), expected(vec->viewX() + i, vec->viewY()))
                << vec->viewX() + i << "," << vec->viewY();
            ++checked;
        }
        list.viewNextVec(&vec, &found);
    }
    EXPECT_EQ(checked, 10 + 5 + 1 + 4 + 6 + 14);

    // A list sampling every second pixel reads every second mask value.
    PIX_VEC_LIST sampled(4096, OTYPE_MASK);
    sampled.setXStep(2);
    Boolean overflow = FALSE;
    PIX_ROW *row = nullptr;
    sampled.addPixRow(9, 21, 4, &row, overflow);
    ASSERT_FALSE(overflow);
    mask->loadPixelData(&sampled);
    ASSERT_NO_MASK_ERROR();
    sampled.viewFirstVec(&vec, &found);
    ASSERT_TRUE(found);
    ASSERT_EQ(vec->viewCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        void *pixel = nullptr;
        vec->viewPixelAt(&pixel, i);
        EXPECT_EQ(*static_cast<unsigned char *>(pixel), expected(9 + 2 * i, 21)) << i;
    }
}

// A tile's alphas over a box: the mask's values where it lies, 0 around.
TEST_F(Mask, TileAlphasTakeTheMaskAndZeroAround)
{
    std::unique_ptr<MASK> mask(made(4, 3, BBOX(0, 1, 3, 2), LONG_POINT(2, 1)));
    ASSERT_NO_MASK_ERROR();
    // Area: valid x 1..3, y 0..2 of the store, placed at the outline's
    // top left (2, 1): x 3..5, y 1..3.
    std::vector<char> pixels(8 * 6 * 4, char(0x55));
    TILE tile(pixels.data(), BBOX(0, 0, 7, 5), OTYPE_RGBA, 0, 0, 1);
    mask->loadPixelData(&tile, BBOX(0, 0, 7, 5));
    ASSERT_NO_MASK_ERROR();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool inside = x >= 3 && x <= 5 && y >= 1 && y <= 3;
            const unsigned char want = inside ? ramp(uint32_t(x - 2), uint32_t(y - 1)) : 0;
            EXPECT_EQ(static_cast<unsigned char>(pixels[size_t(y * 8 + x) * 4]), want) << x << "," << y;
            EXPECT_EQ(pixels[size_t(y * 8 + x) * 4 + 1], char(0x55)) << "colour untouched";
        }
}

// Sampling a box at a step: ((r - l + s) / s) x ((b - t + s) / s) values.
TEST_F(Mask, SampledLoadsTakeEveryStepthValue)
{
    std::unique_ptr<MASK> mask(made(5, 5, BBOX(0, 0, 4, 4), LONG_POINT(0, 0)));
    ASSERT_NO_MASK_ERROR();
    struct Case {
        BBOX box;
        int32_t step;
        int64_t size;
    };
    const std::vector<Case> cases = {
        {BBOX(0, 0, 4, 4), 2, 9}, {BBOX(0, 0, 4, 4), 1, 25}, {BBOX(0, 0, 4, 4), 5, 1}, {BBOX(-2, -2, 6, 2), 3, 6}};
    for (const Case &c : cases) {
        mask->beginLoad(c.box, c.step);
        ASSERT_NO_MASK_ERROR();
        EXPECT_EQ(mask->viewLoadBufferSize(), c.size);
        unsigned char *buffer = nullptr;
        mask->loadPart(c.box, &buffer, c.step);
        ASSERT_NO_MASK_ERROR();
        ASSERT_NE(buffer, nullptr);
        int64_t k = 0;
        for (int32_t y = c.box.top; y <= c.box.bottom; y += c.step)
            for (int32_t x = c.box.left; x <= c.box.right; x += c.step, ++k) {
                const bool inside = x >= 0 && x <= 4 && y >= 0 && y <= 4;
                EXPECT_EQ(buffer[k], inside ? ramp(uint32_t(x), uint32_t(y)) : 0) << x << "," << y;
            }
        EXPECT_EQ(k, c.size);
        mask->endLoad();
        EXPECT_EQ(mask->viewLoadBufferSize(), 0);
    }
    // A step below 1 or an empty box is refused, and nothing is allocated.
    for (int32_t step : {0, -1, std::numeric_limits<int32_t>::min()}) {
        resetErrorState();
        mask->beginLoad(BBOX(0, 0, 4, 4), step);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << step;
        EXPECT_EQ(mask->viewLoadBufferSize(), 0);
    }
    resetErrorState();
    mask->beginLoad(BBOX(0, 5, 4, 4), 1);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
}

// A mask placed at either end of the coordinate range reads where it lies
// and nothing beyond, without wrapping round.
TEST_F(Mask, MaskAtTheEndsOfTheCoordinateRangeReadsSafely)
{
    const int32_t hi = std::numeric_limits<int32_t>::max(), lo = std::numeric_limits<int32_t>::min();
    struct Case {
        LONG_POINT place;
        BBOX box;
    };
    const std::vector<Case> cases = {{LONG_POINT(hi - 1, hi - 1), BBOX(hi - 3, hi - 3, hi, hi)},
                                     {LONG_POINT(lo, lo), BBOX(lo, lo, lo + 3, lo + 3)}};
    for (const Case &c : cases) {
        std::unique_ptr<MASK> mask(made(4, 4, BBOX(0, 0, 3, 3), c.place));
        ASSERT_NO_MASK_ERROR();
        BBOX outline;
        mask->viewOutline()->viewBBox(outline);
        mask->beginLoad(c.box, 1);
        unsigned char *values = nullptr;
        mask->loadPart(c.box, &values, 1);
        ASSERT_NO_MASK_ERROR();
        ASSERT_NE(values, nullptr);
        int32_t k = 0;
        for (int64_t y = c.box.top; y <= c.box.bottom; ++y)
            for (int64_t x = c.box.left; x <= c.box.right; ++x, ++k) {
                // Store pixel (i, j) lies at the outline's top left plus
                // (i, j), counted without wrapping.
                const int64_t i = x - outline.left, j = y - outline.top;
                const bool inside = i >= 0 && i <= 3 && j >= 0 && j <= 3;
                const unsigned char want = inside ? ramp(uint32_t(i), uint32_t(j)) : 0;
                EXPECT_EQ(values[k], want) << x << "," << y;
            }
        mask->endLoad();
    }
}

// Cut to the outline: 255 where the outline does not reach, m * w / 255
// (rounded down) where it covers w.
TEST_F(Mask, CleanupGivesFullOutsideAndWeakensTheEdge)
{
    std::unique_ptr<MASK> mask(made(6, 6, BBOX(0, 0, 5, 5), LONG_POINT(0, 0)));
    ASSERT_NO_MASK_ERROR();
    // Inside (2..3) full, a ring of 128 around it (1..4), nothing beyond.
    auto cover = [](int32_t x, int32_t y) -> unsigned char {
        if (x >= 2 && x <= 3 && y >= 2 && y <= 3)
            return 255;
        if (x >= 1 && x <= 4 && y >= 1 && y <= 4)
            return 128;
        return 0;
    };
    auto *outline = new COVERAGE_SHAPE(FLOAT_BBOX(0, 0, 5, 5), cover);
    mask->setOutline(outline);
    mask->_cleanupPixStore();
    ASSERT_NO_MASK_ERROR();
    EXPECT_EQ(outline->prepared, 0) << "the interior is dropped again";
    const std::vector<unsigned char> v = valuesOf(mask->viewStore(), BBOX(0, 0, 5, 5));
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 6; ++x) {
            const unsigned w = cover(int32_t(x), int32_t(y));
            const unsigned m = ramp(x, y);
            const unsigned want = w == 0 ? 255 : m * w / 255;
            EXPECT_EQ(v[y * 6 + x], want) << x << "," << y;
        }
    EXPECT_EQ(v[1 * 6 + 1], ramp(1, 1) * 128 / 255);
}

// Resampling keeps store and outline together: the store spans the
// outline's new box.  A mask with nothing valid, or a factor that is not a
// positive number, is refused and nothing changes.
TEST_F(Mask, ResizeAndTurnResampleStoreWithOutline)
{
    std::unique_ptr<MASK> mask(made(8, 4, BBOX(0, 0, 7, 3), LONG_POINT(0, 0)));
    ASSERT_NO_MASK_ERROR();
    mask->resizeBy(2.0f, 2.0f, FLOAT_POINT(0.0f, 0.0f), nullptr, TRUE);
    ASSERT_NO_MASK_ERROR();
    FLOAT_BBOX outline;
    mask->viewOutline()->viewBBox(outline);
    EXPECT_EQ(outline, FLOAT_BBOX(0, 0, 14, 6));
    uint32_t w = 0, h = 0;
    mask->viewStore()->viewSize(&w, &h);
    EXPECT_NEAR(double(w), 15.0, 1.0);
    EXPECT_NEAR(double(h), 7.0, 1.0);
    const std::vector<unsigned char> v = valuesOf(mask->viewStore(), BBOX(0, 0, 0, 0));
    EXPECT_NEAR(double(v[0]), double(ramp(0, 0)), 2.0);

    // A quarter turn: the store's sides swap.
    std::unique_ptr<MASK> turned(made(8, 4, BBOX(0, 0, 7, 3), LONG_POINT(0, 0)));
    turned->rotate(float(M_PI / 2), FLOAT_POINT(0.0f, 0.0f), nullptr, TRUE);
    ASSERT_NO_MASK_ERROR();
    mask->rotate(float(M_PI / 2), FLOAT_POINT(0.0f, 0.0f), nullptr, TRUE);
    ASSERT_NO_MASK_ERROR();
    mask->viewStore()->viewSize(&w, &h);
    EXPECT_NEAR(double(w), 7.0, 1.0);
    EXPECT_NEAR(double(h), 15.0, 1.0);

    for (float bad : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        resetErrorState();
        mask->resizeBy(bad, 1.0f, FLOAT_POINT(0.0f, 0.0f), nullptr, TRUE);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << bad;
    }
    resetErrorState();

    std::unique_ptr<MASK> empty(made(4, 4, BBOX(0, 5, 3, 4), LONG_POINT(3, 3)));
    ASSERT_NO_MASK_ERROR();
    FLOAT_BBOX before, after;
    empty->viewOutline()->viewBBox(before);
    PIX_STORE *store = empty->viewStore();
    empty->resizeBy(2.0f, 2.0f, FLOAT_POINT(0.0f, 0.0f), nullptr, TRUE);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    empty->viewOutline()->viewBBox(after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(empty->viewStore(), store);
}

// A perspective maps the outline and resamples the store into the
// outline's new box; a matrix without an inverse is refused before
// anything moves.
TEST_F(Mask, PerspectiveMapsOutlineAndStoreTogether)
{
    std::unique_ptr<MASK> mask(made(4, 4, BBOX(0, 0, 3, 3), LONG_POINT(0, 0)));
    ASSERT_NO_MASK_ERROR();
    const float doubled[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    mask->perspective(doubled, nullptr, TRUE);
    ASSERT_NO_MASK_ERROR();
    FLOAT_BBOX outline;
    mask->viewOutline()->viewBBox(outline);
    EXPECT_EQ(outline, FLOAT_BBOX(0, 0, 6, 6));
    uint32_t w = 0, h = 0;
    mask->viewStore()->viewSize(&w, &h);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 7u);

    const float flat[3][3] = {{1, 2, 0}, {2, 4, 0}, {0, 0, 1}};
    const float nan = std::nanf("");
    const float broken[3][3] = {{1, 0, 0}, {0, nan, 0}, {0, 0, 1}};
    PIX_STORE *store = mask->viewStore();
    for (const auto *m : {&flat, &broken}) {
        mask->perspective(*m, nullptr, TRUE);
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        resetErrorState();
        mask->viewOutline()->viewBBox(outline);
        EXPECT_EQ(outline, FLOAT_BBOX(0, 0, 6, 6));
        EXPECT_EQ(mask->viewStore(), store);
    }
}

// The reduced outline of fast mode is shown in the picture's rubber-band
// layer and taken out of that layer again, even when another picture's
// layer is current by then, or gone.
TEST_F(Mask, ReducedOutlineLeavesTheLayerItWasPutIn)
{
    MASK_TEST_HOST host;
    RBAND_REND_LAYER first, second;
    host.layer = &first;
    std::unique_ptr<MASK> mask(made(4, 4, BBOX(0, 0, 3, 3), LONG_POINT(0, 0)));
    ASSERT_NO_MASK_ERROR();
    host.zoom = 4;
    mask->setZoomFactor(4);
    ASSERT_NO_MASK_ERROR();
    GEOM_COMP *reduced = mask->viewReducedOutline();
    ASSERT_NE(reduced, nullptr);
    EXPECT_NE(mask->viewReducedMask(), nullptr);
    EXPECT_TRUE(first.isInOrdinal(reduced, 1));
    GEOM_COMP *current = nullptr;
    mask->viewShape(&current);
    EXPECT_EQ(current, reduced) << "fast mode works on the reduced copy";

    host.layer = &second;
    host.zoom = 1;
    mask->setZoomFactor(1);
    ASSERT_NO_MASK_ERROR();
    EXPECT_EQ(mask->viewReducedOutline(), nullptr);
    EXPECT_EQ(mask->viewReducedMask(), nullptr);
    EXPECT_FALSE(first.isInOrdinal(reduced, 1));
    EXPECT_TRUE(second.viewShapeList(1) == nullptr || second.viewShapeList(1)->empty());

    // A layer that goes first detaches the outline; the mask then has no
    // layer to take it out of.
    {
        RBAND_REND_LAYER passing;
        host.layer = &passing;
        host.zoom = 2;
        mask->setZoomFactor(2);
        ASSERT_NE(mask->viewReducedOutline(), nullptr);
        EXPECT_TRUE(passing.isInOrdinal(mask->viewReducedOutline(), 1));
    }
    host.layer = &second;
    mask.reset();
    EXPECT_TRUE(second.viewShapeList(1) == nullptr || second.viewShapeList(1)->empty());
    EXPECT_FALSE(errorPending());
}

// While the picture's display updates are suspended only the outline
// moves; otherwise the outline moves and the store stays as it is.
TEST_F(Mask, MovingTheOutlineLeavesTheStore)
{
    MASK_TEST_HOST host;
    std::unique_ptr<MASK> mask(made(4, 4, BBOX(0, 0, 3, 3), LONG_POINT(0, 0)));
    ASSERT_NO_MASK_ERROR();
    PIX_STORE *store = mask->viewStore();
    for (Boolean suspended : {TRUE, FALSE}) {
        host.suspended = suspended;
        BBOX before, after;
        mask->viewOutline()->viewBBox(before);
        mask->moveOutlineBy(3, -2, FALSE);
        ASSERT_NO_MASK_ERROR();
        mask->viewOutline()->viewBBox(after);
        EXPECT_EQ(after, BBOX(before.top - 2, before.left + 3, before.right + 3, before.bottom - 2));
        EXPECT_EQ(mask->viewStore(), store);
    }
}

// While display updates are suspended a resize moves only the outline;
// the pending transform, applied later, resamples the store once.  A
// pending pure translation resamples nothing.
TEST_F(Mask, PendingTransformIsAppliedOnce)
{
    MASK_TEST_HOST host;
    std::unique_ptr<MASK> mask(made(4, 4, BBOX(0, 0, 3, 3), LONG_POINT(0, 0)));
    ASSERT_NO_MASK_ERROR();
    PIX_STORE *store = mask->viewStore();

    host.suspended = TRUE;
    mask->moveOutlineBy(5, 1, TRUE);
    ASSERT_NO_MASK_ERROR();
    host.suspended = FALSE;
    mask->applyPendingTransform();
    ASSERT_NO_MASK_ERROR();
    EXPECT_EQ(mask->viewStore(), store) << "a translation resamples nothing";

    host.suspended = TRUE;
    mask->resizeBy(2.0f, 2.0f, FLOAT_POINT(5.0f, 1.0f), nullptr, TRUE);
    ASSERT_NO_MASK_ERROR();
    EXPECT_EQ(mask->viewStore(), store) << "only the outline while suspended";
    FLOAT_BBOX outline;
    mask->viewOutline()->viewBBox(outline);
    EXPECT_EQ(outline, FLOAT_BBOX(1, 5, 11, 7));
    // Leaving fast mode with the display running applies it.
    host.suspended = FALSE;
    mask->setZoomFactor(1);
    ASSERT_NO_MASK_ERROR();
    EXPECT_NE(mask->viewStore(), store);
    uint32_t w = 0, h = 0;
    mask->viewStore()->viewSize(&w, &h);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 7u);
    PIX_STORE *applied = mask->viewStore();
    mask->applyPendingTransform();
    ASSERT_NO_MASK_ERROR();
    EXPECT_EQ(mask->viewStore(), applied) << "applied once";
}

// In fast mode a resize works on the reduced copies; the full-resolution
// outline follows at once and its store when fast mode ends.
TEST_F(Mask, FastModeResizesTheReducedCopiesFirst)
{
    MASK_TEST_HOST host;
    std::unique_ptr<MASK> mask(made(8, 8, BBOX(0, 0, 7, 7), LONG_POINT(0, 0)));
    ASSERT_NO_MASK_ERROR();
    PIX_STORE *store = mask->viewStore();
    host.zoom = 2;
    mask->resizeBy(2.0f, 2.0f, FLOAT_POINT(0.0f, 0.0f), nullptr, FALSE);
    ASSERT_NO_MASK_ERROR();
    ASSERT_NE(mask->viewReducedOutline(), nullptr);
    FLOAT_BBOX reduced, full;
    mask->viewReducedOutline()->viewBBox(reduced);
    mask->viewOutline()->viewBBox(full);
    EXPECT_EQ(reduced, FLOAT_BBOX(0, 0, 14, 14));
    EXPECT_EQ(full, FLOAT_BBOX(0, 0, 14, 14));
    EXPECT_EQ(mask->viewStore(), store) << "the full-resolution store waits";
    host.zoom = 1;
    mask->setZoomFactor(1);
    ASSERT_NO_MASK_ERROR();
    EXPECT_EQ(mask->viewReducedOutline(), nullptr);
    uint32_t w = 0, h = 0;
    mask->viewStore()->viewSize(&w, &h);
    EXPECT_EQ(w, 15u);
    EXPECT_EQ(h, 15u);
}

// The offset moves towards the other file's by the fraction, in whole
// pixels; the answer says whether it moved.
TEST_F(Mask, InterpolateMovesTheOffsetBetweenKeyFrames)
{
    struct Case {
        int32_t from, to;
        float fraction;
        int32_t expected;
        Boolean changed;
    };
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    const std::vector<Case> cases = {
        {10, 20, 0.5f, 15, TRUE},   {10, 20, 0.0f, 10, FALSE}, {10, 20, 1.0f, 20, TRUE},
        {-10, 20, 0.5f, 5, TRUE},   {20, 10, 0.25f, 17, TRUE}, {lo, hi, 0.5f, 0, TRUE},
        {10, 20, std::nanf(""), 10, FALSE},
    };
    for (const Case &c : cases) {
        KEY_FRAME_FILES frames("mask-frames-");
        NUMBERED_PERS_FILE &a = frames.first();
        NUMBERED_PERS_FILE &b = frames.second();
        MASK *in_a = new MASK(MASK::newArgs());
        in_a->setOffset(LONG_POINT(c.from, 3));
        a.addObject(in_a);
        MASK *in_b = new MASK(MASK::newArgs());
        in_b->setOffset(LONG_POINT(c.to, 3));
        b.addObject(in_b);
        ASSERT_NO_MASK_ERROR();
        ASSERT_EQ(in_a->viewObjectId(), in_b->viewObjectId());
        EXPECT_EQ(in_a->interpolate(&a, &b, c.fraction), c.changed) << c.from << "->" << c.to;
        LONG_POINT offset;
        in_a->viewOffset(offset);
        EXPECT_EQ(offset.x, c.expected) << c.from << "->" << c.to << " at " << c.fraction;
        EXPECT_EQ(offset.y, 3);
        ASSERT_NO_MASK_ERROR();
        // A mask the other file does not hold stays where it is.
        MASK *alone = new MASK(MASK::newArgs());
        alone->setOffset(LONG_POINT(1, 1));
        a.addObject(alone);
        EXPECT_FALSE(alone->interpolate(&a, &b, 0.5f));
        ASSERT_NO_MASK_ERROR();
    }
}

// The key frame is the mask's own copy: the other file may unload.
TEST_F(Mask, KeyFrameOutlivesTheOtherFile)
{
    MEM_PERS_FILE other;
    MASK *there = new MASK(MASK::newArgs());
    there->setOutline(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 2, 30, 40)));
    float *m = nullptr;
    there->viewOutline()->viewTransform(&m);
    m[2] = 7.0f;
    there->storeTree(&other);
    const int32_t id = there->viewObjectId();
    MEM_PERS_FILE here_file;
    MASK *here = new MASK(MASK::newArgs());
    here->setOutline(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 1, 1)));
    here->storeTree(&here_file);
    ASSERT_EQ(here->viewObjectId(), id);

    here->setKeyFrame(&other);
    ASSERT_NO_MASK_ERROR();
    other.unloadObjects();
    ASSERT_NE(here->viewKeyFrameOutline(), nullptr);
    FLOAT_BBOX box;
    here->viewKeyFrameOutline()->viewBBox(box);
    EXPECT_EQ(box, FLOAT_BBOX(1, 2, 30, 40));
    float *mine = nullptr;
    here->viewOutline()->viewTransform(&mine);
    EXPECT_EQ(mine[2], 7.0f) << "the counterpart's transform is taken";
    here_file.unloadObjects();
    EXPECT_FALSE(errorPending());
}

// A key frame rebuilds the mask through a matrix: the key frame's outline
// mapped, its pixels resampled into the new box.  The key frame is the
// mask's own copy, so the other mask may go first.
TEST_F(Mask, KeyFrameRebuildsThroughAMatrix)
{
    std::unique_ptr<MASK> mask(made(2, 2, BBOX(0, 0, 1, 1), LONG_POINT(50, 50)));
    const float moved[3][3] = {{1, 0, 10}, {0, 1, 5}, {0, 0, 1}};
    mask->transformByMatrix(moved);
    ASSERT_NO_MASK_ERROR();
    FLOAT_BBOX box;
    mask->viewOutline()->viewBBox(box);
    EXPECT_EQ(box, FLOAT_BBOX(50, 50, 51, 51)) << "nothing without a key frame";

    {
        std::unique_ptr<MASK> key(made(4, 4, BBOX(0, 0, 3, 3), LONG_POINT(0, 0)));
        mask->takeKeyFrame(key.get());
        ASSERT_NO_MASK_ERROR();
    }
    ASSERT_NE(mask->viewKeyFrameStore(), nullptr);
    mask->transformByMatrix(moved);
    ASSERT_NO_MASK_ERROR();
    mask->viewOutline()->viewBBox(box);
    EXPECT_EQ(box, FLOAT_BBOX(5, 10, 13, 8));
    EXPECT_EQ(valuesOf(mask->viewStore(), BBOX(0, 0, 3, 3)), valuesOf(mask->viewKeyFrameStore(), BBOX(0, 0, 3, 3)));

    const float doubled[3][3] = {{2, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    mask->transformByMatrix(doubled);
    ASSERT_NO_MASK_ERROR();
    mask->viewOutline()->viewBBox(box);
    EXPECT_EQ(box, FLOAT_BBOX(0, 0, 6, 6)) << "from the key frame, not from the last result";
    uint32_t w = 0, h = 0;
    mask->viewStore()->viewSize(&w, &h);
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 7u);

    const float flat[3][3] = {{1, 1, 0}, {1, 1, 0}, {0, 0, 1}};
    PIX_STORE *store = mask->viewStore();
    mask->transformByMatrix(flat);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
    EXPECT_EQ(mask->viewStore(), store);
}

// In a pass the copy made first comes back, filled again with the mask's
// present state (an animation's next key frame may have moved it);
// outside a pass every copy is new.  A copy holds its own store, outline
// and offset.
TEST_F(Mask, DuplicateCopiesStoreOutlineAndOffsetOncePerPass)
{
    MEM_PERS_FILE file;
    MASK *mask = loadedMask(file, LONG_POINT(4, -3), 4, LONG_POINT(5, 6));
    ASSERT_NE(mask, nullptr);
    ASSERT_NO_MASK_ERROR();

    PERS_OBJECT::beginEntityTable(8);
    ATTENUATOR *first = nullptr, *again = nullptr;
    Boolean first_new = FALSE, again_new = TRUE;
    mask->duplicate(nullptr, &first, &first_new);
    mask->setOffset(LONG_POINT(-7, 9));
    mask->duplicate(nullptr, &again, &again_new);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_MASK_ERROR();
    EXPECT_TRUE(first_new);
    EXPECT_FALSE(again_new);
    EXPECT_EQ(again, first);
    MASK *copy = dynamic_cast<MASK *>(first);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->viewStore(), nullptr);
    EXPECT_NE(copy->viewStore(), mask->viewStore());
    EXPECT_EQ(valuesOf(copy->viewStore(), BBOX(0, 0, 3, 3)), valuesOf(mask->viewStore(), BBOX(0, 0, 3, 3)));
    ASSERT_NE(copy->viewOutline(), nullptr);
    EXPECT_NE(copy->viewOutline(), mask->viewOutline());
    BBOX a, b;
    copy->viewOutline()->viewBBox(a);
    mask->viewOutline()->viewBBox(b);
    EXPECT_EQ(a, b);
    LONG_POINT offset;
    copy->viewOffset(offset);
    EXPECT_EQ(offset.x, -7);
    EXPECT_EQ(offset.y, 9);

    ATTENUATOR *outside = nullptr;
    Boolean outside_new = FALSE;
    mask->duplicate(nullptr, &outside, &outside_new);
    ASSERT_NO_MASK_ERROR();
    EXPECT_TRUE(outside_new);
    EXPECT_NE(outside, first);
    delete first;
    delete outside;
    // The file frees only what it stored: the new outline goes here, the
    // temporary store with the session.
    mask->setOutline(nullptr);
    file.unloadObjects();
}

// A copy that cannot be made is deleted, and the pass's table never
// learns of it: a later duplicate makes a new one.
TEST_F(Mask, FailedCopyLeavesNothingInThePass)
{
    MEM_PERS_FILE file;
    MASK *mask = loadedMask(file, LONG_POINT(0, 0), 3, LONG_POINT(0, 0));
    ASSERT_NE(mask, nullptr);
    ASSERT_NO_MASK_ERROR();

    PERS_OBJECT::beginEntityTable(4);
    // Without a session the copy has nowhere to keep its pixels.
    SESSION_SERVICES *services = SESSION_SERVICES::current();
    SESSION_SERVICES::install(nullptr);
    ATTENUATOR *copy = nullptr;
    mask->duplicate(nullptr, &copy);
    SESSION_SERVICES::install(services);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(PERS_OBJECT::entityTableCount(), 0);
    Boolean is_new = FALSE;
    mask->duplicate(nullptr, &copy, &is_new);
    PERS_OBJECT::endEntityTable();
    ASSERT_NO_MASK_ERROR();
    EXPECT_TRUE(is_new);
    ASSERT_NE(copy, nullptr);
    delete copy;
    mask->setOutline(nullptr);
    file.unloadObjects();
}

// The record: the offset's tag, two zero bytes, x and y; slots outline and
// store.
TEST_F(Mask, RecordBytesAndRoundTrip)
{
    MEM_PERS_FILE file;
    MASK *mask = new MASK(MASK::newArgs());
    EXPECT_EQ(mask->viewBodyBytes(), 16);
    EXPECT_EQ(mask->viewAllRefCount(), 2);
    mask->setOffset(LONG_POINT(-2, 0x01020304));
    mask->setOutline(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 2, 3, 4)));
    mask->storeTree(&file);
    ASSERT_NO_MASK_ERROR();
    const int32_t id = mask->viewObjectId();
    const MEM_PERS_FILE::ENTITY &stored = file.entities.at(id);
    EXPECT_EQ(stored.classNumber, MASK_TYPE);
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(stored.data, expected);
    ASSERT_EQ(stored.refs.size(), 2u);
    EXPECT_EQ(stored.refs[0], mask->viewOutline()->viewObjectId());
    EXPECT_EQ(stored.refs[1], 0);

    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NO_MASK_ERROR();
    MASK *again = dynamic_cast<MASK *>(object);
    ASSERT_NE(again, nullptr);
    LONG_POINT offset;
    again->viewOffset(offset);
    EXPECT_EQ(offset.x, -2);
    EXPECT_EQ(offset.y, 0x01020304);
    ASSERT_NE(again->viewOutline(), nullptr);
    EXPECT_EQ(again->viewStore(), nullptr);
    file.unloadObjects();
}

// Records the layout table calls older are widened; records too short for
// a mask or holding a stranger in a slot are refused.
TEST_F(Mask, OlderRecordWidensAndDamagedRecordsAreRefused)
{
    {
        MEM_PERS_FILE file;
        giveOlderLayout(file, MASK_TYPE, 4, 0);
        PERS_OBJECT *object = nullptr;
        const int32_t id = file.putEntity(MASK_TYPE, {}, {});
        file.viewObject(id, &object);
        ASSERT_NO_MASK_ERROR();
        MASK *mask = dynamic_cast<MASK *>(object);
        ASSERT_NE(mask, nullptr);
        LONG_POINT offset(5, 5);
        mask->viewOffset(offset);
        EXPECT_EQ(offset.x, 0);
        EXPECT_EQ(offset.y, 0);
        EXPECT_EQ(mask->viewOutline(), nullptr);
        file.unloadObjects();
    }
    expectRefusedAsDamage(MASK_TYPE, std::vector<unsigned char>(12, 0), 2,
                          {{"a body longer than a mask's", std::vector<unsigned char>(40, 0), {0, 0}},
                           {"a mask in the outline slot", std::vector<unsigned char>(12, 0), {-1, 0}},
                           {"a mask in the store slot", std::vector<unsigned char>(12, 0), {0, -1}}});
    resetErrorState();
}

} // namespace
