// The raster sources against stores whose every pixel differs: where each
// run pixel's value comes from, which tile version is read, the passes the
// flags choose, and what is left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "kernels/routine_matrices.h"
#include "kernels/vector_paths.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/routine_run.h"
#include "pixels/source_raster.h"
#include "pixels/tests/pix_store_fixtures.h"

namespace {

struct PROBE {
    int32_t x, y;
};

// What a run pixel holds before a load: the coverage and a colour that no
// store pixel of the fixtures has.
constexpr uint8_t SENTINEL = 0xEE;

class SourceRaster : public PixStoreTest {
protected:
    // A 64 x 64 RGBA store in 16 x 16 tiles: the committed level painted
    // with rgbaAt, the current level with `currentAt` on top.  Setting the
    // valid box commits, so it is set before the current level is painted.
    MEMORY_TEST_STORE *twoLevelStore(uint32_t w = 64, uint32_t h = 64, uint32_t tile = 16,
                                     std::optional<BBOX> valid = std::nullopt)
    {
        MEMORY_TEST_STORE *store = memoryStore(w, h, OTYPE_RGBA, tile, tile);
        paint(store, rgbaAt);
        if (valid) store->setValidBBox(*valid);
        store->commit();
        paint(store, currentAt);
        return store;
    }
    static std::vector<uint8_t> currentAt(int32_t x, int32_t y) { return {255, uint8_t(y), uint8_t(x), 9}; }

    // One single-pixel run per probe, each holding the coverage and the
    // sentinel colour.
    std::unique_ptr<PIX_VEC_LIST> runsAt(const std::vector<PROBE> &probes, uint8_t coverage = 255)
    {
        auto list = std::make_unique<PIX_VEC_LIST>(uint32_t(probes.size() * 4 + 16), OTYPE_RGBA);
        for (const PROBE &p : probes) {
            PIX_ROW *row = nullptr;
            Boolean full = FALSE;
            list->addPixRow(p.x, p.y, 1, &row, full);
            unsigned char *bytes = row->viewData();
            bytes[0] = coverage;
            std::memset(bytes + 1, SENTINEL, 3);
        }
        return list;
    }
    static std::vector<uint8_t> runPixel(PIX_VEC_LIST *list, size_t n)
    {
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        list->viewFirstVec(&vec, &found);
        for (size_t i = 0; i < n && found; ++i) list->viewNextVec(&vec, &found);
        return {vec->viewData(), vec->viewData() + 4};
    }
    static std::vector<uint8_t> untouched(uint8_t coverage = 255) { return {coverage, SENTINEL, SENTINEL, SENTINEL}; }
};

// Placement: the valid box's top-left corner lies at the offset; a valid
// box of all zeros stands for the whole store; pixels off the store keep
// what they held.
TEST_F(SourceRaster, PlacesTheValidBoxAtTheOffset)
{
    struct CASE {
        const char *name;
        LONG_POINT offset;
        std::optional<BBOX> valid;  // set on the store when given
        PROBE probe;
        std::optional<PROBE> from;  // the store pixel expected, none: untouched
    };
    const CASE cases[] = {
        {"offset", LONG_POINT(10, 20), std::nullopt, {15, 25}, PROBE{5, 5}},
        {"left of the store", LONG_POINT(10, 20), std::nullopt, {9, 25}, std::nullopt},
        {"past the store", LONG_POINT(10, 20), std::nullopt, {74, 25}, std::nullopt},
        {"last pixel", LONG_POINT(10, 20), std::nullopt, {73, 83}, PROBE{63, 63}},
        {"all-zero valid box", LONG_POINT(10, 20), BBOX(0, 0, 0, 0), {15, 25}, PROBE{5, 5}},
        {"valid box origin", LONG_POINT(0, 0), BBOX(4, 8, 40, 40), {0, 0}, PROBE{8, 4}},
        {"valid box and offset", LONG_POINT(-3, 2), BBOX(4, 8, 40, 40), {0, 3}, PROBE{11, 5}},
        // Only the placement uses the valid box: the rest of the store's
        // tiles still load.
        {"outside the valid box", LONG_POINT(0, 0), BBOX(4, 8, 40, 40), {50, 50}, PROBE{58, 54}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        MEMORY_TEST_STORE *store = twoLevelStore(64, 64, 16, c.valid);
        SOURCE_RASTER source;
        source.setPixStore(store);
        source.offset = c.offset;
        auto list = runsAt({c.probe});
        source.loadPixelData(list.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(runPixel(list.get(), 0), c.from ? rgbaAt(c.from->x, c.from->y) : untouched());
        EXPECT_EQ(store->opens, store->closes);
        EXPECT_EQ(store->heldPages(), 0);
    }
}

// Runs wholly off the store change nothing, yet the store is opened and
// closed around the load.
TEST_F(SourceRaster, RunsOffTheStoreStayAsTheyWere)
{
    MEMORY_TEST_STORE *store = twoLevelStore();
    SOURCE_RASTER source;
    source.setPixStore(store);
    source.offset = LONG_POINT(1000, -1000);
    auto list = runsAt({{0, 0}, {63, 63}, {1010, -990}});
    const int32_t opens = store->opens;
    source.loadPixelData(list.get());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(runPixel(list.get(), 0), untouched());
    EXPECT_EQ(runPixel(list.get(), 1), untouched());
    EXPECT_EQ(runPixel(list.get(), 2), rgbaAt(10, 10));
    EXPECT_EQ(store->opens, opens + 1);
    EXPECT_EQ(store->closes, store->opens);
}

// The tile kind picks the version read; an unknown kind is refused and
// the store is still given back.
TEST_F(SourceRaster, TileKindChoosesTheLevel)
{
    struct CASE {
        uint8_t kind;
        bool current;
    };
    for (const CASE c : {CASE{SOURCE_TILE_UNMODIFIED, false}, CASE{SOURCE_TILE_PREVIOUS, false},
                         CASE{SOURCE_TILE_CURRENT, true}}) {
        MEMORY_TEST_STORE *store = twoLevelStore();
        SOURCE_RASTER source;
        source.setPixStore(store);
        source.tileKind = c.kind;
        auto list = runsAt({{17, 33}});
        source.loadPixelData(list.get());
        ASSERT_FALSE(errorPending()) << int(c.kind);
        EXPECT_EQ(runPixel(list.get(), 0), c.current ? currentAt(17, 33) : rgbaAt(17, 33)) << int(c.kind);
    }
    for (bool tiled : {false, true}) {
        MEMORY_TEST_STORE *store = twoLevelStore();
        std::unique_ptr<SOURCE_RASTER> source(tiled ? new TILED_SOURCE_RASTER() : new SOURCE_RASTER());
        source->setPixStore(store);
        source->tileKind = 5;
        auto list = runsAt({{17, 33}});
        source->loadPixelData(list.get());
        ASSERT_TRUE(errorPending());
        EXPECT_EQ(errorCode[errorLevel], ERR_UNKNOWN_TILE_TYPE);
        EXPECT_STREQ(errorMessage[errorLevel], "unknow tile type");
        EXPECT_STREQ(errorWhere[errorLevel], tiled ? "TILED_SOURCE_RASTER::_loadPixelData( \t\t PIX_VEC_LIST *pvl_ptr )"
                                                   : "SOURCE_RASTER::_loadPixelData( \t\t PIX_VEC_LIST *pvl_ptr )");
        resetErrorState();
        EXPECT_EQ(runPixel(list.get(), 0), untouched());
        EXPECT_EQ(store->closes, store->opens);
        EXPECT_EQ(store->heldPages(), 0);
    }
}

// The passes: converted values are weighted by the coverage and by the
// store's alpha; skipping the colour pass weights the coverage only; the
// plain copy takes the store pixel whatever the coverage.
TEST_F(SourceRaster, FlagsChooseTheLoadingPasses)
{
    struct CASE {
        const char *name;
        Boolean converting;
        Boolean skip_colour;
        uint8_t coverage;
        std::vector<uint8_t> store_pixel;
        std::vector<uint8_t> expected;
    };
    const CASE cases[] = {
        {"full coverage", TRUE, FALSE, 255, {255, 10, 20, 30}, {255, 10, 20, 30}},
        {"no coverage", TRUE, FALSE, 0, {255, 10, 20, 30}, {0, 0, 0, 0}},
        {"half coverage", TRUE, FALSE, 128, {255, 200, 100, 0}, {128, 100, 50, 0}},
        {"half-transparent store", TRUE, FALSE, 255, {128, 100, 50, 0}, {128, 100, 50, 0}},
        {"both halves", TRUE, FALSE, 128, {128, 100, 50, 0}, {64, 50, 25, 0}},
        {"opaque store, part coverage", TRUE, FALSE, 200, {255, 100, 50, 0}, {200, 78, 39, 0}},
        {"nearly opaque store", TRUE, FALSE, 200, {230, 100, 50, 0}, {180, 78, 39, 0}},
        {"colour pass skipped", TRUE, TRUE, 200, {128, 100, 50, 0}, {100, SENTINEL, SENTINEL, SENTINEL}},
        {"plain copy", FALSE, FALSE, 0, {128, 100, 50, 7}, {128, 100, 50, 7}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool tiled : {false, true}) {
            MEMORY_TEST_STORE *store = memoryStore(20, 20, OTYPE_RGBA, 16, 16);
            paint(store, [&](int32_t, int32_t) { return c.store_pixel; });
            std::unique_ptr<SOURCE_RASTER> source(tiled ? new TILED_SOURCE_RASTER() : new SOURCE_RASTER());
            source->setPixStore(store);
            source->tileKind = SOURCE_TILE_CURRENT;
            source->setConvertingLoad(c.converting);
            source->skipColourPass = c.skip_colour;
            auto list = runsAt({{3, 4}}, c.coverage);
            source->loadPixelData(list.get());
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const std::vector<uint8_t> got = runPixel(list.get(), 0);
            for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.expected[k], 1) << "byte " << k << " tiled " << tiled;
        }
    }
}

// Rows of every length over tile edges, partly off the store, with the
// coverage and the store's alpha changing pixel by pixel: each byte is what
// the two passes give, one pixel at a time (the colour routine of the
// store's type into RGBA weighted by the coverage, then the coverage times
// the store's alpha), whatever the store's type: an RGBA store takes the
// two in one step, the other types take them apart.
TEST_F(SourceRaster, WeightedLoadMatchesTheTwoPassesByteForByte)
{
    struct CASE {
        const char *name;
        Otype type;
        bool tiled;
        LONG_POINT offset;
        int32_t x, y, width;
    };
    const CASE cases[] = {
        {"one pixel", OTYPE_RGBA, false, LONG_POINT(0, 0), 5, 5, 1},
        {"a group of four", OTYPE_RGBA, false, LONG_POINT(0, 0), 4, 7, 4},
        {"groups and a tail", OTYPE_RGBA, false, LONG_POINT(3, 2), 1, 9, 15},
        {"across tile edges", OTYPE_RGBA, false, LONG_POINT(-7, 5), 2, 20, 45},
        {"partly off the store", OTYPE_RGBA, false, LONG_POINT(9, -3), 0, 30, 90},
        {"wholly off the store", OTYPE_RGBA, false, LONG_POINT(0, 500), 0, 30, 20},
        {"tiled, across the seams", OTYPE_RGBA, true, LONG_POINT(0, 0), -30, 47, 150},
        {"grey store", OTYPE_GRAYA, false, LONG_POINT(3, 2), 1, 9, 40},
        {"CMYK store", OTYPE_CMYKA, false, LONG_POINT(-7, 5), 2, 20, 45},
    };
    // The store pixel's bytes at a point (alpha first, every alpha met).
    auto storeAt = [](Otype type, int32_t x, int32_t y) {
        const int32_t bytes = type == OTYPE_GRAYA ? 2 : type == OTYPE_CMYKA ? 5 : 4;
        std::vector<uint8_t> v(static_cast<size_t>(bytes), 0);
        v[0] = uint8_t((x + y) % 3 == 0 ? 255 : x * 29 + y * 13);
        for (int32_t k = 1; k < bytes; ++k) v[size_t(k)] = uint8_t(x * 31 + y * 17 + k * 71);
        return v;
    };
    auto coverageAt = [](int32_t x, int32_t y) {
        return uint8_t(x % 5 == 0 ? 255 : x % 7 == 0 ? 0 : x * 37 + y * 11);
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        MEMORY_TEST_STORE *store = memoryStore(64, 48, c.type, 16, 16);
        paint(store, [&](int32_t x, int32_t y) { return storeAt(c.type, x, y); });
        std::unique_ptr<SOURCE_RASTER> source(c.tiled ? new TILED_SOURCE_RASTER() : new SOURCE_RASTER());
        source->setPixStore(store);
        source->tileKind = SOURCE_TILE_CURRENT;
        source->offset = c.offset;
        PIX_VEC_LIST list(uint32_t(c.width * 4 + 16), OTYPE_RGBA);
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list.addPixRow(c.x, c.y, c.width, &row, full);
        unsigned char *bytes = row->viewData();
        for (int32_t i = 0; i < c.width; ++i) {
            bytes[4 * i] = coverageAt(c.x + i, c.y);
            std::memset(bytes + 4 * i + 1, SENTINEL, 3);
        }
        source->loadPixelData(&list);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        const ROUTINE_PAIR colour = lookupRoutines(c.type, OTYPE_RGBA, OP_CONVERT_INSIDE);
        for (int32_t i = 0; i < c.width; ++i) {
            const int32_t x = c.x + i;
            int32_t sx = x - c.offset.x, sy = c.y - c.offset.y;
            if (c.tiled) {
                sx = ((sx % 64) + 64) % 64;
                sy = ((sy % 48) + 48) % 48;
            }
            const uint8_t coverage = coverageAt(x, c.y);
            std::vector<uint8_t> want = untouched(coverage);
            if (sx >= 0 && sx < 64 && sy >= 0 && sy < 48) {
                const std::vector<uint8_t> s = storeAt(c.type, sx, sy);
                runRoutines(colour, s.data(), want.data(), 0, s.data(), 1, 1, 0, 4, 0, 0, 0);
                if (s[0] != 255) want[0] = uint8_t((uint32_t(coverage) * s[0] + 127u) / 255u);
            }
            const std::vector<uint8_t> got(bytes + 4 * i, bytes + 4 * i + 4);
            ASSERT_EQ(got, want) << "pixel " << x << "," << c.y;
        }
        EXPECT_EQ(store->closes, store->opens);
    }
}

// Straight onto an edited tile: the bytes that loading the runs and then
// compositing them plainly onto the tile give, for the runs over tile and
// store tile edges, overlapping runs and the picture's own earlier level;
// where that road cannot hold (the store tile is the edited tile's own
// bytes, a run reads off the store, a store of another type) it answers
// FALSE having changed nothing.
TEST_F(SourceRaster, CompositeOverTileGivesTheRunsRoadsBytes)
{
    struct RUN {
        int32_t x, y, width;
    };
    enum class FROM { OTHER_STORE, OWN_PREVIOUS, OWN_CURRENT };
    struct CASE {
        const char *name;
        FROM from;
        Otype type;  // of the other store
        LONG_POINT offset;
        std::vector<RUN> runs;
        bool direct;
    };
    const CASE cases[] = {
        {"within one store tile", FROM::OTHER_STORE, OTYPE_RGBA, LONG_POINT(1, 1), {{17, 17, 9}, {20, 25, 3}}, true},
        {"across store tile edges", FROM::OTHER_STORE, OTYPE_RGBA, LONG_POINT(-7, 9),
         {{16, 16, 16}, {16, 23, 16}, {18, 31, 13}}, true},
        {"runs beyond the edited tile", FROM::OTHER_STORE, OTYPE_RGBA, LONG_POINT(3, -4),
         {{5, 20, 40}, {4, 30, 17}, {31, 18, 20}}, true},
        {"overlapping runs", FROM::OTHER_STORE, OTYPE_RGBA, LONG_POINT(2, 2),
         {{16, 20, 10}, {20, 20, 10}, {16, 20, 16}, {19, 20, 1}}, true},
        {"the picture's earlier level", FROM::OWN_PREVIOUS, OTYPE_RGBA, LONG_POINT(5, -3),
         {{16, 19, 16}, {17, 24, 14}, {20, 24, 5}}, true},
        {"its own current tile", FROM::OWN_CURRENT, OTYPE_RGBA, LONG_POINT(2, 1), {{16, 20, 16}}, false},
        {"partly off the store", FROM::OTHER_STORE, OTYPE_RGBA, LONG_POINT(20, 0), {{16, 20, 16}}, false},
        {"a grey store", FROM::OTHER_STORE, OTYPE_GRAYA, LONG_POINT(1, 1), {{16, 20, 16}}, false},
    };
    auto targetAt = [](int32_t x, int32_t y) {
        return std::vector<uint8_t>{uint8_t(x * 5 + y * 9), uint8_t(x * 3), uint8_t(y * 7), uint8_t(x + y)};
    };
    auto otherAt = [](int32_t x, int32_t y) {
        return std::vector<uint8_t>{uint8_t((x + y) % 4 == 0 ? 255 : x * 29 + y * 13), uint8_t(x * 31 + y),
                                    uint8_t(y * 17), uint8_t(x * 11 + y * 5)};
    };
    auto greyAt = [](int32_t x, int32_t y) { return std::vector<uint8_t>{uint8_t(200 + x), uint8_t(x * y)}; };
    auto coverageAt = [](int32_t x, int32_t y) {
        return uint8_t(x % 5 == 0 ? 255 : x % 7 == 0 ? 0 : x % 11 == 0 ? 1 : x * 37 + y * 11);
    };
    auto runsOf = [&](const CASE &c) {
        auto list = std::make_unique<PIX_VEC_LIST>(4096, OTYPE_RGBA);
        for (const RUN &r : c.runs) {
            PIX_ROW *row = nullptr;
            Boolean full = FALSE;
            list->addPixRow(r.x, r.y, r.width, &row, full);
            for (int32_t i = 0; i < r.width; ++i) {
                row->viewData()[4 * i] = coverageAt(r.x + i, r.y);
                std::memset(row->viewData() + 4 * i + 1, SENTINEL, 3);
            }
        }
        return list;
    };
    for (const VECTOR_LIMIT limit : {VECTOR_LIMIT::Any, VECTOR_LIMIT::Sse2, VECTOR_LIMIT::None}) {
        setVectorLimit(limit);
        for (const CASE &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", vector limit " << int(limit));
            // The same picture twice, one for each road; the edited tile is
            // the one at row 1, column 1 (pixels 16 to 31 both ways).
            MEMORY_TEST_STORE *pictures[2] = {};
            MEMORY_TEST_STORE *stores[2] = {};
            for (int k = 0; k < 2; ++k) {
                pictures[k] = memoryStore(64, 64, OTYPE_RGBA, 16, 16);
                paint(pictures[k], targetAt);
                pictures[k]->commit();
                paint(pictures[k], [&](int32_t x, int32_t y) { return rgbaAt(y, x); });
                stores[k] = pictures[k];
                if (c.from == FROM::OTHER_STORE) {
                    stores[k] = memoryStore(48, 40, c.type, 16, 16);
                    paint(stores[k], [&](int32_t x, int32_t y) {
                        return c.type == OTYPE_GRAYA ? greyAt(x, y) : otherAt(x, y);
                    });
                    // The source reads the previous level: the pattern too.
                    stores[k]->commit();
                }
            }
            const uint8_t kind = c.from == FROM::OWN_CURRENT ? SOURCE_TILE_CURRENT : SOURCE_TILE_PREVIOUS;
            TILE *tiles[2] = {};
            std::unique_ptr<PIX_VEC_LIST> lists[2] = {runsOf(c), runsOf(c)};
            SOURCE_RASTER sources[2];
            for (int k = 0; k < 2; ++k) {
                pictures[k]->editTile(1, 1, &tiles[k]);
                ASSERT_NE(tiles[k], nullptr);
                sources[k].setPixStore(stores[k]);
                sources[k].tileKind = kind;
                sources[k].offset = c.offset;
            }
            // The runs' road: the values into the runs, then the plain
            // composite of the runs onto the tile.
            sources[1].loadPixelData(lists[1].get());
            tiles[1]->compositePixels(lists[1].get(), 0, 0, FALSE, FALSE, TRUE, 0, 0, 0, 0, nullptr, FALSE, FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            const Boolean direct = sources[0].compositeOverTile(lists[0].get(), tiles[0]);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(direct, c.direct ? TRUE : FALSE);
            // Every byte of the edited tile as the road left it, before
            // the store takes it back: a write past a run's share shows here.
            if (direct) {
                TILE_LAYOUT edited[2];
                for (int k = 0; k < 2; ++k) tiles[k]->viewLayout(&edited[k]);
                const size_t size = size_t(edited[0].row_bytes) * size_t(edited[0].height);
                ASSERT_EQ(std::vector<uint8_t>(edited[0].data, edited[0].data + size),
                          std::vector<uint8_t>(edited[1].data, edited[1].data + size));
            }
            for (int k = 0; k < 2; ++k) pictures[k]->releaseTile(tiles[k]);
            for (int32_t y = 16; y < 32; ++y)
                for (int32_t x = 16; x < 32; ++x) {
                    const std::vector<uint8_t> got = pixelAt(pictures[0], x, y);
                    if (direct)
                        ASSERT_EQ(got, pixelAt(pictures[1], x, y)) << x << "," << y;
                    else
                        ASSERT_EQ(got, rgbaAt(y, x)) << "untouched " << x << "," << y;
                }
            EXPECT_EQ(stores[0]->opens, stores[0]->closes);
            EXPECT_EQ(stores[0]->heldPages(), 0);
        }
    }
    setVectorLimit(VECTOR_LIMIT::Any);
}

// A source holding its tiles between calls of the straight road: chunk
// after chunk over the same and other edited tiles, reads across store tile
// edges, more store tiles than it holds, and a chunk that road refuses in
// between, give the bytes of fetching every tile for every chunk (the runs'
// road taking the refused chunk); the store is left with nothing held once
// the store changes or the holding ends.
TEST_F(SourceRaster, HeldTilesGiveTheBytesOfFetchingThemForEveryChunk)
{
    struct RUN {
        int32_t x, y, width;
    };
    struct CHUNK {
        int32_t tile_row, tile_col; // the edited tile
        std::vector<RUN> runs;
    };
    struct CASE {
        const char *name;
        bool own_previous; // the picture's previous level, else another store
        LONG_POINT offset;
        std::vector<CHUNK> chunks;
    };
    const CASE cases[] = {
        {"chunks over one edited tile", false, LONG_POINT(-7, 9),
         {{1, 1, {{16, 16, 16}, {18, 20, 9}}}, {1, 1, {{16, 23, 16}, {20, 24, 3}}}, {1, 1, {{17, 31, 15}}}}},
        {"chunks moving on and back", false, LONG_POINT(3, -4),
         {{1, 1, {{16, 20, 16}}}, {1, 2, {{32, 20, 16}, {30, 21, 10}}}, {2, 2, {{33, 40, 12}}},
          {1, 1, {{20, 30, 9}}}}},
        {"more store tiles than it holds", false, LONG_POINT(-40, -40),
         {{0, 0, {{0, 0, 16}}}, {1, 1, {{16, 16, 16}, {16, 31, 16}}}, {0, 0, {{0, 3, 14}, {0, 15, 16}}},
          {2, 2, {{32, 33, 16}, {32, 47, 16}}}, {3, 3, {{48, 48, 16}, {48, 63, 16}}},
          {3, 0, {{0, 48, 16}, {0, 63, 16}}}, {0, 3, {{48, 0, 16}, {48, 15, 16}}}, {0, 0, {{0, 9, 16}}}}},
        {"a refused chunk in between", false, LONG_POINT(1, 1),
         {{1, 1, {{16, 18, 16}}}, {1, 1, {{16, 20, 16}, {0, 20, 4}}}, {1, 1, {{16, 22, 16}}}}},
        {"the picture's earlier level", true, LONG_POINT(5, -3),
         {{1, 1, {{16, 19, 16}}}, {1, 2, {{32, 24, 14}}}, {1, 1, {{20, 24, 5}}}}},
    };
    auto otherAt = [](int32_t x, int32_t y) {
        return std::vector<uint8_t>{uint8_t((x + y) % 3 == 0 ? 255 : x * 29 + y * 13), uint8_t(x * 31 + y),
                                    uint8_t(y * 17), uint8_t(x * 11 + y * 5)};
    };
    auto runsOf = [](const CHUNK &chunk) {
        auto list = std::make_unique<PIX_VEC_LIST>(4096, OTYPE_RGBA);
        for (const RUN &r : chunk.runs) {
            PIX_ROW *row = nullptr;
            Boolean full = FALSE;
            list->addPixRow(r.x, r.y, r.width, &row, full);
            for (int32_t i = 0; i < r.width; ++i) {
                const int32_t x = r.x + i;
                row->viewData()[4 * i] = uint8_t(x % 5 == 0 ? 255 : x % 7 == 0 ? 0 : x * 37 + r.y * 11);
                std::memset(row->viewData() + 4 * i + 1, SENTINEL, 3);
            }
        }
        return list;
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // Road 0 holds its tiles, road 1 fetches them for every chunk.
        MEMORY_TEST_STORE *pictures[2] = {};
        MEMORY_TEST_STORE *stores[2] = {};
        SOURCE_RASTER sources[2];
        for (int k = 0; k < 2; ++k) {
            pictures[k] = memoryStore(64, 64, OTYPE_RGBA, 16, 16);
            paint(pictures[k], otherAt);
            pictures[k]->commit();
            paint(pictures[k], [&](int32_t x, int32_t y) { return rgbaAt(y, x); });
            stores[k] = pictures[k];
            if (!c.own_previous) {
                stores[k] = memoryStore(128, 128, OTYPE_RGBA, 16, 16);
                paint(stores[k], otherAt);
                stores[k]->commit();
            }
            sources[k].setPixStore(stores[k]);
            sources[k].tileKind = SOURCE_TILE_PREVIOUS;
            sources[k].offset = c.offset;
        }
        sources[0].holdTiles(TRUE);
        for (const CHUNK &chunk : c.chunks) {
            for (int k = 0; k < 2; ++k) {
                auto list = runsOf(chunk);
                TILE *tile = nullptr;
                pictures[k]->editTile(chunk.tile_row, chunk.tile_col, &tile);
                ASSERT_NE(tile, nullptr);
                if (!sources[k].compositeOverTile(list.get(), tile)) {
                    sources[k].loadPixelData(list.get());
                    tile->compositePixels(list.get(), 0, 0, FALSE, FALSE, TRUE, 0, 0, 0, 0, nullptr, FALSE, FALSE);
                }
                pictures[k]->releaseTile(tile);
                ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            }
        }
        EXPECT_EQ(sources[0].isHoldingTiles(), TRUE);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(pixelAt(pictures[0], x, y), pixelAt(pictures[1], x, y)) << x << "," << y;
        // Another store (none) gives the held tiles back; so does the end
        // of the holding.
        sources[0].setPixStore(nullptr);
        EXPECT_EQ(stores[0]->heldPages(), 0);
        EXPECT_EQ(stores[0]->opens, stores[0]->closes);
        sources[0].holdTiles(FALSE);
        EXPECT_EQ(sources[0].isHoldingTiles(), FALSE);
        EXPECT_EQ(stores[0]->heldPages(), 0);
        EXPECT_EQ(stores[0]->opens, stores[0]->closes);
    }
}

// The tiled source repeats the store's whole box without gaps, into
// negative coordinates too, and never shows the padding of edge tiles.
TEST_F(SourceRaster, TiledRepeatsTheWholeStore)
{
    struct CASE {
        const char *name;
        uint32_t side;
        PROBE probe;
        PROBE from;
    };
    const CASE cases[] = {
        {"inside", 64, {10, 10}, {10, 10}},
        {"repeated", 64, {74, 138}, {10, 10}},
        {"negative", 64, {-54, -1}, {10, 63}},
        {"edge tiles padded", 40, {41, 85}, {1, 5}},
        {"last of a repeat", 40, {79, 39}, {39, 39}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // The valid box plays no part in the tiled source.
        MEMORY_TEST_STORE *store = twoLevelStore(c.side, c.side, 16, BBOX(5, 5, 9, 9));
        TILED_SOURCE_RASTER source;
        EXPECT_EQ(source.tileKind, SOURCE_TILE_CURRENT);
        source.setPixStore(store);
        // A run across several repeats, and the probe alone.
        auto list = runsAt({c.probe});
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list->addPixRow(c.probe.x - 100, c.probe.y, 1, &row, full);
        std::memset(row->viewData(), 255, 4);
        source.loadPixelData(list.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(runPixel(list.get(), 0), currentAt(c.from.x, c.from.y));
        EXPECT_EQ(store->closes, store->opens);
        EXPECT_EQ(store->heldPages(), 0);
    }
}

// Rows that cross the repeats' seams take every pixel from the right
// place.
TEST_F(SourceRaster, TiledRowsAcrossSeams)
{
    MEMORY_TEST_STORE *store = twoLevelStore(20, 12, 16);
    TILED_SOURCE_RASTER source;
    source.setPixStore(store);
    PIX_VEC_LIST list(4 * 200, OTYPE_RGBA);
    const int32_t y[] = {-13, 0, 11, 12, 30};
    for (int32_t row_y : y) {
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list.addPixRow(-25, row_y, 50, &row, full);
        for (int32_t i = 0; i < 50; ++i) row->viewData()[4 * i] = 255;
    }
    source.loadPixelData(&list);
    ASSERT_FALSE(errorPending());
    PIX_VEC *vec = nullptr;
    Boolean found = FALSE;
    list.viewFirstVec(&vec, &found);
    for (; found; list.viewNextVec(&vec, &found))
        for (int32_t i = 0; i < vec->viewCount(); ++i) {
            const int32_t x = vec->viewX() + i;
            const int32_t sx = ((x % 20) + 20) % 20, sy = ((vec->viewY() % 12) + 12) % 12;
            const std::vector<uint8_t> got(vec->viewData() + 4 * i, vec->viewData() + 4 * i + 4);
            ASSERT_EQ(got, currentAt(sx, sy)) << x << "," << vec->viewY();
        }
}

// A store that was never created has an empty box: the tiled source loads
// nothing instead of dividing by zero.
TEST_F(SourceRaster, TiledOverAnEmptyStoreLoadsNothing)
{
    MEMORY_TEST_STORE *store = unsetStore();
    TILED_SOURCE_RASTER source;
    source.setPixStore(store);
    auto list = runsAt({{0, 0}, {-5, 7}});
    source.loadPixelData(list.get());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(runPixel(list.get(), 0), untouched());
    EXPECT_EQ(runPixel(list.get(), 1), untouched());
}

// The point sampler: one opaque pixel from the previous level at the
// centre of the list's box, the centre moving on every second call.
TEST_F(SourceRaster, PointSampleRecentresEverySecondCall)
{
    MEMORY_TEST_STORE *store = twoLevelStore();
    SOURCE_RASTER source;
    source.setPixStore(store);
    source.pointSample = TRUE;
    source.offset = LONG_POINT(2, 1);
    struct CALL {
        std::vector<PROBE> runs;
        std::optional<PROBE> sampled;  // store point, none: nothing loaded
    };
    const CALL calls[] = {
        {{{10, 10}, {20, 30}}, PROBE{13, 19}},   // centre (15, 20)
        {{{40, 40}, {50, 50}}, PROBE{13, 19}},   // the same centre again
        {{{40, 40}, {50, 50}}, PROBE{43, 44}},   // centre (45, 45)
        {{{40, 40}, {50, 50}}, PROBE{43, 44}},
        {{{100, 100}}, std::nullopt},            // centre off the valid box
    };
    for (size_t n = 0; n < std::size(calls); ++n) {
        auto list = runsAt(calls[n].runs, 128);
        source.loadPixelData(list.get());
        ASSERT_FALSE(errorPending()) << n;
        for (size_t i = 0; i < calls[n].runs.size(); ++i) {
            std::vector<uint8_t> want = untouched(128);
            if (calls[n].sampled) {
                const std::vector<uint8_t> s = rgbaAt(calls[n].sampled->x, calls[n].sampled->y);
                want = {128, uint8_t((s[1] * 128 + 127) / 255), uint8_t((s[2] * 128 + 127) / 255),
                        uint8_t((s[3] * 128 + 127) / 255)};
            }
            const std::vector<uint8_t> got = runPixel(list.get(), i);
            for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1) << "call " << n << " run " << i;
        }
        EXPECT_EQ(store->heldPages(), 0);
    }
}

// limitBBox cuts a box to the placed store; without a store or with an
// empty one the box stays.
TEST_F(SourceRaster, LimitBBox)
{
    struct CASE {
        const char *name;
        bool with_store;
        std::optional<BBOX> valid;
        LONG_POINT offset;
        BBOX box;
        BBOX expected;
    };
    const CASE cases[] = {
        {"no store", false, std::nullopt, LONG_POINT(0, 0), BBOX(-5, -5, 500, 500), BBOX(-5, -5, 500, 500)},
        {"whole store", true, std::nullopt, LONG_POINT(10, 20), BBOX(0, 0, 500, 500), BBOX(20, 10, 73, 83)},
        {"zero valid box", true, BBOX(0, 0, 0, 0), LONG_POINT(10, 20), BBOX(0, 0, 500, 500),
         BBOX(20, 10, 73, 83)},
        {"valid box", true, BBOX(4, 8, 40, 30), LONG_POINT(0, 0), BBOX(-9, -9, 500, 500), BBOX(0, 0, 32, 26)},
        {"inside", true, std::nullopt, LONG_POINT(0, 0), BBOX(3, 4, 5, 6), BBOX(3, 4, 5, 6)},
        {"empty valid box", true, BBOX(9, 9, 3, 3), LONG_POINT(0, 0), BBOX(1, 2, 3, 4), BBOX(1, 2, 3, 4)},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        SOURCE_RASTER source;
        if (c.with_store) {
            source.setPixStore(twoLevelStore(64, 64, 16, c.valid));
        }
        source.offset = c.offset;
        BBOX box = c.box;
        source.limitBBox(box);
        EXPECT_EQ(box, c.expected);
    }
}

// What the raster sources are, as the renderer asks.
TEST_F(SourceRaster, TypesAndDefaults)
{
    SOURCE_RASTER plain;
    TILED_SOURCE_RASTER tiled;
    EXPECT_EQ(plain.sourceType(), 4);
    EXPECT_EQ(tiled.sourceType(), 6);
    EXPECT_FALSE(plain.isColor());
    EXPECT_EQ(plain.tileKind, SOURCE_TILE_UNMODIFIED);
    EXPECT_EQ(plain.viewConvertingLoad(), TRUE);
    EXPECT_EQ(plain.viewSeparateComposite(), FALSE);
    EXPECT_EQ(plain.viewObjectId(), -1);
    // Loading with no store is a caller's mistake, reported.
    auto list = runsAt({{0, 0}});
    plain.loadPixelData(list.get());
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    resetErrorState();
}

}  // namespace
