// The keyed glyph masks of a text's fill: each glyph's mask is kept by its
// form (font, size, glyph), 2 x 2 transform and quarter-pixel phase, and
// put at a whole pixel.  Checked here: the rounding of a pen to its whole
// pixel and phase (0.99 is the next pixel, not this one), texts at negative
// coordinates, the cache's byte bound, a glyph larger than a tile filled
// piece by piece, a mask reused at another whole-pixel position, masks of
// other fonts, sizes and transforms kept apart, and the new pixels against
// the glyphs' own outlines (differences only at edges, the text at most an
// eighth of a pixel away).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/tests/text_font_fixture.h"
#include "kernels/otype.h"
#include "platform/tests/dejavu_fixture.h"
#include "shapesets/glyph_mask_cache.h"
#include "shapesets/poly_gc.h"
#include "text/tests/laid_out_text.h"
#include "shapesets/shape_list.h"
#include "text/atm_font_mgr.h"

// Named: the test programs are built in unity, beside other files' helpers.
namespace text_fill_placed_test {

struct LAYOUT {
    const char *chars;
    TY_FONT font;
    LONG_POINT start;
    int32_t alignment = 0;
    // A rotation (radians) and a shear of the laid-out shape about its box's
    // corner.
    float rotation = 0.0f;
    float shear = 0.0f;
};

std::unique_ptr<POLY_GC> laidOut(const LAYOUT &l)
{
    TY_TEXT text(l.chars, &l.font, l.start, 0, l.alignment, 0, 3, FALSE);
    return laidOutText(text, l.rotation, l.shear);
}

size_t areaOf(const BBOX &w) { return size_t(w.right - w.left + 1) * size_t(w.bottom - w.top + 1); }

BBOX shifted(const BBOX &w, int32_t dx, int32_t dy)
{
    return BBOX(w.top + dy, w.left + dx, w.right + dx, w.bottom + dy);
}

std::vector<char> filled(POLY_GC &shape, const BBOX &window, bool smooth)
{
    std::vector<char> out(areaOf(window), 7);
    shape.setAntiAlias(smooth ? TRUE : FALSE);
    shape.setInteriorBBox(window);
    shape.initForLoadInterior(1);
    shape.loadInterior(OTYPE_MASK, out.data(), window, 1);
    shape.endLoadInterior();
    return out;
}

// The glyphs' own outlines scan converted where they stand, merged by the
// plain list: the pixels before the keyed masks.
std::vector<char> outlinesFilled(POLY_GC &shape, const BBOX &window, bool smooth)
{
    std::vector<char> out(areaOf(window), 7);
    shape.setAntiAlias(smooth ? TRUE : FALSE);
    shape.setInteriorBBox(window);
    SHAPE_LIST *list = shape.viewActiveList();
    list->useSecondBox();
    list->loadInterior(OTYPE_MASK, out.data(), window, 1);
    list->dropSecondBox();
    return out;
}

BBOX windowOf(POLY_GC &shape, int32_t margin)
{
    FLOAT_BBOX f;
    shape.viewBBox(f);
    return BBOX(int32_t(std::floor(f.top)) - margin, int32_t(std::floor(f.left)) - margin,
                int32_t(std::ceil(f.right)) + margin, int32_t(std::ceil(f.bottom)) + margin);
}

size_t covered(const std::vector<char> &bytes)
{
    size_t n = 0;
    for (char v : bytes)
        n += v != 0;
    return n;
}

class TextFillPlaced : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        sharedGlyphMasks().clear();
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
    }
    void TearDown() override
    {
        resetErrorState();
        sharedGlyphMasks().clear();
    }
};

TEST(GlyphPhase, RoundsToTheNearestQuarterThenSplitsOffTheWholePixel)
{
    const struct {
        float t;
        int32_t whole;
        int32_t quarter;
    } cases[] = {
        {0.0f, 0, 0},      {0.124f, 0, 0},     {0.126f, 0, 1},    {0.5f, 0, 2},     {0.74f, 0, 3},
        {0.99f, 1, 0},     {1.0f, 1, 0},       {-0.01f, 0, 0},    {-0.2f, -1, 3},   {-0.5f, -1, 2},
        {-0.99f, -1, 0},   {-1.0f, -1, 0},     {-3.875f, -4, 1},  {4093.6f, 4093, 2}, {-70000.1f, -70000, 0},
    };
    for (const auto &c : cases) {
        GLYPH_PHASE p;
        ASSERT_TRUE(GLYPH_PHASE::of(c.t, -c.t, p)) << c.t;
        EXPECT_EQ(p.wholeX, c.whole) << c.t;
        EXPECT_EQ(p.quarterX, c.quarter) << c.t;
        // The same rule in y, for the negated value.
        GLYPH_PHASE q;
        ASSERT_TRUE(GLYPH_PHASE::of(-c.t, c.t, q));
        EXPECT_EQ(double(p.wholeY) + p.quarterY / 4.0, double(q.wholeX) + q.quarterX / 4.0) << c.t;
    }
    GLYPH_PHASE p;
    EXPECT_FALSE(GLYPH_PHASE::of(std::nanf(""), 0.0f, p));
    EXPECT_FALSE(GLYPH_PHASE::of(0.0f, 1e9f, p));
}

TEST_F(TextFillPlaced, APenAFractionShortOfAPixelFillsAsOnTheNextPixel)
{
    const LAYOUT l{"Ham rye", dejaVuTestFont(26), LONG_POINT(40, 50)};
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "hard");
        std::unique_ptr<POLY_GC> whole = laidOut(l), almost = laidOut(l), still = laidOut(l);
        ASSERT_NE(whole, nullptr);
        const BBOX window = windowOf(*whole, 4);
        whole->moveBy(FLOAT_POINT(1.0f, 1.0f));
        almost->moveBy(FLOAT_POINT(0.99f, 0.99f));
        still->moveBy(FLOAT_POINT(0.01f, 0.01f));
        const std::vector<char> at_one = filled(*whole, window, smooth);
        EXPECT_EQ(filled(*almost, window, smooth), at_one);
        sharedGlyphMasks().clear();
        EXPECT_EQ(filled(*almost, window, smooth), at_one) << "with fresh masks";
        EXPECT_NE(filled(*still, window, smooth), at_one);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

// A text fresh from the font manager fills before its glyph outlines are
// built: the same bytes as once something asked for them.
TEST_F(TextFillPlaced, AFillBeforeTheGlyphsAreBuiltFillsAsOneAfter)
{
    const LAYOUT l{"Fresh glyphs\nfill alike", dejaVuTestFont(27), LONG_POINT(30, 40), 1};
    const BBOX window(0, 0, 259, 99);
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "hard");
        TY_TEXT text(l.chars, &l.font, l.start, 0, l.alignment, 0, 3, FALSE);
        GEOM_COMP *made = nullptr;
        ATM_FONT_MGR manager;
        manager.createTextShape(&text, &made, nullptr);
        std::unique_ptr<POLY_GC> shape(dynamic_cast<POLY_GC *>(made));
        ASSERT_NE(shape, nullptr);
        ASSERT_TRUE(shape->hasPendingGlyphs());
        const std::vector<char> before = filled(*shape, window, smooth);
        EXPECT_TRUE(shape->hasPendingGlyphs()) << "the fill built no outline";
        shape->viewActiveList();
        ASSERT_FALSE(shape->hasPendingGlyphs());
        sharedGlyphMasks().clear();
        EXPECT_EQ(filled(*shape, window, smooth), before);
        EXPECT_GT(covered(before), 500u);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

TEST_F(TextFillPlaced, TextAtNegativeCoordinatesFillsAsTheSameTextMovedByWholePixels)
{
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "hard");
        std::unique_ptr<POLY_GC> far = laidOut({"Quay jig\nvow", dejaVuTestFont(21), LONG_POINT(-260, -170)});
        std::unique_ptr<POLY_GC> near = laidOut({"Quay jig\nvow", dejaVuTestFont(21), LONG_POINT(40, 30)});
        ASSERT_NE(far, nullptr);
        ASSERT_NE(near, nullptr);
        const BBOX window = windowOf(*near, 3);
        const std::vector<char> expected = filled(*near, window, smooth);
        EXPECT_GT(covered(expected), 300u);
        EXPECT_EQ(filled(*far, shifted(window, -300, -200), smooth), expected);
        // A window across the origin: the part left of and above it too.
        const BBOX across(-120, -150, 119, 99);
        far->moveBy(FLOAT_POINT(100.0f, 150.0f));
        near->moveBy(FLOAT_POINT(-200.0f, -50.0f));
        EXPECT_EQ(filled(*far, across, smooth), filled(*near, across, smooth));
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

TEST_F(TextFillPlaced, AMaskKeptAtOneWholePixelFillsTheSamePixelsAtAnother)
{
    const LAYOUT l{"minim nun", dejaVuTestFont(30), LONG_POINT(12, 40)};
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "hard");
        std::unique_ptr<POLY_GC> shape = laidOut(l);
        ASSERT_NE(shape, nullptr);
        const BBOX window = windowOf(*shape, 2);
        const std::vector<char> here = filled(*shape, window, smooth);
        const size_t kept = sharedGlyphMasks().viewEntryCount();
        EXPECT_EQ(kept, 4u + (smooth ? 4u : 0u)) << "m, i, n and u, once each";
        shape->moveBy(FLOAT_POINT(1037.0f, -59.0f));
        EXPECT_EQ(filled(*shape, shifted(window, 1037, -59), smooth), here);
        EXPECT_EQ(sharedGlyphMasks().viewEntryCount(), kept) << "no new mask was made";
    }
}

TEST_F(TextFillPlaced, GlyphsOfOtherFontsSizesAndTransformsDoNotShareMasks)
{
    const char chars[] = "Oxbow quiz";
    TY_FONT serif = dejaVuTestFont(24);
    serif.setFaceName("DejaVu Serif");
    TY_FONT bold = dejaVuTestFont(24, "Bold");
    bold.styleIndex = 2;
    const LAYOUT layouts[] = {
        {chars, dejaVuTestFont(24), LONG_POINT(20, 40)},
        {chars, serif, LONG_POINT(20, 40)},
        {chars, dejaVuTestFont(25), LONG_POINT(20, 40)},
        {chars, bold, LONG_POINT(20, 40)},
        {chars, dejaVuTestFont(24), LONG_POINT(20, 40), 0, 0.3f},
        {chars, dejaVuTestFont(24), LONG_POINT(20, 40), 0, 0.0f, 0.25f},
        {chars, dejaVuTestFont(24), LONG_POINT(20, 40), 0, 0.0f, 0.26f},
    };
    const BBOX window(0, 0, 219, 129);
    for (bool smooth : {false, true}) {
        std::vector<std::vector<char>> cold;
        for (const LAYOUT &l : layouts) {
            sharedGlyphMasks().clear();
            std::unique_ptr<POLY_GC> shape = laidOut(l);
            ASSERT_NE(shape, nullptr);
            cold.push_back(filled(*shape, window, smooth));
            EXPECT_GT(covered(cold.back()), 300u);
        }
        // All kept at once, in turn: each finds only its own masks.
        sharedGlyphMasks().clear();
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < cold.size(); ++i) {
                std::unique_ptr<POLY_GC> shape = laidOut(layouts[i]);
                EXPECT_EQ(filled(*shape, window, smooth), cold[i]) << "layout " << i << " pass " << pass;
            }
        for (size_t i = 1; i < cold.size(); ++i)
            EXPECT_NE(cold[i], cold[0]) << "layout " << i << " looks like the first";
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

TEST_F(TextFillPlaced, AGlyphLargerThanATileFillsTheSameInPieces)
{
    std::unique_ptr<POLY_GC> shape = laidOut({"W@", dejaVuTestFont(420), LONG_POINT(-90, 130)});
    ASSERT_NE(shape, nullptr);
    const BBOX whole = windowOf(*shape, 1);
    ASSERT_GT(whole.right - whole.left, 512);
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "hard");
        sharedGlyphMasks().clear();
        const std::vector<char> one = filled(*shape, whole, smooth);
        EXPECT_GT(covered(one), 20000u);
        // 256 x 256 tiles from a corner that is not the window's.
        const int32_t W = whole.right - whole.left + 1;
        size_t tiles = 0;
        for (int32_t ty = (whole.top >> 8) << 8; ty <= whole.bottom; ty += 256)
            for (int32_t tx = (whole.left >> 8) << 8; tx <= whole.right; tx += 256) {
                const BBOX tile(ty, tx, tx + 255, ty + 255);
                const std::vector<char> piece = filled(*shape, tile, smooth);
                ++tiles;
                for (int32_t y = std::max(ty, whole.top); y <= std::min(ty + 255, whole.bottom); ++y)
                    for (int32_t x = std::max(tx, whole.left); x <= std::min(tx + 255, whole.right); ++x)
                        ASSERT_EQ(piece[size_t(y - ty) * 256 + size_t(x - tx)],
                                  one[size_t(y - whole.top) * size_t(W) + size_t(x - whole.left)])
                            << "pixel " << x << ", " << y;
            }
        EXPECT_GT(tiles, 4u);
    }
}

TEST_F(TextFillPlaced, TheCacheStaysWithinItsBoundAndRemakesWhatItDropped)
{
    std::unique_ptr<POLY_GC> shape = laidOut({"abcdefgh", dejaVuTestFont(40), LONG_POINT(10, 60)});
    ASSERT_NE(shape, nullptr);
    const std::vector<GLYPH_PLACE> &places = shape->viewGlyphPlaces();
    ASSERT_EQ(places.size(), 8u);
    const size_t limit = 6000;
    GLYPH_MASK_CACHE cache(limit);
    std::vector<std::vector<char>> first;
    for (int round = 0; round < 2; ++round) {
        size_t i = 0;
        for (const GLYPH_PLACE &place : places)
            for (int32_t quarter = 0; quarter < 4; ++quarter) {
                GLYPH_PHASE phase;
                phase.quarterX = quarter;
                const GLYPH_MASK_CACHE::FORM_KEY key = GLYPH_MASK_CACHE::keyOf(place, phase, TRUE, 1, OTYPE_MASK);
                std::shared_ptr<const PLACED_MASK> mask = cache.placedMask(key);
                ASSERT_NE(mask, nullptr);
                EXPECT_LE(cache.viewBytes(), limit);
                EXPECT_GT(covered(mask->bytes), 20u);
                if (round == 0)
                    first.push_back(mask->bytes);
                else
                    EXPECT_EQ(mask->bytes, first[i]) << "a mask made again after the cache emptied";
                EXPECT_EQ(cache.findPlaced(key) != nullptr, cache.viewEntryCount() > 0);
                ++i;
            }
    }
    EXPECT_LT(cache.viewEntryCount(), 32u) << "the bound dropped masks";
}

// The keyed masks against the glyphs' own outlines where they stand: the
// text moves by at most an eighth of a pixel (the pen's rounding to a
// quarter), so a pixel changes only at a glyph's edge, and the smoothed
// coverage's centre of mass stays within an eighth of a pixel.  Hard edges
// sample the outline at pixel centres: a shift below a pixel flips whole
// pixels, and their centre of mass may move more, within half a pixel.
TEST_F(TextFillPlaced, NewPixelsDifferFromTheOutlinesOnlyAtGlyphEdges)
{
    const char chars[] = "Quill & fern: wave 0123\nzinc jolt mix, glyph {AV}";
    TY_FONT serif = dejaVuTestFont(22, "Italic");
    serif.setFaceName("DejaVu Serif");
    serif.styleIndex = 1;
    const LAYOUT layouts[] = {
        {chars, dejaVuTestFont(42), LONG_POINT(150, 200)},
        {chars, dejaVuTestFont(15), LONG_POINT(300, 20), 1},
        {chars, dejaVuTestFont(18), LONG_POINT(5, 25), 5},
        {chars, dejaVuTestFont(22), LONG_POINT(50, 60), 0, 0.4f},
        {chars, serif, LONG_POINT(50, 60), 0, 0.0f, 0.3f},
    };
    for (const LAYOUT &l : layouts)
        for (bool smooth : {false, true}) {
            SCOPED_TRACE(std::to_string(l.font.viewShortSize()) + (smooth ? " smoothed" : " hard"));
            std::unique_ptr<POLY_GC> shape = laidOut(l);
            ASSERT_NE(shape, nullptr);
            ASSERT_EQ(shape->viewGlyphPlaces().size(), size_t(shape->viewGlyphCount()));
            const BBOX window = windowOf(*shape, 2);
            const std::vector<char> ours = filled(*shape, window, smooth);
            const std::vector<char> before = outlinesFilled(*shape, window, smooth);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const int32_t W = window.right - window.left + 1, H = window.bottom - window.top + 1;
            auto at = [&](const std::vector<char> &v, int32_t x, int32_t y) {
                return int(static_cast<unsigned char>(v[size_t(y) * size_t(W) + size_t(x)]));
            };
            double sum_ours = 0, sum_before = 0, x_ours = 0, x_before = 0, y_ours = 0, y_before = 0;
            size_t inner_changes = 0;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const int a = at(ours, x, y), b = at(before, x, y);
                    sum_ours += a;
                    sum_before += b;
                    x_ours += double(a) * x;
                    x_before += double(b) * x;
                    y_ours += double(a) * y;
                    y_before += double(b) * y;
                    if (a == b)
                        continue;
                    // An edge pixel: partly covered, or beside one that
                    // differs from it.
                    bool edge = b != 0 && b != 255;
                    for (int32_t dy = -1; dy <= 1 && !edge; ++dy)
                        for (int32_t dx = -1; dx <= 1 && !edge; ++dx) {
                            const int32_t nx = x + dx, ny = y + dy;
                            edge = nx >= 0 && ny >= 0 && nx < W && ny < H && at(before, nx, ny) != b;
                        }
                    inner_changes += edge ? 0 : 1;
                }
            EXPECT_EQ(inner_changes, 0u);
            ASSERT_GT(sum_before, 0.0);
            EXPECT_NEAR(sum_ours / sum_before, 1.0, 0.01);
            const double bound = smooth ? 0.125 : 0.5;
            EXPECT_LE(std::fabs(x_ours / sum_ours - x_before / sum_before), bound);
            EXPECT_LE(std::fabs(y_ours / sum_ours - y_before / sum_before), bound);
        }
}

} // namespace text_fill_placed_test
