// The shape base's union, difference and intersection with a bit-mask map
// on either side: worked as masks through a temporary map, with the same
// membership as the map algebra itself.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "geometry/rectangle.h"
#include "masks/shape_filler.h"
#include "masks/tests/pix_map_fixtures.h"
#include "shapesets/shape_set_algebra.h"

namespace {

// Hands the pixels the test set for the outline being filled.
class FIXED_FILLER : public SHAPE_FILLER {
public:
    GEOM_INTERP *newInteriorInterpreter() override { return new SET_INTERP(pixels); }
    PIXELS pixels;
};

class ShapeMaskAlgebra : public MaskTest {
protected:
    void SetUp() override
    {
        MaskTest::SetUp();
        installShapeSetAlgebra();
        previous = installShapeFiller(&filler);
    }
    void TearDown() override
    {
        installShapeFiller(previous);
        MaskTest::TearDown();
    }
    FIXED_FILLER filler;
    SHAPE_FILLER *previous = nullptr;
};

// An outline over the pixels' box; the filler hands the pixels for it.
std::unique_ptr<RECTANGLE> outlineOver(const PIXELS &p)
{
    const BBOX b = boxOf(p);
    return std::make_unique<RECTANGLE>(LONG_POINT(b.left, b.top), LONG_POINT(b.right, b.bottom),
                                       RECTANGLE::newArgs());
}

using SHAPE_OP = void (GEOM_COMP::*)(const GEOM_COMP &, GEOM_COMP **) const;
using MAP_OP = void (PIX_MAP::*)(const GEOM_COMP &, GEOM_COMP **);
using SHAPE_ASSIGN = GEOM_COMP &(GEOM_COMP::*)(const GEOM_COMP &);

struct OPERATION {
    const char *name;
    SHAPE_OP shape_op;
    MAP_OP map_op;
    SHAPE_ASSIGN assign;
};
const OPERATION operations[] = {
    {"union", &GEOM_COMP::plus, &PIX_MAP::plus, &GEOM_COMP::plusAssign},
    {"difference", &GEOM_COMP::minus, &PIX_MAP::minus, &GEOM_COMP::minusAssign},
    {"intersection", &GEOM_COMP::intersect, &PIX_MAP::intersect, &GEOM_COMP::intersectAssign},
};

PIXELS resultPixels(GEOM_COMP *made)
{
    std::unique_ptr<GEOM_COMP> owned(made);
    auto *map = dynamic_cast<PIX_MAP *>(made);
    EXPECT_NE(map, nullptr) << "a bit-mask operand gives a bit-mask result";
    return map != nullptr ? pixelsOf(*map) : PIXELS();
}

// Random small maps against random outlines, the mask on either side, and
// each result compared with the map algebra on the outline's filled map.
TEST_F(ShapeMaskAlgebra, MaskOperandsGiveTheMapAlgebrasMembership)
{
    const uint32_t seed = 4711;
    std::mt19937 rng(seed);
    for (int trial = 0; trial < 16; ++trial) {
        const PIXELS mask_pixels = randomMask(rng, int32_t(rng() % 30) - 15, int32_t(rng() % 30) - 15, 24, 18);
        const PIXELS outline_pixels = randomMask(rng, int32_t(rng() % 30) - 15, int32_t(rng() % 30) - 15, 24, 18);
        if (mask_pixels.empty() || outline_pixels.empty())
            continue;
        filler.pixels = outline_pixels;
        auto outline = outlineOver(outline_pixels);
        auto mask = mapOf(mask_pixels);
        // What the outline amounts to as a map, and the map algebra's answers.
        auto filled = newMap();
        filled->assign(*outline);
        ASSERT_NO_MAP_ERROR();
        for (const OPERATION &op : operations) {
            SCOPED_TRACE(testing::Message() << op.name << " trial " << trial << " seed " << seed);
            GEOM_COMP *made = nullptr;
            (filled.get()->*op.map_op)(*mask, &made);
            ASSERT_NO_MAP_ERROR();
            const PIXELS outline_first = resultPixels(made);
            auto mask_copy = mapOf(mask_pixels);
            made = nullptr;
            (mask_copy.get()->*op.map_op)(*filled, &made);
            ASSERT_NO_MAP_ERROR();
            const PIXELS mask_first = resultPixels(made);

            made = nullptr;
            (static_cast<const GEOM_COMP &>(*outline).*op.shape_op)(*mask, &made);
            ASSERT_NO_MAP_ERROR();
            EXPECT_EQ(resultPixels(made), outline_first) << "outline with a mask operand";
            made = nullptr;
            (static_cast<const GEOM_COMP &>(*mask).*op.shape_op)(*outline, &made);
            ASSERT_NO_MAP_ERROR();
            EXPECT_EQ(resultPixels(made), mask_first) << "mask with an outline operand";
            EXPECT_EQ(pixelsOf(*mask), mask_pixels) << "the operands stay as they were";

            // A mask assigned in place through the shape base.
            auto target = mapOf(mask_pixels);
            (static_cast<GEOM_COMP &>(*target).*op.assign)(*outline);
            ASSERT_NO_MAP_ERROR();
            EXPECT_EQ(pixelsOf(*target), mask_first) << "in place";
        }
    }
}

// An outline cannot take a mask result in place: refused, outline unchanged.
TEST_F(ShapeMaskAlgebra, AnOutlineDoesNotTakeAMaskResultInPlace)
{
    const PIXELS p = {{1, 1}, {2, 1}, {2, 2}};
    filler.pixels = p;
    auto outline = outlineOver({{0, 0}, {5, 5}});
    auto mask = mapOf(p);
    FLOAT_BBOX before;
    outline->viewBBox(before);
    for (const OPERATION &op : operations) {
        (static_cast<GEOM_COMP &>(*outline).*op.assign)(*mask);
        EXPECT_TRUE(errorPending()) << op.name;
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << op.name;
        clearError();
        FLOAT_BBOX after;
        outline->viewBBox(after);
        EXPECT_EQ(after, before) << op.name;
    }
}

// Without a shape filler an outline cannot be made a mask: the error is
// the map's and no result is handed out.
TEST_F(ShapeMaskAlgebra, WithoutAFillerTheOperationIsRefused)
{
    installShapeFiller(nullptr);
    auto outline = outlineOver({{0, 0}, {5, 5}});
    auto mask = mapOf({{1, 1}});
    for (const OPERATION &op : operations) {
        GEOM_COMP *made = reinterpret_cast<GEOM_COMP *>(&filler);
        (static_cast<const GEOM_COMP &>(*outline).*op.shape_op)(*mask, &made);
        EXPECT_TRUE(errorPending()) << op.name;
        clearError();
        EXPECT_EQ(made, nullptr) << op.name;
    }
}

} // namespace
