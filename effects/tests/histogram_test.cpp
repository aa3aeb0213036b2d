// Histograms: counting by hand-made pixels, the queries the panels draw
// from, the equalisation map, the record form, and counting under a shape
// against a plain count of the same pixels.
#include "effects/histogram.h"

#include <array>

#include "paint/point_effect.h"

#include <cstring>
#include <map>

#include "effects/tests/point_fixtures.h"
#include "foundation/byte_fields.h"
#include "geometry/rectangle.h"
#include "paint/fill_interp.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

class Histogram : public PointEffectTest {
protected:
    // Counts packed pixels of a type through a row vector over them.
    static HISTOGRAM_ARRAY counted(Otype type, std::vector<uint8_t> pixels)
    {
        HISTOGRAM_ARRAY array;
        array.reset();
        PIX_ROW row(PIX_VEC::ROW, type, int32_t(pixels.size()) / pixBytesPerPixel[type], pixels.data());
        array.updateHistogramArrForPixVec(&row);
        return array;
    }
};

} // namespace

// Levels are straight colour; alpha 0 is not counted; a colour above its
// alpha counts at 255; each type reaches only its own tables.
TEST_F(Histogram, CountsByPixelType)
{
    const struct {
        Otype type;
        std::vector<uint8_t> pixels;
        // (table, level, count) expected; every other count is 0.
        std::vector<std::array<int32_t, 3>> counts;
    } cases[] = {
        {OTYPE_RGBA, {128, 64, 0, 128}, {{0, 127, 1}, {1, 0, 1}, {2, 255, 1}}},
        {OTYPE_RGBA, {0, 9, 9, 9, 255, 9, 9, 9}, {{0, 9, 1}, {1, 9, 1}, {2, 9, 1}}},
        {OTYPE_RGBA, {100, 120, 100, 50}, {{0, 255, 1}, {1, 255, 1}, {2, 127, 1}}},
        {OTYPE_CMYKA, {255, 1, 2, 3, 4}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}, {3, 4, 1}}},
        {OTYPE_GRAYA, {51, 10, 51, 51}, {{0, 50, 1}, {0, 255, 1}}},
        {OTYPE_RED, {255, 7}, {{0, 7, 1}}},
        {OTYPE_MASK, {200, 100}, {}},
    };
    for (const auto &c : cases) {
        HISTOGRAM_ARRAY array = counted(c.type, c.pixels);
        std::map<std::pair<int32_t, int32_t>, int32_t> expected;
        for (const auto &e : c.counts) expected[{e[0], e[1]}] += e[2];
        for (int32_t t = 0; t < HISTOGRAM_TABLES; ++t)
            for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v) {
                auto it = expected.find({t, v});
                ASSERT_EQ(array.viewTable(t).viewCount(v), it == expected.end() ? 0 : it->second)
                    << "type " << int(c.type) << " table " << t << " level " << v;
            }
    }
}

TEST_F(Histogram, QueriesOfAnEmptyAndAFilledArray)
{
    HISTOGRAM_ARRAY array;
    array.reset();
    int32_t level = -5;
    EXPECT_EQ(array.viewPeakLevel(&level), 0);
    EXPECT_EQ(level, 255);
    EXPECT_EQ(array.viewMaxCount(), 0);
    // Two opaque RGB pixels: (10, 10, 200) and (200, 10, 7).
    array = counted(OTYPE_RGBA, {255, 10, 10, 200, 255, 200, 10, 7});
    int32_t count = 0;
    array.viewCountAt(10, &count);
    EXPECT_EQ(count, 3);
    array.viewCountAt(200, &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(array.viewPeakLevel(&level), 3);
    EXPECT_EQ(level, 10);
    EXPECT_EQ(array.viewMaxCount(), 2);
    // A tie goes to the higher level.
    HISTOGRAM_ARRAY tie = counted(OTYPE_RGBA, {255, 4, 4, 9, 255, 9, 0, 0});
    EXPECT_EQ(tie.viewPeakLevel(&level), 2);
    EXPECT_EQ(level, 9);
    // Assignment copies counts, equality compares them.
    HISTOGRAM_ARRAY copy;
    copy = array;
    EXPECT_TRUE(copy == array);
    HISTOGRAM_ARRAY &same = copy;
    copy = same;
    EXPECT_TRUE(copy == array);
    copy.viewTable(3).addCount(0, 1);
    EXPECT_FALSE(copy == array);
}

// cum(v) / (total x f), f just above 1/255: a level reaching the total
// maps to 254.  An empty table maps every level to itself.
TEST_F(Histogram, CumulativeMapWorkedByHand)
{
    CHANNEL_HISTOGRAM table;
    table.reset();
    uint8_t map[HISTOGRAM_LEVELS];
    table.computeCumulativeMap(map);
    for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v) ASSERT_EQ(map[v], v);
    table.addCount(0, 5);
    table.computeCumulativeMap(map);
    for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v) ASSERT_EQ(map[v], 254) << v;
    // One count at 0 and one at 255: 1 / (2 f) = 127.49 -> 127 up to 254.
    table.addCount(255, 5);
    table.computeCumulativeMap(map);
    EXPECT_EQ(map[0], 127);
    EXPECT_EQ(map[254], 127);
    EXPECT_EQ(map[255], 254);
    // Equalisation sums the four tables into table 0 first.
    HISTOGRAM_ARRAY array = counted(OTYPE_RGBA, {255, 0, 0, 255});
    array.computeEqualization(map);
    EXPECT_EQ(array.viewTable(0).viewCount(0), 2);
    EXPECT_EQ(array.viewTable(0).viewCount(255), 1);
    EXPECT_EQ(map[0], 169); // 2 / (3 f) = 169.99
    EXPECT_EQ(map[255], 254);
}

// The record form: counts at 8 + 1028 t + 4 v; reserved words untouched;
// a negative count is refused and leaves the array as it was.
TEST_F(Histogram, RecordForm)
{
    HISTOGRAM_ARRAY array = counted(OTYPE_CMYKA, {255, 1, 2, 3, 4});
    std::vector<unsigned char> record(HISTOGRAM_ARRAY_RECORD_BYTES, 0xAB);
    array.storeRecord(record.data());
    EXPECT_EQ(getInt32(record.data(), 0), int32_t(0xABABABAB));
    EXPECT_EQ(getInt32(record.data(), 4), int32_t(0xABABABAB));
    EXPECT_EQ(getInt32(record.data(), 8 + 1028 * 0 + 4 * 1), 1);
    EXPECT_EQ(getInt32(record.data(), 8 + 1028 * 3 + 4 * 4), 1);
    EXPECT_EQ(getInt32(record.data(), 8 + 1028 * 3 + 4 * 5), 0);
    HISTOGRAM_ARRAY back;
    back.reset();
    EXPECT_TRUE(back.readRecord(record.data()));
    EXPECT_TRUE(back == array);
    putInt32(record.data(), 8 + 1028 * 2 + 4 * 200, -1);
    HISTOGRAM_ARRAY refused = counted(OTYPE_RGBA, {255, 1, 1, 1});
    const HISTOGRAM_ARRAY before = refused;
    EXPECT_FALSE(refused.readRecord(record.data()));
    EXPECT_TRUE(refused == before);
}

// Counting under a rectangle over several tiles gives what counting the
// same pixels one by one gives; a rectangle wholly outside counts nothing.
TEST_F(Histogram, CountsUnderAShapeAtEitherLevel)
{
    auto value = [](int32_t x, int32_t y) {
        return BYTES{uint8_t(x * 11 % 256), uint8_t(x * 11 % 256 * y / 30), uint8_t(y), 0};
    };
    MEMORY_TEST_STORE *store = paintedStore(30, 25, OTYPE_RGBA, 8, 8, value);
    // Changed after the commit: the current level differs from the previous.
    paint(store, [](int32_t, int32_t) { return BYTES{255, 1, 2, 3}; });
    const struct {
        BBOX box;
        Boolean current;
    } cases[] = {{BBOX(2, 3, 20, 17), FALSE}, {BBOX(2, 3, 20, 17), TRUE}, {BBOX(-5, -5, 40, 40), FALSE},
                 {BBOX(50, 50, 60, 60), FALSE}};
    for (const auto &c : cases) {
        HISTOGRAM_ARRAY expected;
        expected.reset();
        for (int32_t y = std::max(c.box.top, 0); y <= std::min(c.box.bottom, 24); ++y)
            for (int32_t x = std::max(c.box.left, 0); x <= std::min(c.box.right, 29); ++x) {
                std::vector<uint8_t> p = c.current ? BYTES{255, 1, 2, 3} : value(x, y);
                PIX_ROW one(PIX_VEC::ROW, OTYPE_RGBA, 1, p.data());
                expected.updateHistogramArrForPixVec(&one);
            }
        RECTANGLE shape(LONG_POINT(c.box.left, c.box.top), LONG_POINT(c.box.right + 1, c.box.bottom + 1),
                        RECTANGLE::newArgs());
        FILL_INTERP interp(FILL_INTERP::newArgs());
        interp.setShape(&shape);
        HISTOGRAM_ARRAY array;
        Otype type = OTYPE_RGBA;
        PIX_STORE *bound = store;
        array.buildHistogramArr(&interp, FALSE, c.current, &type, &bound);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(array == expected) << c.box.top << " current " << int(c.current);
        EXPECT_EQ(store->heldPages(), 0);
        interp.setShape(nullptr);
    }
}

TEST_F(Histogram, ListsRefuseColumnsAndUnknownKinds)
{
    MEMORY_TEST_STORE *store = paintedStore(8, 8, OTYPE_RGBA, 8, 8, rgbaAt);
    const struct {
        Otype kind;
        int32_t code;
    } cases[] = {{PIX_VEC::COLUMN, ERR_PIX_VEC_COLUMNS}, {PIX_VEC::RUN, ERR_PIX_VEC_UNKNOWN}};
    for (const auto &c : cases) {
        TILE *tile = nullptr;
        store->viewTile(0, 0, &tile);
        PIX_VEC_LIST list(16, OTYPE_RGBA);
        PIXEL *pixel = nullptr;
        Boolean full = FALSE;
        list.addPixel(2, 2, &pixel, full);
        unsigned char bytes[4] = {};
        list.addAtEnd(new PIX_VEC(c.kind, OTYPE_RGBA, 1, bytes));
        HISTOGRAM_ARRAY array;
        array.reset();
        array.updateHistogramArrForPixVecList(&list, tile);
        EXPECT_EQ(errorCode[errorLevel], c.code);
        EXPECT_STREQ(errorWhere[errorLevel], "HISTOGRAM_ARRAY::updateHistogramArrForPixVecList( )");
        resetErrorState();
        // The pixel before the refusal, (255, 2, 2, 20), was counted; no
        // cursor stays attached.
        int32_t count = 0;
        array.viewCountAt(2, &count);
        EXPECT_EQ(count, 2);
        array.viewCountAt(20, &count);
        EXPECT_EQ(count, 1);
        EXPECT_TRUE(tile->isUnattached());
        store->releaseTile(tile);
    }
}
