// A native store (pages in a paged container file) stepping back and forth
// shows its display the tiles each step changed, with the pixels the store
// holds afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "kernels/otype.h"
#include "pixels/store_picture.h"
#include "pixels/tests/pixel_test_session.h"
#include "pixels/tile.h"
#include "pixels/ty_raster_file.h"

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
};

// Three steps over a 3 x 2 tile store, each opened by a soft commit as an
// editor opens them: each undo of a kept step shows exactly the tiles of
// the step it took back, with their earlier pixels.
TEST_F(NativeStoreSteps, UndoShowsTheTilesTheStepChanged)
{
    TY_PATH path = pathOf("steps.ras");
    auto store = std::make_unique<TY_RASTER_FILE>(&path);
    store->createDefault(300, 200, OTYPE_RGBA, 128, 128);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (int32_t n = 0; n < 6; ++n)
        ASSERT_NO_FATAL_FAILURE(paintPage(store.get(), n, 10));
    store->commit();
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

} // namespace
