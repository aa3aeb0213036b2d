/*
 * Checks how a TILE paints lists of pixel vectors onto its pixels, by replacing, compositing or
 * the fast path. Most tests build a tile over a plain byte buffer and a small vector list, run one
 * form of the call, and compare the bytes with a result worked out separately. For the forms that
 * go through the routine tables, that result comes from calling the table entry directly; for the
 * others it is given as numbers. Further tests cover clipping, the blend range step, repeated
 * strokes, colours or coverage taken from buffers and lists, and refused calls.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kernels/routine_matrices.h"
#include "pixels/tests/tile_fixture.h"

namespace {

class TileComposite : public LibraryTest {};

// A 4 x 4 RGBA tile with pixels of different alphas, and a list with a
// row of three pixels and one single pixel on it.
struct Scene {
    // The bounds are inclusive, so 0 to 3 makes four pixels a side.
    Scene() : tile(OTYPE_RGBA, BBOX(0, 0, 3, 3)), list(16, OTYPE_RGBA)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                // Alpha runs from 0 at (0, 0) to 3 * 80 + 3 * 5 = 255 at (3, 3), just within a
                // byte. The colours are fractions of it and so never exceed it: (2, 1) becomes
                // {165, 82, 55, 41}.
                unsigned char a = uint8_t(r * 80 + c * 5);
                unsigned char *p = tile.at(r, c);
                p[0] = a;
                p[1] = uint8_t(a / 2);
                p[2] = uint8_t(a / 3);
                p[3] = uint8_t(a / 4);
            }
        addRow(list, 1, 1, {{255, 200, 100, 50}, {128, 100, 50, 0}, {30, 20, 10, 5}});
        // The add helpers take x before y, while positions holds row before column, so this pixel
        // appears there as {3, 0}.
        addPixel(list, 0, 3, {200, 150, 100, 50});
    }
    // Where each vector pixel lands, in list order.
    static constexpr int positions[4][2] = {{1, 1}, {1, 2}, {1, 3}, {3, 0}};
    BufferTile tile;
    PIX_VEC_LIST list;
};

// What the walk must produce: the routine pair of [RGBA][RGBA] and the
// slot, applied to each vector pixel and the tile pixel under it.
std::vector<unsigned char> expected(Scene &s, int slot, int32_t value, const unsigned char *colour, int first = 0,
                                    int last = 3)
{
    // Works on a copy of the tile's bytes, so it must be called before the tile is painted. The
    // range first to last is inclusive and counts pixels, not vectors.
    std::vector<unsigned char> out = s.tile.bytes;
    PixelRoutine pixel = pixelRoutines[OTYPE_RGBA][OTYPE_RGBA][slot];
    BlockRoutine block = blockRoutines[OTYPE_RGBA][OTYPE_RGBA][slot];
    for (int i = first; i <= last; ++i) {
        // The list's pixels lie one after another in its bucket, 4 bytes each, in the order they
        // were added.
        const unsigned char *src = s.list.viewBucket() + 4 * i;
        // Position {1, 2} gives byte (1 * 4 + 2) * 4 = 24 of the 4 x 4 tile.
        unsigned char *dst = out.data() + (Scene::positions[i][0] * 4 + Scene::positions[i][1]) * 4;
        // Without a colour of its own, a call paints each pixel with that pixel's bytes.
        const unsigned char *c = colour ? colour : src;
        // A slot may have no block routine; the pixel routine is then used. The block routine is
        // called for a block of one pixel.
        if (block)
            block(src, dst, value, c, 1, 1, 0, 4, 0, 4, 0, 0);
        else
            pixel(src, dst, value, c);
    }
    return out;
}

TEST_F(TileComposite, EachFormPicksTheSlotOfItsVariant)
{
    unsigned char colour[4] = {255, 10, 220, 90};
    char *c = reinterpret_cast<char *>(colour);
    struct Case {
        const char *what;
        int slot;
        int32_t value;
        bool explicitColour;
        std::function<void(TILE &, PIX_VEC_LIST &)> run;
    };
    const Boolean F = FALSE, T = TRUE;
    // Each case pairs a call with the table slot it must end in. The value is the opacity passed
    // on, and 0 for the forms that take none. The casts on 99, 140 and the null colour choose
    // between overloads. A null colour expects the list's own pixels, hence explicitColour is
    // false there. The last case sends fastCompositePixels through the routines, whereas
    // FastPathArithmetic tests its direct writes.
    const Case cases[] = {
        {"replace", OP_REPLACE, 0, false, [&](TILE &t, PIX_VEC_LIST &l) { t.replacePixels(&l, 0, 0, F, F); }},
        {"replaceInside", OP_REPLACE_INSIDE, 0, false, [&](TILE &t, PIX_VEC_LIST &l) { t.replacePixels(&l, 0, 0, T, F); }},
        {"replaceOutside", OP_REPLACE_OUTSIDE, 0, false, [&](TILE &t, PIX_VEC_LIST &l) { t.replacePixels(&l, 0, 0, T, T); }},
        {"replaceWithColor", OP_REPLACE_WITH_COLOR, 0, true,
         [&](TILE &t, PIX_VEC_LIST &l) { t.replacePixels(&l, 0, 0, c, F, F); }},
        {"replaceWithColor own colour", OP_REPLACE_WITH_COLOR, 0, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.replacePixels(&l, 0, 0, static_cast<char *>(nullptr), F, F); }},
        {"replaceWithColorOutside", OP_REPLACE_WITH_COLOR_OUTSIDE, 0, true,
         [&](TILE &t, PIX_VEC_LIST &l) { t.replacePixels(&l, 0, 0, c, T, T); }},
        {"replaceWithOpacityInside", OP_REPLACE_WITH_OPACITY_INSIDE, 99, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.replacePixels(&l, 0, 0, int32_t(99), T, F); }},
        {"replaceWithColorOpacity", OP_REPLACE_WITH_COLOR_OPACITY, 99, true,
         [&](TILE &t, PIX_VEC_LIST &l) { t.replacePixels(&l, 0, 0, c, int32_t(99), F, F); }},
        {"composite", OP_COMPOSITE, 0, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, F, F, T, 0, 0, 0, 0u, nullptr, F, F); }},
        {"composite keep inside", OP_COMPOSITE_INSIDE, 0, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, F, F, T, 0, 0, 0, 0u, nullptr, F, T); }},
        {"compositeColorInside", OP_COMPOSITE_COLOR_INSIDE, 0, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, T, F, T, 0, 0, 0, 0u, nullptr, T, F); }},
        {"compositeOutside", OP_COMPOSITE_OUTSIDE, 0, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, T, T, T, 0, 0, 0, 0u, nullptr, F, F); }},
        {"compositeColorOutside", OP_COMPOSITE_COLOR_OUTSIDE, 0, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, T, T, T, 0, 0, 0, 0u, nullptr, T, F); }},
        {"compositeColor", OP_COMPOSITE_COLOR, 0, true,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, c, F, F, T, 0, 0, 0, 0u, nullptr, F); }},
        {"compositeColor keep inside", OP_COMPOSITE_COLOR_INSIDE, 0, true,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, c, T, F, T, 0, 0, 0, 0u, nullptr, T); }},
        {"compositeColor outside", OP_COMPOSITE_COLOR_OUTSIDE, 0, true,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, c, T, T, T, 0, 0, 0, 0u, nullptr, T); }},
        {"compositeWithOpacity", OP_COMPOSITE_WITH_OPACITY, 140, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, int32_t(140), F, F, T, 0, 0, 0, 0u, nullptr); }},
        {"compositeWithOpacityInside", OP_COMPOSITE_WITH_OPACITY_INSIDE, 140, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, int32_t(140), T, F, T, 0, 0, 0, 0u, nullptr); }},
        {"compositeColorWithOpacityOutside", OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE, 140, true,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, c, int32_t(140), T, T, T, 0, 0, 0, 0u, nullptr); }},
        {"compositeColorWithOpacity", OP_COMPOSITE_COLOR_WITH_OPACITY, 140, true,
         [&](TILE &t, PIX_VEC_LIST &l) { t.compositePixels(&l, 0, 0, c, int32_t(140), F, F, T, 0, 0, 0, 0u, nullptr); }},
        {"fast path through the routines", OP_COMPOSITE_WITH_OPACITY_OUTSIDE, 77, false,
         [&](TILE &t, PIX_VEC_LIST &l) { t.fastCompositePixels(&l, 0, 0, 77, T, T, F, 0, 0, 0, 0u, nullptr, 0); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // A new scene for each case, because the call paints over the tile.
        Scene s;
        // Taken from the unpainted tile, so it has to come before the run.
        std::vector<unsigned char> want = expected(s, k.slot, k.value, k.explicitColour ? colour : nullptr);
        k.run(s.tile.tile, s.list);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(s.tile.bytes, want);
    }
}

TEST_F(TileComposite, RangeFormWritesOnlyItsVectorsWithoutAColour)
{
    Scene s;
    std::vector<unsigned char> want = expected(s, OP_COMPOSITE_INSIDE, 0, nullptr, 3, 3);
    // The list has two vectors, the row at index 0 and the single pixel at 1. The range 1 to 5
    // reaches past the end and must stop there, so only pixel 3 of the bucket is painted.
    s.tile.tile.compositePixels(&s.list, 0, 0, 1, 5, TRUE, FALSE, TRUE, 0, 0, 0, 0u, nullptr);
    EXPECT_EQ(s.tile.bytes, want);
}

TEST_F(TileComposite, ListsOffTheTileChangeNothing)
{
    Scene s;
    std::vector<unsigned char> before = s.tile.bytes;
    // The list's coordinates lie within 0 to 3. An offset of -10 takes them to -10 to -7, and the
    // 4 in the next call takes them to 4 or more, both outside the tile.
    s.tile.tile.compositePixels(&s.list, -10, 0, FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr, FALSE, FALSE);
    s.tile.tile.replacePixels(&s.list, 0, 4, FALSE, FALSE);
    // With no vectors there is nothing to paint, and that is not an error.
    PIX_VEC_LIST empty(4, OTYPE_RGBA);
    s.tile.tile.compositePixels(&empty, 0, 0, FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr, FALSE, FALSE);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(s.tile.bytes, before);
}

TEST_F(TileComposite, BlendIfStepRunsUnlessSkipped)
{
    // A black paint with a paint range of 128..255 never holds: the step
    // hands the routine a transparent pixel and nothing is painted.
    Scene s;
    PIX_VEC_LIST black(4, OTYPE_RGBA);
    addRow(black, 0, 0, {{255, 0, 0, 0}, {255, 0, 0, 0}});
    std::vector<unsigned char> before = s.tile.bytes;
    // Four limits packed into one word, lowest byte first: 128 and 255 for the paint, then 0 and
    // 255.
    const uint32_t range = 128u | (255u << 8) | (0u << 16) | (255u << 24);
    // The third flag is the one that skips the step: FALSE here runs it, and TRUE in the call
    // below leaves it out.
    s.tile.tile.compositePixels(&black, 0, 0, FALSE, FALSE, FALSE, 3, 0, 0, range, nullptr, FALSE, FALSE);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(s.tile.bytes, before);
    s.tile.tile.compositePixels(&black, 0, 0, FALSE, FALSE, TRUE, 3, 0, 0, range, nullptr, FALSE, FALSE);
    // This pixel was fully transparent before, so an alpha of 255 can only come from the paint.
    EXPECT_EQ(pixelOf(s.tile.at(0, 0), 4), (std::vector<unsigned char>{255, 0, 0, 0}));
    // A range that always holds paints as the plain walk does.
    Scene t;
    std::vector<unsigned char> want = expected(t, OP_COMPOSITE, 0, nullptr);
    // With 0 to 255 in both pairs no pixel falls outside, so the step runs but must change
    // nothing.
    const uint32_t always = 0u | (255u << 8) | (0u << 16) | (255u << 24);
    t.tile.tile.compositePixels(&t.list, 0, 0, FALSE, FALSE, FALSE, 3, 0, 0, always, nullptr, FALSE, FALSE);
    EXPECT_EQ(t.tile.bytes, want);
}

TEST_F(TileComposite, FastPathArithmetic)
{
    struct Case {
        const char *what;
        int replace;
        int32_t opacity;
        Boolean useAlpha;
        std::vector<unsigned char> src, dst, want;
    };
    // The wanted bytes drop fractions. Replacing at opacity 200 gives 100 * 200 / 255 = 78. For
    // "over", 64 + 100 * (255 - 128) / 255 = 64 + 49 = 113. At opacity 100 the paint is first
    // scaled to alpha 50 and colour 25, and 25 + 100 * 205 / 255 = 105. The two whites make sure
    // that a blend of equal values loses nothing.
    const Case cases[] = {
        {"replace opaque copies", 1, 255, FALSE, {10, 20, 30, 40}, {1, 2, 3, 4}, {10, 20, 30, 40}},
        {"replace blend of two whites", 1, 200, FALSE, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"replace blend", 1, 200, FALSE, {100, 100, 0, 0}, {0, 0, 0, 0}, {78, 78, 0, 0}},
        {"over", 0, 255, FALSE, {128, 64, 0, 0}, {255, 100, 100, 100}, {255, 113, 49, 49}},
        {"over inside", 0, 255, TRUE, {128, 64, 0, 0}, {255, 100, 100, 100}, {255, 113, 49, 49}},
        {"opaque pair at opacity", 0, 100, FALSE, {255, 200, 0, 0}, {255, 0, 0, 0}, {255, 78, 0, 0}},
        {"over at opacity", 0, 100, FALSE, {128, 64, 0, 0}, {255, 100, 100, 100}, {255, 105, 80, 80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BufferTile t(OTYPE_RGBA, BBOX(0, 0, 0, 0));
        std::memcpy(t.bytes.data(), c.dst.data(), 4);
        PIX_VEC_LIST list(1, OTYPE_RGBA);
        addPixel(list, 0, 0, c.src);
        t.tile.fastCompositePixels(&list, 0, 0, c.opacity, c.useAlpha, FALSE, TRUE, 0, 0, 0, 0u, nullptr, c.replace);
        EXPECT_EQ(t.bytes, c.want);
    }
    // Between types the replace copies raw bytes, no conversion.
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 1, 0), 1, 9);
    PIX_VEC_LIST grey(2, OTYPE_GRAYA);
    addRow(grey, 0, 0, {{200, 100}, {50, 25}});
    // A grey pixel has two bytes and a tile pixel four, so each one lands on the first two bytes
    // of its pixel and the other two keep the fill value 9.
    t.tile.fastCompositePixels(&grey, 0, 0, 255, FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr, 1);
    EXPECT_EQ(t.bytes, (std::vector<unsigned char>{200, 100, 9, 9, 50, 25, 9, 9}));
    // Columns are not contiguous: the direct writes refuse them.
    PIX_VEC_LIST withColumn(4, OTYPE_RGBA);
    unsigned char bytes[8] = {};
    withColumn.addAtEnd(new SCAN_PIX_COLUMN(OTYPE_RGBA, 2, bytes, 4));
    t.tile.fastCompositePixels(&withColumn, 0, 0, 255, FALSE, FALSE, TRUE, 0, 0, 0, 0u, nullptr, 1);
    // The refusal is reported as an error, which takeError also clears for the next check.
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
}

TEST_F(TileComposite, ConstantOpacityStrokesConverge)
{
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "For-form" : "With-form");
        // Stays as it was before the strokes and is passed to every pass, while t collects the
        // paint.
        BufferTile before(OTYPE_RGBA, BBOX(0, 0, 2, 0));
        before.fillPixels({255, 0, 0, 0});
        BufferTile t(OTYPE_RGBA, BBOX(0, 0, 2, 0));
        t.fillPixels({255, 0, 0, 0});
        PIX_VEC_LIST list(3, OTYPE_RGBA);
        // Coverage 255, 128 and 0, white.
        addRow(list, 0, 0, {{255, 255, 255, 255}, {128, 128, 128, 128}, {0, 0, 0, 0}});
        unsigned char white[4] = {255, 255, 255, 255};
        std::vector<unsigned char> previous = t.bytes;
        // White at opacity 128 over black has the target 255 * 128 / 255 = 128, and six passes
        // must never go beyond it.
        for (int pass = 0; pass < 6; ++pass) {
            // The For-form is given the colour. The With-form gets null and paints the list's own
            // pixels, which are white scaled by the coverage.
            if (form == 0) {
                t.tile.compositePixelForConstOpacity(&list, &before.tile, 128, reinterpret_cast<char *>(white), TRUE,
                                                     0, 0, 0, 0u, nullptr, FALSE);
            } else {
                t.tile.compositePixelWithConstOpacity(&list, &before.tile, 128, nullptr, TRUE, 0, 0, 0, 0u, nullptr,
                                                      FALSE);
            }
            ASSERT_FALSE(errorPending());
            // Full coverage reaches the target at once and stays there.
            EXPECT_EQ(pixelOf(t.at(0, 0), 4), (std::vector<unsigned char>{255, 128, 128, 128}));
            // Partial coverage moves towards it, never beyond.
            EXPECT_GE(t.at(0, 1)[1], previous[4 + 1]);
            EXPECT_LE(t.at(0, 1)[1], 128);
            EXPECT_EQ(pixelOf(t.at(0, 2), 4), (std::vector<unsigned char>{255, 0, 0, 0}));
            // Kept only after the checks, so that each pass is compared with the one before it.
            previous = t.bytes;
        }
        // Only the For-form is also held to a speed: half coverage must come within 8 of the
        // target in six passes.
        if (form == 0) {
            EXPECT_GE(t.at(0, 1)[1], 120);
        }
    }
    // The For-form needs a colour.
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 0, 0));
    PIX_VEC_LIST list(1, OTYPE_RGBA);
    addPixel(list, 0, 0, {255, 0, 0, 0});
    // The null colour that the With-form accepted above is refused here.
    t.tile.compositePixelForConstOpacity(&list, &t.tile, 128, nullptr, TRUE, 0, 0, 0, 0u, nullptr, FALSE);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
}

TEST_F(TileComposite, ColoursFromAMaskBuffer)
{
    // The tile starts at x 4; a row from x 2 is clipped by two pixels and
    // must take the buffer's colours from its own third pixel on.
    BufferTile t(OTYPE_RGBA, BBOX(0, 4, 7, 0));
    PIX_VEC_LIST list(8, OTYPE_RGBA);
    // Covers x 2 to 6; the tile holds x 4 to 7, so only 4, 5 and 6 are painted.
    addRow(list, 2, 0, {{255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}});
    // Covers x 0 to 7 with the value 10 * x, so each painted pixel tells which buffer pixel it
    // came from.
    std::vector<unsigned char> buffer(8 * 4);
    for (int i = 0; i < 8; ++i) {
        buffer[4 * i] = 255;
        buffer[4 * i + 1] = uint8_t(10 * i);
    }
    t.tile.compositePixels(&list, 0, 0, 255, reinterpret_cast<char *>(buffer.data()), BBOX(0, 0, 7, 0),
                           OTYPE_RGBA, FALSE, FALSE, FALSE);
    ASSERT_FALSE(errorPending());
    // Tile column 0 is x = 4 and takes 40. If the clipped pixels were not skipped in the buffer as
    // well, this would be 20, the colour at the start of the row.
    EXPECT_EQ(t.at(0, 0)[1], 40);
    EXPECT_EQ(t.at(0, 2)[1], 60);
    EXPECT_EQ(t.at(0, 3)[1], 0);  // past the row
}

TEST_F(TileComposite, CoverageFromAMaskList)
{
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 2, 0));
    PIX_VEC_LIST colours(4, OTYPE_RGBA), coverage(4, OTYPE_MASK);
    addRow(colours, 0, 0, {{255, 90, 90, 90}, {255, 90, 90, 90}, {255, 90, 90, 90}});
    // The middle pixel has no coverage, so its opaque colour must leave the tile untouched there.
    addRow(coverage, 0, 0, {{255}, {0}, {255}});
    t.tile.compositePixels(&colours, &coverage, 0, 0, 255, TRUE);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(pixelOf(t.at(0, 0), 4), (std::vector<unsigned char>{255, 90, 90, 90}));
    EXPECT_EQ(pixelOf(t.at(0, 1), 4), (std::vector<unsigned char>{0, 0, 0, 0}));
    BufferTile full(OTYPE_RGBA, BBOX(0, 0, 2, 0));
    // Without a coverage list every pixel counts as fully covered, including the middle one that
    // the mask held back above.
    full.tile.compositePixels(&colours, nullptr, 0, 0, 255, TRUE);
    EXPECT_EQ(pixelOf(full.at(0, 1), 4), (std::vector<unsigned char>{255, 90, 90, 90}));
}

TEST_F(TileComposite, OneChannelFromABuffer)
{
    BufferTile t(OTYPE_RGBA, BBOX(0, 0, 2, 0), 1, 100);
    PIX_VEC_LIST list(4, OTYPE_MASK);
    addRow(list, 0, 0, {{255}, {0}, {128}});
    const char buffer[3 * 2] = {1, 7, 1, 7, 1, 7};
    // Each buffer pixel has two bytes, of which the one at offset 1, the 7, is painted into
    // channel 2 of the tile. The list supplies only the coverage.
    t.tile.compositeChannelFromBuffer(&list, 2, 0, 0, 255u, buffer, BBOX(0, 0, 2, 0), 1, 2);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(t.at(0, 0)[2], 7);
    EXPECT_EQ(t.at(0, 1)[2], 100);
    // A weighted mean over 255 * 255 = 65025: (32385 * 100 + 32640 * 7) / 65025 = 53, with the
    // fraction dropped.
    EXPECT_EQ(t.at(0, 2)[2], ((65025 - 255 * 128) * 100 + 255 * 128 * 7) / 65025);
    // The neighbouring channel must keep its fill value even where the coverage is full.
    EXPECT_EQ(t.at(0, 0)[1], 100);
    // An RGBA pixel has channels 0 to 3, so 4 is the first number that must be refused.
    t.tile.compositeChannelFromBuffer(&list, 4, 0, 0, 255u, buffer, BBOX(0, 0, 2, 0), 1, 2);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
}

} // namespace
