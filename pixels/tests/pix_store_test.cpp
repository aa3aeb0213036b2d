// The pixel store's geometry, creation, tile arithmetic, tiles by level,
// the display refresh after undo and redo, and the base hooks.
#include "pixels/tests/pix_store_fixtures.h"

#include "foundation/pages.h"
#include "foundation/ty_path.h"
#include "pixels/color.h"
#include "pixels/store_picture.h"
#include "pixels/pix_vec.h"
#include "platform/console.h"

namespace {

// A store of no kind: the page and transaction operations are the base's.
class BARE_STORE : public PIX_STORE {
public:
    BARE_STORE() : PIX_STORE(newPersArgs(0, 4, 4)) {}
    Boolean viewStoreFlag() override { return FALSE; }
};

// A picture that records the tiles it was asked to show.
class RECORDING_PICTURE : public STORE_PICTURE {
public:
    // There is no source store to hand out, so the caller's pointer is cleared rather than left as
    // it was.
    void viewCopySourceStore(PIX_STORE **store) override { *store = nullptr; }
    // What is kept of a shown tile: its box tells which page was shown, and its first byte tells
    // whose copy of that page it was.
    struct SHOWN {
        BBOX box;
        uint8_t firstByte;
    };
    std::vector<SHOWN> shown;
    // Box and byte are copied out during the call, because the caller may release the tile as soon
    // as this returns.
    void updateDisplay(TILE *tile) override
    {
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        shown.push_back({layout.bbox, layout.data[0]});
    }
};

// Width and height are in store pixels, tile sizes in stored pixels. A tile size of 0 leaves that
// side for the store to choose.
struct GEOMETRY_CASE {
    uint32_t width, height, tileW, tileH;
    int32_t scale;
    uint32_t wantTileW, wantTileH, wantAcross, wantDown;
};

class Geometry : public PixStoreTest, public ::testing::WithParamInterface<GEOMETRY_CASE> {};

TEST_P(Geometry, DefaultTilesAndGrid)
{
    const GEOMETRY_CASE &g = GetParam();
    MEMORY_TEST_STORE *store = memoryStore(g.width, g.height, OTYPE_RGBA, g.tileW, g.tileH, g.scale);
    ASSERT_FALSE(errorPending());
    uint32_t tw, th, down, across, spanX, spanY;
    store->viewTileSize(&tw, &th);
    store->viewTileCounts(&down, &across);
    store->viewTileSpan(&spanX, &spanY);
    EXPECT_EQ(tw, g.wantTileW);
    EXPECT_EQ(th, g.wantTileH);
    EXPECT_EQ(across, g.wantAcross);
    EXPECT_EQ(down, g.wantDown);
    // Tile sizes count stored pixels and spans count store pixels, so a 128 wide tile at scale 4
    // spans 512.
    EXPECT_EQ(spanX, g.wantTileW * uint32_t(g.scale));
    EXPECT_EQ(spanY, g.wantTileH * uint32_t(g.scale));
    BBOX box, valid;
    store->viewBBox(box);
    store->viewValidBBox(valid);
    // BBOX takes top, left, right, bottom, in that order, and the right and bottom edges belong to
    // the box. A 300 x 200 store therefore ends at 299 and 199.
    EXPECT_EQ(box, BBOX(0, 0, int32_t(g.width - 1), int32_t(g.height - 1)));
    EXPECT_EQ(valid, box);
    uint32_t w = 0, h = 0;
    store->viewSize(&w, &h);
    EXPECT_EQ(w, g.width);
    EXPECT_EQ(h, g.height);
}

// With both tile sides left open, 128 x 128 is used unless the image is narrower or lower. Then
// the short side is the image's own and the other is 16384 divided by it, rounded down and held to
// the image: 50 x 1000 gives 16384 / 50 = 327 rows, and since 3 x 327 = 981 falls short of 1000, 4
// tiles down. 60 x 60 fits in one tile.
INSTANTIATE_TEST_SUITE_P(
    Tables, Geometry,
    ::testing::Values(GEOMETRY_CASE{300, 200, 0, 0, 1, 128, 128, 3, 2},
                      GEOMETRY_CASE{50, 1000, 0, 0, 1, 50, 327, 1, 4},
                      GEOMETRY_CASE{100, 5000, 0, 0, 1, 100, 163, 1, 31},
                      GEOMETRY_CASE{5000, 40, 0, 0, 1, 409, 40, 13, 1},
                      GEOMETRY_CASE{60, 60, 0, 0, 1, 60, 60, 1, 1},
                      // A width given with a height of 0: 16384 div 200 rows.
                      GEOMETRY_CASE{300, 1000, 200, 0, 1, 200, 81, 2, 13},
                      GEOMETRY_CASE{300, 50, 200, 0, 1, 200, 50, 2, 1},
                      // A height given with a width of 0.
                      GEOMETRY_CASE{1000, 300, 0, 64, 1, 256, 64, 4, 5},
                      // Scale 4: 250 x 250 stored pixels, tiles of 512 store pixels.
                      GEOMETRY_CASE{1000, 1000, 0, 0, 4, 128, 128, 2, 2},
                      GEOMETRY_CASE{30, 30, 10, 10, 1, 10, 10, 3, 3}));

// The last row and column are inclusive. A box that meets no tile gives first 0 and last -1, so a
// loop from first to last runs no turn.
struct RANGE_CASE {
    BBOX box;
    int32_t scale;
    int32_t firstRow, firstCol, lastRow, lastCol;
};

class TileRanges : public PixStoreTest, public ::testing::WithParamInterface<RANGE_CASE> {};

TEST_P(TileRanges, OfABox)
{
    const RANGE_CASE &c = GetParam();
    // The scale 1 store has 2 rows of 3 tiles. The scale 4 store has 250 x 250 stored pixels, so 2
    // x 2 tiles of 512 store pixels a side.
    MEMORY_TEST_STORE *store =
        c.scale == 1 ? memoryStore(300, 200, OTYPE_RGBA, 128, 128) : memoryStore(1000, 1000, OTYPE_RGBA, 128, 128, 4);
    // No case expects a 9, so an output the call fails to write shows up as a mismatch.
    int32_t fr = 9, fc = 9, lr = 9, lc = 9;
    store->viewTileRange(c.box, &fr, &fc, &lr, &lc);
    EXPECT_EQ(fr, c.firstRow);
    EXPECT_EQ(fc, c.firstCol);
    EXPECT_EQ(lr, c.lastRow);
    EXPECT_EQ(lc, c.lastCol);
}

// Boxes are top, left, right, bottom. The first covers rows 100..199 and columns 0..299, hence
// tile rows 0..1 and columns 0..2. Parts outside the image are cut off: -10..5 gives tile 0 alone.
// The last case, at scale 4, has top 512 and left 511, which fall on either side of a tile edge:
// row 1, but column 0.
INSTANTIATE_TEST_SUITE_P(Tables, TileRanges,
                         ::testing::Values(RANGE_CASE{BBOX(100, 0, 299, 199), 1, 0, 0, 1, 2},
                                           RANGE_CASE{BBOX(500, 500, 600, 600), 1, 0, 0, -1, -1},
                                           RANGE_CASE{BBOX(-10, -10, 5, 5), 1, 0, 0, 0, 0},
                                           RANGE_CASE{BBOX(127, 127, 128, 128), 1, 0, 0, 1, 1},
                                           RANGE_CASE{BBOX(0, 0, -1, -1), 1, 0, 0, -1, -1},
                                           RANGE_CASE{BBOX(0, 0, 600, 600), 4, 0, 0, 1, 1},
                                           RANGE_CASE{BBOX(512, 511, 512, 512), 4, 1, 0, 1, 1}));

TEST_F(PixStoreTest, TileAndPageBoxesReachPastTheImage)
{
    MEMORY_TEST_STORE *store = memoryStore(300, 200, OTYPE_RGBA, 128, 128);
    BBOX box;
    store->viewTileBBox(1, 2, box);
    // Row 1, column 2 covers rows 128..255 and columns 256..383. The box is that of a full tile,
    // although the image ends at column 299 and row 199.
    EXPECT_EQ(box, BBOX(128, 256, 383, 255));
    // Pages are numbered row by row: page 5 is 1 x 3 + 2, the tile asked for above, and page 3 is
    // the start of row 1.
    store->viewPageBBox(5, box);
    EXPECT_EQ(box, BBOX(128, 256, 383, 255));
    store->viewPageBBox(3, box);
    EXPECT_EQ(box, BBOX(128, 0, 127, 255));
}

TEST_F(PixStoreTest, PageGeometryInAWholeStoreBuffer)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    int32_t offset = 0, w = 0, h = 0, bpp = 0;
    BBOX box;
    // Page 4 of a grid 3 tiles wide is row 1, column 1.
    store->viewPageGeometry(3 + 1, &offset, &w, &h, &bpp, box);
    EXPECT_EQ(box, BBOX(10, 10, 19, 19));
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(bpp, 4);
    // The offset is in bytes from the start of the whole buffer, whose rows are 30 pixels long,
    // not 10: ten full rows, then ten pixels, at 4 bytes each, which is 1240.
    EXPECT_EQ(offset, 4 * (10 + 30 * 10));
}

TEST_F(PixStoreTest, UnsetStoreAnswersOnlyTheGeometryQueries)
{
    MEMORY_TEST_STORE *store = unsetStore();
    // Recognisable starting values, to show that a refused query leaves its outputs untouched.
    uint32_t w = 77, h = 88;
    store->viewSize(&w, &h);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_NOT_SET);
    EXPECT_STREQ(errorMessage[errorLevel], "store not set");
    // The reported place is compared character for character, so the spacing and the type names in
    // it are part of what callers see.
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::viewSize( u_int*, u_int* )");
    EXPECT_EQ(w, 77u);
    EXPECT_EQ(h, 88u);
    // Cleared after each expected error, so that the next check reads the error of its own call
    // and not an earlier one.
    resetErrorState();
    Otype type = 99;
    store->viewPixelType(&type);
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::viewPixelType( Otype* )");
    EXPECT_EQ(type, 99);
    resetErrorState();
    BBOX box;
    store->viewBBox(box);
    // Unlike the size and the pixel type, the box can be asked of an unset store: it comes back
    // empty and, as checked below, without an error.
    EXPECT_TRUE(box.isEmpty());
    // Releasing a null tile, or any tile of an unset store, does nothing.
    store->releaseTile(nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(store->scaleFactor(), 1);
    EXPECT_EQ(store->viewEffectOpacity(), 255);
}

struct REFUSED_CASE {
    const char *name;
    uint32_t width, height;
    Otype type;
    int32_t scale;
    int32_t code;
};

class RefusedCreation : public PixStoreTest, public ::testing::WithParamInterface<REFUSED_CASE> {};

TEST_P(RefusedCreation, LeavesTheStoreUnset)
{
    const REFUSED_CASE &c = GetParam();
    MEMORY_TEST_STORE *store = unsetStore();
    // Tile sizes of 0 leave the tiling to the store and there is no background colour, so the
    // refusal can come just from the size, type or scale of the row.
    store->createWithBackground(c.width, c.height, c.type, 0, nullptr, 0, 0, c.scale, 0);
    EXPECT_EQ(errorCode[errorLevel], c.code);
    resetErrorState();
    EXPECT_FALSE(store->isSet());
    // The refusal has to come before the kind's own creation is called, so there is nothing of the
    // kind's to undo.
    EXPECT_EQ(store->createCalls, 0);
}

// Each row spoils one thing in an otherwise valid request. In the last, the pixel count alone is
// just under 2^64, so at 5 bytes a pixel the byte count no longer fits 64 bits and must be caught,
// not wrapped to a small number.
INSTANTIATE_TEST_SUITE_P(
    Tables, RefusedCreation,
    ::testing::Values(REFUSED_CASE{"ZeroWidth", 0, 10, OTYPE_RGBA, 1, ERR_PIX_STORE_GEOMETRY},
                      REFUSED_CASE{"ZeroHeight", 10, 0, OTYPE_RGBA, 1, ERR_PIX_STORE_GEOMETRY},
                      REFUSED_CASE{"ZeroScale", 10, 10, OTYPE_RGBA, 0, ERR_PIX_STORE_GEOMETRY},
                      REFUSED_CASE{"NoType", 10, 10, OTYPE_NONE, 1, ERR_PIX_STORE_NOT_SET},
                      REFUSED_CASE{"WorkingType", 10, 10, OTYPE_HSBA, 1, ERR_PIX_STORE_NOT_SET},
                      REFUSED_CASE{"Huge", 0xffffffffu, 0xffffffffu, OTYPE_CMYKA, 1, ERR_PIX_STORE_GEOMETRY}),
    [](const ::testing::TestParamInfo<REFUSED_CASE> &info) { return std::string(info.param.name); });

TEST_F(PixStoreTest, KindFailureLeavesTheStoreUnset)
{
    MEMORY_TEST_STORE *store = unsetStore();
    // A kind whose creation fails: the base clears what it had set.
    struct FAILING_STORE : public MEMORY_TEST_STORE {
        // Stands in for a kind that cannot get its storage: it reports an error and does nothing
        // else. By then the base has already set the geometry it passes in.
        void __create(uint32_t, uint32_t, Otype, uint32_t, uint32_t, uint32_t, BBOX, float, char *, int32_t,
                      Boolean) override
        {
            reportError(-77, "refused", "FAILING_STORE::__create");
        }
    } failing;
    failing.createDefault(100, 100, OTYPE_RGBA, 0, 0);
    EXPECT_EQ(errorCode[errorLevel], -77);
    resetErrorState();
    // Nonzero at the start, so the zero sum below proves that all four outputs were written as 0.
    uint32_t down = 9, across = 9, tw = 9, th = 9;
    failing.viewTileCounts(&down, &across);
    failing.viewTileSize(&tw, &th);
    EXPECT_FALSE(failing.isSet());
    EXPECT_EQ(down + across + tw + th, 0u);
    (void)store;
}

TEST_F(PixStoreTest, BackgroundColourGivesTheBackgroundPixel)
{
    RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    color.setRGB(1.0f, 0.5f, 0.0f);
    MEMORY_TEST_STORE *store = unsetStore();
    // The last argument, 128, is the alpha of the background pixel.
    store->createWithBackground(20, 20, OTYPE_RGBA, 72.0f, &color, 0, 0, 1, 128);
    ASSERT_NE(store->lastBackgroundPixel, nullptr);
    // The colour's pixel with its alpha byte replaced.
    EXPECT_EQ(uint8_t(store->lastBackgroundPixel[0]), 128);
    // Bytes run alpha, red, green, blue. Green 0.5 is 127.5 of 255 and is stored as 128.
    EXPECT_EQ(uint8_t(store->lastBackgroundPixel[1]), 255);
    EXPECT_EQ(uint8_t(store->lastBackgroundPixel[2]), 128);
    EXPECT_EQ(uint8_t(store->lastBackgroundPixel[3]), 0);
    float r, g, b;
    store->viewBackgroundColor()->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    // The store's colour is the one its pixel can hold: green reads back as 128 / 255, about
    // 0.502, not the 0.5 that was set.
    EXPECT_EQ(g, 128 / 255.0f);
    EXPECT_EQ(b, 0.0f);
    // The far corner of the 20 x 20 image, never painted, already holds the background pixel.
    EXPECT_EQ(pixelAt(store, 19, 19), (std::vector<uint8_t>{128, 255, 128, 0}));
}

TEST_F(PixStoreTest, OneBytePixelKeepsTheBackgroundColour)
{
    RGB_COLOR color(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    color.setRGB(0.0f, 0.0f, 0.0f);
    MEMORY_TEST_STORE *store = unsetStore();
    // Black is passed because it differs from the session's white: had the store taken its colour
    // from this call, the reads below would give 0.
    store->createWithBackground(20, 20, OTYPE_MASK, 72.0f, &color, 0, 0, 1, 17);
    ASSERT_NE(store->lastBackgroundPixel, nullptr);
    // The session's background colour, white, is untouched.
    float r, g, b;
    store->viewBackgroundColor()->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(b, 1.0f);
    // Without a colour there is no background pixel, whatever the alpha.
    MEMORY_TEST_STORE *plain = unsetStore();
    plain->createWithBackground(20, 20, OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 17);
    EXPECT_EQ(plain->lastBackgroundPixel, nullptr);
}

TEST_F(PixStoreTest, GeometryFromAStoredRecord)
{
    MEMORY_TEST_STORE *store = unsetStore();
    const BBOX valid(2, 3, 40, 50);
    // The record gives widths in bytes. At 5 bytes a CMYKA pixel, 1500 is 300 pixels and the
    // tile's 500 is 100 stored pixels. At scale 2 a tile then spans 200 x 128 store pixels, so 300
    // x 200 needs 2 tiles each way.
    store->setGeometry(300 * 5, 200, &valid, OTYPE_CMYKA, 100 * 5, 64, 2);
    ASSERT_FALSE(errorPending());
    BBOX box, v;
    store->viewBBox(box);
    store->viewValidBBox(v);
    EXPECT_EQ(box, BBOX(0, 0, 299, 199));
    EXPECT_EQ(v, valid);
    uint32_t down, across, spanX, spanY;
    store->viewTileCounts(&down, &across);
    store->viewTileSpan(&spanX, &spanY);
    EXPECT_EQ(across, 2u);
    EXPECT_EQ(down, 2u);
    EXPECT_EQ(spanX, 200u);
    EXPECT_EQ(spanY, 128u);
    // A record whose tiles have no width describes no grid.
    store->setGeometry(300 * 4, 200, &valid, OTYPE_RGBA, 3, 64, 1);
    // A tile row of 3 bytes holds no whole 4-byte pixel: 3 / 4 rounds down to 0.
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_GEOMETRY);
    resetErrorState();
    // The store was set by the earlier call, so a refused record also drops the geometry that was
    // there before.
    EXPECT_FALSE(store->isSet());
    // Here the tile sizes are fine and the type, 40, is what gets refused, with the same code as a
    // missing type in RefusedCreation.
    store->setGeometry(300 * 4, 200, &valid, 40, 400, 64, 1);
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_NOT_SET);
    resetErrorState();
}

TEST_F(PixStoreTest, NewStoreTakesTheSessionsBackgroundColour)
{
    RGB_COLOR blue(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    blue.setRGB(0.0f, 0.25f, 1.0f);
    session->setBackgroundColor(&blue);
    // Made after the session's colour is set, since the store picks it up without any creation
    // call.
    MEMORY_TEST_STORE *store = unsetStore();
    float r, g, b;
    store->viewBackgroundColor()->viewRGB(&r, &g, &b);
    EXPECT_EQ(r, 0.0f);
    // 0.25 is not a whole number of 255ths, so this exact match shows the colour was taken as it
    // is and not by way of a byte pixel.
    EXPECT_EQ(g, 0.25f);
    EXPECT_EQ(b, 1.0f);
}

TEST_F(PixStoreTest, ColourByteCountUsesSixtyFourBits)
{
    MEMORY_TEST_STORE *store = unsetStore();
    const BBOX valid;
    store->setGeometry(60000u * 4u, 60000, &valid, OTYPE_RGBA, 128 * 4, 128, 1);
    uint64_t count = 0;
    store->viewColorByteCount(&count);
    // The alpha byte is not counted, hence 3 and not 4 bytes a pixel. The result, 10.8 billion, is
    // more than twice what 32 bits hold.
    EXPECT_EQ(count, 60000ull * 60000ull * 3ull);
}

// ---- Tiles by level.

TEST_F(PixStoreTest, TilesByLevelAndTheirRelease)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    ASSERT_NO_FATAL_FAILURE(paint(store, rgbaAt));
    // The commit makes the painted pixels the unmodified and previous levels, so the edit that
    // follows differs from them.
    store->commit();
    TILE *edited = nullptr;
    store->editTile(1, 2, &edited);
    ASSERT_NE(edited, nullptr);
    EXPECT_TRUE(edited->isEditable());
    BBOX box;
    edited->viewBBox(&box);
    // Row 1, column 2 of 10 x 10 tiles: top 10, left 20, right 29, bottom 19.
    EXPECT_EQ(box, BBOX(10, 20, 29, 19));
    TILE_LAYOUT layout;
    edited->viewLayout(&layout);
    layout.data[1] = 200;  // pixel (20, 10) of the working level
    store->releaseTile(edited);

    using VIEW = void (PIX_STORE::*)(int32_t, int32_t, TILE **);
    // The edit is not committed, so the working level alone shows the new red of 200. The other
    // two still give the painted red, 20.
    const struct {
        VIEW view;
        uint8_t red;
    } levels[] = {{&PIX_STORE::viewTile, 200}, {&PIX_STORE::viewUnmodTile, 20}, {&PIX_STORE::viewPreviousTile, 20}};
    for (const auto &level : levels) {
        TILE *tile = nullptr;
        (store->*level.view)(1, 2, &tile);
        ASSERT_NE(tile, nullptr);
        EXPECT_FALSE(tile->isEditable());
        tile->viewLayout(&layout);
        EXPECT_EQ(layout.data[1], level.red);
        store->releaseTile(tile);
    }
    // Five page holds could leak here unnoticed if a release missed its page, so the count is
    // checked once all tiles are back.
    EXPECT_EQ(store->heldPages(), 0);
}

TEST_F(PixStoreTest, FailingPageOperationHandsOutNoTile)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    // With 0 the very next page operation fails. Setting -1, as below, turns the failures off
    // again.
    store->failPageOpAfter = 0;
    TILE *tile = nullptr;
    store->viewTile(0, 0, &tile);
    EXPECT_EQ(errorCode[errorLevel], -1);
    EXPECT_EQ(tile, nullptr);
    resetErrorState();
    // The marked and built levels are the kinds' own.
    store->failPageOpAfter = -1;
    store->viewMarkedTile(0, 0, &tile);
    // The place named is the base's, since this kind does not supply marked pages of its own.
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::viewMarkedPage( long, PAGE** )");
    EXPECT_EQ(tile, nullptr);
    resetErrorState();
    // A tile outside the grid is refused before any page is asked for.
    store->viewTile(3, 0, &tile);
    // The grid has rows 0 to 2, so row 3 is the first one outside it.
    EXPECT_EQ(errorCode[errorLevel], ERR_PIX_STORE_GEOMETRY);
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::viewTile( int, int, TILE** )");
    EXPECT_EQ(tile, nullptr);
    resetErrorState();
    EXPECT_EQ(store->heldPages(), 0);
}

TEST_F(PixStoreTest, BareStoreHasNoPages)
{
    BARE_STORE store;
    // A row of 40 bytes is 10 RGBA pixels, so the store is a single 10 x 10 tile and tile (0, 0)
    // passes the grid check and gets as far as the page request.
    store.setGeometry(40, 10, nullptr, OTYPE_RGBA, 40, 10, 1);
    TILE *tile = nullptr;
    store.viewTile(0, 0, &tile);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorMessage[errorLevel], "Invalid invocation of the method");
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::viewPage( long, PAGE** )");
    EXPECT_EQ(tile, nullptr);
    resetErrorState();
}

TEST_F(PixStoreTest, TileWithACursorAttachedStaysWithItsHolder)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    TILE *tile = nullptr;
    store->viewTile(0, 0, &tile);
    SCAN_PIXEL cursor(OTYPE_RGBA, nullptr);
    tile->attach(1, 1, &cursor);
    store->releaseTile(tile);
    // While a cursor is attached the release changes nothing: the page stays held, and the holder
    // must detach and release again.
    EXPECT_EQ(store->heldPages(), 1);
    tile->detach(&cursor);
    store->releaseTile(tile);
    EXPECT_EQ(store->heldPages(), 0);
}

// ---- Display refresh after undo and redo.

class UndoRefresh : public PixStoreTest {
protected:
    void SetUp() override
    {
        PixStoreTest::SetUp();
        store = memoryStore(30, 30, OTYPE_MASK, 10, 10);
        // Each pixel holds ten times its tile row plus its tile column, so page 4, at row 1 and
        // column 1, is filled with 11.
        ASSERT_NO_FATAL_FAILURE(paint(store, [](int32_t x, int32_t y) { return std::vector<uint8_t>{uint8_t(10 * (y / 10) + x / 10)}; }));
        store->commit();
        pages = new PAGES(newPersArgs(PAGES_TYPE, 8, 12));
        // Pages 4 and 7 changed in the step; page 5 did not.
        for (int32_t n : {4, 5, 7}) {
            PAGE *page = new PAGE(100, PAGE::newArgs());
            page->setPageNo(n);
            page->notLoaded = FALSE;
            // 104, 105 and 107 occur nowhere in the store, whose own pages 4, 5 and 7 hold 11, 12
            // and 21. The byte shown thus tells a listed page from the store's.
            page->data[0] = uint8_t(100 + n);
            page->changedInStep = n != 5 ? TRUE : FALSE;
            pages->addInOrder(page);
            listed.push_back(page);
        }
        store->stepPages = pages;
        store->stepTaken = TRUE;
    }
    void TearDown() override
    {
        // The fixture owns the pages through its own list, so they are taken out of PAGES before
        // that is deleted, and then freed one by one.
        pages->removeAll();
        delete pages;
        for (PAGE *p : listed) delete p;
        PixStoreTest::TearDown();
    }
    MEMORY_TEST_STORE *store = nullptr;
    PAGES *pages = nullptr;
    std::vector<PAGE *> listed;
    RECORDING_PICTURE picture;
};

TEST_F(UndoRefresh, UndoShowsTheCurrentPagesOfTheChangedOnes)
{
    store->undo(&picture);
    // Page 5 is listed but did not change in the step, so undo passes it over.
    ASSERT_EQ(picture.shown.size(), 2u);
    EXPECT_EQ(picture.shown[0].box, BBOX(10, 10, 19, 19));
    EXPECT_EQ(picture.shown[0].firstByte, 11);  // the store's page 4, not the listed one
    // Page 7 is row 2, column 1: top 20, left 10, right 19, bottom 29.
    EXPECT_EQ(picture.shown[1].box, BBOX(20, 10, 19, 29));
    EXPECT_EQ(store->heldPages(), 0);
}

TEST_F(UndoRefresh, RedoShowsEveryListedPage)
{
    store->redo(&picture);
    ASSERT_EQ(picture.shown.size(), 3u);
    // Redo shows the listed pages themselves, 100 plus the page number, and page 5 is among them
    // although it did not change.
    EXPECT_EQ(picture.shown[0].firstByte, 104);
    EXPECT_EQ(picture.shown[1].firstByte, 105);
    EXPECT_EQ(picture.shown[2].firstByte, 107);
    // Since the listed pages are handed to the picture directly, redo must give back each hold it
    // takes on them.
    for (PAGE *p : listed) EXPECT_EQ(p->holdCount, 0);
}

TEST_F(UndoRefresh, NoStepRefreshesNothing)
{
    // The list of pages is still in place, so it is the flag alone that stops both walks.
    store->stepTaken = FALSE;
    store->undo(&picture);
    store->redo(&picture);
    EXPECT_TRUE(picture.shown.empty());
}

TEST_F(UndoRefresh, FirstErrorEndsTheWalk)
{
    // The second refresh fails: the first error is kept and every page is
    // given back.
    struct FAILING_PICTURE : public STORE_PICTURE {
        int calls = 0;
        void viewCopySourceStore(PIX_STORE **store) override { *store = nullptr; }
        void updateDisplay(TILE *) override
        {
            // Fails on the second call and not on later ones, so a walk that went on would show as
            // a call count of 3.
            if (++calls == 2) reportError(-55, "display failed", "FAILING_PICTURE::updateDisplay");
        }
    } failing;
    store->redo(&failing);
    EXPECT_EQ(errorCode[errorLevel], -55);
    resetErrorState();
    EXPECT_EQ(failing.calls, 2);
    for (PAGE *p : listed) EXPECT_EQ(p->holdCount, 0);
}

// ---- The base hooks.

TEST_F(PixStoreTest, OptionalOperationsReportInvalidInvocation)
{
    BARE_STORE store;
    PAGE *page = nullptr;
    Boolean flag = TRUE;
    float resolution = 0;
    TILE *tile = nullptr;
    // Each call is paired with the exact place it must report. The texts are compared character
    // for character, including their uneven spacing and the tabs in the one for __create.
    const std::pair<std::function<void()>, const char *> calls[] = {
        {[&] { store.viewResolution(&resolution); }, "PIX_STORE::viewResolution( float *resolution_ptr )"},
        {[&] { store.setResolution(72); }, "PIX_STORE::setResolution( float new_resolution )"},
        {[&] { store.updatePage(nullptr); }, "PIX_STORE::updatePage( PAGE * )"},
        {[&] { store.setSrcRasterFile(nullptr); }, "PIX_STORE::setSrcRasterFile( PIX_STORE * )"},
        {[&] { store.setPicture(nullptr); }, "PIX_STORE::setPicture( PICTURE  * )"},
        {[&] { store.setFileOffset(0); }, "PIX_STORE::setFileOffset( int offset )"},
        {[&] { store.setFileId(0); }, "PIX_STORE::setFileId( int file_id )"},
        {[&] { store.fixedFile(TRUE); }, "PIX_STORE::fixedFile( Boolean fixed )"},
        {[&] { store.updateLinkInfo(); }, "PIX_STORE::updateLinkInfo( )"},
        {[&] { store.changeTo(static_cast<OS_FILE *>(nullptr)); }, "PIX_STORE::changeTo( OS_FILE *shared_os_file_ptr )"},
        {[&] { store._createFrom(nullptr); }, "PIX_STORE::_createFrom( PIX_STORE *pix_store_ptr )"},
        {[&] { store.readPageBody(nullptr); }, "PIX_STORE::readPageBody( PAGE* page_ptr )"},
        {[&] {
             BBOX b;
             store.viewCachedPageMinMax(1, 1, b);
         },
         "PIX_STORE::viewCachedPageMinMax( u_int tile_row_count, u_int tile_col_count, BBOX& tile_minmax )"},
        {[&] { store.adjustLayerLevels(2); }, "PIX_STORE::adjustLayerLevels( int no_levels )"},
        {[&] { store.setCurrLayerLevel(1); }, "PIX_STORE::setCurrLayerLevel( int level )"},
        {[&] { store.viewLayerPage(0, &page); }, "PIX_STORE::viewLayerPage( long page_number, PAGE **page_ptr_ptr )"},
        {[&] { store.checkoutLayerPage(0, &page); },
         "PIX_STORE::checkoutLayerPage( long page_number, PAGE **page_ptr_ptr )"},
        {[&] { store.checkinLayerPage(nullptr); }, "PIX_STORE::checkinLayerPage( PAGE *page_ptr )"},
        {[&] { store.updateCurrentLayer(); }, "PIX_STORE::updateCurrentLayer( )"},
        {[&] { store.switchToLayer(1, &flag); },
         "PIX_STORE::switchToLayer( int layer_level, Boolean *is_layer_updated_ptr )"},
        {[&] { store.flushCurrLayer(TRUE); }, "PIX_STORE::flushCurrLayer( Boolean all_above )"},
        {[&] { store.ensureUpperLayer(BBOX()); }, "PIX_STORE::ensureUpperLayer( const BBOX update_bbox )"},
        {[&] { store.editPageWithLayerStamp(0, &page); },
         "PIX_STORE::editPageWithLayerStamp( long page_number, PAGE **page_ptr_ptr )"},
        {[&] { store.commit(); }, "PIX_STORE::commit( )"},
        {[&] { store.open(FALSE); }, "PIX_STORE::open( Boolean )"},
        {[&] { store.renameTo(nullptr); }, "PIX_STORE::renameTo( TY_PATH  * )"},
        {[&] { store.viewPathName(); }, "PIX_STORE::viewPathName( )"},
        {[&] { store.verifyIdentity(nullptr, &flag); },
         "PIX_STORE::verifyIdentity( char *buffer_ptr,Boolean *is_pix_store_ptr)"},
        {[&] {
             store.__create(4, 1, OTYPE_RGBA, 4, 1, 4, BBOX(), 0, nullptr, 1, FALSE);
         },
         "PIX_STORE::__create( u_int, u_int, Otype, u_int, u_int,\t\t\t\t     u_int, BBOX, u_int, char *, int, "
         "Boolean )"},
    };
    for (const auto &call : calls) {
        resetErrorState();
        call.first();
        EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION) << call.second;
        EXPECT_STREQ(errorWhere[errorLevel], call.second);
    }
    resetErrorState();
    // Checked apart from the table because it must give an answer, FALSE, as well as the error.
    EXPECT_FALSE(store.isModified());
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::isModified(  )");
    resetErrorState();
    flag = TRUE;
    store.viewPageIfCached(0, &page, &flag);
    EXPECT_FALSE(flag);
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::viewPageIfCached( int, PAGE **, Boolean * )");
    resetErrorState();
    // The answers of the base.
    EXPECT_EQ(store.viewCurrLayerLevel(), -1);
    EXPECT_EQ(store.viewLayerLevelCount(), -1);
    EXPECT_EQ(store.viewFileOffset(), 0);
    EXPECT_EQ(store.viewOsFile(), nullptr);
    EXPECT_FALSE(store.isNativeFile());
    EXPECT_FALSE(store.isSimpleStore());
    EXPECT_FALSE(store.canUndo());
    EXPECT_FALSE(errorPending());
    // The layer tiles go through the layer pages.
    store.setGeometry(40, 10, nullptr, OTYPE_RGBA, 40, 10, 1);
    // The geometry set just before lets tile (0, 0) exist, so the error comes from the layer page
    // and not from the grid check.
    store.checkoutTile(0, 0, &tile);
    EXPECT_STREQ(errorWhere[errorLevel], "PIX_STORE::checkoutLayerPage( long page_number, PAGE **page_ptr_ptr )");
    EXPECT_EQ(tile, nullptr);
    resetErrorState();
}

TEST_F(PixStoreTest, LayerTilesOfAKindWithLayers)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    // With this set the test store supplies layer pages itself, where the base would report an
    // invalid invocation.
    store->layersSupported = true;
    TILE *checkedOut = nullptr;
    TILE *viewed = nullptr;
    store->checkoutTile(2, 1, &checkedOut);
    // The same tile is held twice at once, once for editing and once for reading, and each hold
    // needs its own release.
    store->viewLayerTile(2, 1, &viewed);
    ASSERT_NE(checkedOut, nullptr);
    ASSERT_NE(viewed, nullptr);
    EXPECT_TRUE(checkedOut->isEditable());
    EXPECT_FALSE(viewed->isEditable());
    BBOX box;
    viewed->viewBBox(&box);
    EXPECT_EQ(box, BBOX(20, 10, 19, 29));
    store->releaseTile(checkedOut);
    store->releaseTile(viewed);
    EXPECT_EQ(store->heldPages(), 0);
}

TEST_F(PixStoreTest, CachedBoxOfTheCachedTiles)
{
    MEMORY_TEST_STORE *store = memoryStore(30, 30, OTYPE_RGBA, 10, 10);
    TILE *tile = nullptr;
    store->editTile(0, 0, &tile);
    store->releaseTile(tile);
    BBOX box;
    store->viewCachedBBox(box);
    // The tile still counts as cached after its release, so the box is that of tile (0, 0).
    EXPECT_EQ(box, BBOX(0, 0, 9, 9));
    store->editTile(2, 1, &tile);
    store->releaseTile(tile);
    store->viewCachedBBox(box);
    // Tile (2, 1) covers rows 20..29 and columns 10..19. The result is the one box around both
    // tiles, so it also takes in tiles between them that were not touched.
    EXPECT_EQ(box, BBOX(0, 0, 19, 29));
}

}  // namespace
