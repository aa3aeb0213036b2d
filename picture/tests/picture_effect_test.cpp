// The effect entry point of a picture: the area an effect covers, its
// pixel type and opacity, and what a suspended picture does instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "picture/op_bases/picture_effect.h"
#include "picture/tests/quiet_picture_effect.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/render_layers/region_layer.h"
#include "picture/tests/history_picture.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// An area interpreter whose operation box is its shape's box; it hands
// out the box's rows within the region of interest, fully covered.
class BOX_INTERP : public GEOM_INTERP {
public:
    explicit BOX_INTERP(int32_t kind_code = 800) : GEOM_INTERP(newPersArgs(31, 4, 4)) { kind = kind_code; }
    void setShape(GEOM_COMP *given) override { shape = given; }
    void viewOpBBox(BBOX &box) override
    {
        box = BBOX();
        if (shape == nullptr)
            return;
        FLOAT_BBOX f;
        shape->viewBBox(f);
        box = BBOX(int32_t(f.top), int32_t(f.left), int32_t(f.right), int32_t(f.bottom));
    }
    void initForInterpreting(int32_t) override {}
    void setROI(const BBOX &given) override { roi = given; }
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        BBOX box;
        viewOpBBox(box);
        for (int32_t y = std::max(box.top, roi.top); y <= std::min(box.bottom, roi.bottom); ++y) {
            const int32_t left = std::max(box.left, roi.left), right = std::min(box.right, roi.right);
            if (left > right)
                break;
            PIX_ROW *row = nullptr;
            Boolean full = FALSE;
            list->addPixRow(left, y, right - left + 1, &row, full);
            std::memset(row->viewData(), 255, size_t(right - left + 1) * size_t(row->viewPixelStep()));
        }
        *complete = TRUE;
    }
    BBOX roi;
};

// Sets the first colour byte of every pixel of its box to 7.
class MARK_EFFECT : public QUIET_PICTURE_EFFECT {
public:
    void initEffect(PIX_STORE *, Otype) override { ++inits; }
    void endEffect() override { prepared = false; }
    // Takes the box; the effect now holds work of its own until it ends.
    void setAttributes(const BBOX &region, const BBOX &second, Boolean, Boolean) override
    {
        box = region;
        regionBox = second;
        prepared = true;
        if (failAt == FAIL_AT_ATTRIBUTES)
            reportError(-1, "refused", "MARK_EFFECT::setAttributes");
    }
    void applyToStore(PIX_STORE *store) override
    {
        for (int32_t y = box.top; y <= box.bottom; ++y)
            for (int32_t x = box.left; x <= box.right; ++x) {
                PAGE *page = nullptr;
                store->editPage((y / 32) * 2 + x / 32, &page);
                page->data[((y % 32) * 32 + x % 32) * 4 + 1] = 7;
                store->freePage(page);
            }
    }
    void cleanUp() override { ++cleanUps; }
    // On the direct road the marked pixels go through the picture's update
    // pass as whole pixels.
    void applyToPicture(PICTURE *picture) override
    {
        if (failAt == FAIL_IN_APPLYING) {
            // As an effect that fails part of the way: it has not ended.
            reportError(-1, "refused", "MARK_EFFECT::applyToPicture");
            return;
        }
        const size_t count = size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1);
        std::vector<char> buffer(count * 4);
        for (size_t i = 0; i < count; ++i)
            std::memcpy(&buffer[i * 4], "\xff\x07\x07\x07", 4);
        picture->update(buffer.data(), box, -2);
    }
    // Along a shape the effect marks the runs it is given.
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found; list->viewNextVec(&vec, &found))
            for (int32_t i = 0; i < vec->viewCount(); ++i)
                std::memcpy(vec->viewData() + ptrdiff_t(i) * vec->viewPixelStep(), "\xff\x07\x07\x07", 4);
    }
    enum FAIL_AT { NO_FAILURE, FAIL_AT_ATTRIBUTES, FAIL_IN_APPLYING };
    BBOX box;
    BBOX regionBox;
    int inits = 0;
    int cleanUps = 0;
    bool prepared = false;
    FAIL_AT failAt = NO_FAILURE;
};

class PictureEffect : public HistoryPictureTest {
protected:
    // How many pixels of the work store the effect marked.
    int32_t marked()
    {
        int32_t n = 0;
        for (int32_t p = 0; p < 4; ++p) {
            PAGE *page = nullptr;
            work->viewPage(p, &page);
            for (int32_t i = 0; i < 32 * 32; ++i)
                n += page->data[i * 4 + 1] == 7 ? 1 : 0;
            work->freePage(page);
        }
        return n;
    }
    void apply(GEOM_COMP *shape, float opacity = 1.0f, GEOM_INTERP *interp = nullptr)
    {
        GEOM_COMP *area = nullptr;
        picture->applyEffectToArea(interp != nullptr ? interp : &interpreter, shape, 0, OTYPE_RGBA, &effect, opacity,
                                   0, &area, nullptr);
    }
    BOX_INTERP interpreter;
    MARK_EFFECT effect;
};

TEST_F(PictureEffect, RenderTypesOutsideThreeToElevenAreThePicturesOwn)
{
    const Otype given[] = {2, 3, 11, 12, 0};
    const Otype expected[] = {OTYPE_RGBA, 3, 11, OTYPE_RGBA, OTYPE_RGBA};
    for (int i = 0; i < 5; ++i) {
        picture->setRenderPixType(given[i]);
        EXPECT_EQ(picture->viewRenderPixType(), expected[i]) << given[i];
    }
}

TEST_F(PictureEffect, OpacityBecomesATruncatedLevelAndOutOfRangeValuesTheirNearestEnd)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float given[] = {0.5f, 1.0f, 0.0f, 0.999f, -0.2f, 3.0f, nan, inf, -inf};
    const int32_t expected[] = {127, 255, 0, 254, 0, 255, 0, 255, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(PICTURE::opacityLevel(given[i]), expected[i]) << given[i];
}

TEST_F(PictureEffect, WithoutASelectionTheEffectCoversTheWholePicture)
{
    apply(nullptr, 0.5f);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(picture->viewEffectOpacity(), 127);
    effect.cleanUps = 0;
    apply(nullptr, 1.0f);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(marked(), 64 * 64);
    BBOX changed;
    picture->viewChangedArea(&changed);
    EXPECT_EQ(changed, BBOX(0, 0, 63, 63));
    EXPECT_EQ(effect.cleanUps, 1);
}

// An effect applied directly is ended afterwards, whether it succeeded or
// failed part of the way: an effect kept for later (a menu's prototype)
// must not go on holding its work, which may be a scratch store of the
// session.
TEST_F(PictureEffect, ADirectEffectIsEndedAfterItsApplicationAndAfterAFailure)
{
    const struct {
        const char *name;
        MARK_EFFECT::FAIL_AT failAt;
    } cases[] = {{"succeeds", MARK_EFFECT::NO_FAILURE},
                 {"fails at its attributes", MARK_EFFECT::FAIL_AT_ATTRIBUTES},
                 {"fails in applying", MARK_EFFECT::FAIL_IN_APPLYING}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        effect.failAt = c.failAt;
        apply(nullptr);
        EXPECT_EQ(errorPending(), c.failAt != MARK_EFFECT::NO_FAILURE);
        clearError();
        EXPECT_FALSE(effect.prepared);
    }
}

TEST_F(PictureEffect, AShapeLimitsTheAreaToItsBoxClippedToThePicture)
{
    PIC_TEST_SHAPE shape(FLOAT_BBOX(60, 50, 90, 70));
    apply(&shape);
    ASSERT_NO_PICTURE_ERROR();
    BBOX box;
    picture->viewRenderBBox(&box);
    EXPECT_EQ(box, BBOX(60, 50, 63, 63));
    EXPECT_EQ(marked(), 4 * 14);
    // A box outside the picture: the effect is not even initialised.
    PIC_TEST_SHAPE outside(FLOAT_BBOX(100, 100, 120, 120));
    const int inits = effect.inits;
    apply(&outside);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(effect.inits, inits);
}

TEST_F(PictureEffect, ASuspendedPictureCollectsTheAreaAndRendersNothing)
{
    picture->suspendUpdate();
    PIC_TEST_SHAPE shape(FLOAT_BBOX(10, 20, 30, 40));
    apply(&shape);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(marked(), 0);
    EXPECT_EQ(effect.inits, 0);
    EXPECT_EQ(pendingBox(), BBOX(10, 20, 30, 40));
    // A region interpreter without regions applies nothing.
    BOX_INTERP regions(802);
    apply(nullptr, 1.0f, &regions);
    EXPECT_EQ(pendingBox(), BBOX(10, 20, 30, 40));
}

// An effect applied directly while the region layer holds regions covers
// only what the region mask lets through: the area it is handed is the
// regions' bounding shape, and the update pass lays its pixels in through
// the mask (a pixel the mask covers by 0 stays as it was).
TEST_F(PictureEffect, ADirectEffectKeepsToTheRegionMask)
{
    for (int32_t p = 0; p < 4; ++p) {
        PAGE *page = nullptr;
        mask->editPage(p, &page);
        for (int32_t i = 0; i < 32 * 32; ++i) {
            const int32_t x = (p % 2) * 32 + i % 32;
            std::memset(page->data + i * 4, x < 40 ? 0 : 255, 4);
        }
        mask->freePage(page);
    }
    REGION region(new PIC_TEST_SHAPE(FLOAT_BBOX(0, 0, 63, 63)), REGION::newArgs());
    REGION_LAYER *layer = picture->viewRegionLayer();
    layer->addRegionDeferred(&region);
    // The mask is the fixture's own, not computed from the region.
    picture->viewRegionRoot()->setRegionLayerStale(FALSE);
    ASSERT_NO_PICTURE_ERROR();
    apply(nullptr, 1.0f);
    layer->forgetAllRegions();
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_EQ(marked(), 24 * 64) << "only the columns the mask covers";
    EXPECT_EQ(effect.cleanUps, 1);
}

// While the region layer holds regions, an effect is handed their box as
// the box it works on (a flip or a turn of a lens happens about the lens's
// middle), unless asked for the whole picture; without regions the frame.
TEST_F(PictureEffect, AnEffectIsHandedTheRegionsBoxUnlessAskedForTheWholePicture)
{
    REGION region(new PIC_TEST_SHAPE(FLOAT_BBOX(10, 20, 30, 40)), REGION::newArgs());
    REGION_LAYER *layer = picture->viewRegionLayer();
    const struct {
        const char *name;
        bool regions;
        uint8_t wholePicture;
        BBOX handed;
    } cases[] = {{"regions", true, 0, BBOX(10, 20, 30, 40)},
                 {"regions, whole picture asked", true, 1, BBOX(0, 0, 64, 64)},
                 {"no regions", false, 0, BBOX(0, 0, 64, 64)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.regions)
            layer->addRegionDeferred(&region);
        picture->viewRegionRoot()->setRegionLayerStale(FALSE);
        GEOM_COMP *area = nullptr;
        picture->applyEffectToArea(&interpreter, nullptr, c.wholePicture, OTYPE_RGBA, &effect, 1.0f, 0, &area,
                                   nullptr);
        if (c.regions)
            layer->forgetAllRegions();
        ASSERT_NO_PICTURE_ERROR();
        EXPECT_EQ(effect.regionBox, c.handed);
    }
}

} // namespace
