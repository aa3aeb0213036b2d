// Shared fixtures of the pixel-store tests: a session, stores of every kind
// that exists, and pixel access straight through the tiles' bytes, so that
// the operations under test are checked against something they do not use.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pixels/tests/pixel_test_session.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "foundation/ty_path.h"
#include "pixels/fast_raster.h"
#include "pixels/pix_store.h"
#include "pixels/raster.h"
#include "pixels/simple_raster.h"
#include "pixels/tests/memory_test_store.h"
#include "pixels/tile.h"
#include "pixels/ty_raster_file.h"
#include "platform/tests/temp_dir.h"

// The store kinds the operations are checked on.  A maker gets a path of
// its own inside the test's temporary folder, for the kinds kept in files.
// RASTER_FILE and CURR_PIX_STORE are not here: the first lives only inside
// an object file, the second is a TY_RASTER_FILE with a bit per page.
//
// `commitSetsPrevious` says whether a commit makes the current pixels the
// unmodified and previous level.  A simple raster has one level and no
// previous pages at all (they report -3); a fast raster's commit only folds
// its cache levels together, and its unmodified level stays the pixels it
// was created with, since nothing of it is ever written anywhere.
struct STORE_KIND {
    const char *name;
    std::function<PIX_STORE *(const std::string &path)> make;
    bool commitSetsPrevious;
};

inline void PrintTo(const STORE_KIND &kind, std::ostream *out) { *out << kind.name; }

inline std::vector<STORE_KIND> storeKinds()
{
    return {
        {"memory", [](const std::string &) { return static_cast<PIX_STORE *>(new MEMORY_TEST_STORE()); }, true},
        {"simple", [](const std::string &) { return static_cast<PIX_STORE *>(new SIMPLE_RASTER(nullptr)); },
         false},
        {"native_file",
         [](const std::string &path) {
             TY_PATH where(path.c_str());
             return static_cast<PIX_STORE *>(new TY_RASTER_FILE(&where));
         },
         true},
        {"fast", [](const std::string &) { return static_cast<PIX_STORE *>(new FAST_RASTER()); }, false},
        {"raster", [](const std::string &) { return static_cast<PIX_STORE *>(new RASTER(RASTER::newArgs())); },
         false},
    };
}

inline std::string storeKindName(const ::testing::TestParamInfo<STORE_KIND> &info) { return info.param.name; }

class PixStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetErrorState();
        session = std::make_unique<PIXEL_TEST_SESSION>(1, temp.path().c_str());
    }
    void TearDown() override
    {
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        resetErrorState();
        // Stores kept open (a file made by creation) are closed first; a
        // close that fails to lower the open count must not hang the suite.
        // An in-memory raster is always open.
        for (auto &store : stores) {
            for (int tries = 0; store->isAcquired() && tries < 16; ++tries) store->close(FALSE);
            EXPECT_TRUE(!store->isAcquired() || dynamic_cast<RASTER *>(store.get()) != nullptr);
        }
        resetErrorState();
        stores.clear();
        session.reset();
        resetErrorState();
    }

    // A created memory store owned by the fixture.
    MEMORY_TEST_STORE *memoryStore(uint32_t w, uint32_t h, Otype type, uint32_t tw, uint32_t th, int32_t scale = 1)
    {
        auto *store = new MEMORY_TEST_STORE();
        stores.emplace_back(store);
        store->createWithBackground(w, h, type, 72.0f, nullptr, tw, th, scale, 0);
        return store;
    }
    MEMORY_TEST_STORE *unsetStore()
    {
        auto *store = new MEMORY_TEST_STORE();
        stores.emplace_back(store);
        return store;
    }
    PIX_STORE *adopt(PIX_STORE *store)
    {
        stores.emplace_back(store);
        return store;
    }

    // The bytes of the pixel at store point (x, y), read at the current
    // level straight from the tile.
    static std::vector<uint8_t> pixelAt(PIX_STORE *store, int32_t x, int32_t y)
    {
        uint32_t spanX = 0, spanY = 0;
        store->viewTileSpan(&spanX, &spanY);
        TILE *tile = nullptr;
        store->viewTile(int32_t(uint32_t(y) / spanY), int32_t(uint32_t(x) / spanX), &tile);
        if (tile == nullptr) return {};
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        const int32_t s = tile->viewScale();
        const uint8_t *p = layout.data + ptrdiff_t((y - layout.origin_y) / s) * layout.row_bytes +
                           ptrdiff_t((x - layout.origin_x) / s) * layout.bytes_per_pixel;
        std::vector<uint8_t> out(p, p + layout.bytes_per_pixel);
        store->releaseTile(tile);
        return out;
    }

    // Writes every pixel of the store, through editable tiles, with the
    // bytes `value` gives for its store point.
    static void paint(PIX_STORE *store, const std::function<std::vector<uint8_t>(int32_t, int32_t)> &value)
    {
        uint32_t down = 0, across = 0;
        store->viewTileCounts(&down, &across);
        for (uint32_t r = 0; r < down; ++r) {
            for (uint32_t c = 0; c < across; ++c) {
                TILE *tile = nullptr;
                store->editTile(int32_t(r), int32_t(c), &tile);
                ASSERT_NE(tile, nullptr);
                TILE_LAYOUT layout;
                tile->viewLayout(&layout);
                const int32_t s = tile->viewScale();
                for (int32_t row = 0; row < layout.height; ++row) {
                    for (int32_t col = 0; col < layout.width; ++col) {
                        std::vector<uint8_t> v = value(layout.origin_x + col * s, layout.origin_y + row * s);
                        std::memcpy(layout.data + ptrdiff_t(row) * layout.row_bytes +
                                        ptrdiff_t(col) * layout.bytes_per_pixel,
                                    v.data(), size_t(layout.bytes_per_pixel));
                    }
                }
                store->releaseTile(tile);
            }
        }
    }

    // A premultiplied RGBA fixture value that differs at every point.
    static std::vector<uint8_t> rgbaAt(int32_t x, int32_t y)
    {
        return {255, uint8_t(x), uint8_t(y), uint8_t(x * 7 + y * 3)};
    }

    // Scratch files and the files of file-kept stores; removed after the
    // stores and the session are gone.
    TEMP_DIR temp;
    std::unique_ptr<PIXEL_TEST_SESSION> session;
    std::vector<std::unique_ptr<PIX_STORE>> stores;
};

// The same fixture run over every store kind.
class PixStoreKindTest : public PixStoreTest, public ::testing::WithParamInterface<STORE_KIND> {
protected:
    PIX_STORE *kindStore(uint32_t w, uint32_t h, Otype type, uint32_t tw, uint32_t th, int32_t scale = 1)
    {
        PIX_STORE *store = unsetKindStore();
        store->createWithBackground(w, h, type, 72.0f, nullptr, tw, th, scale, 0);
        return store;
    }
    // Skips the case for a kind whose commit leaves no previous level.
    bool kindLacksPreviousLevel() const { return !GetParam().commitSetsPrevious; }
    PIX_STORE *unsetKindStore()
    {
        return adopt(GetParam().make(temp.path("store" + std::to_string(stores.size()) + ".ras")));
    }
};

// A 30 x 30 RGBA store of each kind painted with rgbaAt, for operations
// on a box of it.
class Effects : public PixStoreKindTest {
protected:
    void SetUp() override
    {
        PixStoreKindTest::SetUp();
        store = kindStore(30, 30, OTYPE_RGBA, 10, 10);
        ASSERT_NO_FATAL_FAILURE(paint(store, rgbaAt));
    }
    void expectInsideOutside(const BBOX &box, const std::vector<uint8_t> &inside)
    {
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x) {
                const bool in = x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
                ASSERT_EQ(pixelAt(store, x, y), in ? inside : rgbaAt(x, y)) << x << "," << y;
            }
    }
    PIX_STORE *store = nullptr;
};
