/*
 * Tests a raster that holds its picture as one page, compresses it on commit and decodes it when a
 * page is viewed after loading. makeThumbnail paints and commits such a raster and leaves the
 * exact painted bytes in original. storeAndReload then writes it to the in-memory file, unloads it
 * and loads it anew, so the pixels compared come from the stored data. original holds only the
 * latest thumbnail, so it can be compared only with the raster made last. A page is given back
 * with freePage before the raster is committed or unloaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/persd_array.h"
#include "pixels/scratch_manager.h"
#include "foundation/tests/mem_pers_file.h"
#include "pixels/tests/pixel_test_session.h"
#include "kernels/otype.h"
#include "pixels/compressed_raster.h"

namespace {

class CompressedRaster : public PixelPageSessionTest {
protected:
    // A thumbnail of w x h pixels, one tile, painted with a smooth picture
    // and committed.
    COMPRESSED_RASTER *makeThumbnail(int32_t w, int32_t h, Otype type)
    {
        // Tests that never store the raster delete it themselves. Once it is stored, they leave it
        // to the file and stop using the pointer after unloadObjects.
        auto *raster = new COMPRESSED_RASTER(COMPRESSED_RASTER::newArgs());
        // The tile has the size of the picture, which is what makes the raster a single page; a
        // smaller tile is refused.
        raster->createDefault(uint32_t(w), uint32_t(h), type, uint32_t(w), uint32_t(h));
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        PAGE *page = nullptr;
        raster->editPage(0, &page);
        EXPECT_FALSE(errorPending());
        int32_t bpp = pixBytesPerPixel[type];
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                unsigned char *p = page->data + (size_t(y) * w + x) * bpp;
                p[0] = 255;
                for (int32_t c = 1; c < bpp; ++c)
                    p[c] = static_cast<unsigned char>(30 + (x * 160) / w + (y * 40) / h + c * 9);
            }
        // Copied while the page is still held, and before commit compresses it, so these are the
        // painted bytes and not decoded ones.
        original.assign(page->data, page->data + size_t(w) * h * bpp);
        raster->freePage(page);
        raster->commit();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return raster;
    }

    // Stores the raster in the file, unloads everything and loads it again.
    COMPRESSED_RASTER *storeAndReload(COMPRESSED_RASTER *raster)
    {
        raster->storeTree(&file);
        // Read after storing and before unloading, since raster must not be touched once the file
        // has dropped its objects.
        int32_t id = raster->viewObjectId();
        file.unloadObjects();
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        // Gives null both when nothing was loaded and when the object is of another class, so
        // callers check the result before using it.
        return dynamic_cast<COMPRESSED_RASTER *>(object);
    }

    // Peak signal-to-noise ratio in decibels over the colour channels, 10 x log10(255² / mean
    // squared error). The 30 dB asked for below means a mean squared error under about 65, or
    // roughly 8 levels per channel. Identical pictures would divide by zero, so they return 99.
    double psnrOf(const unsigned char *back, int32_t bpp)
    {
        double sum = 0;
        size_t n = 0;
        for (size_t i = 0; i < original.size(); ++i) {
            // Skips alpha, byte 0 of each pixel. It is 255 throughout, and counting its zero error
            // would flatter the figure.
            if (i % size_t(bpp) == 0)
                continue;
            double d = double(original[i]) - double(back[i]);
            sum += d * d;
            ++n;
        }
        return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
    }

    MEM_PERS_FILE file;
    std::vector<unsigned char> original;
};

TEST_F(CompressedRaster, ThumbnailRoundTripWithinThirtyDecibels)
{
    for (Otype type : {OTYPE_RGBA, OTYPE_GRAYA, OTYPE_CMYKA}) {
        COMPRESSED_RASTER *raster = makeThumbnail(128, 96, type);
        EXPECT_EQ(raster->viewCompressMethod(), 1);
        int32_t size = raster->viewCompressedSize();
        // The size is that of the padded array in whole 1024-byte steps, not the exact length of
        // the stream.
        EXPECT_EQ(size % 1024, 0);
        ASSERT_NE(raster->viewDataArray(), nullptr);
        EXPECT_EQ(raster->viewDataArray()->viewElementCount(), size);

        COMPRESSED_RASTER *again = storeAndReload(raster);
        ASSERT_NE(again, nullptr) << errorMessage[errorLevel];
        // Loading alone does not acquire the raster; the viewPage below has to bring the pixels
        // in.
        EXPECT_FALSE(again->isAcquired());
        PAGE *page = nullptr;
        again->viewPage(3, &page);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        int32_t bpp = pixBytesPerPixel[type];
        EXPECT_GT(psnrOf(page->data, bpp), 30.0) << type;
        // Alpha must come back exactly, although the colours may lose some precision.
        for (size_t i = 0; i < original.size(); i += size_t(bpp))
            ASSERT_EQ(page->data[i], 255) << type << " " << i;
        // Every page number is the one page.
        PAGE *same = nullptr;
        again->viewPage(0, &same);
        EXPECT_EQ(same, page);
        // Both views returned the same page, yet each one needs its own freePage.
        again->freePage(same);
        again->freePage(page);
        file.unloadObjects();
    }
}

TEST_F(CompressedRaster, TinyImageIsKeptRawForGood)
{
    COMPRESSED_RASTER *raster = makeThumbnail(3, 2, OTYPE_RGBA);
    EXPECT_EQ(raster->viewCompressMethod(), 0);
    // 3 x 2 pixels of 4 bytes make 24, so raw data is not padded to 1024 as a compressed stream
    // is.
    EXPECT_EQ(raster->viewCompressedSize(), 24);
    COMPRESSED_RASTER *again = storeAndReload(raster);
    ASSERT_NE(again, nullptr);
    PAGE *page = nullptr;
    again->viewPage(0, &page);
    ASSERT_FALSE(errorPending());
    // Raw storage loses nothing, so the bytes are compared exactly instead of by decibels.
    EXPECT_EQ(std::vector<unsigned char>(page->data, page->data + 24), original);
    again->freePage(page);
}

TEST_F(CompressedRaster, ASmallerStreamKeepsTheArrayAndZeroesItsTail)
{
    COMPRESSED_RASTER *raster = makeThumbnail(128, 96, OTYPE_RGBA);
    int32_t first = raster->viewCompressedSize();
    // A flat picture compresses to far less.
    PAGE *page = nullptr;
    raster->editPage(0, &page);
    for (int32_t i = 0; i < 128 * 96 * 4; ++i)
        page->data[i] = i % 4 == 0 ? 255 : 128;
    raster->freePage(page);
    raster->commit();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(raster->viewCompressedSize(), first);
    const unsigned char *data = raster->viewDataArray()->viewData();
    // The shorter stream leaves room at the end of the array, where bytes of the earlier, longer
    // one would remain if they were not cleared.
    EXPECT_EQ(data[first - 1], 0);
    delete raster;
}

// Without a raster manager a copy is a simple scratch store of the session
// holding the thumbnail's pixels, open for editing.
TEST_F(CompressedRaster, CopiesWithoutAManagerAreScratchStores)
{
    // A picture this small is kept raw, so the copies can be compared with original byte for byte.
    COMPRESSED_RASTER *raster = makeThumbnail(3, 2, OTYPE_RGBA);
    SCRATCH_MANAGER *manager = session->viewScratchManager();
    ASSERT_NE(manager, nullptr);
    // Leaving the manager out and passing a null one must lead to the same kind of store.
    for (bool withNullManager : {false, true}) {
        SCOPED_TRACE(withNullManager ? "null manager" : "no manager");
        PIX_STORE *copy = nullptr;
        if (withNullManager)
            raster->duplicate(static_cast<OP_RASTER_MGR *>(nullptr), &copy);
        else
            raster->duplicate(&copy);
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isSimpleStore());
        EXPECT_TRUE(copy->isAcquired());
        EXPECT_TRUE(manager->isListed(copy));
        PAGE *page = nullptr;
        copy->viewPage(0, &page);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(std::vector<unsigned char>(page->data, page->data + 24), original);
        copy->freePage(page);
    }
    // Only the source is deleted here; the copies are left to the scratch manager that lists them.
    delete raster;
}

// Stored records that cannot be served are refused, and a page that could
// not be decoded is not kept.
TEST_F(CompressedRaster, DamagedStoredRastersAreRefused)
{
    COMPRESSED_RASTER *raster = makeThumbnail(64, 48, OTYPE_RGBA);
    raster->storeTree(&file);
    int32_t id = raster->viewObjectId();
    int32_t array_id = raster->viewDataArray()->viewObjectId();
    file.unloadObjects();
    // Copies by value: the cases overwrite the records in file.entities, and these put both back
    // before each one.
    const MEM_PERS_FILE::ENTITY good = file.entities[id];
    const MEM_PERS_FILE::ENTITY good_array = file.entities[array_id];

    // Body offsets here count from the first stored byte (body offset 4).
    const struct {
        int32_t offset;
        int32_t value;
        // Tells whether the damage shows from the record alone or only when a page is viewed. The
        // good record is 64 x 48 RGBA with rows of 256 bytes, so a row of 255 or a tile height of
        // 96 contradicts it at load.
        bool refusedOnLoad;
    } cases[] = {
        {24, 96, true},       // tile height not the height
        {12, 255, true},      // width in bytes not whole pixels
        {28, 3, true},        // bytes per pixel not the type's
        {56, 7, true},        // no such method
        {60, -1, true},       // negative array size
        {60, 1 << 30, false}, // the array is shorter than the record says
        {16, 24, false},      // a consistent record of another image: the stream disagrees
    };
    for (const auto &c : cases) {
        file.entities[id] = good;
        file.entities[array_id] = good_array;
        putInt32(file.entities[id].data.data(), c.offset, c.value);
        // Height and tile height have to change together. With the height alone changed, the
        // record would contradict itself and be refused on load, before the stream is ever
        // compared with it.
        if (c.offset == 16)
            putInt32(file.entities[id].data.data(), 24, c.value); // tile height follows
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        if (c.refusedOnLoad) {
            EXPECT_TRUE(errorPending()) << c.offset;
            resetErrorState();
            file.unloadObjects();
            continue;
        }
        ASSERT_FALSE(errorPending()) << c.offset << " " << errorMessage[errorLevel];
        auto *loaded = dynamic_cast<COMPRESSED_RASTER *>(object);
        ASSERT_NE(loaded, nullptr);
        PAGE *page = nullptr;
        loaded->viewPage(0, &page);
        EXPECT_TRUE(errorPending()) << c.offset;
        // A failed view must leave the caller without a page, so there is nothing to free on this
        // path.
        EXPECT_EQ(page, nullptr);
        resetErrorState();
        EXPECT_FALSE(loaded->isAcquired());
        file.unloadObjects();
    }

    // A damaged stream is a codec failure, not a crash.
    file.entities[id] = good;
    file.entities[array_id] = good_array;
    std::vector<unsigned char> &bytes = file.entities[array_id].data;
    // Subtracting from 0xFF changes every byte it touches, whereas a fixed filler could match some
    // of them. The size test keeps the loop inside a shorter array.
    for (size_t i = 300; i < 600 && i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(0xFF - bytes[i]);
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    // The record is intact, so loading succeeds and the damage shows only when viewPage decodes
    // the stream.
    ASSERT_FALSE(errorPending());
    PAGE *page = nullptr;
    static_cast<COMPRESSED_RASTER *>(object)->viewPage(0, &page);
    EXPECT_EQ(errorCode[errorLevel], ERR_COMPRESS_LIBRARY);
    resetErrorState();
}

TEST_F(CompressedRaster, CodecTakesOnlyItsPixelTypes)
{
    COMPRESSED_RASTER raster(COMPRESSED_RASTER::newArgs());
    raster.createDefault(16, 16, OTYPE_MASK, 16, 16);
    ASSERT_FALSE(errorPending());
    // A mask raster can be created; it is the codec's colour type lookup that turns it down, with
    // 0 and a pending error.
    EXPECT_EQ(raster.colorType(), 0);
    EXPECT_EQ(errorCode[errorLevel], ERR_COMPRESS_PIXEL_TYPE);
    resetErrorState();
    // A tile smaller than the image would not be the one page.
    COMPRESSED_RASTER tiled(COMPRESSED_RASTER::newArgs());
    tiled.createDefault(200, 100, OTYPE_RGBA, 128, 100);
    EXPECT_EQ(errorCode[errorLevel], ERR_INVALID_INVOCATION);
}

} // namespace
