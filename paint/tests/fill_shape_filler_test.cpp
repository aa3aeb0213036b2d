// Bit-mask maps combined with outline shapes through the installed fill
// interpreter.
#include <gtest/gtest.h>

#include "geometry/rectangle.h"
#include "masks/shape_filler.h"
#include "masks/tests/pix_map_fixtures.h"
#include "paint/fill_shape_filler.h"

namespace {

class FillShapeFiller : public MaskTest {};

TEST_F(FillShapeFiller, MasksTakeInARectanglesInterior)
{
    SHAPE_FILLER *previous = installShapeFiller(nullptr);
    installFillShapeFiller();
    ASSERT_NE(viewShapeFiller(), nullptr);
    // The rectangle's interior, as the interpreter hands it over.
    RECTANGLE rect({2, 3}, {9, 7}, RECTANGLE::newArgs());
    auto filled = newMap();
    filled->assign(rect);
    ASSERT_NO_MAP_ERROR();
    // Pixel centres inside the outline: the far edges stay out.
    const PIXELS inside = pixelsOf(*filled);
    PIXELS block;
    for (int32_t y = 3; y < 7; ++y)
        for (int32_t x = 2; x < 9; ++x) block.insert({x, y});
    EXPECT_EQ(inside, block);
    // A mask straddling the rectangle's left edge: union and intersection.
    const PIXELS p = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {0, 20}};
    auto map = mapOf(p);
    GEOM_COMP *made = nullptr;
    map->intersect(rect, &made);
    ASSERT_NO_MAP_ERROR();
    std::unique_ptr<PIX_MAP> both(static_cast<PIX_MAP *>(made));
    PIXELS want;
    for (const auto &q : p)
        if (inside.count(q)) want.insert(q);
    EXPECT_EQ(pixelsOf(*both), want);
    map->plusAssign(rect);
    ASSERT_NO_MAP_ERROR();
    PIXELS all = inside;
    all.insert(p.begin(), p.end());
    EXPECT_EQ(pixelsOf(*map), all);
    installShapeFiller(previous);
}

} // namespace
