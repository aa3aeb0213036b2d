// The point-effect base: the stored parameters, the refusals of the vector
// road, the scaled block road, an empty region, and a failure part-way
// through the tiles.
#include "paint/point_effect.h"

#include <cmath>

#include "effects/tests/point_fixtures.h"
#include "foundation/byte_fields.h"
#include "foundation/worker_pool.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

// A point effect that inverts the colour against the alpha and keeps what
// the base hands it.
class INVERT_EFFECT : public POINT_EFFECT {
public:
    INVERT_EFFECT() : POINT_EFFECT(newPersArgs(POINT_EFFECT_LEVEL_TYPE, POINT_EFFECT_BODY_END, 4)) {}
    Boolean canPerformOnBlock() override { return TRUE; }
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t row_bytes, BBOX box) override
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            mapped.push_back(box);
        }
        const int32_t bpp = pixBytesPerPixel[storeType];
        for (int32_t y = box.top; y <= box.bottom; ++y, src += row_bytes)
            for (int32_t x = 0; x <= box.right - box.left; ++x) {
                const unsigned char *s = src + x * bpp;
                unsigned char *d = dst + ((y - box.top) * (box.right - box.left + 1) + x) * bpp;
                d[0] = s[0];
                for (int32_t k = 1; k < bpp; ++k) d[k] = uint8_t(s[0] - s[k]);
            }
    }
    void _applyEffect(PIX_VEC *scan, PIX_VEC *edit, int32_t count) override
    {
        ++runs;
        for (int32_t i = 0; i < count; ++i) {
            void *from = nullptr;
            scan->viewPixelAt(&from, i);
            const unsigned char *s = static_cast<unsigned char *>(from);
            unsigned char pixel[MAX_PIXEL_BYTES] = {s[0]};
            for (int32_t k = 1; k < pixBytesPerPixel[pointType]; ++k) pixel[k] = uint8_t(s[0] - s[k]);
            edit->convertPixelFrom(i, pointType, pixel);
        }
    }
    void _writePixels(char *buffer, const BBOX &box, int32_t level) override
    {
        written.push_back(box);
        if (failAtWrite == int32_t(written.size())) {
            reportError(-77, "write failed", "INVERT_EFFECT::_writePixels");
            return;
        }
        EFFECT::_writePixels(buffer, box, level);
    }
    Boolean writesTilesStraight() override { return straight; }
    Boolean mapsInPlace() override { return inPlace; }
    Boolean straight = FALSE;
    Boolean inPlace = FALSE;
    std::mutex lock;
    std::vector<BBOX> mapped, written;
    int32_t failAtWrite = 0;
    int32_t runs = 0;
};

class PointEffect : public PointEffectTest {};

BYTES inverted(const BYTES &p)
{
    BYTES out = p;
    for (size_t k = 1; k < p.size(); ++k) out[k] = uint8_t(p[0] - p[k]);
    return out;
}

} // namespace

TEST_F(PointEffect, NewRecordHoldsWeightOneAndModeZero)
{
    INVERT_EFFECT effect;
    EXPECT_EQ(effect.viewBodyBytes(), 12);
    EXPECT_EQ(getFloat(effect.viewBody(), 4), 1.0f);
    EXPECT_EQ(getInt32(effect.viewBody(), 8), 0);
    INVERT_EFFECT other;
    EXPECT_TRUE(effect.isEquivalent(&other));
    other.setPointMode(3);
    EXPECT_FALSE(effect.isEquivalent(&other));
    other._copyTo(&effect);
    EXPECT_EQ(effect.viewPointMode(), 3);
    EXPECT_TRUE(effect.isEquivalent(&other));
    // The base has no mapping of its own for runs.
    POINT_EFFECT plain(newPersArgs(POINT_EFFECT_LEVEL_TYPE, POINT_EFFECT_BODY_END, 4));
    plain._applyEffect(nullptr, nullptr, 0);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[errorLevel], "POINT_EFFECT::_applyEffect( PIX_VEC *scan_pix_vec_ptr,\t\t\t\t\t     "
                                         "PIX_VEC *edit_pix_vec_ptr,\t\t\t\t\t     long pix_count )");
    resetErrorState();
}

// Columns stop the vector road with -22600, kinds that are neither pixels,
// rows nor columns with -22601; the runs before them are mapped and the
// source tile is left with no cursor attached.
TEST_F(PointEffect, VectorRoadRefusesColumnsAndUnknownKinds)
{
    MEMORY_TEST_STORE *store = paintedStore(8, 8, OTYPE_RGBA, 8, 8, rgbaAt);
    const struct {
        Otype kind;
        int32_t code;
        const char *message;
    } cases[] = {{PIX_VEC::COLUMN, ERR_PIX_VEC_COLUMNS, "No implementation for pixel columns"},
                 {PIX_VEC::OWNED_COLUMN, ERR_PIX_VEC_COLUMNS, "No implementation for pixel columns"},
                 {PIX_VEC::RUN, ERR_PIX_VEC_UNKNOWN, "Unknown Pix_Vec type"},
                 {PIX_VEC::OWNED_RUN, ERR_PIX_VEC_UNKNOWN, "Unknown Pix_Vec type"}};
    for (const auto &c : cases) {
        INVERT_EFFECT effect;
        effect.initEffect(store, OTYPE_RGBA);
        TILE *tile = nullptr;
        store->viewPreviousTile(0, 0, &tile);
        ASSERT_NE(tile, nullptr);
        effect.setSourceTile(tile);
        PIX_VEC_LIST list(64, OTYPE_RGBA);
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list.addPixRow(1, 2, 3, &row, full);
        unsigned char bytes[8] = {};
        if (c.kind == PIX_VEC::COLUMN || c.kind == PIX_VEC::RUN)
            list.addAtEnd(new PIX_VEC(c.kind, OTYPE_RGBA, 1, bytes));
        else
            list.addAtEnd(new PIX_VEC(c.kind, OTYPE_RGBA, 1, nullptr));
        list.addPixRow(1, 3, 3, &row, full);
        effect.loadPixelData(&list);
        EXPECT_EQ(errorCode[errorLevel], c.code) << int(c.kind);
        EXPECT_STREQ(errorMessage[errorLevel], c.message);
        EXPECT_STREQ(errorWhere[errorLevel], "POINT_EFFECT::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )");
        resetErrorState();
        EXPECT_EQ(effect.runs, 1);
        EXPECT_TRUE(tile->isUnattached());
        store->releaseTile(tile);
        effect.endEffect();
    }
}

// With a store scale factor of 2, full-resolution columns 0 to 9 are
// stored columns 0 to 4 and are written back as columns 0 to 9.
TEST_F(PointEffect, ScaledStoreMapsStoredPixelsAndWritesFullBoxes)
{
    MEMORY_TEST_STORE *store = paintedStore(40, 40, OTYPE_RGBA, 8, 8, rgbaAt, 2);
    INVERT_EFFECT effect;
    store->effect(BBOX(0, 0, 9, 9), &effect, 255);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(effect.mapped.size(), 1u);
    EXPECT_EQ(effect.mapped[0], BBOX(0, 0, 4, 4));
    ASSERT_EQ(effect.written.size(), 1u);
    EXPECT_EQ(effect.written[0], BBOX(0, 0, 9, 9));
    for (int32_t y = 0; y < 16; y += 2)
        for (int32_t x = 0; x < 16; x += 2) {
            const BYTES before = rgbaAt(x, y);
            EXPECT_EQ(pixelAt(store, x, y), x <= 9 && y <= 9 ? inverted(before) : before) << x << "," << y;
        }
}

// A region over several tiles: each tile's part is mapped and written
// once, in tile order; an empty region or one beyond the store does
// nothing at all.
TEST_F(PointEffect, RegionsOverTiles)
{
    const struct {
        BBOX region;
        std::vector<BBOX> written;
    } cases[] = {
        {BBOX(3, 5, 12, 9), {BBOX(3, 5, 7, 7), BBOX(3, 8, 12, 7), BBOX(8, 5, 7, 9), BBOX(8, 8, 12, 9)}},
        {BBOX(0, 0, 7, 7), {BBOX(0, 0, 7, 7)}},
        {BBOX(), {}},
        {BBOX(5, 5, 4, 9), {}},
        {BBOX(100, 100, 120, 120), {}},
    };
    for (const auto &c : cases) {
        MEMORY_TEST_STORE *store = paintedStore(20, 12, OTYPE_RGBA, 8, 8, rgbaAt);
        INVERT_EFFECT effect;
        store->effect(c.region, &effect, 255);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(effect.written, c.written);
        EXPECT_EQ(store->heldPages(), 0);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                const bool in = x >= c.region.left && x <= c.region.right && y >= c.region.top &&
                                y <= c.region.bottom;
                ASSERT_EQ(pixelAt(store, x, y), in ? inverted(rgbaAt(x, y)) : rgbaAt(x, y)) << x << "," << y;
            }
    }
}

// A write that fails ends the run: the tiles after it are not written, and
// every tile fetched is given back.
TEST_F(PointEffect, FailureGivesEveryTileBack)
{
    MEMORY_TEST_STORE *store = paintedStore(40, 8, OTYPE_RGBA, 8, 8, rgbaAt);
    INVERT_EFFECT effect;
    effect.failAtWrite = 2;
    store->effect(BBOX(0, 0, 39, 7), &effect, 255);
    EXPECT_EQ(errorCode[errorLevel], -77);
    resetErrorState();
    EXPECT_EQ(effect.written.size(), 2u);
    EXPECT_EQ(store->heldPages(), 0);
    EXPECT_EQ(pixelAt(store, 3, 3), inverted(rgbaAt(3, 3)));
    EXPECT_EQ(pixelAt(store, 12, 3), rgbaAt(12, 3));
    EXPECT_EQ(pixelAt(store, 30, 3), rgbaAt(30, 3));
}

// A page that fails part-way through fetching the tiles: the tiles before
// it are written as a walk in tile order leaves them, also those handed out
// to be overwritten (their earlier bytes are gone), the rest stay as they
// were, and every tile is given back.
TEST_F(PointEffect, FailureWhileFetchingLeavesTheTilesBeforeItWritten)
{
    for (Boolean in_place : {FALSE, TRUE}) {
        SCOPED_TRACE(in_place ? "in place" : "through the row buffer");
        MEMORY_TEST_STORE *store = paintedStore(40, 8, OTYPE_RGBA, 8, 8, rgbaAt);
        INVERT_EFFECT effect;
        effect.straight = TRUE;
        effect.inPlace = in_place;
        // Two page operations a tile (the previous level, the edit): the
        // third tile's edit is refused.
        store->failPageOpAfter = 5;
        store->effect(BBOX(0, 0, 39, 7), &effect, 255);
        EXPECT_EQ(errorCode[errorLevel], -1);
        resetErrorState();
        store->failPageOpAfter = -1;
        EXPECT_EQ(store->heldPages(), 0);
        for (int32_t x = 0; x < 40; ++x)
            for (int32_t y = 0; y < 8; ++y)
                ASSERT_EQ(pixelAt(store, x, y), x < 16 ? inverted(rgbaAt(x, y)) : rgbaAt(x, y)) << x << "," << y;
    }
}

// Writing each tile straight into the store gives what handing the tiles
// to _writePixels gives, over regions of every shape and at 1 and 4
// threads; below full opacity the tiles go through _writePixels.
TEST_F(PointEffect, StraightWritesGiveTheSameBytes)
{
    const BBOX regions[] = {BBOX(0, 0, 29, 21), BBOX(3, 5, 12, 9), BBOX(7, 0, 8, 21), BBOX(0, 15, 29, 15)};
    for (const BBOX &region : regions)
        for (int32_t threads : {1, 4}) {
            setWorkerCount(threads);
            std::vector<uint8_t> results[2];
            for (int straight = 0; straight < 2; ++straight) {
                MEMORY_TEST_STORE *store = paintedStore(30, 22, OTYPE_RGBA, 8, 8, rgbaAt);
                INVERT_EFFECT effect;
                effect.straight = straight ? TRUE : FALSE;
                store->effect(region, &effect, 255);
                ASSERT_FALSE(errorPending());
                EXPECT_EQ(effect.written.empty(), straight == 1);
                EXPECT_EQ(store->heldPages(), 0);
                results[straight] = storeBytes(store, 30, 22);
            }
            EXPECT_EQ(results[0], results[1]) << region.top << "," << region.left << " at " << threads;
        }
    setWorkerCount(0);
    MEMORY_TEST_STORE *store = paintedStore(30, 22, OTYPE_RGBA, 8, 8, rgbaAt);
    INVERT_EFFECT effect;
    effect.straight = TRUE;
    store->effect(BBOX(0, 0, 9, 9), &effect, 128);
    EXPECT_EQ(effect.written.size(), 4u);
}
