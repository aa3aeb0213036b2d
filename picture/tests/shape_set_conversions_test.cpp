// Outline sets made into regions and lenses, border bands made into
// lenses, and a lens's outline made into a set.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/persd_array.h"
#include "foundation/tests/test_session.h"
#include "geometry/analytic_shape.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/shape_set_conversions.h"
#include "picture/tests/picture_object_doubles.h"
#include "shapesets/loop_list.h"
#include "shapesets/shape_set_cal.h"

namespace {

class ShapeSetConversions : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        registerPictureTestTypes();
    }
    void TearDown() override { resetErrorState(); }
};

// A session whose anti-alias preference the test sets.
class PREFERENCE_SESSION : public TEST_SESSION {
public:
    Boolean viewAntialias() const override { return antialias; }
    Boolean antialias = TRUE;
};

// Records what makeIntoALens asks of the picture, owning the regions it
// takes over; its region layer can be made to refuse.
class CONVERSION_HOST : public LENS_HOST {
public:
    ~CONVERSION_HOST() override
    {
        for (REGION *r : layer)
            delete r;
    }
    void addRegion(REGION *region, Boolean update) override
    {
        if (refuse) {
            reportOutOfMemory("CONVERSION_HOST::addRegion");
            return;
        }
        layer.push_back(region);
        updates.push_back(update);
    }
    void addLens(REGION *region) override { lenses.push_back(region); }
    std::vector<REGION *> layer, lenses;
    std::vector<Boolean> updates;
    bool refuse = false;
};

std::unique_ptr<RECTANGLE> square(int32_t left, int32_t top, int32_t side)
{
    return std::make_unique<RECTANGLE>(LONG_POINT(left, top), LONG_POINT(left + side, top + side),
                                       RECTANGLE::newArgs());
}

// The per-loop point counts of a region's outline.
std::vector<uint32_t> loopSizes(REGION *region)
{
    auto *shape = dynamic_cast<ANALYTIC_SHAPE *>(region->viewShape());
    EXPECT_NE(shape, nullptr);
    std::vector<uint32_t> out;
    if (shape == nullptr)
        return out;
    uint32_t count = 0;
    PERSD_ARRAY *sizes = nullptr;
    shape->viewNumPtsOfLoops(count, &sizes);
    for (uint32_t i = 0; i < count && sizes != nullptr; ++i)
        out.push_back(reinterpret_cast<const uint32_t *>(sizes->viewData())[i]);
    return out;
}

// A square with a square hole as one set: two loops of four lines.
std::unique_ptr<SHAPE_SET_CAL> squareWithHole()
{
    auto outer = square(0, 0, 40), inner = square(10, 10, 20);
    SHAPE_SET_CAL a(outer.get()), b(inner.get());
    return std::unique_ptr<SHAPE_SET_CAL>(a.minus(&b));
}

TEST_F(ShapeSetConversions, RegionOverTheSetsShapeIsAppended)
{
    for (const Boolean preference : {TRUE, FALSE}) {
        PREFERENCE_SESSION session;
        session.antialias = preference;
        REGION_LIST list(REGION_LIST::newArgs());
        auto set = squareWithHole();
        ASSERT_NE(set, nullptr);
        makeIntoARegion(*set, &list);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel];
        ASSERT_EQ(list.viewCount(), 1);
        REGION *region = nullptr;
        list.viewAt(0, &region);
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(loopSizes(region), (std::vector<uint32_t>{4, 4}));
        FLOAT_BBOX box;
        region->viewBBox(box);
        EXPECT_EQ(box, set->viewBBox()) << "the outline's box comes from its points";
        EXPECT_EQ(region->viewShape()->isAntiAliased(), preference);
        EXPECT_EQ(region->viewShape()->viewSubSampling(), preference ? 4 : 1);
        list.viewAt(0, &region);
        list.removeAll();
        delete region;
    }
}

TEST_F(ShapeSetConversions, EmptySetsMakeNothingAndBadTargetsAreRefused)
{
    SHAPE_SET_CAL empty;
    REGION_LIST list(REGION_LIST::newArgs());
    CONVERSION_HOST host;
    makeIntoARegion(empty, &list);
    makeIntoALens(empty, &host);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(list.viewCount(), 0);
    EXPECT_TRUE(host.layer.empty());
    EXPECT_TRUE(host.lenses.empty());

    auto set = squareWithHole();
    makeIntoARegion(*set, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    clearError();
    makeIntoALens(*set, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    clearError();
}

// One region goes to the region layer (with an update) and becomes one
// lens; a layer that refuses it leaves no lens and nothing behind.
TEST_F(ShapeSetConversions, LensIsMadeFromOneNewRegion)
{
    auto set = squareWithHole();
    CONVERSION_HOST host;
    makeIntoALens(*set, &host);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(host.layer.size(), 1u);
    EXPECT_EQ(host.updates[0], TRUE);
    ASSERT_EQ(host.lenses.size(), 1u);
    EXPECT_EQ(host.lenses[0], host.layer[0]);
    EXPECT_EQ(loopSizes(host.layer[0]), (std::vector<uint32_t>{4, 4}));

    CONVERSION_HOST refusing;
    refusing.refuse = true;
    makeIntoALens(*set, &refusing);
    EXPECT_EQ(errorCode[errorLevel], ERR_OUT_OF_MEMORY);
    clearError();
    EXPECT_TRUE(refusing.lenses.empty());
}

// The band around a square is two loops; crossed widths make no lens and
// are no error.
TEST_F(ShapeSetConversions, BorderLensHoldsTheBand)
{
    struct CASE {
        float inner, outer;
        size_t lenses;
        size_t loops;
    };
    const CASE cases[] = {{2.0f, 5.0f, 1, 2}, {5.0f, 2.0f, 0, 0}, {3.0f, 3.0f, 1, 1}};
    for (const CASE &c : cases) {
        auto shape = square(0, 0, 40);
        SHAPE_SET_CAL set(shape.get());
        CONVERSION_HOST host;
        makeBorderLens(set, &host, c.inner, c.outer);
        ASSERT_FALSE(errorPending()) << c.inner << " " << c.outer;
        ASSERT_EQ(host.lenses.size(), c.lenses) << c.inner << " " << c.outer;
        if (c.lenses == 0)
            continue;
        EXPECT_EQ(loopSizes(host.lenses[0]).size(), c.loops) << c.inner << " " << c.outer;
        FLOAT_BBOX box;
        host.lenses[0]->viewBBox(box);
        EXPECT_NEAR(box.left, -c.outer, 0.5f);
        EXPECT_NEAR(box.right, 40.0f + c.outer, 1.5f);
    }
}

// A lens's outline becomes the set's loops, replacing any it had; a lens
// without an outline is refused and leaves the set empty.
TEST_F(ShapeSetConversions, SetTakesTheLensOutline)
{
    // A lens leaves its region (and the region its outline) to the caller.
    std::unique_ptr<REGION> region(new REGION(square(5, 6, 20).release(), REGION::newArgs()));
    LENS lens(region.get(), LENS::newArgs());
    ASSERT_FALSE(errorPending());
    auto other = square(100, 100, 3);
    SHAPE_SET_CAL set(other.get());
    setShapeByALens(set, &lens);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(set.loop_list_ptr, nullptr);
    EXPECT_EQ(set.loopCount(), 1);
    EXPECT_EQ(set.total_elmt_count, 4);
    EXPECT_EQ(set.viewShapeType(), 900);
    const FLOAT_BBOX box = set.viewBBox();
    EXPECT_EQ(box.left, 5.0f);
    EXPECT_EQ(box.top, 6.0f);
    EXPECT_EQ(box.right, 25.0f);
    EXPECT_EQ(box.bottom, 26.0f);
    // The loops belong to this set, not to a temporary one.
    GEOM_COMP *made = nullptr;
    set.makeIntoAShape(&made);
    ASSERT_NE(made, nullptr);
    delete made;

    std::unique_ptr<REGION> bare_region(new REGION(nullptr, REGION::newArgs()));
    LENS bare(bare_region.get(), LENS::newArgs());
    setShapeByALens(set, &bare);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    clearError();
    EXPECT_EQ(set.loop_list_ptr, nullptr);
    EXPECT_TRUE(set.viewBBox().isEmpty());
}

} // namespace
