/*
 * Checks a raster store that keeps its pixels as pages of a file, from creation through closing
 * and reopening to removal. The fixture creates or reopens a store by file name, and tests read or
 * alter the closed file's bytes to examine the format and the refusal of damaged headers. Opens
 * and closes have to be paired with the same read-only flag, because the store counts editing
 * opens separately. The last tests use a store that also records which tiles were edited.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "pixels/tests/pixel_test_session.h"
#include "kernels/otype.h"
#include "pixels/bit_array.h"
#include "pixels/curr_pix_store.h"
#include "pixels/raster_record.h"
#include "pixels/ty_raster_file.h"

namespace {

class NativeRasterFile : public PixelContainerTest {
protected:
    // A 300 x 200 RGBA store with 128 x 128 tiles in a file of its own,
    // committed and closed.
    std::unique_ptr<TY_RASTER_FILE> makeStore(const char *name)
    {
        TY_PATH path = pathOf(name);
        auto store = std::make_unique<TY_RASTER_FILE>(&path);
        // 300 x 200 pixels need 3 tiles across and 2 down, where the right and bottom ones are
        // only partly covered. Each tile is one page of 128 * 128 * 4 = 65536 bytes. The store is
        // returned open once for editing, so a caller has to close it before examining the file.
        store->createDefault(300, 200, OTYPE_RGBA, 128, 128);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return store;
    }

    std::unique_ptr<TY_RASTER_FILE> reopen(const char *name, Boolean readOnly)
    {
        TY_PATH path = pathOf(name);
        auto store = std::make_unique<TY_RASTER_FILE>(&path);
        // The result of opening is not checked here: tests with damaged files expect a failure and
        // read it from the error state.
        store->open(readOnly);
        return store;
    }

    // Fills page n with a byte pattern that tells pages and positions apart.
    void paintPage(TY_RASTER_FILE *store, int32_t n)
    {
        PAGE *page = nullptr;
        store->editPage(n, &page);
        // A fatal assertion in a helper returns from the helper only. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        // The value is cut to one byte. At position 5 it is 35 + n * 31, which differs for the six
        // pages.
        for (int32_t i = 0; i < 65536; ++i)
            page->data[i] = static_cast<unsigned char>(i * 7 + n * 31);
        store->freePage(page);
    }
};

TEST_F(NativeRasterFile, NewFileHasTheHeaderAndOnePagePerTile)
{
    auto store = makeStore("a.ras");
    EXPECT_EQ(store->viewOpenCount(), 1);
    EXPECT_EQ(store->viewEditCount(), 1);
    store->close(FALSE);
    ASSERT_FALSE(errorPending());

    std::vector<unsigned char> bytes = fileBytes("a.ras");
    // 1024 bytes come before the first page, then six whole pages follow, with the partly covered
    // tiles stored at full size.
    ASSERT_EQ(bytes.size(), 1024u + 6u * 65536u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "V787FILE");
    EXPECT_EQ(getInt32(bytes.data(), v787::SF_PAGE_SIZE), 65536);
    EXPECT_EQ(getInt32(bytes.data(), v787::SF_APPL_LENGTH), 100);
    EXPECT_EQ(getInt32(bytes.data(), v787::SF_PAGE_COUNT), 6);

    // The expected header is built from a record and written by the same function as the format
    // uses. A row is 300 * 4 = 1200 bytes, a tile row 128 * 4 = 512. The raster header starts at
    // byte 66 of the file.
    RASTER_RECORD record;
    record.rowBytes = 1200;
    record.height = 200;
    record.tilesAcross = 3;
    record.tilesDown = 2;
    record.tileRowBytes = 512;
    record.tileHeight = 128;
    record.pixType = OTYPE_RGBA;
    record.resolution = record.resolution2 = 72.0f;
    record.effectiveBBox = BBOX(0, 0, 299, 199);
    unsigned char expected[NATIVE_RASTER_HEADER_BYTES];
    writeNativeRasterHeader(expected, record, TRUE);
    // Takes the resolution from the file and puts it in both expected fields, so that the
    // comparison does not depend on the default value but still requires the two to be equal.
    float resolution = getFloat(bytes.data(), 66 + 48);
    // The default resolution is the store's; the rest is exact.
    putFloat(expected, 48, resolution);
    putFloat(expected, 52, resolution);
    EXPECT_EQ(std::memcmp(bytes.data() + 66, expected, NATIVE_RASTER_HEADER_BYTES), 0);
    for (size_t i = 1024; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST_F(NativeRasterFile, PixelsCommittedReopenedAndReadBackEqual)
{
    {
        auto store = makeStore("b.ras");
        for (int32_t n = 0; n < 6; ++n)
            ASSERT_NO_FATAL_FAILURE(paintPage(store.get(), n));
        store->commit();
        store->close(FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // Page n lies at 1024 + n x 65536 in page-number order.
    std::vector<unsigned char> bytes = fileBytes("b.ras");
    ASSERT_EQ(bytes.size(), 1024u + 6u * 65536u);
    for (int32_t n = 0; n < 6; ++n)
        EXPECT_EQ(bytes[1024 + size_t(n) * 65536 + 5], static_cast<unsigned char>(35 + n * 31)) << n;

    auto again = reopen("b.ras", TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX box;
    again->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 299, 199));
    for (int32_t n = 0; n < 6; ++n) {
        PAGE *page = nullptr;
        again->viewPage(n, &page);
        ASSERT_FALSE(errorPending());
        // Samples every 97th byte. As 97 is odd, the low byte of the position takes all its
        // values, and a page shifted or swapped with another would show.
        for (int32_t i = 0; i < 65536; i += 97)
            ASSERT_EQ(page->data[i], static_cast<unsigned char>(i * 7 + n * 31)) << n << " " << i;
        again->freePage(page);
    }
    again->close(TRUE);
}

TEST_F(NativeRasterFile, ResolutionSurvivesCloseAndReopen)
{
    {
        auto store = makeStore("c.ras");
        // 150.5 is represented exactly in a float, so the value read back can be compared for
        // equality.
        store->setResolution(150.5f);
        store->close(FALSE);
    }
    auto again = reopen("c.ras", TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    float resolution = 0;
    again->viewResolution(&resolution);
    EXPECT_EQ(resolution, 150.5f);
    again->close(TRUE);
}

TEST_F(NativeRasterFile, DamagedHeadersAreRefusedAndTheFileClosedAgain)
{
    {
        auto store = makeStore("d.ras");
        store->close(FALSE);
    }
    const std::vector<unsigned char> good = fileBytes("d.ras");
    // Each case damages one field of an otherwise good header. 300 pixels in tiles of 128 need 3
    // tiles across, so 4 contradicts the width; 1202 row bytes would be 300.5 pixels of four
    // bytes.
    const struct {
        size_t offset;   // in the raster header
        int32_t value;   // a byte below 12, an int32 from 12 on
        int32_t code;
    } cases[] = {
        {0, 'X', ERR_RASTER_NOT_RASTER},
        {11, 0, ERR_RASTER_NOT_RASTER},
        {16, 2, ERR_RASTER_VERSION},
        {28, 4, ERR_RASTER_DAMAGED},      // tiles across not those of the width
        {36, 1024, ERR_RASTER_DAMAGED},   // tile rows of another length than the pages
        {44, 0, ERR_RASTER_DAMAGED},      // no pixel type
        {20, 1202, ERR_RASTER_DAMAGED},   // row bytes not whole pixels
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> bytes = good;
        if (c.offset < 12)
            bytes[66 + c.offset] = static_cast<unsigned char>(c.value);
        else
            putInt32(bytes.data(), 66 + c.offset, c.value);
        writeFileBytes("d.ras", bytes);
        auto store = reopen("d.ras", FALSE);
        EXPECT_EQ(takeError(), c.code) << "offset " << c.offset;
        // A refused open has to undo itself fully: no open is counted in the store or its
        // container, and no header is kept. A container left open would keep the file in use.
        EXPECT_EQ(store->viewOpenCount(), 0);
        EXPECT_EQ(store->viewContainer()->viewOpenCount(), 0);
        EXPECT_EQ(store->viewHeader(), nullptr);
    }
    // The same store opens once the file is whole again.
    writeFileBytes("d.ras", good);
    auto store = reopen("d.ras", TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    store->close(TRUE);
}

// The effective box names the valid pixels of the 300 x 200 image: one
// that reaches outside it is refused on opening, whatever int32 edges it
// holds, and a box the file would refuse is never written into it.
TEST_F(NativeRasterFile, EffectiveBoxesOutsideTheImageAreRefused)
{
    {
        auto store = makeStore("box.ras");
        store->close(FALSE);
    }
    const std::vector<unsigned char> good = fileBytes("box.ras");
    // MIN is written as a subtraction because 2147483648 does not fit an int, and its negation
    // would have a wider type.
    const int32_t MAX = 2147483647, MIN = -2147483647 - 1;
    const struct {
        BBOX box;  // top, left, right, bottom
        bool opens;
    } cases[] = {
        {BBOX(0, 0, 299, 199), true},      {BBOX(10, 20, 30, 40), true},
        {BBOX(0, 0, -1, -1), true},        {BBOX(199, 299, 299, 199), true},
        {BBOX(0, 0, 300, 199), false},     {BBOX(0, 0, 299, 200), false},
        {BBOX(-1, 0, 299, 199), false},    {BBOX(0, -1, 299, 199), false},
        {BBOX(0, 0, MAX, -1), false},      {BBOX(0, -1, MAX, 199), false},
        {BBOX(MIN, MIN, MAX, MAX), false}, {BBOX(0, MIN, MIN + 5, 10), false},
        {BBOX(MAX, MAX, 0, 0), false},
    };
    for (const auto &c : cases) {
        std::vector<unsigned char> bytes = good;
        putInt32(bytes.data(), 66 + 56, c.box.top);
        putInt32(bytes.data(), 66 + 60, c.box.left);
        putInt32(bytes.data(), 66 + 64, c.box.right);
        putInt32(bytes.data(), 66 + 68, c.box.bottom);
        writeFileBytes("box.ras", bytes);
        auto store = reopen("box.ras", TRUE);
        std::string what = std::to_string(c.box.top) + " " + std::to_string(c.box.left) + " " +
                           std::to_string(c.box.right) + " " + std::to_string(c.box.bottom);
        if (c.opens) {
            EXPECT_FALSE(errorPending()) << what << ": " << errorMessage[errorLevel];
            store->close(TRUE);
        } else {
            EXPECT_EQ(takeError(), ERR_RASTER_DAMAGED) << what;
            EXPECT_EQ(store->viewOpenCount(), 0) << what;
            EXPECT_EQ(store->viewHeader(), nullptr) << what;
        }
        resetErrorState();
    }

    writeFileBytes("box.ras", good);
    auto store = reopen("box.ras", FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The running store applies the same rule as opening does. The next box is valid and reaches
    // the header, where offset 64 holds the right edge, 7.
    store->__updateEffectiveBBox(BBOX(0, 0, MAX, -1));
    EXPECT_EQ(takeError(), ERR_RASTER_DAMAGED);
    store->__updateEffectiveBBox(BBOX(5, 6, 7, 8));
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(getInt32(store->viewHeader(), 64), 7);
    store->close(FALSE);
}

TEST_F(NativeRasterFile, AFileShorterThanItsPagesIsRefused)
{
    {
        auto store = makeStore("e.ras");
        store->close(FALSE);
    }
    std::vector<unsigned char> bytes = fileBytes("e.ras");
    // Cuts off the last page, leaving five pages in a file whose header still promises six.
    bytes.resize(bytes.size() - 65536);
    writeFileBytes("e.ras", bytes);
    auto store = reopen("e.ras", TRUE);
    EXPECT_NE(takeError(), 0);
    EXPECT_EQ(store->viewOpenCount(), 0);
}

// Walks one store through its states: closed, open for reading, also open for editing, closed
// again and soft acquired. The order matters, since each refusal depends on the state left by the
// steps before.
TEST_F(NativeRasterFile, OpeningRulesGuardThePages)
{
    {
        auto store = makeStore("f.ras");
        store->close(FALSE);
    }
    TY_PATH path = pathOf("f.ras");
    TY_RASTER_FILE store(&path);
    PAGE *page = nullptr;
    store.viewPage(0, &page);
    EXPECT_EQ(takeError(), ERR_RASTER_NOT_OPEN);

    store.open(TRUE);
    ASSERT_FALSE(errorPending());
    // Pages may be read after a read-only open, but editing needs an open for editing. Soft
    // acquiring is refused as well while the store is open in any way.
    store.editPage(0, &page);
    EXPECT_EQ(takeError(), ERR_RASTER_NOT_ACQUIRED);
    store.softAcquire(1);
    EXPECT_EQ(takeError(), ERR_RASTER_OPEN);

    // Read-only, then for editing: the container follows.
    store.open(FALSE);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(store.viewContainer()->isOpenForWriting());
    EXPECT_EQ(store.viewOpenCount(), 2);
    EXPECT_EQ(store.viewEditCount(), 1);
    // Closing the editing open returns the container to read-only, while the earlier read-only
    // open keeps it open. Only the second close releases it.
    store.close(FALSE);
    EXPECT_FALSE(store.viewContainer()->isOpenForWriting());
    EXPECT_EQ(store.viewContainer()->viewOpenCount(), 1);
    store.close(TRUE);
    EXPECT_EQ(store.viewContainer()->viewOpenCount(), 0);

    // One close too many is reported on the console and raises no error.
    store.close(TRUE);
    EXPECT_NE(console.find("File is not open"), std::string::npos);
    EXPECT_FALSE(errorPending());

    // Soft acquired: opening and the level operations are refused until the
    // last close.
    store.softAcquire(1);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(store.isSoftAcquired());
    store.open(TRUE);
    EXPECT_EQ(takeError(), ERR_RASTER_SOFT_ACQUIRED);
    store.undoAll();
    EXPECT_EQ(takeError(), ERR_RASTER_SOFT_ACQUIRED);
    // close also ends the soft acquisition, although open was never successful in this state.
    store.close(FALSE);
    EXPECT_FALSE(store.isSoftAcquired());
}

TEST_F(NativeRasterFile, RemoveDeletesTheFile)
{
    auto store = makeStore("g.ras");
    // The store is still open for editing here. Removing the storage also ends that open, so no
    // close follows, and the box becomes empty.
    store->freeStorage();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(fileBytes("g.ras").empty());
    BBOX box;
    store->viewBBox(box);
    EXPECT_TRUE(box.isEmpty());
    EXPECT_EQ(store->viewOpenCount(), 0);
}

} // namespace

namespace {

class CurrentPixelStore : public NativeRasterFile {};

TEST_F(CurrentPixelStore, EditsAreRecordedPerTile)
{
    TY_PATH path = pathOf("cur.ras");
    CURR_PIX_STORE store(&path);
    store.createDefault(300, 200, OTYPE_RGBA, 128, 128);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The array has one bit per tile. The pointer is fetched once and read again after each step,
    // so the store has to keep using the same array.
    BIT_ARRAY *edited = nullptr;
    store.viewEditedTiles(&edited);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->viewSize(), 6);
    EXPECT_FALSE(store.isChanged());

    PAGE *page = nullptr;
    store.editPage(5, &page);
    ASSERT_FALSE(errorPending());
    store.freePage(page);
    // nextSetBit searches after the given position and returns -1 if nothing follows. Starting
    // from -1 finds bit 5, and nothing after 5 shows that it is the only one.
    EXPECT_EQ(edited->nextSetBit(-1), 5);
    EXPECT_EQ(edited->nextSetBit(5), -1);
    EXPECT_TRUE(store.isChanged());

    // An undo marks the store changed and leaves the bits alone.
    store.clearChanged();
    // The changed mark and the tile bits are separate: clearChanged resets the mark, the undo sets
    // it again, and bit 5 remains set throughout.
    store.undoAll();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(store.isChanged());
    EXPECT_EQ(edited->nextSetBit(-1), 5);

    store.markAllEdited();
    EXPECT_EQ(edited->nextSetBit(-1), 0);
    store.close(FALSE);
}

TEST_F(CurrentPixelStore, AnEditOutsideTheRecordIsRefusedNotThrown)
{
    TY_PATH path = pathOf("cur2.ras");
    CURR_PIX_STORE store(&path);
    store.createDefault(300, 200, OTYPE_RGBA, 128, 128);
    ASSERT_FALSE(errorPending());
    PAGE *page = reinterpret_cast<PAGE *>(1);
    // The image has pages 0 to 5, so 6 is the first number without a tile bit. The failure has to
    // arrive through the error state, as callers of the store test that and do not expect an
    // exception.
    EXPECT_NO_THROW(store.editPage(6, &page));
    EXPECT_TRUE(errorPending());
    resetErrorState();
    store.close(FALSE);
}

} // namespace
