// A native store (pages in a paged container file) with uncommitted
// edits and undo steps: an undo shows its display the tiles the step
// changed, with the pixels the store holds afterwards, and a reduced copy
// shows the pixels as they are now.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "kernels/otype.h"
#include "pixels/store_picture.h"
#include "pixels/tests/pixel_test_session.h"
#include "pixels/tile.h"
#include "pixels/ty_raster_file.h"
#include "pixels/pix_store.h"

namespace {

// Notes the tiles it is shown: the tile's page number and first byte.
class SHOWN_TILES : public STORE_PICTURE {
public:
    void viewCopySourceStore(PIX_STORE **store) override { *store = nullptr; }
    void updateDisplay(TILE *tile) override
    {
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        const int32_t n = (layout.bbox.top / 128) * 3 + layout.bbox.left / 128;
        shown.push_back({n, layout.data[0]});
    }
    struct SHOWN {
        int32_t page;
        unsigned char firstByte;
        bool operator==(const SHOWN &o) const { return page == o.page && firstByte == o.firstByte; }
        bool operator<(const SHOWN &o) const { return page < o.page; }
    };
    // What was shown since the last call, in page order.
    std::vector<SHOWN> take()
    {
        std::vector<SHOWN> all;
        all.swap(shown);
        std::sort(all.begin(), all.end());
        return all;
    }
    std::vector<SHOWN> shown;
};

void PrintTo(const SHOWN_TILES::SHOWN &s, std::ostream *os) { *os << "page " << s.page << " byte " << int(s.firstByte); }

class NativeStoreSteps : public PixelContainerTest {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        PixelContainerTest::SetUp();
    }

    // Sets every byte of page n.
    void paintPage(TY_RASTER_FILE *store, int32_t n, unsigned char value)
    {
        PAGE *page = nullptr;
        store->editPage(n, &page);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(page, nullptr);
        std::fill(page->data, page->data + 65536, value);
        store->freePage(page);
    }

    // A 300 x 200 RGBA store of 3 x 2 tiles, every byte 10, committed.
    std::unique_ptr<TY_RASTER_FILE> committedStore(const char *name)
    {
        TY_PATH path = pathOf(name);
        auto store = std::make_unique<TY_RASTER_FILE>(&path);
        store->createDefault(300, 200, OTYPE_RGBA, 128, 128);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (int32_t n = 0; n < 6 && !errorPending(); ++n)
            paintPage(store.get(), n, 10);
        store->commit();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return store;
    }
};

// Three steps over a 3 x 2 tile store, each opened by a soft commit as an
// editor opens them: each undo of a kept step shows exactly the tiles of
// the step it took back, with their earlier pixels.
TEST_F(NativeStoreSteps, UndoShowsTheTilesTheStepChanged)
{
    auto store = committedStore("steps.ras");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    // Step 1 changes pages 0 and 4, step 2 page 4 again and page 5, step 3
    // page 1.
    store->softCommit();
    ASSERT_NO_FATAL_FAILURE(paintPage(store.get(), 0, 21));
    ASSERT_NO_FATAL_FAILURE(paintPage(store.get(), 4, 24));
    store->softCommit();
    ASSERT_NO_FATAL_FAILURE(paintPage(store.get(), 4, 34));
    ASSERT_NO_FATAL_FAILURE(paintPage(store.get(), 5, 35));
    store->softCommit();
    ASSERT_NO_FATAL_FAILURE(paintPage(store.get(), 1, 41));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    using S = SHOWN_TILES::SHOWN;
    SHOWN_TILES display;
    PIX_STORE *base = store.get();
    ASSERT_TRUE(base->canUndo());
    base->undo(&display);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(display.take(), (std::vector<S>{{1, 10}}));

    base->undo(&display);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(display.take(), (std::vector<S>{{4, 24}, {5, 10}}));

    store->close(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// The reduced copy samples the current pixels, uncommitted edits
// included, and hands the destination back open as often as the caller had
// it open: a fresh store, and one the caller holds once or twice.
TEST_F(NativeStoreSteps, ReducedCopyShowsCurrentPixelsAndKeepsTheCallersOpens)
{
    auto source = committedStore("source.ras");
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NO_FATAL_FAILURE(paintPage(source.get(), 0, 77));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    for (const int32_t opens : {0, 1, 2}) {
        SCOPED_TRACE(opens);
        TY_PATH path = pathOf(("reduced" + std::to_string(opens) + ".ras").c_str());
        TY_RASTER_FILE reduced(&path);
        if (opens > 0) {
            reduced.createDefault(10, 10, OTYPE_RGBA, 0, 0);
            for (int32_t i = 1; i < opens; ++i)
                reduced.open(TRUE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            ASSERT_EQ(reduced.viewOpenCount(), opens);
        }
        source->reduceInto(2, &reduced);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        EXPECT_EQ(reduced.viewOpenCount(), opens);

        uint32_t w = 0, h = 0;
        reduced.viewSize(&w, &h);
        EXPECT_EQ(w, 150u);
        EXPECT_EQ(h, 100u);
        if (opens == 0)
            reduced.open(TRUE);
        for (const auto &[x, y, value] : {std::tuple<int32_t, int32_t, int>{0, 0, 77}, {63, 63, 77}, {64, 0, 10},
                                          {100, 70, 10}}) {
            char *pixel = nullptr;
            reduced.viewPixelBuffer(OTYPE_RGBA, BBOX(y, x, x, y), &pixel, TRUE, FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            ASSERT_NE(pixel, nullptr);
            EXPECT_EQ(int((unsigned char)pixel[1]), value) << x << ", " << y;
            PIX_STORE::deletePixelBuffer(pixel);
        }
        if (opens == 0)
            reduced.close(TRUE);
        for (int32_t i = 0; i < opens; ++i)
            reduced.close(TRUE);
        EXPECT_EQ(reduced.viewOpenCount(), 0);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    source->close(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
