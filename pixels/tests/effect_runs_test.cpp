// The vector road of an effect over a store of every kind: the runs of a
// tile row are laid on the calling thread and written on the worker pool.
// The bytes are those of the plain walk that composites each slice onto its
// tile as soon as the effect has loaded it, at every thread count and with
// the vector paths off, also where the effect reads pixels an earlier slice
// of the same tile wrote (a store without a previous level).
#include <memory>
#include <string>
#include <vector>

#include "foundation/worker_pool.h"
#include "kernels/vector_paths.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tests/pix_store_fixtures.h"
#include "pixels/tile_effect.h"

namespace {

// Runs row by row over each region, a bucket at a time; each run pixel is
// computed from the source tile's pixel one row up (the pixel itself on
// the tile's top row), with an alpha that varies so that the composite
// mixes both.
class ROW_EFFECT : public TILE_EFFECT {
public:
    void initEffect(PIX_STORE *, Otype) override {}
    void endEffect() override { ++ends; }
    Boolean canPerformOnBlock() override { return FALSE; }
    void setAttributes(const BBOX &, const BBOX &, Boolean, Boolean) override {}
    void applyToStore(PIX_STORE *) override {}
    void beginRuns(const BBOX &) override {}
    void setRunRegion(const BBOX &r) override
    {
        region = r;
        nextRow = r.top;
        nextColumn = r.left;
    }
    void interpretRuns(PIX_VEC_LIST *list, Boolean *complete) override
    {
        Boolean full = FALSE;
        while (!full && nextRow <= region.bottom) {
            PIX_ROW *row = nullptr;
            list->addPixRow(nextColumn, nextRow, region.right - nextColumn + 1, &row, full);
            if (row == nullptr) break;
            nextColumn += row->viewCount();
            if (nextColumn > region.right) nextColumn = region.left, ++nextRow;
        }
        *complete = nextRow > region.bottom;
    }
    void endRuns() override {}
    void setSourceTile(TILE *tile) override { source = tile; }
    void loadPixelData(PIX_VEC_LIST *list) override
    {
        ++loads;
        TILE_LAYOUT layout;
        if (source != nullptr) source->viewLayout(&layout);
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list->viewFirstVec(&vec, &found); found; list->viewNextVec(&vec, &found))
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                const int32_t x = vec->viewX() + i, y = vec->viewY();
                uint8_t above[4] = {0, 0, 0, 0};
                if (source != nullptr) {
                    const int32_t from = y > layout.origin_y ? y - 1 : y;
                    std::memcpy(above,
                                layout.data + ptrdiff_t(from - layout.origin_y) * layout.row_bytes +
                                    ptrdiff_t(x - layout.origin_x) * layout.bytes_per_pixel,
                                4);
                }
                uint8_t *p = vec->viewData() + ptrdiff_t(i) * vec->viewPixelStep();
                const uint8_t alpha = uint8_t(40 + (x * 5 + y * 3) % 200);
                // Premultiplied: no colour above the alpha.
                p[0] = alpha;
                p[1] = uint8_t(std::min<int>(alpha, 255 - above[1]));
                p[2] = uint8_t(std::min<int>(alpha, above[2] / 2 + above[3] / 3));
                p[3] = uint8_t(std::min<int>(alpha, (above[1] + x) & 0xff));
            }
    }

    BBOX region;
    int32_t nextRow = 0, nextColumn = 0;
    TILE *source = nullptr;
    int loads = 0, ends = 0;
};

struct WORKERS {
    explicit WORKERS(int32_t n) { setWorkerCount(n); }
    ~WORKERS() { setWorkerCount(0); }
};

// A store whose previous level is the page being edited, as in a store
// that keeps no levels: the effect reads what earlier slices wrote.
class NO_LEVELS_STORE : public MEMORY_TEST_STORE {
public:
    void viewPreviousPage(int32_t n, PAGE **page) override { viewPage(n, page); }
};

class EffectRuns : public PixStoreKindTest {
protected:
    // A 200 x 150 store on 80 x 60 tiles (a full tile is two buckets of
    // runs), painted and committed so that kinds with levels have a
    // previous one.  The simple raster, which has no previous tiles, stands
    // for a store whose previous level is its current one.
    PIX_STORE *painted()
    {
        PIX_STORE *store = nullptr;
        if (std::string(GetParam().name) == "simple") {
            store = adopt(new NO_LEVELS_STORE());
            store->createWithBackground(200, 150, OTYPE_RGBA, 72.0f, nullptr, 80, 60, 1, 0);
        } else {
            store = kindStore(200, 150, OTYPE_RGBA, 80, 60);
        }
        paint(store, [](int32_t x, int32_t y) {
            return std::vector<uint8_t>{255, uint8_t(x * 3 + y), uint8_t(x ^ y), uint8_t(y * 5)};
        });
        store->commit();
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        return store;
    }
    static std::vector<uint8_t> contents(PIX_STORE *store)
    {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < 150; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                const std::vector<uint8_t> p = pixelAt(store, x, y);
                bytes.insert(bytes.end(), p.begin(), p.end());
            }
        return bytes;
    }
};

const BBOX EFFECT_BOX(7, 5, 190, 140);

TEST_P(EffectRuns, SameBytesAsThePlainWalkAtEveryThreadCount)
{
    // The plain walk: every slice composited onto its tile as soon as it is
    // loaded, on this thread.
    PIX_STORE *plain = painted();
    ROW_EFFECT walker;
    {
        int32_t firstRow, firstCol, lastRow, lastCol;
        plain->viewTileRange(EFFECT_BOX, &firstRow, &firstCol, &lastRow, &lastCol);
        PIX_VEC_LIST list(4096, OTYPE_RGBA);
        for (int32_t r = firstRow; r <= lastRow; ++r)
            for (int32_t c = firstCol; c <= lastCol; ++c) {
                BBOX tileBox;
                plain->viewTileBBox(r, c, tileBox);
                walker.setRunRegion(intersectBoxes(tileBox, EFFECT_BOX));
                TILE *tile = nullptr, *before = nullptr;
                plain->editTile(r, c, &tile);
                plain->viewPreviousTile(r, c, &before);
                ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
                walker.setSourceTile(before);
                Boolean complete = FALSE;
                while (!complete) {
                    list.empty();
                    walker.interpretRuns(&list, &complete);
                    walker.loadPixelData(&list);
                    tile->compositePixels(&list, 0, 0, FALSE, FALSE, TRUE, 0, 0, 0, 0, nullptr, FALSE, FALSE);
                }
                if (before != nullptr) plain->releaseTile(before);
                plain->releaseTile(tile);
            }
    }
    ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    const std::vector<uint8_t> expected = contents(plain);
    EXPECT_NE(expected, contents(painted())) << "the effect changed nothing";

    const struct {
        int32_t threads;
        VECTOR_LIMIT vectors;
    } runs[] = {{1, VECTOR_LIMIT::Any}, {4, VECTOR_LIMIT::Any}, {4, VECTOR_LIMIT::None}};
    for (const auto &run : runs) {
        SCOPED_TRACE(testing::Message() << run.threads << " threads"
                                        << (run.vectors == VECTOR_LIMIT::None ? ", plain kernels" : ""));
        PIX_STORE *store = painted();
        ROW_EFFECT effect;
        WORKERS workers(run.threads);
        setVectorLimit(run.vectors);
        store->effect(EFFECT_BOX, &effect, 255);
        setVectorLimit(VECTOR_LIMIT::Any);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(effect.loads, walker.loads);
        EXPECT_EQ(effect.ends, 1);
        EXPECT_TRUE(contents(store) == expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EffectRuns, ::testing::ValuesIn(storeKinds()), storeKindName);

}  // namespace
