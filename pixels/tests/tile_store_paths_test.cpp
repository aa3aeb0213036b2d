// Tile operations that reach back into the store their tile came from: the
// blend-if step against the level before the current operation, the
// combination of other stores' tiles, and masking a pixel-vector list only
// over the store's own box.  Expected values are worked out here from the
// stated arithmetic, never by calling the routines under test.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "kernels/image_calc.h"
#include "pixels/tests/pix_store_fixtures.h"
#include "pixels/tests/tile_fixture.h"

namespace {

using BYTES = std::vector<uint8_t>;

// A case's description as a test name.
template <typename CASE>
std::string caseName(const ::testing::TestParamInfo<CASE> &info)
{
    std::string name;
    for (const char *p = info.param.what; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class TileStorePaths : public PixStoreTest {
protected:
    // Runs `work` on the editable tile (row, col) of the store and gives the
    // tile back.
    static void onEditTile(PIX_STORE *store, int32_t row, int32_t col, const std::function<void(TILE *)> &work)
    {
        TILE *tile = nullptr;
        store->editTile(row, col, &tile);
        ASSERT_NE(tile, nullptr);
        work(tile);
        store->releaseTile(tile);
    }
    // Every tile of the store in turn.
    static void onEveryTile(PIX_STORE *store, const std::function<void(TILE *)> &work)
    {
        uint32_t down = 0, across = 0;
        store->viewTileCounts(&down, &across);
        for (uint32_t r = 0; r < down && !errorPending(); ++r)
            for (uint32_t c = 0; c < across && !errorPending(); ++c)
                ASSERT_NO_FATAL_FAILURE(onEditTile(store, int32_t(r), int32_t(c), work));
    }
    static std::string errorText() { return std::string(errorWhere[errorLevel]) + ": " + errorMessage[errorLevel]; }
};

// ---------------------------------------------------------------------------
// The blend-if step compares the paint with the pixel as it was before the
// operation began: the store's previous level, not the pixel as it is now.

struct BLEND_IF_CASE {
    const char *what;
    Otype type;
    uint8_t ifMode;     // the condition
    uint8_t blendMode;  // replace, subtract, add, mix
    uint8_t flags;
    uint32_t range;
    BYTES previous;  // the committed pixel
    BYTES current;   // the pixel as the uncommitted edit left it
    BYTES paint;     // the list's pixel
    BYTES colour;    // the explicit colour, or empty
    BYTES want;
};

constexpr uint32_t rangeOf(uint32_t paintLow, uint32_t paintHigh, uint32_t underLow, uint32_t underHigh)
{
    return paintLow | (paintHigh << 8) | (underLow << 16) | (underHigh << 24);
}

// Luminances (300 r + 590 g + 110 b) / 1000 of the pixels used below:
// (200, 200, 200) -> 200, (100, 100, 100) -> 100, (50, 60, 70) -> 58.
const BLEND_IF_CASE blendIfCases[] = {
    // Replace: the paint lands where the condition holds for the previous
    // pixel, and nothing lands where it fails.
    {"replace, under >= paint, previous light", OTYPE_RGBA, 1, 0, 0, 0, {255, 200, 200, 200}, {255, 0, 0, 0},
     {255, 100, 100, 100}, {}, {255, 100, 100, 100}},
    {"replace, under >= paint, previous dark", OTYPE_RGBA, 1, 0, 0, 0, {255, 0, 0, 0}, {255, 200, 200, 200},
     {255, 100, 100, 100}, {}, {255, 200, 200, 200}},
    {"replace, paint >= under, previous light", OTYPE_RGBA, 2, 0, 0, 0, {255, 200, 200, 200}, {255, 0, 0, 0},
     {255, 100, 100, 100}, {}, {255, 0, 0, 0}},
    {"replace, underlying range 0..50, previous dark", OTYPE_RGBA, 3, 0, 0, rangeOf(0, 255, 0, 50), {255, 0, 0, 0},
     {255, 200, 200, 200}, {255, 100, 100, 100}, {}, {255, 100, 100, 100}},
    // Add and subtract work on the previous pixel's channels.
    {"add", OTYPE_RGBA, 0, 2, 0, 0, {255, 10, 20, 30}, {255, 100, 100, 100}, {255, 50, 60, 70}, {},
     {255, 60, 80, 100}},
    {"add saturates at 255", OTYPE_RGBA, 0, 2, 0, 0, {255, 200, 250, 100}, {255, 0, 0, 0}, {255, 100, 4, 100}, {},
     {255, 255, 254, 200}},
    {"subtract stops at 0", OTYPE_RGBA, 0, 1, 0, 0, {255, 10, 20, 30}, {255, 100, 100, 100}, {255, 5, 30, 10}, {},
     {255, 5, 0, 20}},
    // Paint of alpha 128 un-scaled: 64 * 255 / 128 = 127, 32 * 255 / 128 =
    // 63, 0; plus 10, 20, 30 gives 137, 83, 30; scaled back by 128 / 255:
    // 68, 41, 15; over a transparent pixel that is the result.
    {"add with a half-covering paint", OTYPE_RGBA, 0, 2, 0, 0, {255, 10, 20, 30}, {0, 0, 0, 0}, {128, 64, 32, 0}, {},
     {128, 68, 41, 15}},
    {"add where the condition fails on the previous pixel", OTYPE_RGBA, 1, 2, 0, 0, {255, 0, 0, 0},
     {255, 200, 200, 200}, {255, 50, 60, 70}, {}, {255, 200, 200, 200}},
    {"add of an explicit colour", OTYPE_RGBA, 0, 2, 0, 0, {255, 10, 20, 30}, {255, 100, 100, 100}, {255, 0, 0, 0},
     {255, 50, 60, 70}, {255, 60, 80, 100}},
    // Mix with no flag takes hue, saturation and brightness all from the
    // previous pixel: pure red is (0, 100, 100) and back (255, 0, 0).
    {"mix takes what no flag names from the previous pixel", OTYPE_RGBA, 0, 3, 0, 0, {255, 255, 0, 0},
     {255, 0, 0, 255}, {255, 0, 255, 0}, {}, {255, 255, 0, 0}},
    // A blend mode above 3 leaves the step out: the plain composite.
    {"blend mode 4 composites plainly", OTYPE_RGBA, 1, 4, 0, 0, {255, 0, 0, 0}, {255, 200, 200, 200},
     {255, 100, 100, 100}, {}, {255, 100, 100, 100}},

    // Grey: the grey byte is the luminance; subtract is the distance.
    {"grey replace, under >= paint, previous light", OTYPE_GRAYA, 1, 0, 0, 0, {255, 200}, {255, 0}, {255, 100}, {},
     {255, 100}},
    {"grey replace, under >= paint, previous dark", OTYPE_GRAYA, 1, 0, 0, 0, {255, 0}, {255, 200}, {255, 100}, {},
     {255, 200}},
    {"grey add", OTYPE_GRAYA, 0, 2, 0, 0, {255, 100}, {255, 0}, {255, 30}, {}, {255, 130}},
    {"grey subtract is the distance", OTYPE_GRAYA, 0, 1, 0, 0, {255, 20}, {255, 200}, {255, 50}, {}, {255, 30}},
    {"grey add has no condition", OTYPE_GRAYA, 1, 2, 0, 0, {255, 0}, {255, 200}, {255, 100}, {}, {255, 100}},

    // CMYK: the sum and the distance of every ink, black included.
    {"cmyk add", OTYPE_CMYKA, 0, 2, 0, 0, {255, 10, 20, 30, 40}, {255, 0, 0, 0, 0}, {255, 50, 60, 70, 80}, {},
     {255, 60, 80, 100, 120}},
    {"cmyk subtract is the distance", OTYPE_CMYKA, 0, 1, 0, 0, {255, 10, 80, 30, 40}, {255, 0, 0, 0, 0},
     {255, 50, 60, 30, 0}, {}, {255, 40, 20, 0, 40}},
};

void PrintTo(const BLEND_IF_CASE &c, std::ostream *os) { *os << c.what; }

class TileBlendIfOnStore : public TileStorePaths, public ::testing::WithParamInterface<BLEND_IF_CASE> {};

TEST_P(TileBlendIfOnStore, ComparesWithThePreviousLevel)
{
    const BLEND_IF_CASE &c = GetParam();
    // Two 4 x 4 tiles side by side.  The left tile's previous level holds
    // the current pixel, so that a step reading the wrong tile or the wrong
    // level gives the result of the current pixel.
    MEMORY_TEST_STORE *store = memoryStore(8, 4, c.type, 4, 4);
    ASSERT_NO_FATAL_FAILURE(paint(store, [&](int32_t x, int32_t) { return x >= 4 ? c.previous : c.current; }));
    store->commit();
    ASSERT_NO_FATAL_FAILURE(paint(store, [&](int32_t, int32_t) { return c.current; }));

    PIX_VEC_LIST list(4, c.type);
    addPixel(list, 5, 2, c.paint);
    BYTES colour = c.colour;
    ASSERT_NO_FATAL_FAILURE(onEditTile(store, 0, 1, [&](TILE *tile) {
        if (colour.empty())
            tile->compositePixels(&list, 0, 0, FALSE, FALSE, FALSE, c.ifMode, c.blendMode, c.flags, c.range,
                                  nullptr, FALSE, FALSE);
        else
            tile->compositePixels(&list, 0, 0, reinterpret_cast<char *>(colour.data()), FALSE, FALSE, FALSE,
                                  c.ifMode, c.blendMode, c.flags, c.range, nullptr, FALSE);
    }));
    ASSERT_FALSE(errorPending()) << errorText();
    EXPECT_EQ(pixelAt(store, 5, 2), c.want);
    EXPECT_EQ(pixelAt(store, 6, 2), c.current);
    EXPECT_EQ(store->heldPages(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TileBlendIfOnStore, ::testing::ValuesIn(blendIfCases),
                         caseName<BLEND_IF_CASE>);

// A store committed as (10, 20, 30) and then edited to (100, 100, 100);
// the paint (50, 60, 70) added onto the previous level gives (60, 80, 100).
class TileBlendIfAdd : public TileStorePaths {
protected:
    MEMORY_TEST_STORE *addScene()
    {
        MEMORY_TEST_STORE *store = memoryStore(8, 4, OTYPE_RGBA, 4, 4);
        paint(store, [](int32_t, int32_t) { return BYTES{255, 10, 20, 30}; });
        store->commit();
        paint(store, [&](int32_t, int32_t) { return current; });
        return store;
    }
    const BYTES current{255, 100, 100, 100};
    const BYTES added{255, 60, 80, 100};
    const BYTES plain{255, 50, 60, 70};
};

TEST_F(TileBlendIfAdd, RangeFormStepsOnlyItsVectors)
{
    MEMORY_TEST_STORE *store = addScene();
    PIX_VEC_LIST list(4, OTYPE_RGBA);
    for (int32_t x = 4; x <= 6; ++x)
        addPixel(list, x, 0, plain);
    ASSERT_NO_FATAL_FAILURE(onEditTile(store, 0, 1, [&](TILE *tile) {
        tile->compositePixels(&list, 0, 0, 1, 1, FALSE, FALSE, FALSE, 0, BLEND_ADD, 0, 0u, nullptr);
    }));
    ASSERT_FALSE(errorPending()) << errorText();
    EXPECT_EQ(pixelAt(store, 4, 0), current);
    EXPECT_EQ(pixelAt(store, 5, 0), added);
    EXPECT_EQ(pixelAt(store, 6, 0), current);
    EXPECT_EQ(store->heldPages(), 0);
}

TEST_F(TileBlendIfAdd, SkippedViewsNoPreviousTile)
{
    MEMORY_TEST_STORE *store = addScene();
    PIX_VEC_LIST list(4, OTYPE_RGBA);
    addPixel(list, 5, 1, plain);
    // Once the tile is out, every page operation of the store fails.
    TILE *tile = nullptr;
    store->editTile(0, 1, &tile);
    ASSERT_NE(tile, nullptr);
    store->failPageOpAfter = 0;
    // Skipped: no page is asked for, the paint lands as it is.
    tile->compositePixels(&list, 0, 0, FALSE, FALSE, TRUE, 0, BLEND_ADD, 0, 0u, nullptr, FALSE, FALSE);
    EXPECT_FALSE(errorPending()) << errorText();
    // Not skipped: the previous tile cannot be had; nothing is written and
    // the store's error is the one left.
    PIX_VEC_LIST second(4, OTYPE_RGBA);
    addPixel(second, 6, 1, plain);
    tile->compositePixels(&second, 0, 0, FALSE, FALSE, FALSE, 0, BLEND_ADD, 0, 0u, nullptr, FALSE, FALSE);
    EXPECT_EQ(errorCode[errorLevel], -1);
    EXPECT_STREQ(errorWhere[errorLevel], "MEMORY_TEST_STORE::viewPreviousPage");
    resetErrorState();
    store->releaseTile(tile);
    store->failPageOpAfter = -1;
    EXPECT_EQ(pixelAt(store, 5, 1), plain);
    EXPECT_EQ(pixelAt(store, 6, 1), current);
    EXPECT_EQ(store->heldPages(), 0);
}

TEST_F(TileBlendIfAdd, HandsThePreviousTileBackAfterAFault)
{
    MEMORY_TEST_STORE *store = addScene();
    PIX_VEC_LIST list(4, OTYPE_RGBA);
    addPixel(list, 5, 1, plain);
    // A vector of a kind no tile knows stops the walk after the first.
    unsigned char runBytes[4] = {255, 1, 2, 3};
    list.addAtEnd(new PIX_VEC(PIX_VEC::RUN, OTYPE_RGBA, 1, runBytes));
    addPixel(list, 6, 1, plain);
    TILE *tile = nullptr;
    store->editTile(0, 1, &tile);
    ASSERT_NE(tile, nullptr);
    tile->compositePixels(&list, 0, 0, FALSE, FALSE, FALSE, 0, BLEND_ADD, 0, 0u, nullptr, FALSE, FALSE);
    EXPECT_EQ(errorCode[errorLevel], ERR_TILE_POSITION);
    EXPECT_STREQ(errorMessage[errorLevel], "Unknown Pix_Vec Type");
    // Only the edited tile is still held.
    EXPECT_EQ(store->heldPages(), 1);
    resetErrorState();
    store->releaseTile(tile);
    EXPECT_EQ(store->heldPages(), 0);
    EXPECT_EQ(pixelAt(store, 5, 1), added);
    EXPECT_EQ(pixelAt(store, 6, 1), current);
}

// ---------------------------------------------------------------------------
// combinePixels: the image calculations over the tiles of up to three other
// stores.

struct COMBINE_CASE {
    const char *what;
    int calc;
    int stores;  // how many of first, second, third are passed
    IMAGE_CALC_PARAMS params;
    uint8_t want;
};

// Grey first 200, second 100, mask (third) 128, other pixel 40.  k, the
// single-precision 1/255, lies above 1/255 by too little to carry any of
// these quotients past the next integer, so they are integer divisions.
const COMBINE_CASE combineCases[] = {
    {"add scale 1 saturates", CALC_ADD, 2, {1.0f, 0}, 255},
    {"add scale 2", CALC_ADD, 2, {2.0f, 0}, 150},
    {"subtract scale 1 offset 128", CALC_SUBTRACT, 2, {1.0f, 128}, 228},
    {"subtract scale 2 offset -60 stops at 0", CALC_SUBTRACT, 2, {2.0f, -60}, 0},
    {"intensity offset 30", CALC_INTENSITY, 1, {1.0f, 30}, 230},
    {"intensity offset -300", CALC_INTENSITY, 1, {1.0f, -300}, 0},
    {"multiply", CALC_MULTIPLY, 2, {0.0f, 0}, 78},                   // 20000 / 255 = 78.4
    {"difference", CALC_DIFFERENCE, 2, {0.0f, 0}, 100},
    {"blend weight 64", CALC_BLEND, 2, {64.0f, 0}, 125},             // (12800 + 19100) / 255 = 125.1
    {"composite through the mask", CALC_COMPOSITE, 3, {0.0f, 0}, 150},  // (12700 + 25600) / 255 = 150.2
    {"lighter", CALC_LIGHTER, 2, {0.0f, 0}, 200},
    {"darker", CALC_DARKER, 2, {0.0f, 0}, 100},
    {"extract weight 64", CALC_EXTRACT, 1, {64.0f, 0}, 80},          // (12800 + 7640) / 255 = 80.2
};

void PrintTo(const COMBINE_CASE &c, std::ostream *os) { *os << c.what; }

class TileCombineOnStore : public TileStorePaths, public ::testing::WithParamInterface<COMBINE_CASE> {};

TEST_P(TileCombineOnStore, EveryStoredPixelOfTheStoreTakesTheCalculation)
{
    const COMBINE_CASE &c = GetParam();
    // 6 x 5 in 4 x 4 tiles: the edge tiles reach past the store.
    MEMORY_TEST_STORE *dest = memoryStore(6, 5, OTYPE_GRAYA, 4, 4);
    MEMORY_TEST_STORE *first = memoryStore(6, 5, OTYPE_GRAYA, 4, 4);
    MEMORY_TEST_STORE *second = memoryStore(6, 5, OTYPE_GRAYA, 4, 4);
    MEMORY_TEST_STORE *third = memoryStore(6, 5, OTYPE_GRAYA, 4, 4);
    ASSERT_NO_FATAL_FAILURE(paint(dest, [](int32_t, int32_t) { return BYTES{90, 7}; }));
    ASSERT_NO_FATAL_FAILURE(paint(first, [](int32_t, int32_t) { return BYTES{255, 200}; }));
    ASSERT_NO_FATAL_FAILURE(paint(second, [](int32_t, int32_t) { return BYTES{255, 100}; }));
    ASSERT_NO_FATAL_FAILURE(paint(third, [](int32_t, int32_t) { return BYTES{255, 128}; }));
    char other[2] = {char(255), 40};
    IMAGE_CALC_PARAMS params = c.params;
    ASSERT_NO_FATAL_FAILURE(onEveryTile(dest, [&](TILE *tile) {
        tile->combinePixels(c.calc, &params, other, first, c.stores > 1 ? second : nullptr,
                            c.stores > 2 ? third : nullptr);
    }));
    ASSERT_FALSE(errorPending()) << errorText();
    // The alpha is never written.
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(pixelAt(dest, x, y), (BYTES{90, c.want})) << x << ", " << y;
    EXPECT_EQ(dest->heldPages() + first->heldPages() + second->heldPages() + third->heldPages(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TileCombineOnStore, ::testing::ValuesIn(combineCases),
                         caseName<COMBINE_CASE>);

TEST_F(TileStorePaths, CombineLighterAndDarkerByTheTypesLightness)
{
    struct Case {
        const char *what;
        Otype type;
        int calc;
        BYTES first, second, want;
    };
    const Case cases[] = {
        // RGB lightness (11 b + 59 g + 30 r) / 100: 30 and 30 tie, second wins.
        {"rgb tie takes second, lighter", OTYPE_RGBA, CALC_LIGHTER, {255, 100, 0, 0}, {255, 0, 51, 0},
         {255, 0, 51, 0}},
        {"rgb tie takes second, darker", OTYPE_RGBA, CALC_DARKER, {255, 100, 0, 0}, {255, 0, 51, 0},
         {255, 0, 51, 0}},
        // 22 against 16.
        {"rgb lighter", OTYPE_RGBA, CALC_LIGHTER, {255, 0, 0, 200}, {255, 30, 10, 10}, {255, 0, 0, 200}},
        {"rgb darker", OTYPE_RGBA, CALC_DARKER, {255, 0, 0, 200}, {255, 30, 10, 10}, {255, 30, 10, 10}},
        // CMYK weighs cyan, magenta and yellow only, less ink being
        // lighter: 10 against 50, although first's black is heavy.
        {"cmyk lighter has less ink", OTYPE_CMYKA, CALC_LIGHTER, {255, 10, 10, 10, 200}, {255, 50, 50, 50, 0},
         {255, 10, 10, 10, 200}},
        {"cmyk darker has more ink", OTYPE_CMYKA, CALC_DARKER, {255, 10, 10, 10, 200}, {255, 50, 50, 50, 0},
         {255, 50, 50, 50, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MEMORY_TEST_STORE *dest = memoryStore(3, 2, c.type, 0, 0);
        MEMORY_TEST_STORE *first = memoryStore(3, 2, c.type, 0, 0);
        MEMORY_TEST_STORE *second = memoryStore(3, 2, c.type, 0, 0);
        ASSERT_NO_FATAL_FAILURE(paint(first, [&](int32_t, int32_t) { return c.first; }));
        ASSERT_NO_FATAL_FAILURE(paint(second, [&](int32_t, int32_t) { return c.second; }));
        ASSERT_NO_FATAL_FAILURE(onEveryTile(dest, [&](TILE *tile) { tile->combinePixels(c.calc, nullptr, nullptr, first, second, nullptr); }));
        ASSERT_FALSE(errorPending()) << errorText();
        BYTES want = c.want;
        want[0] = 0;  // the destination's own alpha
        EXPECT_EQ(pixelAt(dest, 2, 1), want);
    }
}

// Every picture point combines the pixels the stores hold at that point,
// whichever tiles they come from: three stores of three different grids.
TEST_F(TileStorePaths, CombinePairsPixelsByPointAcrossTileGrids)
{
    MEMORY_TEST_STORE *dest = memoryStore(10, 7, OTYPE_GRAYA, 4, 4);
    MEMORY_TEST_STORE *first = memoryStore(10, 7, OTYPE_GRAYA, 3, 5);
    MEMORY_TEST_STORE *second = memoryStore(10, 7, OTYPE_GRAYA, 8, 2);
    MEMORY_TEST_STORE *third = memoryStore(10, 7, OTYPE_GRAYA, 4, 4);
    auto f = [](int32_t x, int32_t y) { return x * 20 + y; };
    auto s = [](int32_t x, int32_t y) { return y * 30 + x; };
    auto a = [](int32_t x, int32_t) { return x * 25; };
    ASSERT_NO_FATAL_FAILURE(paint(dest, [](int32_t, int32_t) { return BYTES{255, 3}; }));
    ASSERT_NO_FATAL_FAILURE(paint(first, [&](int32_t x, int32_t y) { return BYTES{255, uint8_t(f(x, y))}; }));
    ASSERT_NO_FATAL_FAILURE(paint(second, [&](int32_t x, int32_t y) { return BYTES{255, uint8_t(s(x, y))}; }));
    ASSERT_NO_FATAL_FAILURE(paint(third, [&](int32_t x, int32_t y) { return BYTES{255, uint8_t(a(x, y))}; }));

    ASSERT_NO_FATAL_FAILURE(onEveryTile(dest, [&](TILE *tile) { tile->combinePixels(CALC_DIFFERENCE, nullptr, nullptr, first, second, nullptr); }));
    ASSERT_FALSE(errorPending()) << errorText();
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(pixelAt(dest, x, y), (BYTES{255, uint8_t(std::abs(f(x, y) - s(x, y)))})) << x << ", " << y;

    ASSERT_NO_FATAL_FAILURE(onEveryTile(dest, [&](TILE *tile) { tile->combinePixels(CALC_COMPOSITE, nullptr, nullptr, first, second, third); }));
    ASSERT_FALSE(errorPending()) << errorText();
    for (int32_t y = 0; y < 7; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            const int32_t want = (s(x, y) * (255 - a(x, y)) + f(x, y) * a(x, y)) / 255;
            ASSERT_EQ(pixelAt(dest, x, y), (BYTES{255, uint8_t(want)})) << x << ", " << y;
        }
    }
    EXPECT_EQ(dest->heldPages() + first->heldPages() + second->heldPages() + third->heldPages(), 0);
}

TEST_F(TileStorePaths, CombineRefusesWhatItCannotCompute)
{
    MEMORY_TEST_STORE *dest = memoryStore(4, 4, OTYPE_RGBA, 4, 4);
    MEMORY_TEST_STORE *first = memoryStore(4, 4, OTYPE_RGBA, 4, 4);
    MEMORY_TEST_STORE *second = memoryStore(4, 4, OTYPE_RGBA, 4, 4);
    MEMORY_TEST_STORE *grey = memoryStore(4, 4, OTYPE_GRAYA, 4, 4);
    MEMORY_TEST_STORE *mask = memoryStore(4, 4, OTYPE_MASK, 4, 4);
    MEMORY_TEST_STORE *maskDest = memoryStore(4, 4, OTYPE_MASK, 4, 4);
    ASSERT_NO_FATAL_FAILURE(paint(dest, [](int32_t, int32_t) { return BYTES{255, 1, 2, 3}; }));
    ASSERT_NO_FATAL_FAILURE(paint(first, [](int32_t, int32_t) { return BYTES{255, 50, 50, 50}; }));
    ASSERT_NO_FATAL_FAILURE(paint(second, [](int32_t, int32_t) { return BYTES{255, 60, 60, 60}; }));
    IMAGE_CALC_PARAMS params{1.0f, 0};
    struct Case {
        const char *what;
        MEMORY_TEST_STORE *target;
        int calc;
        IMAGE_CALC_PARAMS *params;
        const char *other;
        PIX_STORE *first, *second, *third;
    };
    const Case cases[] = {
        {"calculation past the table", dest, IMAGE_CALC_COUNT, &params, nullptr, first, second, nullptr},
        {"negative calculation", dest, -1, &params, nullptr, first, second, nullptr},
        {"no first store", dest, CALC_DIFFERENCE, nullptr, nullptr, nullptr, nullptr, nullptr},
        {"a tile type without calculations", maskDest, CALC_DIFFERENCE, nullptr, nullptr, mask, mask, nullptr},
        // The calculations read what they combine: a missing store,
        // parameter record or other pixel would be read through null.
        {"add without a second store", dest, CALC_ADD, &params, nullptr, first, nullptr, nullptr},
        {"add without its scale", dest, CALC_ADD, nullptr, nullptr, first, second, nullptr},
        {"intensity without its offset", dest, CALC_INTENSITY, nullptr, nullptr, first, nullptr, nullptr},
        {"composite without a mask store", dest, CALC_COMPOSITE, nullptr, nullptr, first, second, nullptr},
        {"extract without the other pixel", dest, CALC_EXTRACT, &params, nullptr, first, nullptr, nullptr},
        // Pixels are read as the tile's type: a store of smaller pixels
        // would be read past its pages.
        {"first store of another type", dest, CALC_DIFFERENCE, nullptr, nullptr, grey, second, nullptr},
        {"second store of another type", dest, CALC_DIFFERENCE, nullptr, nullptr, first, mask, nullptr},
        {"mask store without a byte 1", dest, CALC_COMPOSITE, nullptr, nullptr, first, second, mask},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(onEditTile(c.target, 0, 0, [&](TILE *tile) {
            tile->combinePixels(c.calc, c.params, c.other, c.first, c.second, c.third);
        }));
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
        resetErrorState();
        if (c.target == dest) {
            EXPECT_EQ(pixelAt(dest, 3, 3), (BYTES{255, 1, 2, 3}));
        }
    }
    // A read-only view of the store's pages is not written either.
    TILE *view = nullptr;
    dest->viewTile(0, 0, &view);
    ASSERT_NE(view, nullptr);
    view->combinePixels(CALC_DIFFERENCE, nullptr, nullptr, first, second, nullptr);
    EXPECT_EQ(errorCode[errorLevel], ERR_TILE_NOT_EDITABLE);
    resetErrorState();
    dest->releaseTile(view);
    EXPECT_EQ(pixelAt(dest, 0, 0), (BYTES{255, 1, 2, 3}));
    // The mask is read at byte 1 whatever its type: a grey mask of 255
    // composites all of first.
    paint(grey, [](int32_t, int32_t) { return BYTES{255, 255}; });
    ASSERT_NO_FATAL_FAILURE(onEditTile(dest, 0, 0, [&](TILE *tile) {
        tile->combinePixels(CALC_COMPOSITE, nullptr, nullptr, first, second, grey);
    }));
    ASSERT_FALSE(errorPending()) << errorText();
    EXPECT_EQ(pixelAt(dest, 3, 3), (BYTES{255, 50, 50, 50}));
    EXPECT_EQ(dest->heldPages() + first->heldPages() + second->heldPages() + grey->heldPages() + mask->heldPages() +
                  maskDest->heldPages(),
              0);
}

// A store that fails while its tiles are being walked leaves its error for
// the caller and gets every tile back, at every level of the nesting.
TEST_F(TileStorePaths, CombineGivesEveryTileBackWhenAStoreFails)
{
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        MEMORY_TEST_STORE *dest = memoryStore(10, 7, OTYPE_GRAYA, 4, 4);
        MEMORY_TEST_STORE *stores[3] = {memoryStore(10, 7, OTYPE_GRAYA, 3, 5), memoryStore(10, 7, OTYPE_GRAYA, 2, 2),
                                        memoryStore(10, 7, OTYPE_GRAYA, 3, 3)};
        ASSERT_NO_FATAL_FAILURE(paint(dest, [](int32_t, int32_t) { return BYTES{255, 3}; }));
        // The failing store gives one tile, then refuses.
        stores[failing]->failPageOpAfter = 1;
        TILE *tile = nullptr;
        dest->editTile(0, 0, &tile);
        ASSERT_NE(tile, nullptr);
        tile->combinePixels(CALC_COMPOSITE, nullptr, nullptr, stores[0], stores[1], stores[2]);
        EXPECT_EQ(errorCode[errorLevel], -1);
        EXPECT_STREQ(errorWhere[errorLevel], "MEMORY_TEST_STORE::viewPage");
        resetErrorState();
        dest->releaseTile(tile);
        EXPECT_EQ(dest->heldPages() + stores[0]->heldPages() + stores[1]->heldPages() + stores[2]->heldPages(), 0);
    }
}

// ---------------------------------------------------------------------------
// applyMaskToPixVecList with limit_to_store: vector pixels that lie on an
// edge tile past the store's box keep their bytes.

struct VECTOR_SPEC {
    int32_t x, y, count;
    bool column;
};

// Where pixel i of a vector lies in the picture, with the list's x step.
void pointOf(const VECTOR_SPEC &v, int32_t i, int32_t xStep, int32_t *px, int32_t *py)
{
    *px = v.column ? v.x : v.x + i * xStep;
    *py = v.column ? v.y + i : v.y;
}

const BYTES VECTOR_PIXEL{200, 180, 160, 140};

// Fills the list with the vectors, every pixel VECTOR_PIXEL; columns get
// buffers of their own from `columns`.
void buildList(PIX_VEC_LIST &list, const std::vector<VECTOR_SPEC> &vectors, std::vector<BYTES> &columns)
{
    columns.reserve(vectors.size());
    for (const VECTOR_SPEC &v : vectors) {
        if (v.column) {
            BYTES &bytes = columns.emplace_back();
            for (int32_t i = 0; i < v.count; ++i)
                bytes.insert(bytes.end(), VECTOR_PIXEL.begin(), VECTOR_PIXEL.end());
            auto *column = new SCAN_PIX_COLUMN(OTYPE_RGBA, v.count, bytes.data(), 4);
            column->setX(v.x);
            column->setY(v.y);
            list.addAtEnd(column);
        } else if (v.count == 1) {
            addPixel(list, v.x, v.y, VECTOR_PIXEL);
        } else {
            addRow(list, v.x, v.y, std::vector<std::vector<unsigned char>>(size_t(v.count), VECTOR_PIXEL));
        }
    }
}

// The bytes of pixel i of the vector numbered n, in build order.
BYTES vectorPixel(PIX_VEC_LIST &list, int32_t n, int32_t i)
{
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list.viewFirstVec(&vec, &found);
    for (int32_t k = 0; k < n && found; ++k)
        list.viewNextVec(&vec, &found);
    const unsigned char *p = vec->viewData() + ptrdiff_t(i) * vec->viewPixelStep();
    return BYTES(p, p + 4);
}

struct MASK_LIMIT_CASE {
    const char *what;
    int32_t tileRow, tileCol;
    int32_t x, y;  // subtracted from every vector position
    Boolean invert, limit;
};

TEST_F(TileStorePaths, MaskListLimitedToTheStoreBox)
{
    // A grey mask store of 10 x 6 in 8 x 4 tiles: tile (1, 1) covers
    // columns 8..15 and rows 4..7, of which the store has 8..9 and 4..5.
    MEMORY_TEST_STORE *maskStore = memoryStore(10, 6, OTYPE_GRAYA, 8, 4);
    auto m = [](int32_t x, int32_t y) { return 250 - x * 12 - y * 5; };
    ASSERT_NO_FATAL_FAILURE(paint(maskStore, [&](int32_t x, int32_t y) { return BYTES{uint8_t(m(x, y)), 0}; }));
    const BBOX storeBox(0, 0, 9, 5);
    const std::vector<VECTOR_SPEC> vectors = {
        {6, 5, 8, false},  // across the tile's left edge and the store's right edge
        {8, 6, 4, false},  // below the store
        {9, 4, 1, false},
        {9, 3, 5, true},   // down across the tile's top edge and the store's bottom edge
    };
    const MASK_LIMIT_CASE cases[] = {
        {"edge tile, whole list", 1, 1, 0, 0, FALSE, FALSE},
        {"edge tile, limited", 1, 1, 0, 0, FALSE, TRUE},
        {"edge tile, limited, inverted", 1, 1, 0, 0, TRUE, TRUE},
        {"edge tile, limited, list moved by the offsets", 1, 1, 2, 1, FALSE, TRUE},
        {"right edge tile, limited", 0, 1, 0, 2, FALSE, TRUE},
        {"inner tile, limited", 1, 0, 0, 0, FALSE, TRUE},
    };
    for (const MASK_LIMIT_CASE &c : cases) {
        SCOPED_TRACE(c.what);
        PIX_VEC_LIST list(32, OTYPE_RGBA);
        std::vector<BYTES> columns;
        buildList(list, vectors, columns);
        TILE *tile = nullptr;
        maskStore->viewTile(c.tileRow, c.tileCol, &tile);
        ASSERT_NE(tile, nullptr);
        BBOX tileBox;
        tile->viewBBox(&tileBox);
        tile->applyMaskToPixVecList(&list, c.x, c.y, c.invert, c.limit);
        maskStore->releaseTile(tile);
        ASSERT_FALSE(errorPending()) << errorText();
        int32_t scaled = 0;
        for (size_t n = 0; n < vectors.size(); ++n) {
            for (int32_t i = 0; i < vectors[n].count; ++i) {
                int32_t px = 0, py = 0;
                pointOf(vectors[n], i, 1, &px, &py);
                px -= c.x;
                py -= c.y;
                BYTES want = VECTOR_PIXEL;
                const bool onTile = tileBox.left <= px && px <= tileBox.right && tileBox.top <= py && py <= tileBox.bottom;
                const bool inStore = storeBox.left <= px && px <= storeBox.right && storeBox.top <= py && py <= storeBox.bottom;
                if (onTile && (inStore || !c.limit)) {
                    const int32_t k = c.invert ? 255 - m(px, py) : m(px, py);
                    for (uint8_t &b : want)
                        b = uint8_t(b * k / 255);
                    ++scaled;
                }
                EXPECT_EQ(vectorPixel(list, int32_t(n), i), want) << "vector " << n << " pixel " << i;
            }
        }
        EXPECT_GT(scaled, 0);
    }
    // Spot check of the arithmetic: (9, 5) on the edge tile has mask
    // 250 - 108 - 25 = 117, and 200 * 117 / 255 = 91.
    PIX_VEC_LIST list(32, OTYPE_RGBA);
    std::vector<BYTES> columns;
    buildList(list, vectors, columns);
    TILE *tile = nullptr;
    maskStore->viewTile(1, 1, &tile);
    ASSERT_NE(tile, nullptr);
    tile->applyMaskToPixVecList(&list, 0, 0, FALSE, TRUE);
    maskStore->releaseTile(tile);
    EXPECT_EQ(vectorPixel(list, 0, 3), (BYTES{91, 82, 73, 64}));
    EXPECT_EQ(vectorPixel(list, 0, 4), VECTOR_PIXEL);
    EXPECT_EQ(maskStore->heldPages(), 0);
}

TEST_F(TileStorePaths, MaskListLimitedOnAReducedStore)
{
    // Scale 2: 20 x 12 store points in tiles of 8 x 4 stored pixels, so
    // tile (1, 1) covers points 16..31 x 8..15 and the store 16..19 x 8..11.
    MEMORY_TEST_STORE *maskStore = memoryStore(20, 12, OTYPE_GRAYA, 8, 4, 2);
    auto m = [](int32_t x, int32_t y) { return 250 - x * 6 - y * 3; };
    ASSERT_NO_FATAL_FAILURE(paint(maskStore, [&](int32_t x, int32_t y) { return BYTES{uint8_t(m(x, y)), 0}; }));
    // Each row pixel stands for two columns: points 14, 16, ..., 24.
    const std::vector<VECTOR_SPEC> vectors = {{14, 10, 6, false}, {16, 12, 3, false}};
    for (Boolean limit : {FALSE, TRUE}) {
        SCOPED_TRACE(limit ? "limited" : "whole list");
        PIX_VEC_LIST list(16, OTYPE_RGBA);
        list.setXStep(2);
        std::vector<BYTES> columns;
        buildList(list, vectors, columns);
        TILE *tile = nullptr;
        maskStore->viewTile(1, 1, &tile);
        ASSERT_NE(tile, nullptr);
        tile->applyMaskToPixVecList(&list, 0, 0, FALSE, limit);
        maskStore->releaseTile(tile);
        ASSERT_FALSE(errorPending()) << errorText();
        for (size_t n = 0; n < vectors.size(); ++n) {
            for (int32_t i = 0; i < vectors[n].count; ++i) {
                int32_t px = 0, py = 0;
                pointOf(vectors[n], i, 2, &px, &py);
                BYTES want = VECTOR_PIXEL;
                const bool onTile = px >= 16 && py >= 8;
                const bool inStore = px <= 19 && py <= 11;
                if (onTile && (inStore || !limit)) {
                    for (uint8_t &b : want)
                        b = uint8_t(b * m(px, py) / 255);
                }
                EXPECT_EQ(vectorPixel(list, int32_t(n), i), want) << "vector " << n << " pixel " << i;
            }
        }
    }
    EXPECT_EQ(maskStore->heldPages(), 0);
}

}  // namespace
