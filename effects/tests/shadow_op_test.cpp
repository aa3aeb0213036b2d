// The shadow of a region: where it falls and how far it reaches, how it
// refits to the outline's size, its angles, key frames and record, and
// painted over a real picture with the region put back as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effects/shadow_op.h"
#include "effects/tests/current_picture_fixtures.h"
#include "effects/tests/distortion_fixtures.h"
#include "effects/tests/op_fixtures.h"
#include "effects/tests/picture_fixtures.h"
#include "foundation/ty_path.h"
#include "foundation/byte_fields.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/geom_comp.h"
#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"

namespace {

RECTANGLE *shadowRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return new RECTANGLE(LONG_POINT(left, top), LONG_POINT(right, bottom), RECTANGLE::newArgs());
}

BBOX outlineBoxOf(GEOM_COMP *shape)
{
    BBOX box;
    shape->viewBBox(box);
    return box;
}

SHADOW_SETTINGS shadowOf(float distance, float angle, float softness = 0.0f, uint8_t inner = 0)
{
    SHADOW_SETTINGS s;
    s.distance = distance;
    s.angle = angle;
    s.softness = softness;
    s.innerShadow = inner;
    return s;
}

class ShadowOp : public PictureEffectTest {};

} // namespace

// Distance 0 covers the outline's box; angle 0 throws the shadow left,
// pi/2 down; softness grows the box by (s + 1) / 2 on every side; an inner
// shadow keeps the outline's box; the reach beyond the region is the
// larger displacement plus the softness's half.
TEST_F(ShadowOp, BoxFollowsDistanceAngleAndSoftness)
{
    REGION region(shadowRect(10, 20, 50, 40), REGION::newArgs());
    const BBOX o = outlineBoxOf(region.viewShape());
    const struct {
        const char *name;
        SHADOW_SETTINGS s;
        BBOX box;
        int32_t reach;
    } cases[] = {
        {"distance 0", shadowOf(0.0f, 1.0f), o, 0},
        {"angle 0 left", shadowOf(5.0f, 0.0f), BBOX(o.top, o.left - 5, o.right - 5, o.bottom), 5},
        {"angle pi/2 down", shadowOf(5.0f, 1.5707964f), BBOX(o.top + 5, o.left, o.right, o.bottom + 5), 5},
        {"softness 3", shadowOf(0.0f, 0.0f, 3.0f), BBOX(o.top - 2, o.left - 2, o.right + 2, o.bottom + 2), 2},
        {"inner", shadowOf(5.0f, 0.0f, 3.0f, 1), o, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SHADOW_OP op;
        op.setShadow(c.s, nullptr, region.viewShape());
        BBOX box;
        op.viewShadowBBox(&region, box);
        EXPECT_EQ(box, c.box);
        op.setRef(1, &region);
        int16_t extra = 9;
        int32_t reach = -1, spare = 9;
        op.viewRenderedBBox(box, &extra, &reach, &spare);
        op.setRef(1, nullptr);
        EXPECT_EQ(box, c.box);
        EXPECT_EQ(extra, 0);
        EXPECT_EQ(spare, 0);
        if (!c.s.innerShadow) {
            EXPECT_EQ(reach, c.reach);
        }
    }
}

// Refitting to an outline: the lesser ratio of the boxes scales distance
// and softness; a positive value never drops below 1, the distance stops
// at 250; a rotation and an empty reference box keep the stored values.
TEST_F(ShadowOp, FitsDistanceAndSoftnessToTheOutline)
{
    const std::unique_ptr<GEOM_COMP> reference(shadowRect(0, 0, 100, 100));
    const BBOX r = outlineBoxOf(reference.get());
    const int32_t rw = r.right - r.left + 1;
    const struct {
        const char *name;
        float distance, softness;
        int32_t w, h;
        int16_t change;
        bool emptyReference;
        float fittedDistance, fittedSoftness;
    } cases[] = {
        {"twice as wide keeps", 8.0f, 6.0f, 2 * rw, rw, 0, false, 8.0f, 6.0f},
        {"a tenth: 0.4 -> 1", 4.0f, 2.0f, rw / 10, rw / 10, 3, false, 1.0f, 1.0f},
        {"three times: 300 -> 250", 100.0f, 100.0f, 3 * rw, 3 * rw, 3, false, 250.0f, 250.0f},
        {"twice", 8.0f, 0.0f, 2 * rw, 2 * rw, 3, false, 16.0f, 0.0f},
        {"rotation keeps", 8.0f, 6.0f, rw / 2, rw / 2, 1, false, 8.0f, 6.0f},
        {"empty reference keeps", 8.0f, 6.0f, rw / 2, rw / 2, 3, true, 8.0f, 6.0f},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SHADOW_OP op;
        op.setShadow(shadowOf(c.distance, 0.0f, c.softness), nullptr, reference.get());
        if (c.emptyReference)
            op.setReferenceBox(0, 0, -1, -1);
        // A rectangle whose box is w x h (its corners span one pixel less or
        // more than its box, as the reference's do).
        const std::unique_ptr<GEOM_COMP> sized(shadowRect(5, 5, 5 + c.w - (rw - 100), 5 + c.h - (rw - 100)));
        op.setLastChange(c.change);
        op.fitToShape(sized.get());
        EXPECT_FLOAT_EQ(op.viewFittedDistance(), c.fittedDistance);
        EXPECT_FLOAT_EQ(op.viewFittedSoftness(), c.fittedSoftness);
        SHADOW_SETTINGS kept;
        op.viewShadow(&kept, nullptr);
        EXPECT_EQ(kept.distance, c.distance);
        EXPECT_EQ(kept.softness, c.softness);
    }
}

// Angles are kept in (-pi, pi]; key frames turn the shorter way round.
TEST_F(ShadowOp, AnglesAreNormalisedAndInterpolatedTheShortWay)
{
    const struct {
        float given, stored;
    } cases[] = {{7.0f, float(std::fmod(7.0, 6.283185307179586))},
                 {3.2f, float(3.2f - 6.2831855f)},
                 {-3.5f, float(-3.5f + 6.2831855f)},
                 {-3.1415927f, float(-3.1415927f + 6.2831855f)},
                 {1.0f, 1.0f}};
    for (const auto &c : cases) {
        SHADOW_OP op;
        op.setShadow(shadowOf(1.0f, c.given), nullptr, nullptr);
        SHADOW_SETTINGS s;
        op.viewShadow(&s, nullptr);
        EXPECT_FLOAT_EQ(s.angle, c.stored) << c.given;
    }
    const auto made = [](float angle, float distance, float softness) {
        auto *op = new SHADOW_OP();
        op->setShadow(shadowOf(distance, angle, softness), nullptr, nullptr);
        return op;
    };
    SHADOW_OP *first = made(3.0f, 10.0f, 2.0f);
    inKeyFrameFiles(temp, first, made(-3.0f, 20.0f, 6.0f), [&](NUMBERED_PERS_FILE &from, NUMBERED_PERS_FILE &to) {
        EXPECT_TRUE(first->interpolate(&from, &to, 0.5f));
        SHADOW_SETTINGS s;
        first->viewShadow(&s, nullptr);
        EXPECT_NEAR(std::fabs(s.angle), 3.14159265f, 1e-5f);
        EXPECT_FLOAT_EQ(s.distance, 15.0f);
        EXPECT_FLOAT_EQ(s.softness, 4.0f);
        EXPECT_FLOAT_EQ(first->viewFittedDistance(), 15.0f);
    });
}

// The record byte for byte, read back; copies and comparison; an older
// record's whole softness read as a float; a stored distance that is not
// a number refused.
TEST_F(ShadowOp, RecordCopiesAndOlderRecords)
{
    const std::unique_ptr<GEOM_COMP> outline(shadowRect(3, 4, 30, 40));
    const BBOX o = outlineBoxOf(outline.get());
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1.0f, 0.0f, 0.0f);
    auto *op = new SHADOW_OP();
    SHADOW_SETTINGS s = shadowOf(7.5f, 0.25f, 3.0f, 1);
    s.opacity = 0.5f;
    s.customColor = 1;
    op->setShadow(s, &red, outline.get());
    EXPECT_EQ(op->viewKind(), SHADOW_OP_KIND);
    EXPECT_EQ(op->viewBodyBytes(), SHADOW_OP_BODY_BYTES);
    EXPECT_EQ(op->viewAllRefCount(), 6);

    SHADOW_OP copy;
    EXPECT_FALSE(copy.isEquivalent(op));
    op->_copyTo(&copy);
    EXPECT_TRUE(copy.isEquivalent(op));
    EXPECT_EQ(copy.viewReferenceBox(), o);
    EXPECT_EQ(copy.viewFittedDistance(), 7.5f);
    BRED_OP *dup = nullptr;
    op->duplicate(nullptr, &dup);
    ASSERT_NE(dup, nullptr);
    std::unique_ptr<BRED_OP> owned(dup);
    EXPECT_TRUE(op->isEquivalent(dup));

    MEM_PERS_FILE file;
    const int32_t id = storedAndUnloaded(file, op);
    const std::vector<unsigned char> &data = file.entities[id].data;
    ASSERT_EQ(data.size(), size_t(SHADOW_OP_BODY_BYTES - 4));
    const auto at = [&](int32_t offset) { return data.data() + offset - 4; };
    EXPECT_EQ(getFloat(at(SHADOW_OP_DISTANCE_AT), 0), 7.5f);
    EXPECT_EQ(getFloat(at(SHADOW_OP_ANGLE_AT), 0), 0.25f);
    EXPECT_EQ(getInt32(at(SHADOW_OP_LEGACY_SOFTNESS_AT), 0), 0);
    EXPECT_EQ((std::vector<int32_t>{getInt32(at(216), 0), getInt32(at(220), 0), getInt32(at(224), 0),
                                    getInt32(at(228), 0)}),
              (std::vector<int32_t>{o.top, o.left, o.right, o.bottom}));
    EXPECT_EQ(*at(SHADOW_OP_CUSTOM_COLOR_AT), 1);
    EXPECT_EQ(*at(SHADOW_OP_INNER_AT), 1);
    EXPECT_EQ(getFloat(at(SHADOW_OP_SOFTNESS_AT), 0), 3.0f);
    EXPECT_EQ(getFloat(at(196), 0), 0.5f);
    PERS_OBJECT *loaded = nullptr;
    file.viewObject(id, &loaded);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *back = dynamic_cast<SHADOW_OP *>(loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isEquivalent(&copy));
    EXPECT_EQ(back->viewFittedSoftness(), 3.0f);
    file.unloadObjects();

    {
        MEM_PERS_FILE older;
        auto *legacy = new SHADOW_OP();
        const int32_t legacy_id = storedAndUnloaded(older, legacy);
        useLayout(older, {{SHADOW_OP_TYPE, 236, 6}});
        auto &record = older.entities[legacy_id];
        record.data.resize(232);
        record.size = 232;
        putInt32(record.data.data(), SHADOW_OP_LEGACY_SOFTNESS_AT - 4, 4);
        PERS_OBJECT *read = nullptr;
        older.viewObject(legacy_id, &read);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        SHADOW_SETTINGS widened;
        dynamic_cast<SHADOW_OP *>(read)->viewShadow(&widened, nullptr);
        EXPECT_EQ(widened.softness, 4.0f);
        older.unloadObjects();
    }
    expectOpRecordRefused(new SHADOW_OP(), SHADOW_OP_DISTANCE_AT, 0x7FC00000u);
}

namespace {

class ShadowOnPicture : public PictureEffectTest {};

} // namespace

// A drop shadow 5 to the left fills the region's outline moved 5 left; an
// inner shadow of distance 0 and a picture without a region paint
// nothing.  Every run puts the region's outline, position and softness
// back and leaves the record byte for byte as it was.
TEST_F(ShadowOnPicture, PaintsTheShadowAndPutsTheRegionBack)
{
    const struct {
        const char *name;
        bool withRegion;
        SHADOW_SETTINGS s;
        BBOX painted;
    } cases[] = {
        {"drop shadow left", true, shadowOf(5.0f, 0.0f), BBOX(10, 15, 34, 29)},
        {"drop shadow down", true, shadowOf(4.0f, 1.5707964f), BBOX(14, 20, 39, 33)},
        {"inner shadow left", true, shadowOf(5.0f, 0.0f, 0.0f, 1), BBOX(10, 35, 39, 29)},
        {"inner shadow of distance 0", true, shadowOf(0.0f, 0.0f, 0.0f, 1), BBOX(0, 0, -1, -1)},
        {"no region", false, shadowOf(5.0f, 0.0f), BBOX(0, 0, -1, -1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH path(temp.path(std::string(c.name) + ".tsy").c_str());
        PICTURE *picture = greyPicture(&path);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        CURRENT_PICTURE_HOST host(picture);
        host.install();
        REGION *region = new REGION(shadowRect(20, 10, 40, 30), REGION::newArgs());
        GEOM_COMP *outline = region->viewShape();
        const BBOX before = outlineBoxOf(outline);
        if (c.withRegion)
            picture->addRegion(region, FALSE);
        RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        red.setRGB(1.0f, 0.0f, 0.0f);
        SHADOW_OP op;
        op.setShadow(c.s, &red, outline);
        op.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
        const std::vector<unsigned char> record(op.viewBody(), op.viewBody() + SHADOW_OP_BODY_BYTES);
        picture->softCommit();
        op.replayOn(picture);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        resetErrorState();
        EXPECT_EQ(pictureReds(*picture), redsWithin(c.painted, 255));
        EXPECT_EQ(region->viewShape(), outline);
        EXPECT_EQ(outlineBoxOf(outline), before);
        EXPECT_EQ(region->viewSoftness(), 0);
        EXPECT_EQ(std::vector<unsigned char>(op.viewBody(), op.viewBody() + SHADOW_OP_BODY_BYTES), record);
        host.uninstall();
        picture->close(FALSE);
        resetErrorState();
        delete picture;
        if (!c.withRegion)
            delete region;
    }
}

// With softness the region is softened for the run only; the middle of the
// moved outline is painted and the region comes back unsoftened.
TEST_F(ShadowOnPicture, SoftShadowPutsTheSoftnessBack)
{
    TY_PATH path(temp.path("soft.tsy").c_str());
    PICTURE *picture = greyPicture(&path);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    CURRENT_PICTURE_HOST host(picture);
    host.install();
    REGION *region = new REGION(shadowRect(20, 10, 40, 30), REGION::newArgs());
    region->setSoftness(2);
    GEOM_COMP *outline = region->viewShape();
    const BBOX before = outlineBoxOf(outline);
    picture->addRegion(region, FALSE);
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1.0f, 0.0f, 0.0f);
    SHADOW_OP op;
    op.setShadow(shadowOf(6.0f, 0.0f, 4.0f), &red, outline);
    op.setParts(nullptr, GRAPHIST_GI_OP::globalFillInterp());
    picture->softCommit();
    op.replayOn(picture);
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    const std::vector<int> reds = pictureReds(*picture);
    EXPECT_EQ(reds[20 * 64 + 24], 255);
    EXPECT_EQ(reds[20 * 64 + 60], 102);
    EXPECT_EQ(region->viewSoftness(), 2);
    EXPECT_EQ(region->viewShape(), outline);
    EXPECT_EQ(outlineBoxOf(outline), before);
    EXPECT_EQ(op.viewFittedSoftness(), 4.0f);
    host.uninstall();
    picture->close(FALSE);
    resetErrorState();
    delete picture;
}

// The region refits the shadow it carries after its transforms: a scale by
// two doubles the painted distance and softness; a turn paints the stored
// values again; the record keeps the stored ones throughout.
TEST_F(ShadowOnPicture, TheRegionRefitsItsShadow)
{
    REGION region(shadowRect(20, 10, 60, 50), REGION::newArgs());
    SHADOW_OP op;
    op.setShadow(shadowOf(6.0f, 0.0f, 3.0f), nullptr, region.viewShape());
    region.setShadowOp(&op);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    auto *held = dynamic_cast<SHADOW_OP *>(region.viewShadowOp());
    ASSERT_NE(held, nullptr);
    region.scaleWithOutline(2.0f, 2.0f, FLOAT_POINT(20.0f, 10.0f), nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NEAR(held->viewFittedDistance(), 12.0f, 0.5f);
    EXPECT_NEAR(held->viewFittedSoftness(), 6.0f, 0.25f);
    region.rotateWithOutline(0.5f, FLOAT_POINT(40.0f, 30.0f), nullptr);
    EXPECT_EQ(held->viewFittedDistance(), 6.0f);
    EXPECT_EQ(held->viewFittedSoftness(), 3.0f);
    SHADOW_SETTINGS stored;
    held->viewShadow(&stored, nullptr);
    EXPECT_EQ(stored.distance, 6.0f);
    EXPECT_EQ(stored.softness, 3.0f);
}
