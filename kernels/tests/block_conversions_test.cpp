/*
 * Checks the routines that convert, replace and composite blocks of 8-bit pixels between RGB,
 * CMYK, grey and single-channel layouts, with alpha in byte 0 of each pixel. Most cases take a
 * routine from blockRoutines by source type, destination type and operation, run it over one
 * packed row and compare the bytes with worked values or with single-pixel conversions such as
 * rgbToCmyk and cmykToArgb. Others call the run tables and the in-place display routines directly.
 * The last test checks that spreading the rows over several threads changes no byte. The fixture
 * keeps a session alive throughout, which the ink cube conversions depend on.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "foundation/tests/test_session.h"
#include "foundation/worker_pool.h"
#include "foundation/error_slots.h"
#include "foundation/tests/library_test.h"
#include "kernels/block_conversions.h"
#include "kernels/color_models.h"
#include "kernels/otype.h"
#include "kernels/routine_matrices.h"
#include "platform/console.h"

namespace {

using Px2 = std::array<uint8_t, 2>;
using Px4 = std::array<uint8_t, 4>;
using Px5 = std::array<uint8_t, 5>;

class BlockConversions : public LibraryTest {
protected:
    // One packed row of n pixels through blockRoutines[s][d][op].
    void runRow(Otype s, Otype d, int op, const uint8_t *src, uint8_t *dst, int32_t n, int32_t o = 255)
    {
        // The first index is the source type, the second the destination type. Unfilled cells hold
        // null, so the pointer is checked before the call.
        BlockRoutine r = blockRoutines[s][d][op];
        // ASSERT_NE returns from this helper only, not from the calling test. Callers wrap runRow
        // in ASSERT_NO_FATAL_FAILURE so that an empty cell stops them before they compare a pixel
        // nobody wrote.
        ASSERT_NE(r, nullptr) << "[" << s << "][" << d << "] op " << op;
        const int32_t sb = pixBytesPerPixel[s], db = pixBytesPerPixel[d];
        // Steps are in bytes, destination row and pixel step first, then source row and pixel
        // step. Two RGBA pixels onto CMYKA give 10, 5, 8 and 4.
        r(src, dst, o, src, 1, n, db * n, db, sb * n, sb, sb, 0);
    }
    // cmykToArgb writes nothing when no session is current, so the expected colours taken from it
    // need this member alive for the whole test.
    TEST_SESSION session;
};

TEST_F(BlockConversions, OntoSingleChannelTypes)
{
    const Px4 rgb = {255, 100, 100, 100};
    Px2 d = {0, 0};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_CYAN, OP_REPLACE, rgb.data(), d.data(), 1));
    EXPECT_EQ(d, (Px2{255, 34}));  // cyan 155 less black 121

    // Replacing the colour keeps the destination alpha of 77, and a grey has no hue, so 99 becomes
    // 0.
    const Px2 grey = {255, 128};
    d = {77, 99};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_GRAYA, OTYPE_HUE, OP_REPLACE_COLOR, grey.data(), d.data(), 1));
    EXPECT_EQ(d, (Px2{77, 0}));

    // The inside variant keeps the destination alpha and uses it as coverage: alpha 0 leaves no
    // red at all, alpha 255 takes the source's 200 whole.
    const Px4 red = {255, 200, 10, 10};
    d = {0, 99};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_RED, OP_REPLACE_INSIDE, red.data(), d.data(), 1));
    EXPECT_EQ(d, (Px2{0, 0}));
    d = {255, 99};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_RED, OP_REPLACE_INSIDE, red.data(), d.data(), 1));
    EXPECT_EQ(d, (Px2{255, 200}));

    // CMYK onto red reads the ink cube, black included.
    const Px5 black = {255, 0, 0, 0, 255};
    Px4 cube{};
    cmykToArgb(black.data(), cube.data());
    d = {0, 0};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_CMYKA, OTYPE_RED, OP_REPLACE, black.data(), d.data(), 1));
    EXPECT_EQ(d, (Px2{255, cube[1]}));

    // One routine serves every cell that reads byte 1 of its source.
    const BlockRoutine byte1 = blockRoutines[OTYPE_RGBA][OTYPE_RED][OP_REPLACE];
    EXPECT_EQ(blockRoutines[OTYPE_CMYKA][OTYPE_CYAN][OP_REPLACE], byte1);
    EXPECT_EQ(blockRoutines[OTYPE_GRAYA][OTYPE_RED][OP_REPLACE], byte1);
    // A grey has the same level in red, green and blue, so the blue plane can take byte 1 as well.
    EXPECT_EQ(blockRoutines[OTYPE_GRAYA][OTYPE_BLUE][OP_REPLACE], byte1);
    // From these three sources a single-channel destination fills operations 0, 1 and 3 and leaves
    // the other cells null, which is why a caller has to test the pointer.
    for (Otype t = OTYPE_RED; t <= OTYPE_BRIGHTNESS; ++t)
        for (Otype s : {OTYPE_RGBA, OTYPE_CMYKA, OTYPE_GRAYA})
            for (int op = 0; op < OPERATION_COUNT; ++op)
                EXPECT_EQ(blockRoutines[s][t][op] != nullptr, op == 0 || op == 1 || op == 3) << s << " " << t << " " << op;
}

// The counts must be judged before a pixel is touched: zero or negative rows or columns leave the
// five 9s as they were, and so does a row count of 65536.
TEST_F(BlockConversions, EmptyBlocksWriteNothing)
{
    const Px4 rgb = {255, 1, 2, 3};
    const struct {
        int32_t rows, columns;
    } blocks[] = {{0, 1}, {-1, 1}, {1, 0}, {1, -5}, {0x10000, 1}};
    for (const auto &b : blocks) {
        SCOPED_TRACE(testing::Message() << b.rows << " x " << b.columns);
        Px5 d = {9, 9, 9, 9, 9};
        blockRoutines[OTYPE_RGBA][OTYPE_CMYKA][OP_CONVERT](rgb.data(), d.data(), 255, nullptr, b.rows, b.columns, 5,
                                                           5, 4, 4, 0, 0);
        EXPECT_EQ(d, (Px5{9, 9, 9, 9, 9}));
    }
}

TEST_F(BlockConversions, ConvertsBetweenDocumentTypes)
{
    const Px4 rgb = {200, 180, 90, 30};
    Px5 cmyk{};
    rgbToCmyk(rgb.data(), cmyk.data());

    // The destination alpha acts as a mask on entry: 255 lets the source alpha of 200 and the inks
    // through, while 0 in the next case clears the whole pixel, inks included.
    Px5 d = {255, 1, 1, 1, 1};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_CMYKA, OP_CONVERT, rgb.data(), d.data(), 1));
    EXPECT_EQ(d, (Px5{200, cmyk[1], cmyk[2], cmyk[3], cmyk[4]}));
    d = {0, 1, 1, 1, 1};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_CMYKA, OP_CONVERT, rgb.data(), d.data(), 1));
    EXPECT_EQ(d, (Px5{0, 0, 0, 0, 0}));

    // Full coverage and opacity keep the alpha whole.
    const Px4 opaque = {255, 255, 255, 255};
    Px2 g = {255, 0};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_GRAYA, OP_CONVERT_WITH_OPACITY, opaque.data(), g.data(), 1));
    EXPECT_EQ(g, (Px2{255, 255}));

    // The outside variants fill the uncovered part only.
    g = {255, 7};
    // The destination alpha stays in place and the colour is weighed by its complement, so white
    // gives 0 under alpha 255 and 255 under alpha 0.
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_GRAYA, OP_CONVERT_OUTSIDE, opaque.data(), g.data(), 1));
    EXPECT_EQ(g, (Px2{255, 0}));
    g = {0, 7};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_GRAYA, OP_CONVERT_WITH_OPACITY_OUTSIDE, opaque.data(), g.data(), 1));
    EXPECT_EQ(g, (Px2{0, 255}));

    // CMYK onto grey ignores black.
    const Px5 black = {255, 0, 0, 0, 255};
    // Black ink without cyan, magenta or yellow therefore reads as grey 255, the same as bare
    // paper.
    g = {255, 0};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_CMYKA, OTYPE_GRAYA, OP_CONVERT_INSIDE, black.data(), g.data(), 1));
    EXPECT_EQ(g, (Px2{255, 255}));

    // Grey onto CMYK offers convert only.
    for (int op = OP_CONVERT; op <= OP_CONVERT_WITH_OPACITY_OUTSIDE; ++op)
        EXPECT_EQ(blockRoutines[OTYPE_GRAYA][OTYPE_CMYKA][op] != nullptr, op == OP_CONVERT);
}

TEST_F(BlockConversions, HonoursAnySourceStep)
{
    // Every other pixel of a source row, and a destination written backwards.
    std::vector<uint8_t> src = {255, 10, 20, 30, 0, 0, 0, 0, 128, 40, 50, 60};
    std::vector<uint8_t> dst(2 * 5, 255);
    // A source step of 8 reads the pixels at bytes 0 and 8 and skips the zeros between them. A
    // destination step of -5 from byte 5 puts the first pixel in bytes 5 to 9 and the second in
    // bytes 0 to 4. The row steps can be 0 because there is a single row.
    blockRoutines[OTYPE_RGBA][OTYPE_CMYKA][OP_CONVERT_INSIDE](src.data(), dst.data() + 5, 255, nullptr, 1, 2, 0, -5,
                                                              0, 8, 0, 0);
    Px5 first{}, second{};
    rgbToCmyk(src.data(), first.data());
    rgbToCmyk(src.data() + 8, second.data());
    // The comparison starts past each alpha byte. The second source pixel has alpha 128, yet its
    // inks are expected at full strength, because the inside variant weighs by the destination
    // alpha, here 255.
    EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 6, dst.end()),
              std::vector<uint8_t>(first.begin() + 1, first.end()));
    EXPECT_EQ(std::vector<uint8_t>(dst.begin() + 1, dst.begin() + 5),
              std::vector<uint8_t>(second.begin() + 1, second.end()));
}

TEST_F(BlockConversions, CompositesAcrossModels)
{
    const Px5 cyan = {255, 255, 0, 0, 0};
    Px4 cube{};
    cmykToArgb(cyan.data(), cube.data());
    Px4 d = {255, 100, 100, 100};
    // Opaque ink hides the old pixel completely, so the result is the cube's colour for pure cyan.
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_CMYKA, OTYPE_RGBA, OP_COMPOSITE, cyan.data(), d.data(), 1));
    EXPECT_EQ(d, cube);

    d = {255, 100, 100, 100};
    // The last argument is the opacity. At 0 it clears alpha and colour alike instead of leaving
    // the old pixel.
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_CMYKA, OTYPE_RGBA, OP_REPLACE_WITH_OPACITY, cyan.data(), d.data(), 1, 0));
    EXPECT_EQ(d, (Px4{0, 0, 0, 0}));

    // RGB 0, 255, 255 is pure cyan ink without black, and being opaque it leaves nothing of the
    // earlier inks of 10.
    const Px4 rgb = {255, 0, 255, 255};
    Px5 c = {10, 10, 10, 10, 10};
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_CMYKA, OP_COMPOSITE, rgb.data(), c.data(), 1));
    EXPECT_EQ(c, (Px5{255, 255, 0, 0, 0}));

    // A converted colour above its alpha limits the sum instead of wrapping.
    const Px4 clear = {0, 0, 0, 0};
    // The source has alpha 0 but still converts to inks 1, 1, 1 and black 254. The cyan pixel left
    // by the previous step shows through in full, so cyan adds up to 255 + 1 and is held at 255,
    // while the other inks become 1, 1 and 254.
    ASSERT_NO_FATAL_FAILURE(runRow(OTYPE_RGBA, OTYPE_CMYKA, OP_COMPOSITE, clear.data(), c.data(), 1));
    Px5 inks{};
    rgbToCmyk(clear.data(), inks.data());
    EXPECT_EQ(c, (Px5{255, 255, inks[2], inks[3], inks[4]}));
}

TEST_F(BlockConversions, RunTables)
{
    const Px4 rgb = {255, 100, 100, 100};
    Px2 d = {0, 0};
    // The run tables remove no black from a single ink: cyan is 255 - 100 = 155 here, against 34
    // from the block routine for the same pixel.
    runPixelTable[OTYPE_RGBA][OTYPE_CYAN](rgb.data(), d.data(), 1);
    EXPECT_EQ(d, (Px2{255, 155}));
    d = {7, 0};
    // The colour table leaves the destination alpha alone, where the pixel table above replaced it
    // with the source's.
    runColourTable[OTYPE_RGBA][OTYPE_CYAN](rgb.data(), d.data(), 1);
    EXPECT_EQ(d, (Px2{7, 155}));

    const Px4 white = {255, 255, 255, 255};
    runPixelTable[OTYPE_RGBA][OTYPE_GRAYA](white.data(), d.data(), 1);
    EXPECT_EQ(d, (Px2{255, 255}));
    const Px5 black = {200, 0, 0, 0, 255};
    runPixelTable[OTYPE_CMYKA][OTYPE_GRAYA](black.data(), d.data(), 1);
    EXPECT_EQ(d, (Px2{200, 255}));

    // A run of three grey pixels into RGBA, and a count of 0.
    const std::vector<uint8_t> grey = {255, 10, 128, 20, 0, 30};
    std::vector<uint8_t> out(12, 9);
    // The run of 0 comes first, while the 9s are still there to show a stray write.
    runPixelTable[OTYPE_GRAYA][OTYPE_RGBA](grey.data(), out.data(), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(12, 9));
    // Colour is copied without weighing by alpha, so the pixel with alpha 0 still yields 30, 30,
    // 30.
    runPixelTable[OTYPE_GRAYA][OTYPE_RGBA](grey.data(), out.data(), 3);
    EXPECT_EQ(out, (std::vector<uint8_t>{255, 10, 10, 10, 128, 20, 20, 20, 0, 30, 30, 30}));

    // Grey onto red exists as a block routine but not as a run, so a filled cell in one table says
    // nothing about the others.
    EXPECT_EQ(runPixelTable[OTYPE_GRAYA][OTYPE_RED], nullptr);
    EXPECT_EQ(runColourTable[OTYPE_GRAYA][OTYPE_RED], nullptr);
    EXPECT_EQ(runColourTable[OTYPE_RED][OTYPE_RGBA], nullptr);
}

TEST_F(BlockConversions, DisplayBlocksOfAnyRowLength)
{
    std::vector<uint8_t> row(129 * 4), split;
    for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(i * 37 + 11);
    split = row;
    // One call of 129 pixels must equal two calls of 64 and 65, so a pixel's result may not depend
    // on its place in the row or on the row's length.
    blockrgba8ToGray(row.data(), 1, 129, 129 * 4, 0);
    blockrgba8ToGray(split.data(), 1, 64, 64 * 4, 0);
    blockrgba8ToGray(split.data() + 64 * 4, 1, 65, 65 * 4, 0);
    EXPECT_EQ(row, split);
    // The row was converted in place, so its input is rebuilt from the fill formula: pixel 0 held
    // 11, 48, 85 and 122. Byte 0 must survive and byte 1 must hold the grey level.
    for (size_t k = 0; k < 129; ++k) {
        uint8_t g;
        std::array<uint8_t, 4> px = {uint8_t(k * 4 * 37 + 11), uint8_t((k * 4 + 1) * 37 + 11),
                                     uint8_t((k * 4 + 2) * 37 + 11), uint8_t((k * 4 + 3) * 37 + 11)};
        argbToGray(px.data(), &g);
        ASSERT_EQ(row[k * 4], px[0]);
        ASSERT_EQ(row[k * 4 + 1], g);
    }

    // Every plate of white shows paper, as the preview does; alpha stays.
    Px5 paper{};
    const Px4 white = {77, 255, 255, 255};
    rgbToCmyk(white.data(), paper.data());
    Px4 expected{};
    cmykToArgb(paper.data(), expected.data());
    // White converts to zero inks, so picking out one plate still leaves bare paper and all four
    // routines agree.
    for (DisplayBlockRoutine r : {blockrgba8ToCmyk, blockrgba8ToCyanOnly, blockrgba8ToMagentaOnly, blockrgba8ToYellowOnly}) {
        Px4 p = white;
        r(p.data(), 1, 1, 4, 0);
        EXPECT_EQ(p, expected);
    }

    // A plate keeps its own ink only: pure red is magenta and yellow ink,
    // so its cyan plate is paper and its magenta plate pure magenta ink.
    Px4 red = {255, 255, 0, 0};
    blockrgba8ToCyanOnly(red.data(), 1, 1, 4, 0);
    // Only the colour bytes are borrowed from the paper value, because its alpha is 77 and this
    // pixel's is 255.
    EXPECT_EQ(red, (Px4{255, expected[1], expected[2], expected[3]}));
    red = {255, 255, 0, 0};
    // Red converts to inks 0, 255, 255, 0. Keeping magenta alone leaves 0, 255, 0, 0, which goes
    // through the cube.
    blockrgba8ToMagentaOnly(red.data(), 1, 1, 4, 0);
    const Px5 magenta = {255, 0, 255, 0, 0};
    cmykToArgb(magenta.data(), expected.data());
    EXPECT_EQ(red, expected);

    // No rows, or no pixels per row, change nothing.
    Px4 p = {1, 2, 3, 4};
    blockrgba8ToCmyk(p.data(), 0, 1, 4, 0);
    blockrgba8ToGray(p.data(), 1, -1, 4, 0);
    EXPECT_EQ(p, (Px4{1, 2, 3, 4}));
}

// On the pool the rows are converted in bands on several threads at once:
// the conversions that go through scratch pixels (HSB, grey to CMYK, the
// ink cube) and the composites must give the bytes of one call whatever
// the thread count.
TEST_F(BlockConversions, SameBytesOnThePoolAtAnyThreadCount)
{
    const struct {
        Otype s, d;
        int op;
    } cases[] = {
        {OTYPE_CMYKA, OTYPE_HUE, OP_REPLACE},           {OTYPE_GRAYA, OTYPE_SATURATION, OP_REPLACE_INSIDE},
        {OTYPE_GRAYA, OTYPE_CYAN, OP_REPLACE},          {OTYPE_RGBA, OTYPE_BRIGHTNESS, OP_REPLACE_COLOR},
        {OTYPE_CMYKA, OTYPE_RGBA, OP_CONVERT_WITH_OPACITY}, {OTYPE_RGBA, OTYPE_CMYKA, OP_COMPOSITE},
        {OTYPE_CMYKA, OTYPE_RGBA, OP_REPLACE_WITH_OPACITY}, {OTYPE_GRAYA, OTYPE_CMYKA, OP_CONVERT},
    };
    const int32_t rows = 4000, columns = 32;
    // Five bytes per pixel cover the widest type used, and narrower types read the front part of
    // the same buffers. The fixed seed makes a failure repeatable, and random bytes bring in
    // partial alphas.
    std::mt19937 random(20261213);
    std::vector<uint8_t> source(size_t(rows) * columns * 5), start(source.size());
    for (auto &b : source) b = uint8_t(random());
    for (auto &b : start) b = uint8_t(random());
    // Sets the worker count for one scope. The destructor calls setWorkerCount(0), so the count of
    // one pass does not carry over into later tests.
    struct WORKERS {
        explicit WORKERS(int32_t n) { setWorkerCount(n); }
        ~WORKERS() { setWorkerCount(0); }
    };
    for (const auto &c : cases) {
        const int32_t sb = pixBytesPerPixel[c.s], db = pixBytesPerPixel[c.d];
        std::vector<uint8_t> results[2];
        for (int k = 0; k < 2; ++k) {
            WORKERS workers(k == 0 ? 1 : 4);
            // Both passes start from the same random destination, since operations such as the
            // composites read the pixels they write.
            results[k].assign(start.begin(), start.begin() + ptrdiff_t(rows) * columns * db);
            runBlockOnPool(blockRoutines[c.s][c.d][c.op], source.data(), results[k].data(), 200, source.data(), rows,
                           columns, db * columns, db, sb * columns, sb, sb, 0);
        }
        EXPECT_EQ(results[0], results[1]) << "[" << c.s << "][" << c.d << "] op " << c.op;
    }
    // The stub of an unbuilt cell reports once, from the calling thread,
    // however many bands the block would make.
    for (int k = 0; k < 2; ++k) {
        WORKERS workers(k == 0 ? 1 : 4);
        std::string console;
        // Output goes to this local string through the pointer, so the capture has to be switched
        // off before the string goes out of scope at the end of the pass.
        setConsoleCapture(&console);
        std::vector<uint8_t> out(start.begin(), start.begin() + ptrdiff_t(rows) * columns * 4);
        runBlockOnPool(notImplementedBlock, source.data(), out.data(), 200, source.data(), rows, columns, 4 * columns,
                       4, 4 * columns, 4, 4, 0);
        setConsoleCapture(nullptr);
        EXPECT_TRUE(errorPending());
        // Clearing the state here makes the check in the second pass see that pass's own error.
        resetErrorState();
        size_t heard = 0;
        // The search resumes one byte past the last hit, so each copy of the message is counted
        // once.
        for (size_t at = console.find(MSG_NOT_IMPLEMENTED); at != std::string::npos;
             at = console.find(MSG_NOT_IMPLEMENTED, at + 1))
            ++heard;
        EXPECT_EQ(heard, 1u) << (k == 0 ? 1 : 4) << " threads";
    }
    // Display blocks change their pixels in place.
    for (DisplayBlockRoutine routine : {blockrgba8ToGray, blockrgba8ToCmyk, blockrgba8ToMagentaOnly}) {
        std::vector<uint8_t> results[2];
        for (int k = 0; k < 2; ++k) {
            WORKERS workers(k == 0 ? 1 : 4);
            // Each pass needs a fresh copy, as the conversion overwrites its own input.
            results[k].assign(source.begin(), source.begin() + ptrdiff_t(rows) * columns * 4);
            runDisplayBlockOnPool(routine, results[k].data(), rows, columns, columns * 4);
        }
        EXPECT_EQ(results[0], results[1]);
    }
}

}  // namespace
