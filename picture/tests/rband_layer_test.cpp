#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_object.h"
#include "geometry/geom_comp.h"
#include "geometry/point_array.h"
#include "masks/tests/pix_map_fixtures.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/tests/square_outline.h"
#include "picture/tests/surface_drawer.h"
#include "platform/display_surface.h"

namespace {

class RbandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        for (int i = 0; i < 40 * 30 * 4; ++i)
            surface.pixels()[i] = uint8_t(i * 11);
        item.setBox(BBOX(0, 0, 39, 29));
    }
    void TearDown() override { resetErrorState(); }
    std::vector<uint8_t> screen() { return {surface.pixels(), surface.pixels() + 40 * 30 * 4}; }

    OFFSCREEN_SURFACE surface{40, 30};
    SURFACE_DRAWER drawer{surface};
    RBAND_REND_LAYER layer;
    RBAND_ITEM item{&drawer, &layer};
};

// The same screen with the session a mask needs.
class RbandMaskTest : public MaskTest {
protected:
    void SetUp() override
    {
        MaskTest::SetUp();
        std::memset(surface.pixels(), 0x5A, 40 * 30 * 4);
        item.setBox(BBOX(0, 0, 39, 29));
    }
    std::vector<uint8_t> screen() { return {surface.pixels(), surface.pixels() + 40 * 30 * 4}; }

    OFFSCREEN_SURFACE surface{40, 30};
    SURFACE_DRAWER drawer{surface};
    RBAND_REND_LAYER layer;
    RBAND_ITEM item{&drawer, &layer};
};

TEST_F(RbandTest, BandsDrawnTwiceRestoreTheScreen)
{
    const auto clean = screen();
    SQUARE_OUTLINE a(2, 3, 10);
    layer.addShape(&a, 1, FALSE);
    const auto with_a = screen();
    EXPECT_NE(with_a, clean);
    EXPECT_EQ(a.viewRbandLayer(), &layer);
    layer.updateShape(&a, TRUE); // erases
    EXPECT_EQ(screen(), clean);
    layer.updateShape(&a, TRUE); // draws
    EXPECT_EQ(screen(), with_a);
    layer.removeShape(&a, 1);
    EXPECT_EQ(screen(), clean);
    EXPECT_EQ(a.viewRbandLayer(), nullptr);
    EXPECT_EQ(errorCode[errorLevel], 0);
}

TEST_F(RbandTest, TwinsAndShapesInSeveralOrdinalsShowOnce)
{
    const auto clean = screen();
    SQUARE_OUTLINE a(2, 3, 10), twin(2, 3, 10), other(5, 5, 4);
    layer.addShape(&a, 1, TRUE);
    const auto with_a = screen();
    layer.addShape(&twin, 1, TRUE);
    EXPECT_EQ(screen(), with_a); // twin not drawn
    EXPECT_EQ(layer.viewGroup(&twin), layer.viewGroup(&a));
    layer.addShape(&other, 1, TRUE);
    EXPECT_NE(layer.viewGroup(&other), layer.viewGroup(&a));
    layer.removeShape(&other, 1);
    layer.removeShape(&a, 1);
    EXPECT_EQ(screen(), with_a); // the twin still shows it
    layer.removeShape(&twin, 1);
    EXPECT_EQ(screen(), clean);

    // In ordinals 1 and 3: drawn once; out of 1 it stays, out of 3 it goes.
    layer.addShape(&a, 3, FALSE);
    EXPECT_EQ(layer.viewOrdinalCount(), 3);
    ASSERT_NE(layer.viewShapeList(2), nullptr);
    EXPECT_TRUE(layer.viewShapeList(2)->empty());
    layer.addShape(&a, 1, FALSE);
    EXPECT_EQ(screen(), with_a);
    layer.removeShape(&a, 1);
    EXPECT_EQ(screen(), with_a);
    EXPECT_EQ(a.viewRbandLayer(), &layer);
    layer.removeShape(&a, 3);
    EXPECT_EQ(screen(), clean);

    layer.addShape(&a, 0, FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
}

TEST_F(RbandTest, HidingShowingAndRedrawingAreas)
{
    const auto clean = screen();
    SQUARE_OUTLINE a(2, 3, 10), b(20, 5, 6);
    layer.addShape(&a, 1, FALSE);
    layer.addShape(&b, 2, FALSE);
    const auto both = screen();
    layer.hideShapes();
    EXPECT_EQ(screen(), clean);
    layer.hideShapes(); // already hidden: nothing
    EXPECT_EQ(screen(), clean);
    SQUARE_OUTLINE c(1, 1, 2);
    layer.addShape(&c, 1, FALSE); // hidden: not drawn
    EXPECT_EQ(screen(), clean);
    layer.removeShape(&c, 1);
    layer.showShapes();
    EXPECT_EQ(screen(), both);
    layer.showShapes();
    EXPECT_EQ(screen(), both);

    // The view repainted the whole window (pixels back to clean): the
    // damage note draws the bands again.
    std::memcpy(surface.pixels(), clean.data(), clean.size());
    item.noteDamage(BBOX(0, 0, 39, 29));
    EXPECT_EQ(screen(), both);

    // Replacing swaps the drawings.
    SQUARE_OUTLINE d(8, 8, 8);
    layer.replaceShape(&a, &d, 1);
    EXPECT_EQ(a.viewRbandLayer(), nullptr);
    EXPECT_TRUE(layer.isInOrdinal(&d, 1));
    layer.removeShape(&d, 1);
    layer.removeAllShapes(2);
    EXPECT_EQ(screen(), clean);
}

TEST_F(RbandTest, DashedEntriesAndScale)
{
    SQUARE_OUTLINE a(2, 3, 4);
    a.setDashedBand(FALSE);
    layer.addShape(&a, 1, FALSE);
    layer.updateShape(&a, TRUE);
    layer.updateShape(&a, TRUE);
    EXPECT_TRUE(layer.hasDashedEntry(&a));
    a.setSolidBand(FALSE);
    layer.updateShape(&a, TRUE);
    EXPECT_FALSE(layer.hasDashedEntry(&a));
    layer.updateShape(&a, TRUE);
    layer.removeShape(&a, 1);
    EXPECT_FALSE(layer.hasDashedEntry(&a));

    // At scale 2 a shape drawn in a picture box is clipped to the doubled box.
    const auto clean = screen();
    item.setScale(2.0f);
    SQUARE_OUTLINE big(1, 1, 10);
    item.setColorForOrdinal(1);
    EXPECT_EQ(item.viewColour(), RBAND_COLOUR_ORDINAL_1);
    const int before = drawer.calls;
    item.drawShapeInArea(&big, BBOX(100, 100, 120, 120), true); // outside the item box
    EXPECT_EQ(drawer.calls, before);
    item.drawShapeInArea(&big, BBOX(0, 0, 5, 5), true);
    item.drawShapeInArea(&big, BBOX(0, 0, 5, 5), true);
    EXPECT_EQ(screen(), clean);
    EXPECT_EQ(errorCode[errorLevel], 0);
}

// A mask's outline is its boundary pixels, handed over row by row as
// separate dots: each is inverted once and nothing else, however the rows
// follow each other (two blocks share rows: four dots on a row).
TEST_F(RbandMaskTest, AMasksOutlineInvertsItsBoundaryPixelsOnly)
{
    const auto block = [](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        PIXELS p;
        for (int32_t y = top; y <= bottom; ++y)
            for (int32_t x = left; x <= right; ++x)
                p.insert({x, y});
        return p;
    };
    const struct {
        const char *name;
        PIXELS pixels;
    } cases[] = {
        {"one block", block(5, 4, 24, 17)},
        {"two blocks side by side", [&] {
             PIXELS p = block(2, 3, 12, 20);
             for (const auto &q : block(18, 8, 33, 25))
                 p.insert(q);
             return p;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto clean = screen();
        std::unique_ptr<PIX_MAP> map = mapOf(c.pixels);
        layer.addShape(map.get(), 1, FALSE);
        ASSERT_EQ(errorCode[errorLevel], 0);
        const auto shown = screen();
        PIXELS changed;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                if (std::memcmp(&shown[size_t(y * 40 + x) * 4], &clean[size_t(y * 40 + x) * 4], 4) != 0)
                    changed.insert({x, y});
        EXPECT_EQ(changed, naiveEdge(c.pixels));
        layer.removeShape(map.get(), 1);
        EXPECT_EQ(screen(), clean);
    }
}

TEST_F(RbandTest, GoingAwayInEitherOrderDetaches)
{
    SQUARE_OUTLINE a(2, 3, 4);
    {
        OFFSCREEN_SURFACE s(10, 10);
        SURFACE_DRAWER d(s);
        auto owned = std::make_unique<RBAND_REND_LAYER>();
        RBAND_ITEM it(&d, owned.get());
        owned->addShape(&a, 1, FALSE);
        owned.reset(); // layer first: item and shape are told
        EXPECT_EQ(a.viewRbandLayer(), nullptr);
    }
    layer.addShape(&a, 2, FALSE);
    layer.forgetShape(&a);
    EXPECT_FALSE(layer.isInOrdinal(&a, 2));
    EXPECT_EQ(a.viewRbandLayer(), nullptr);

    // A shape deleted while listed (in two ordinals, one with a twin) takes
    // itself out first: the lists and the twin group no longer know it, and
    // redrawing the screen reaches only the shapes alive.
    auto doomed = std::make_unique<SQUARE_OUTLINE>(5, 5, 6);
    SQUARE_OUTLINE twin(5, 5, 6), other(20, 10, 5);
    layer.addShape(doomed.get(), 1, FALSE);
    layer.addShape(doomed.get(), 3, FALSE);
    layer.addShape(&twin, 1, TRUE);
    layer.addShape(&other, 1, FALSE);
    GEOM_COMP *gone = doomed.get();
    doomed.reset();
    EXPECT_FALSE(layer.isInOrdinal(gone, 1));
    EXPECT_FALSE(layer.isInOrdinal(gone, 3));
    EXPECT_EQ(layer.viewShapeList(1)->size(), 2u);
    item.noteDamage(BBOX(0, 0, 39, 29));
    layer.hideShapes();
    layer.showShapes();
    EXPECT_FALSE(errorPending());
    layer.removeAllShapes(1);
}

} // namespace
