// A text's fill reuses the coverage of glyphs it has filled before (the
// process-wide glyph mask cache): whatever the cache holds, the bytes are
// those of filling every glyph afresh.  The cases run in order on one cache,
// so that each finds what the ones before left: the same outlines at other
// whole-pixel offsets, far from the origin where float coordinates round
// coarser, at half-pixel phases (centred lines), with and without edge
// smoothing, and windows that cut through glyphs (the raster's, or only
// the one the pass is prepared for).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "geometry/tests/text_font_fixture.h"
#include "kernels/otype.h"
#include "platform/tests/dejavu_fixture.h"
#include "shapesets/glyph_mask_cache.h"
#include "shapesets/poly_gc.h"
#include "shapesets/shape_list.h"
#include "text/atm_font_mgr.h"

namespace {

struct FILL_CASE {
    const char *name;
    const char *chars;
    int32_t size;
    int32_t alignment;
    LONG_POINT start;
    bool smooth;
    BBOX window;
    // The window the pass is prepared for; empty: the raster's.
    BBOX pass = BBOX(0, 0, -1, -1);
    const BBOX &passWindow() const { return pass.isEmpty() ? window : pass; }
};

std::unique_ptr<POLY_GC> laidOut(const FILL_CASE &c)
{
    const TY_FONT font = dejaVuTestFont(c.size);
    TY_TEXT text(c.chars, &font, c.start, 0, c.alignment, 0, 3, FALSE);
    GEOM_COMP *shape = nullptr;
    ATM_FONT_MGR manager;
    manager.createTextShape(&text, &shape, nullptr);
    std::unique_ptr<POLY_GC> out(dynamic_cast<POLY_GC *>(shape));
    if (out != nullptr)
        out->setAntiAlias(c.smooth ? TRUE : FALSE);
    return out;
}

std::vector<char> filled(POLY_GC &shape, const BBOX &window, const BBOX &pass)
{
    std::vector<char> out(size_t(window.right - window.left + 1) * size_t(window.bottom - window.top + 1), 7);
    shape.setInteriorBBox(pass);
    shape.initForLoadInterior(1);
    shape.loadInterior(OTYPE_MASK, out.data(), window, 1);
    shape.endLoadInterior();
    return out;
}

// Every glyph's mask made afresh: the cache emptied first, and emptied
// again after, so that the next fill finds only what the cases before
// left.
std::vector<char> fresh(POLY_GC &shape, const BBOX &window, const BBOX &pass)
{
    GLYPH_MASK_CACHE &masks = sharedGlyphMasks();
    masks.clear();
    std::vector<char> out = filled(shape, window, pass);
    masks.clear();
    return out;
}

size_t differing(const std::vector<char> &a, const std::vector<char> &b)
{
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

TEST(TextFillCache, KeptGlyphMasksFillTheSameBytesAsFreshOnes)
{
    if (!dejaVuInstalled())
        GTEST_SKIP() << DEJAVU_MISSING;
    resetErrorState();
    sharedGlyphMasks().clear();
    const char *page = "lens glyph outline\nshape text effect\nlayer brush quill";
    const FILL_CASE cases[] = {
        {"near the origin, hard", page, 24, 0, LONG_POINT(5, 25), false, BBOX(0, 0, 269, 99)},
        {"near the origin, smoothed", page, 24, 0, LONG_POINT(5, 25), true, BBOX(0, 0, 269, 99)},
        {"a pass window narrower than the raster", page, 24, 0, LONG_POINT(5, 25), true, BBOX(0, 0, 269, 99),
         BBOX(20, 30, 200, 60)},
        {"moved by whole pixels", page, 24, 0, LONG_POINT(37, 41), true, BBOX(0, 0, 319, 119)},
        {"centred lines: half-pixel phases", page, 24, 1, LONG_POINT(160, 25), true, BBOX(0, 0, 319, 109)},
        {"centred lines, hard", page, 24, 1, LONG_POINT(160, 25), false, BBOX(0, 0, 319, 109)},
        {"far out, where floats round coarser", page, 24, 0, LONG_POINT(4093, 2045), true,
         BBOX(2000, 4090, 4369, 2149)},
        {"far out, hard", page, 24, 0, LONG_POINT(4093, 2045), false, BBOX(2000, 4090, 4369, 2149)},
        {"far out, second pass", page, 24, 0, LONG_POINT(4093, 2045), true, BBOX(2000, 4090, 4369, 2149)},
        {"a window cutting glyphs", page, 24, 0, LONG_POINT(5, 25), true, BBOX(13, 9, 101, 47)},
        {"the same glyphs whole again", page, 24, 0, LONG_POINT(5, 25), true, BBOX(0, 0, 269, 99)},
        {"another size", page, 31, 0, LONG_POINT(5, 25), true, BBOX(0, 0, 349, 129)},
    };
    for (const FILL_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<POLY_GC> shape = laidOut(c);
        ASSERT_NE(shape, nullptr);
        const std::vector<char> first = filled(*shape, c.window, c.passWindow());
        const std::vector<char> again = filled(*shape, c.window, c.passWindow());
        const std::vector<char> reference = fresh(*shape, c.window, c.passWindow());
        // What the cases so far kept, for the next one.
        filled(*shape, c.window, c.passWindow());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(differing(first, reference), 0u);
        EXPECT_EQ(differing(again, reference), 0u);
        size_t covered = 0;
        for (char v : reference)
            covered += v != 0;
        EXPECT_GT(covered, 300u) << "the text was filled";
    }
    EXPECT_GT(sharedGlyphMasks().viewEntryCount(), 0u) << "glyph masks were kept";
}

TEST(TextFillCache, RepeatedGlyphsAreScanConvertedOnce)
{
    if (!dejaVuInstalled())
        GTEST_SKIP() << DEJAVU_MISSING;
    resetErrorState();
    sharedGlyphMasks().clear();
    const FILL_CASE c{"", "oooo oooo\noooo oooo", 20, 0, LONG_POINT(600, 600), true, BBOX(580, 590, 749, 659)};
    std::unique_ptr<POLY_GC> shape = laidOut(c);
    ASSERT_NE(shape, nullptr);
    const std::vector<char> once = filled(*shape, c.window, c.window);
    // One outline at whole-pixel offsets within one float binade: one mask.
    EXPECT_EQ(sharedGlyphMasks().viewEntryCount(), 1u);
    EXPECT_EQ(differing(once, fresh(*shape, c.window, c.window)), 0u);
}

} // namespace
