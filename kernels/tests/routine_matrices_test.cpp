/*
 * Checks the two tables of pixel routines, one called per pixel and one per block: first cell by
 * cell for the kind of entry they hold, then by running routines on small pixels with known
 * answers. Helpers narrow five ints to bytes, call a table cell and widen the result, so one case
 * can be put to both tables. Random pixels then bound how far the tables may differ. Whole blocks
 * are compared with a plain copy loop or with the same routine fed one column at a time. The
 * fixture's tests run inside a session; the plain ones use the tables without it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/tests/test_session.h"
#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "kernels/color_models.h"
#include "kernels/routine_matrices.h"
#include "platform/console.h"

namespace {

using Px = std::array<int, 5>;

// Googletest builds a new object of this class for each TEST_F, so every such test has its own
// session. Plain TEST cases go under the other suite name, RoutineMatrices, because one suite may
// not mix TEST and TEST_F.
class Kernels : public LibraryTest {
protected:
    TEST_SESSION session;
};

Px toPx(const uint8_t *p, int n)
{
    // Bytes past n stay zero. Comparing two Px compares all five ints, so a four-byte result
    // equals an expected {255, 10, 20, 30} only because both end in the same zero. n must not
    // exceed 5.
    Px r{};
    for (int i = 0; i < n; ++i) r[i] = p[i];
    return r;
}

// One pixel through the per-pixel table.
Px perPixel(Otype st, Otype dt, int op, Px s, Px d, int32_t o, Px c = {})
{
    uint8_t sp[5], dp[5], cp[5];
    for (int i = 0; i < 5; ++i) sp[i] = uint8_t(s[i]), dp[i] = uint8_t(d[i]), cp[i] = uint8_t(c[i]);
    // The cell is called without a null check, so a case may only name a cell that holds a routine
    // or the stub. The result goes into the local copy dp, and the caller's d stays as it was.
    pixelRoutines[st][dt][op](sp, dp, o, cp);
    return toPx(dp, pixBytesPerPixel[dt]);
}

// One pixel through the block table as a 1 x 1 block.
Px block(Otype st, Otype dt, int op, Px s, Px d, int32_t o, Px c = {})
{
    uint8_t sp[5], dp[5], cp[5];
    for (int i = 0; i < 5; ++i) sp[i] = uint8_t(s[i]), dp[i] = uint8_t(d[i]), cp[i] = uint8_t(c[i]);
    // After the colour come rows and columns, then the row step and pixel step of the destination
    // and the same two for the source, in bytes. The row steps can be 0 because only one row is
    // walked.
    blockRoutines[st][dt][op](sp, dp, o, cp, 1, 1, 0, pixBytesPerPixel[dt], 0, pixBytesPerPixel[st], 0, 0);
    return toPx(dp, pixBytesPerPixel[dt]);
}

// Which cells hold what: R a routine, S the stub, E the empty routine,
// '-' null, '?' a cell filled by the single-channel and block-conversion
// kernels (not checked here).
char kindOf(PixelRoutine r)
{
    if (!r) return '-';
    if (r == notImplementedPixel) return 'S';
    if (r == emptyPixel) return 'E';
    return 'R';
}
char kindOf(BlockRoutine r)
{
    if (!r) return '-';
    if (r == notImplementedBlock) return 'S';
    if (r == emptyBlock) return 'E';
    return 'R';
}

// A pattern of 38 characters from runs: "R0-35 S36-37".
std::string pattern(std::initializer_list<std::pair<char, std::pair<int, int>>> runs, char rest = '-')
{
    // The index of a character is its operation number. Cells outside the runs take rest, so
    // pattern({{'R', {2, 2}}}) is R at 2 and '-' elsewhere. Run ends are inclusive, and a later
    // run overwrites an earlier one.
    std::string p(OPERATION_COUNT, rest);
    for (const auto &run : runs)
        for (int op = run.second.first; op <= run.second.second; ++op) p[op] = run.first;
    return p;
}

TEST(RoutineMatrices, CellsOfTheDocumentTypes)
{
    const std::string full = pattern({{'R', {0, 35}}, {'S', {36, 37}}});
    const std::string maskCover = pattern(
        {{'R', {1, 1}}, {'R', {5, 8}}, {'R', {11, 14}}, {'R', {17, 20}}, {'R', {23, 25}}}, 'S');
    std::string maskCoverRgb = maskCover;
    maskCoverRgb[32] = 'R';
    // Each string is indexed by operation, one for each table. The two can differ: grey onto grey
    // has per-pixel routines for 0 to 35 where the block table is null, so a filled cell in one
    // table says nothing about the other.
    const struct {
        Otype s, d;
        std::string pixel, block;
    } cells[] = {
        {OTYPE_RGBA, OTYPE_RGBA, full, full},
        {OTYPE_CMYKA, OTYPE_CMYKA, full, full},
        {OTYPE_GRAYA, OTYPE_GRAYA, full, pattern({{'S', {36, 37}}})},
        {OTYPE_GRAYA, OTYPE_RGBA, pattern({{'R', {0, 31}}}), pattern({{'R', {2, 2}}})},
        {OTYPE_GRAYA, OTYPE_CMYKA, pattern({{'R', {0, 1}}, {'R', {14, 31}}}), pattern({{'?', {26, 26}}})},
        {OTYPE_CMYKA, OTYPE_RGBA,
         pattern({{'R', {0, 1}}, {'R', {8, 8}}, {'R', {14, 14}}, {'R', {20, 20}}, {'R', {26, 33}}}),
         pattern({{'E', {0, 0}}, {'R', {1, 1}}, {'E', {2, 3}}, {'?', {8, 8}}, {'?', {14, 14}}, {'?', {26, 31}}})},
        {OTYPE_RGBA, OTYPE_GRAYA, pattern({{'R', {0, 1}}, {'R', {26, 31}}}),
         pattern({{'R', {1, 1}}, {'?', {26, 31}}})},
        {OTYPE_RGBA, OTYPE_CMYKA, pattern({{'R', {0, 0}}, {'R', {26, 31}}}),
         pattern({{'R', {0, 1}}, {'R', {3, 3}}, {'?', {14, 14}}, {'?', {26, 31}}})},
        {OTYPE_CMYKA, OTYPE_GRAYA, pattern({{'R', {0, 0}}, {'R', {26, 31}}, {'R', {37, 37}}}),
         pattern({{'R', {1, 1}}, {'?', {26, 31}}})},
        {OTYPE_RGBA, OTYPE_MASK, pattern({{'R', {1, 1}}, {'R', {35, 35}}}, 'S'),
         pattern({{'R', {1, 1}}, {'R', {35, 35}}}, 'S')},
        {OTYPE_GRAYA, OTYPE_MASK, pattern({{'R', {1, 1}}, {'R', {35, 35}}}, 'S'), pattern({})},
        {OTYPE_CMYKA, OTYPE_MASK, pattern({{'R', {35, 35}}}), pattern({{'R', {1, 1}}, {'R', {35, 35}}})},
        {OTYPE_MASK, OTYPE_RGBA, maskCoverRgb, maskCoverRgb},
        {OTYPE_MASK, OTYPE_CMYKA, maskCover, maskCover},
        {OTYPE_MASK, OTYPE_GRAYA, maskCover,
         pattern({{'R', {1, 1}}, {'-', {5, 8}}, {'-', {11, 14}}, {'-', {17, 20}}, {'-', {23, 25}}}, 'S')},
        {OTYPE_MASK, OTYPE_MASK, pattern({{'R', {1, 1}}, {'R', {32, 33}}, {'R', {36, 37}}}, 'S'),
         pattern({{'R', {1, 1}}, {'R', {8, 8}}, {'R', {14, 14}}, {'R', {26, 26}}, {'R', {32, 33}}, {'R', {36, 37}}},
                 'S')},
    };
    for (const auto &cell : cells) {
        SCOPED_TRACE(testing::Message() << "[" << cell.s << "][" << cell.d << "]");
        for (int op = 0; op < OPERATION_COUNT; ++op) {
            if (cell.pixel[op] != '?') {
                EXPECT_EQ(kindOf(pixelRoutines[cell.s][cell.d][op]), cell.pixel[op]) << op;
            }
            if (cell.block[op] != '?') {
                EXPECT_EQ(kindOf(blockRoutines[cell.s][cell.d][op]), cell.block[op]) << op;
            }
        }
    }
    // Row 0 and column 0 are null for each operation in both tables, so a lookup with type 0 on
    // either side yields a null pointer that must not be called.
    for (int t = 0; t < OTYPE_COUNT; ++t)
        for (int op = 0; op < OPERATION_COUNT; ++op) {
            EXPECT_EQ(pixelRoutines[0][t][op], nullptr);
            EXPECT_EQ(pixelRoutines[t][0][op], nullptr);
            EXPECT_EQ(blockRoutines[0][t][op], nullptr);
            EXPECT_EQ(blockRoutines[t][0][op], nullptr);
        }
    // Two-byte routines shared with the single-channel cells; the mask into
    // the first byte of a single-channel pixel.
    for (Otype t = OTYPE_RED; t <= OTYPE_BRIGHTNESS; ++t) {
        for (int op = 26; op <= 31; ++op) EXPECT_EQ(kindOf(pixelRoutines[t][t][op]), 'R');
        EXPECT_EQ(kindOf(blockRoutines[OTYPE_MASK][t][1]), 'R');
        EXPECT_EQ(kindOf(blockRoutines[OTYPE_MASK][t][8]), 'R');
    }
    for (int op : {2, 3, 4, 5, 6, 7, 9, 10, 26, 27, 28, 29, 30, 31, 32, 33, 35}) {
        EXPECT_EQ(kindOf(pixelRoutines[OTYPE_RED][OTYPE_RGBA][op]), 'R') << op;
        EXPECT_EQ(kindOf(pixelRoutines[OTYPE_CYAN][OTYPE_CMYKA][op]), 'R') << op;
    }
    EXPECT_STREQ(operationName(OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE), "compositeColorWithOpacityOutside");
    EXPECT_STREQ(operationName(OP_BRIGHTEN), "brighten");
}

TEST(RoutineMatrices, ReciprocalConstants)
{
    // Widening a float to double is exact, so these lines test the stored constants themselves.
    // INV255 lies above 1/255, so the exact product 255 * INV255 is not below 1 and cutting it to
    // an integer keeps full scale.
    EXPECT_GT(double(INV255), 1.0 / 255);
    // This constant and the next two lie below the true reciprocals of 255 squared, cubed and to
    // the fourth. A full-scale product is then slightly under its true value, and cutting it to an
    // integer would lose a level: 254.99 becomes 254.
    EXPECT_LT(double(INV255_2), 1.0 / 65025);
    EXPECT_LT(double(INV255_3), 1.0 / 16581375);
    EXPECT_LT(double(INV255_4), 1.0 / 4228250625.0);
    // Rounded to float the product is exactly 1, since it falls short by less than half a float
    // step. Code that keeps the product in double sees a value under 1 instead, so precision
    // matters where these constants are used.
    EXPECT_EQ(float(65025 * double(INV255_2)), 1.0f);
}

// Worked examples of RGB onto RGB in both tables.  Where the reciprocal
// form fell one level short at full coverage the routines give the exact
// value.
TEST_F(Kernels, RgbOntoRgbWorkedExamples)
{
    // Results are stated per table, so a case can record a difference; in the cases below the two
    // are equal. With destination alpha 128 as coverage, replaceInside turns 200 into 200 * 128 /
    // 255 = 100.4, kept as 100, and 50 into 25.1, kept as 25.
    const struct {
        int op;
        Px s, d;
        int32_t o;
        // The colour matters to the operations that paint one; {} passes zeros to the others. In
        // compositeColor the source alpha 255 is the coverage and the source's own colour bytes do
        // not show, so the result is c itself, {255, 100, 100, 100}.
        Px c, pixelResult, blockResult;
    } cases[] = {
        {OP_COMPOSITE, {255, 100, 100, 100}, {255, 50, 50, 50}, 255, {}, {255, 100, 100, 100}, {255, 100, 100, 100}},
        {OP_COMPOSITE, {1, 1, 1, 1}, {200, 100, 100, 100}, 255, {}, {200, 100, 100, 100}, {200, 100, 100, 100}},
        {OP_COMPOSITE, {0, 0, 0, 0}, {200, 100, 100, 100}, 255, {}, {200, 100, 100, 100}, {200, 100, 100, 100}},
        {OP_COMPOSITE_WITH_OPACITY, {255, 255, 255, 255}, {255, 255, 255, 255}, 255, {}, {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {OP_COMPOSITE_INSIDE, {255, 10, 20, 30}, {255, 200, 200, 200}, 255, {}, {255, 10, 20, 30}, {255, 10, 20, 30}},
        {OP_COMPOSITE_COLOR_INSIDE, {255, 0, 0, 0}, {255, 0, 0, 0}, 255, {255, 255, 255, 255}, {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {OP_COMPOSITE_COLOR, {255, 0, 0, 0}, {255, 200, 200, 200}, 255, {255, 100, 100, 100},
         {255, 100, 100, 100}, {255, 100, 100, 100}},
        {OP_REPLACE_WITH_OPACITY, {200, 150, 100, 50}, {1, 2, 3, 4}, 255, {}, {200, 150, 100, 50}, {200, 150, 100, 50}},
        {OP_REPLACE_WITH_OPACITY, {200, 150, 100, 50}, {1, 2, 3, 4}, 0, {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {OP_REPLACE_INSIDE, {200, 200, 100, 50}, {128, 9, 9, 9}, 255, {}, {100, 100, 50, 25}, {100, 100, 50, 25}},
        {OP_CONVERT_WITH_OPACITY, {255, 255, 255, 255}, {255, 0, 0, 0}, 255, {}, {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {OP_CONVERT_WITH_OPACITY, {200, 100, 100, 100}, {128, 0, 0, 0}, 255, {}, {100, 50, 50, 50}, {100, 50, 50, 50}},
        {OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE, {255, 0, 0, 0}, {255, 0, 0, 0}, 255, {255, 255, 255, 255},
         {255, 255, 255, 255}, {255, 255, 255, 255}},
        {OP_COMPOSITE_COLOR_WITH_OPACITY_OUTSIDE, {255, 0, 0, 0}, {0, 0, 0, 0}, 255, {255, 255, 255, 255},
         {255, 255, 255, 255}, {255, 255, 255, 255}},
        {OP_REPLACE_FADED, {255, 200, 100, 0}, {9, 9, 9, 9}, 128, {}, {128, 100, 50, 0}, {128, 100, 50, 0}},
        {OP_MASK_IN, {255, 0, 0, 0}, {200, 100, 50, 25}, 0, {}, {200, 100, 50, 25}, {200, 100, 50, 25}},
        {OP_MASK_OUT, {255, 0, 0, 0}, {200, 100, 50, 25}, 0, {}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {OP_XOR, {0xF0, 1, 2, 3}, {0x0F, 1, 0, 0}, 0, {}, {0xFF, 0, 2, 3}, {0xFF, 0, 2, 3}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(operationName(k.op));
        EXPECT_EQ(perPixel(OTYPE_RGBA, OTYPE_RGBA, k.op, k.s, k.d, k.o, k.c), k.pixelResult);
        EXPECT_EQ(block(OTYPE_RGBA, OTYPE_RGBA, k.op, k.s, k.d, k.o, k.c), k.blockResult);
    }
    // Source alpha 1 leaves the destination per pixel as in a run, and an
    // opaque result is not one level short.
    EXPECT_EQ(perPixel(OTYPE_RGBA, OTYPE_RGBA, OP_COMPOSITE, {1, 0, 0, 0}, {200, 200, 200, 200}, 255),
              (Px{200, 200, 200, 200}));
    // The alpha works out as 200 + 255 * (255 - 200) / 255 = 255. A product cut off at 54.99 would
    // give 254 and leave an opaque pixel slightly transparent.
    EXPECT_EQ(perPixel(OTYPE_RGBA, OTYPE_RGBA, OP_COMPOSITE, {200, 0, 0, 0}, {255, 0, 0, 0}, 255),
              (Px{255, 0, 0, 0}));
    EXPECT_TRUE(console.empty());
}

TEST_F(Kernels, StubCellsPrintReportAndLeavePixels)
{
    EXPECT_EQ(perPixel(OTYPE_RGBA, OTYPE_RGBA, OP_LIGHTEN, {1, 2, 3, 4}, {5, 6, 7, 8}, 255), (Px{5, 6, 7, 8}));
    EXPECT_EQ(console, "This operation is not yet implemented..");
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    uint8_t s[40] = {}, d[40];
    std::memset(d, 7, sizeof d);
    blockRoutines[OTYPE_CMYKA][OTYPE_CMYKA][OP_BRIGHTEN](s, d, 255, s, 2, 4, 20, 5, 20, 5, 5, 0);
    // The second notice comes from the block call. That call covers eight pixels yet prints once,
    // so the stub reports per call and not per pixel.
    EXPECT_EQ(console, "This operation is not yet implemented..This operation is not yet implemented..");
    for (uint8_t b : d) EXPECT_EQ(b, 7);
    EXPECT_EQ(console.find("PANIC"), std::string::npos);
}

// Premultiplied pixels of N bytes.
Px randomPixel(std::mt19937 &gen, int n)
{
    // Alpha is drawn first because it bounds the others: alpha 10 gives colours from 0 to 10.
    // Alpha 0 gives zeros without drawing again, and bytes from n on stay zero.
    Px p{};
    p[0] = int(gen() % 256);
    for (int i = 1; i < n; ++i) p[i] = p[0] ? int(gen() % (p[0] + 1)) : 0;
    return p;
}

// The two tables agree exactly where both compute an exact integer
// quotient, and within one level wherever one truncates and the other
// rounds.
TEST_F(Kernels, BlockAndPerPixelAgree)
{
    std::mt19937 gen(7);
    for (Otype t : {OTYPE_RGBA, OTYPE_CMYKA}) {
        const int n = pixBytesPerPixel[t];
        for (int op = 0; op <= 35; ++op) {
            if (op == OP_MASK_BY_LUMINANCE) continue;  // different luminance measures
            // These operations must match to the byte, while the rest may be one level apart: a
            // product of 100.6 is 100 when cut and 101 when rounded.
            const bool exact = op <= 1 || op == 8 || op == 32 || op == 35;
            for (int k = 0; k < 3000; ++k) {
                // Declarators are evaluated in order, so s, d and c take their random numbers in a
                // fixed sequence. Drawn as arguments of a single call, their order would be up to
                // the compiler.
                const Px s = randomPixel(gen, n), d = randomPixel(gen, n), c = randomPixel(gen, n);
                const int32_t o = int32_t(gen() % 256);
                const Px a = perPixel(t, t, op, s, d, o, c), b = block(t, t, op, s, d, o, c);
                for (int i = 0; i < n; ++i) {
                    const int diff = std::abs(a[i] - b[i]);
                    // A failed ASSERT leaves the test, so one broken routine does not print a line
                    // for each of its thousands of pixels.
                    ASSERT_LE(diff, exact ? 0 : 1) << "type " << t << " " << operationName(op) << " byte " << i;
                }
            }
        }
    }
}

TEST_F(Kernels, BlockWalksRowsColumnsAndSteps)
{
    // A 2 x 3 destination with a row step of 16 bytes, painted from one
    // constant source pixel (source steps 0).
    uint8_t dst[32] = {};
    const uint8_t src[4] = {255, 10, 20, 30};
    // A row step of 16 with three four-byte pixels leaves a gap of one pixel at the end of each
    // row. The loop below also visits that fourth pixel and expects zeros, which catches a walk
    // that goes a column too far.
    blockRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_REPLACE](src, dst, 255, src, 2, 3, 16, 4, 0, 0, 0, 0);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(toPx(dst + 16 * r + 4 * k, 4), k < 3 ? (Px{255, 10, 20, 30}) : (Px{})) << r << k;
    uint8_t untouched[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // These row and column counts are expected to write nothing: no rows, negative rows, no
    // columns, and 65536 columns, whose low 16 bits are zero. The buffer has eight bytes, so
    // really walking that last count would run far past it. The source starts with 255, so a write
    // to the first pixel would replace the 1.
    for (auto rc : {std::pair{0, 2}, std::pair{-1, 2}, std::pair{2, 0}, std::pair{1, 65536}}) {
        blockRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_REPLACE](src, untouched, 255, src, rc.first, rc.second, 4, 4, 0, 0,
                                                          0, 0);
        EXPECT_EQ(untouched[0], 1);
    }
}

TEST_F(Kernels, ReplaceOfPackedRowsMatchesThePixelWalk)
{
    // The document replace against a pixel-by-pixel walk in row order,
    // on blocks apart, blocks that overlap (one buffer, shifted by a pixel
    // or a row, also upwards) and rows that repeat (row step 0).
    const struct {
        Otype type;
        int n;
    } types[] = {{OTYPE_RGBA, 4}, {OTYPE_CMYKA, 5}};
    // The order of copying decides the result when the blocks overlap. With offset 1 the walk
    // copies pixel 0 to 1, then the new pixel 1 to 2, and so on, so the first source pixel spreads
    // over the whole row. Moving the row as one unit would carry the old pixels along and differ.
    // Offset 9 does the same between rows: each row is copied from the one just written.
    const struct {
        ptrdiff_t dstOffset;  // pixels after the source's start, in one buffer
        int rowPixels;        // row step in pixels, both sides
        int sourceRowSign;    // -1 walks the source rows upwards
        int rows, columns;
    } cases[] = {
        {400, 9, 1, 3, 7},  {400, 9, -1, 3, 7}, {1, 9, 1, 3, 7},   {-1, 9, 1, 3, 7},
        {9, 9, 1, 4, 9},    {-9, 9, 1, 4, 9},   {5, 9, -1, 3, 7},  {400, 0, 1, 3, 7},
        {3, 7, 1, 2, 7},    {400, 9, 1, 1, 1},
    };
    std::mt19937 gen(11);
    for (const auto &t : types) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "bytes " << t.n << " offset " << c.dstOffset << " rows " << c.rows);
            // With the source at pixel 500 there is room on both sides: the farthest destination
            // pixel is 500 + 400 + 2 * 9 + 6 = 924, and the lowest source row, walked upwards,
            // begins at 500 - 2 * 9 = 482.
            std::vector<uint8_t> buffer(size_t(1200) * t.n);
            for (auto &b : buffer) b = uint8_t(gen());
            std::vector<uint8_t> expected = buffer;
            const ptrdiff_t base = 500 * t.n;
            const int32_t rowStep = c.rowPixels * t.n;
            const int32_t srcRowStep = rowStep * c.sourceRowSign;
            const ptrdiff_t dst = base + c.dstOffset * t.n;
            // The reference walk reads and writes within the same buffer, so a pixel written early
            // can be read again later, just as in the routine's own call. Columns must stay the
            // inner loop, because this order is what the routine has to reproduce.
            for (int r = 0; r < c.rows; ++r)
                for (int k = 0; k < c.columns; ++k)
                    std::memmove(expected.data() + dst + r * rowStep + k * t.n,
                                 expected.data() + base + r * srcRowStep + k * t.n, size_t(t.n));
            blockRoutines[t.type][t.type][OP_REPLACE](buffer.data() + base, buffer.data() + dst, 255, nullptr, c.rows,
                                                      c.columns, rowStep, t.n, srcRowStep, t.n, 0, 0);
            // The whole buffer is compared, so bytes written into the gaps between rows or outside
            // the block fail too.
            EXPECT_EQ(buffer, expected);
        }
    }
}

TEST_F(Kernels, TwoByteWorkedExamples)
{
    // Grey and single-channel pixels are alpha, then value. ReplaceFaded ignores the source alpha
    // 40 and gives an opaque pixel with 200 * 128 / 255 = 100. ReplaceInside keeps the destination
    // alpha 128 and arrives at the same 100. An opacity of 255 + 256 acts as 255, because only the
    // low byte counts.
    const struct {
        Otype s, d;
        int op;
        Px src, dst;
        int32_t o;
        Px c, result;
    } cases[] = {
        {OTYPE_GRAYA, OTYPE_GRAYA, OP_REPLACE_FADED, {40, 200}, {3, 3}, 128, {}, {255, 100}},
        {OTYPE_GRAYA, OTYPE_GRAYA, OP_REPLACE_INSIDE, {255, 200}, {128, 3}, 255, {}, {128, 100}},
        {OTYPE_GRAYA, OTYPE_GRAYA, OP_COMPOSITE_OUTSIDE, {255, 200}, {255, 30}, 255, {}, {255, 30}},
        {OTYPE_GRAYA, OTYPE_GRAYA, OP_COMPOSITE_COLOR_OUTSIDE, {255, 200}, {255, 30}, 255, {9, 9}, {255, 30}},
        {OTYPE_GRAYA, OTYPE_GRAYA, OP_REPLACE_WITH_COLOR_OUTSIDE, {255, 200}, {255, 30}, 255, {255, 99}, {255, 0}},
        {OTYPE_GRAYA, OTYPE_GRAYA, OP_COMPOSITE, {255, 100}, {255, 50}, 255, {}, {255, 100}},
        {OTYPE_GRAYA, OTYPE_GRAYA, OP_MASK_BY_LUMINANCE, {0, 128}, {200, 100}, 255, {}, {100, 50}},
        {OTYPE_GRAYA, OTYPE_GRAYA, OP_REPLACE_WITH_OPACITY, {200, 100}, {0, 0}, 255 + 256, {}, {200, 100}},
        {OTYPE_RGBA, OTYPE_RED, OP_CONVERT, {255, 200, 9, 9}, {128, 0}, 255, {}, {128, 100}},
        {OTYPE_RED, OTYPE_RGBA, OP_REPLACE_INSIDE, {255, 200}, {128, 7, 8, 9}, 255, {}, {128, 100, 8, 9}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "[" << k.s << "][" << k.d << "] " << operationName(k.op));
        // Only the per-pixel table is used here: grey onto grey has no block routine apart from
        // the two stubs, and a call through its null cells would crash.
        EXPECT_EQ(perPixel(k.s, k.d, k.op, k.src, k.dst, k.o, k.c), k.result);
    }
    // RGB replaceInside scales the alpha; grey keeps it.
    EXPECT_EQ(perPixel(OTYPE_RGBA, OTYPE_RGBA, OP_REPLACE_INSIDE, {255, 200, 200, 200}, {128, 0, 0, 0}, 255)[0], 128);
    EXPECT_EQ(perPixel(OTYPE_RGBA, OTYPE_RGBA, OP_REPLACE_INSIDE, {200, 200, 200, 200}, {128, 0, 0, 0}, 255)[0], 100);
}

TEST_F(Kernels, MaskWorkedExamples)
{
    // Mask onto RGB replaceWithOpacity: mask 255 at opacity 255 and 128.
    for (auto [o, alpha] : {std::pair{255, 255}, std::pair{128, 128}}) {
        EXPECT_EQ(perPixel(OTYPE_MASK, OTYPE_RGBA, OP_REPLACE_WITH_OPACITY, {255}, {0, 1, 2, 3}, o)[0], alpha);
        EXPECT_EQ(block(OTYPE_MASK, OTYPE_RGBA, OP_REPLACE_WITH_OPACITY, {255}, {0, 1, 2, 3}, o)[0], alpha);
    }
    // Mask onto grey replaceWithColorOutside onto alpha 0 paints the value.
    EXPECT_EQ(perPixel(OTYPE_MASK, OTYPE_GRAYA, OP_REPLACE_WITH_COLOR_OUTSIDE, {255}, {0, 0}, 255, {255, 180}),
              (Px{0, 180}));
    // RGB onto mask: luminance per pixel, brightness per block.
    EXPECT_EQ(perPixel(OTYPE_RGBA, OTYPE_MASK, OP_REPLACE, {255, 255, 0, 0}, {0}, 255), (Px{76}));
    // Pure red shows how the tables differ: its luminance is about 0.3 of full scale, 76, while
    // its brightness is its largest component, 255. Code that switches from one table to the other
    // gets a different mask from the same pixel.
    EXPECT_EQ(block(OTYPE_RGBA, OTYPE_MASK, OP_REPLACE, {255, 255, 0, 0}, {0}, 255), (Px{255}));
    // Xor works with the source alpha, 77 ^ 0 = 77. Replace, in the next two lines, derives the
    // mask from the colour: grey gives its value 66 and not its alpha 77, and full cyan, magenta
    // and yellow give 0.
    EXPECT_EQ(block(OTYPE_CMYKA, OTYPE_MASK, OP_XOR, {77, 1, 2, 3, 4}, {0}, 255), (Px{77}));
    EXPECT_EQ(perPixel(OTYPE_GRAYA, OTYPE_MASK, OP_REPLACE, {77, 66}, {0}, 255), (Px{66}));
    EXPECT_EQ(block(OTYPE_CMYKA, OTYPE_MASK, OP_REPLACE, {255, 255, 255, 255, 0}, {0}, 255), (Px{0}));

    // Mask onto mask.
    const struct {
        // Here m is the source mask and v the destination. Brighten multiplies v by mask and
        // opacity: 200 * 128 / 255 * 128 / 255 = 50.4, kept as 50. Lighten takes the covered share
        // away, which leaves 0 at full mask and opacity and 200 at opacity 0.
        int op;
        int m, v, o, pixelResult, blockResult;
    } masks[] = {
        {OP_REPLACE, 40, 9, 255, 40, 40},          {OP_MASK_IN, 255, 90, 255, 90, 90},
        {OP_MASK_IN, 128, 255, 255, 128, 128},     {OP_MASK_OUT, 255, 90, 255, 0, 0},
        {OP_BRIGHTEN, 255, 200, 255, 200, 200},    {OP_LIGHTEN, 255, 200, 255, 0, 0},
        {OP_LIGHTEN, 255, 200, 0, 200, 200},       {OP_BRIGHTEN, 128, 200, 128, 50, 50},
    };
    for (const auto &k : masks) {
        SCOPED_TRACE(operationName(k.op));
        EXPECT_EQ(perPixel(OTYPE_MASK, OTYPE_MASK, k.op, {k.m}, {k.v}, k.o)[0], k.pixelResult);
        EXPECT_EQ(block(OTYPE_MASK, OTYPE_MASK, k.op, {k.m}, {k.v}, k.o)[0], k.blockResult);
    }
    EXPECT_EQ(block(OTYPE_MASK, OTYPE_MASK, OP_COMPOSITE, {0}, {90}, 255)[0], 90);
    EXPECT_EQ(block(OTYPE_MASK, OTYPE_MASK, OP_COMPOSITE, {255}, {90}, 255)[0], 255);
    EXPECT_EQ(block(OTYPE_MASK, OTYPE_MASK, OP_CONVERT, {128}, {255}, 255)[0], 128);
}

// The block forms of the mask as a coverage, with the mended ones.
TEST_F(Kernels, MaskCoverageBlockForms)
{
    const Px c{200, 100, 50, 25};
    // The mask brings coverage but no colour, so plain composite raises alpha 90 to 255 and leaves
    // 1, 2, 3 alone. CompositeColor takes the alpha 200 from c, while replaceWithColor keeps the
    // destination's 9. MaskIn cuts fractions off: 25 * 128 / 255 = 12.55 gives 12.
    const struct {
        int op;
        int m;
        Px d;
        int32_t o;
        Px result;
    } cases[] = {
        {OP_COMPOSITE, 0, {90, 1, 2, 3}, 255, {90, 1, 2, 3}},
        {OP_COMPOSITE, 255, {90, 1, 2, 3}, 255, {255, 1, 2, 3}},
        {OP_COMPOSITE_COLOR, 255, {90, 1, 2, 3}, 255, {200, 100, 50, 25}},
        {OP_COMPOSITE_COLOR, 0, {90, 1, 2, 3}, 255, {90, 1, 2, 3}},
        {OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE, 255, {0, 1, 2, 3}, 255, {0, 1, 2, 3}},
        // The alpha is read once: every byte moves by the old alpha.
        {OP_COMPOSITE_COLOR_WITH_OPACITY_INSIDE, 255, {255, 1, 2, 3}, 255, {200, 100, 50, 25}},
        {OP_COMPOSITE_WITH_OPACITY, 0, {90, 1, 2, 3}, 128, {90, 1, 2, 3}},
        {OP_COMPOSITE_WITH_OPACITY, 255, {0, 1, 2, 3}, 255, {255, 1, 2, 3}},
        {OP_REPLACE_WITH_COLOR, 255, {9, 9, 9, 9}, 255, {9, 100, 50, 25}},
        {OP_REPLACE_WITH_COLOR_OUTSIDE, 255, {255, 9, 9, 9}, 255, {255, 0, 0, 0}},
        {OP_REPLACE_WITH_COLOR_OUTSIDE, 255, {0, 9, 9, 9}, 255, {0, 100, 50, 25}},
        {OP_MASK_IN, 128, {200, 100, 50, 25}, 255, {100, 50, 25, 12}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << operationName(k.op) << " m " << k.m);
        EXPECT_EQ(block(OTYPE_MASK, OTYPE_RGBA, k.op, {k.m}, k.d, k.o, c), k.result);
        // The per-pixel routine agrees within one level.
        const Px p = perPixel(OTYPE_MASK, OTYPE_RGBA, k.op, {k.m}, k.d, k.o, c);
        // The listed results are exact for the block routine only. Where the true value is 12.55,
        // the per-pixel one may answer 12 or 13.
        for (int i = 0; i < 4; ++i) EXPECT_LE(std::abs(p[i] - k.result[i]), 1) << i;
    }
    EXPECT_EQ(block(OTYPE_MASK, OTYPE_CMYKA, OP_COMPOSITE_COLOR, {255}, {0, 0, 0, 0, 0}, 255, {9, 8, 7, 6, 5}),
              (Px{9, 8, 7, 6, 5}));
}

TEST_F(Kernels, LuminanceMasking)
{
    // CMYK: no ink leaves a pixel unchanged, full cyan, magenta and yellow
    // clears its colour.
    EXPECT_EQ(block(OTYPE_CMYKA, OTYPE_CMYKA, OP_MASK_BY_LUMINANCE, {255, 0, 0, 0, 0}, {200, 10, 20, 30, 40}, 255),
              (Px{200, 10, 20, 30, 40}));
    // The four inks go to 0 but the alpha stays 200. Grey differs: in TwoByteWorkedExamples the
    // same operation takes the alpha down from 200 to 100 along with the value.
    EXPECT_EQ(block(OTYPE_CMYKA, OTYPE_CMYKA, OP_MASK_BY_LUMINANCE, {255, 255, 255, 255, 0}, {200, 10, 20, 30, 40},
                    255),
              (Px{200, 0, 0, 0, 0}));
    EXPECT_EQ(block(OTYPE_RGBA, OTYPE_RGBA, OP_MASK_BY_LUMINANCE, {255, 255, 255, 255}, {200, 10, 20, 30}, 255),
              (Px{200, 10, 20, 30}));
    EXPECT_EQ(perPixel(OTYPE_RGBA, OTYPE_RGBA, OP_MASK_BY_LUMINANCE, {255, 255, 255, 255}, {200, 10, 20, 30}, 255),
              (Px{200, 10, 20, 30}));
}

TEST_F(Kernels, ModelConversionWorkedExamples)
{
    // A conversion depends on the operation as well as on the two types. Grey 0 onto CMYK becomes
    // full cyan, magenta and yellow without black under composite, but almost pure black ink, 1,
    // 1, 1, 254, under replace. Full cyan onto RGB gives 0, 160, 221 and not the plain complement
    // 0, 255, 255.
    const struct {
        Otype s, d;
        int op;
        Px src, dst;
        int32_t o;
        // The layout of the colour follows the operation. For grey onto RGB, replaceWithColor
        // takes a four-byte RGB colour, {200, 10, 20, 30}, while compositeColor takes a two-byte
        // grey one, {200, 100}, and spreads its value over the three components.
        Px c, result;
    } cases[] = {
        {OTYPE_CMYKA, OTYPE_RGBA, OP_COMPOSITE, {255, 0, 0, 0, 0}, {0, 0, 0, 0}, 255, {}, {255, 255, 255, 255}},
        {OTYPE_CMYKA, OTYPE_RGBA, OP_COMPOSITE, {0, 0, 0, 0, 0}, {77, 0, 0, 0}, 255, {}, {77, 255, 255, 255}},
        {OTYPE_CMYKA, OTYPE_RGBA, OP_REPLACE_COLOR, {255, 255, 0, 0, 0}, {9, 1, 1, 1}, 255, {}, {9, 0, 160, 221}},
        {OTYPE_CMYKA, OTYPE_RGBA, OP_REPLACE, {200, 255, 0, 0, 0}, {9, 1, 1, 1}, 255, {}, {200, 0, 160, 221}},
        {OTYPE_GRAYA, OTYPE_CMYKA, OP_COMPOSITE, {255, 0}, {0, 0, 0, 0, 0}, 255, {}, {255, 255, 255, 255, 0}},
        {OTYPE_GRAYA, OTYPE_CMYKA, OP_REPLACE, {255, 0}, {0, 0, 0, 0, 0}, 255, {}, {255, 1, 1, 1, 254}},
        {OTYPE_GRAYA, OTYPE_CMYKA, OP_REPLACE_COLOR, {255, 0}, {9, 0, 0, 0, 0}, 255, {}, {9, 1, 1, 1, 254}},
        {OTYPE_RGBA, OTYPE_GRAYA, OP_CONVERT, {255, 255, 255, 255}, {128, 0}, 255, {}, {128, 128}},
        {OTYPE_RGBA, OTYPE_GRAYA, OP_CONVERT_OUTSIDE, {255, 255, 255, 255}, {255, 9}, 255, {}, {255, 0}},
        {OTYPE_RGBA, OTYPE_GRAYA, OP_REPLACE, {200, 255, 255, 0}, {0, 0}, 255, {}, {200, 226}},
        {OTYPE_RGBA, OTYPE_CMYKA, OP_REPLACE_COLOR, {9, 255, 0, 0}, {7, 1, 1, 1, 1}, 255, {}, {7, 0, 255, 255, 0}},
        {OTYPE_RGBA, OTYPE_CMYKA, OP_CONVERT, {255, 255, 0, 0}, {128, 0, 0, 0, 0}, 255, {}, {128, 0, 128, 128, 0}},
        {OTYPE_CMYKA, OTYPE_GRAYA, OP_REPLACE_COLOR, {9, 0, 0, 0, 255}, {7, 0}, 255, {}, {7, 255}},
        {OTYPE_CMYKA, OTYPE_GRAYA, OP_BRIGHTEN, {9, 0, 0, 0, 255}, {7, 0}, 255, {}, {9, 255}},
        {OTYPE_CMYKA, OTYPE_GRAYA, OP_CONVERT, {255, 0, 0, 0, 255}, {255, 0}, 255, {}, {255, 25}},
        {OTYPE_GRAYA, OTYPE_RGBA, OP_REPLACE, {200, 100}, {0, 0, 0, 0}, 255, {}, {200, 100, 100, 100}},
        {OTYPE_GRAYA, OTYPE_RGBA, OP_REPLACE_WITH_COLOR, {0, 255}, {0, 0, 0, 0}, 255, {200, 10, 20, 30},
         {200, 10, 20, 30}},
        {OTYPE_GRAYA, OTYPE_RGBA, OP_REPLACE_INSIDE, {200, 100}, {128, 0, 0, 0}, 255, {200, 100}, {100, 50, 50, 50}},
        {OTYPE_GRAYA, OTYPE_RGBA, OP_COMPOSITE_COLOR, {255, 0}, {0, 0, 0, 0}, 255, {200, 100}, {200, 100, 100, 100}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(testing::Message() << "[" << k.s << "][" << k.d << "] " << operationName(k.op));
        EXPECT_EQ(perPixel(k.s, k.d, k.op, k.src, k.dst, k.o, k.c), k.result);
    }
    // Through the block table CMYK onto RGB replaceColor does nothing.
    EXPECT_EQ(block(OTYPE_CMYKA, OTYPE_RGBA, OP_REPLACE_COLOR, {255, 255, 0, 0, 0}, {9, 1, 1, 1}, 255),
              (Px{9, 1, 1, 1}));
    EXPECT_EQ(block(OTYPE_CMYKA, OTYPE_RGBA, OP_REPLACE, {200, 255, 0, 0, 0}, {9, 1, 1, 1}, 255),
              (Px{200, 0, 160, 221}));
    // The opacity becomes the alpha, 128, and scales the grey to 200 * 128 / 255 = 100. The source
    // alpha 9 plays no part.
    EXPECT_EQ(block(OTYPE_GRAYA, OTYPE_RGBA, OP_REPLACE_FADED, {9, 200}, {0, 0, 0, 0}, 128), (Px{128, 100, 100, 100}));
    EXPECT_EQ(block(OTYPE_RGBA, OTYPE_GRAYA, OP_REPLACE, {200, 255, 255, 0}, {0, 0}, 255), (Px{200, 226}));
    EXPECT_EQ(block(OTYPE_CMYKA, OTYPE_GRAYA, OP_REPLACE, {200, 255, 0, 0, 0}, {0, 0}, 255), (Px{200, 178}));
    EXPECT_EQ(block(OTYPE_RGBA, OTYPE_CMYKA, OP_REPLACE_COLOR, {9, 255, 0, 0}, {7, 1, 1, 1, 1}, 255),
              (Px{7, 0, 255, 255, 0}));
    // Replace differs from replaceColor above in the alpha alone: 9 comes from the source, where
    // replaceColor keeps the destination's 7.
    EXPECT_EQ(block(OTYPE_RGBA, OTYPE_CMYKA, OP_REPLACE, {9, 255, 0, 0}, {7, 1, 1, 1, 1}, 255), (Px{9, 0, 255, 255, 0}));
    EXPECT_EQ(block(OTYPE_RGBA, OTYPE_CMYKA, OP_REPLACE_INSIDE, {255, 255, 0, 0}, {128, 1, 1, 1, 1}, 255),
              (Px{128, 0, 128, 128, 0}));
    EXPECT_TRUE(console.empty());
}

}  // namespace

namespace {

// Packed rows take a vector path for some operations: it must give what
// the pixel-at-a-time walk gives, also on pixels that are not
// premultiplied and on odd row lengths.
TEST(RoutineMatrices, PackedRowsMatchThePixelWalk)
{
    std::mt19937 gen(11);
    // A row is seven pixels, 28 bytes, plus a gap of four. Seven is odd, so a path that takes
    // several pixels at once also has to deal with a remainder.
    constexpr int ROWS = 3, COLS = 7, ROW_BYTES = 4 * COLS + 4;
    for (int op : {OP_COMPOSITE, OP_MASK_IN, OP_COMPOSITE_WITH_OPACITY, OP_REPLACE}) {
        for (int trial = 0; trial < 200; ++trial) {
            uint8_t src[ROWS * ROW_BYTES], packed[ROWS * ROW_BYTES], walked[ROWS * ROW_BYTES];
            for (auto &b : src) b = uint8_t(gen());
            for (int i = 0; i < ROWS * ROW_BYTES; ++i) packed[i] = walked[i] = uint8_t(gen());
            for (int k = 0; k < 4; ++k) src[4 * k] = uint8_t(k < 2 ? k : 255 * (k - 2));  // alphas 0, 1, 0, 255
            const BlockRoutine routine = blockRoutines[OTYPE_RGBA][OTYPE_RGBA][op];
            routine(src, packed, 200, src, ROWS, COLS, ROW_BYTES, 4, ROW_BYTES, 4, 4, 0);
            // With one column per call no two pixels lie side by side within a call, so the
            // routine has no run of pixels to take together. Each call goes down three rows, and
            // seven calls cover the block.
            for (int k = 0; k < COLS; ++k)
                routine(src + 4 * k, walked + 4 * k, 200, src, ROWS, 1, ROW_BYTES, 4, ROW_BYTES, 4, 4, 0);
            ASSERT_EQ(std::memcmp(packed, walked, sizeof packed), 0) << operationName(op);
        }
    }
}

}  // namespace

namespace {

// Compositing with opacity over packed rows must give, byte for byte, what
// the pixel-at-a-time walk gives, for every opacity (also ones outside
// 0..255), alphas 0, 1, 2, 254 and 255, colours at and above their alpha,
// any row length, unaligned pixels, padded and upward row steps.
TEST(RoutineMatrices, PackedCompositeWithOpacityMatchesThePixelWalk)
{
    std::mt19937 gen(23);
    auto pick = [&](uint32_t n) { return uint32_t(gen() % n); };
    auto fillPixels = [&](std::vector<uint8_t> &buffer) {
        for (size_t i = 0; i + 4 <= buffer.size(); i += 4) {
            static constexpr uint8_t EDGE_ALPHAS[] = {0, 1, 2, 254, 255};
            // About one four-byte group in three gets an edge alpha and the others a random one.
            // The colours chosen below may exceed that alpha, so the routine also meets input that
            // is not premultiplied.
            const uint8_t a = pick(3) == 0 ? EDGE_ALPHAS[pick(5)] : uint8_t(gen());
            buffer[i] = a;
            for (int k = 1; k < 4; ++k) {
                switch (pick(4)) {
                case 0: buffer[i + k] = a; break;                       // premultiplied at its limit
                case 1: buffer[i + k] = uint8_t(pick(a + 1u)); break;   // premultiplied
                case 2: buffer[i + k] = pick(2) ? 255 : 0; break;       // extremes, above alpha too
                default: buffer[i + k] = uint8_t(gen()); break;
                }
            }
        }
        // The size need not be a multiple of 4. For 30 bytes the mask gives 28, and the last two
        // bytes are filled here.
        for (size_t i = buffer.size() & ~size_t(3); i < buffer.size(); ++i) buffer[i] = uint8_t(gen());
    };
    std::vector<int32_t> opacities;
    for (int32_t o = 0; o <= 255; ++o) opacities.push_back(o);
    // The low bytes of these values are 255, 1, 0, 44 and 255. If the path for packed rows cut the
    // opacity to a byte where the path for single pixels did not, the two results would part here.
    for (int32_t o : {-1, -255, 256, 300, 65535}) opacities.push_back(o);
    const BlockRoutine routine = blockRoutines[OTYPE_RGBA][OTYPE_RGBA][OP_COMPOSITE_WITH_OPACITY];
    for (int32_t o : opacities) {
        for (int trial = 0; trial < 4; ++trial) {
            const int32_t rows = 1 + int32_t(pick(4)), cols = 1 + int32_t(pick(37));
            // The padding of 0 to 6 bytes need not be a multiple of 4, so alignment can change
            // from row to row, and the source and destination steps are drawn separately.
            const int32_t sRowBytes = 4 * cols + int32_t(pick(7)), dRowBytes = 4 * cols + int32_t(pick(7));
            const size_t sOffset = pick(4), dOffset = pick(4);
            std::vector<uint8_t> src(sOffset + size_t(rows) * sRowBytes), packed(dOffset + size_t(rows) * dRowBytes);
            fillPixels(src);
            fillPixels(packed);
            std::vector<uint8_t> walked = packed;
            // Half the blocks are walked from their last row upwards.
            const bool upward = pick(2) != 0;
            const int32_t sStep = upward ? -sRowBytes : sRowBytes, dStep = upward ? -dRowBytes : dRowBytes;
            // An upward walk starts at the highest row and steps back. With offset 2 and three
            // rows of 40 bytes it begins at byte 82 and ends with the row at byte 2, so it covers
            // the same bytes as a walk down.
            const size_t sFirst = sOffset + (upward ? size_t(rows - 1) * sRowBytes : 0);
            const size_t dFirst = dOffset + (upward ? size_t(rows - 1) * dRowBytes : 0);
            routine(src.data() + sFirst, packed.data() + dFirst, o, src.data(), rows, cols, dStep, 4, sStep, 4, 4, 0);
            for (int32_t k = 0; k < cols; ++k)
                routine(src.data() + sFirst + 4 * k, walked.data() + dFirst + 4 * k, o, src.data(), rows, 1, dStep,
                        4, sStep, 4, 4, 0);
            ASSERT_EQ(packed, walked) << "opacity " << o << ", " << rows << " x " << cols
                                      << (upward ? " upward" : "");
        }
    }
}

}  // namespace
