// A picture made from a foreign file through the file base: its pixel kind
// chooses the picture type, its tiles fill the picture, the regions made
// from its paths become the picture's lenses, and a deferred picture lets
// the file go once it has read it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/os_file.h"
#include "formats/foreign_raster_file.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/objects/region.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "picture/libraries/typed_lists.h"
#include "pixels/pix_store.h"

namespace {

// A grey file (pixel kind 8) whose pixel (x, y) is x + 2y, with one path.
class GREY_FILE : public FOREIGN_RASTER_FILE {
public:
    GREY_FILE(uint32_t w, uint32_t h, int *deletes) : deletes(deletes)
    {
        width = w;
        height = h;
        // One named region goes in, so the test below can expect exactly one lens, and it must
        // carry the name given here.
        pathRegions.push_back(
            {std::make_unique<REGION>(new PIC_TEST_SHAPE(FLOAT_BBOX(1, 2, 8, 9)), REGION::newArgs()), "Outline"});
    }
    // Counts destructions through the caller's pointer, so the counter must outlive the file.
    ~GREY_FILE() override { ++*deletes; }
    void validate(Boolean *valid) override
    {
        // The base runs first and the pixel kind is set after it, whatever validity the base
        // reported; a file without a size therefore stays invalid.
        FOREIGN_RASTER_FILE::validate(valid);
        fileKind = 8;
    }
    void viewTile(char *tile) override
    {
        // currentTile counts from 1, row by row. With two tile columns, tile 3 gives n = 2, so
        // left is 0 and top is one tileHeight. The whole tile is filled, even where it reaches
        // past the picture's edge.
        const int32_t n = currentTile - 1;
        const int32_t left = (n % tileColumns) * int32_t(tileWidth), top = (n / tileColumns) * int32_t(tileHeight);
        for (uint32_t y = 0; y < tileHeight; ++y)
            for (uint32_t x = 0; x < tileWidth; ++x) {
                // Steps by pixelBytes but writes two bytes, opacity and then grey, so pixelBytes
                // must be at least 2.
                char *pixel = tile + (y * tileWidth + x) * pixelBytes;
                pixel[0] = char(255);
                pixel[1] = char(greyAt(left + int32_t(x), top + int32_t(y)));
            }
    }
    // The sum wraps at 256: pixel (149, 139) gives 149 + 278 = 427, stored as 171.
    static uint8_t greyAt(int32_t x, int32_t y) { return uint8_t(x + 2 * y); }

private:
    int *deletes;
};

class PictureFromForeignFile : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        undoLevels = 4;
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }
};

TEST_F(PictureFromForeignFile, GreyFilesMakeGreyPicturesWithTheirPathsAsLenses)
{
    for (const Boolean deferred : {FALSE, TRUE}) {
        SCOPED_TRACE(deferred ? "deferred" : "now");
        // Declared ahead of the file, whose destructor writes to it.
        int deletes = 0;
        const std::string name = deferred ? "later.tsy" : "now.tsy";
        TY_PATH path = pathOf(name.c_str());
        PICTURE picture(&path);
        auto file = std::make_unique<GREY_FILE>(150, 140, &deletes);
        picture.create(file.get(), deferred);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(picture.viewPixelType(), OTYPE_GRAYA);
        if (deferred) {
            (void)file.release();
            // The test gave up its ownership just above because reading the deferred file deletes
            // it; keeping the unique_ptr would delete it twice.
            EXPECT_TRUE(picture.readDeferredFile());
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            EXPECT_EQ(deletes, 1);
        }
        PIX_STORE *work = nullptr;
        picture.viewSrcPixStore(&work);
        ASSERT_NE(work, nullptr);
        // The picture is 150 by 140, so (149, 139) is its last pixel.
        for (const auto &[x, y] : {std::pair{0, 0}, std::pair{149, 0}, std::pair{128, 128}, std::pair{149, 139}}) {
            char *pixel = nullptr;
            // A box whose opposite edges are equal covers one pixel. The buffer handed back is
            // released in each round.
            work->viewPixelBuffer(OTYPE_GRAYA, BBOX(y, x, x, y), &pixel, TRUE, FALSE);
            ASSERT_NE(pixel, nullptr);
            EXPECT_EQ(uint8_t(pixel[0]), 255);
            EXPECT_EQ(uint8_t(pixel[1]), GREY_FILE::greyAt(x, y)) << x << ", " << y;
            PIX_STORE::deletePixelBuffer(pixel);
        }
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(&picture, &layer);
        ASSERT_NE(layer, nullptr);
        LENS_LIST *lenses = nullptr;
        layer->viewLensList(&lenses);
        ASSERT_EQ(lenses->viewCount(), 1);
        LENS *lens = nullptr;
        lenses->viewAt(0, &lens);
        char lensName[32] = {};
        lens->viewObjectName(lensName);
        EXPECT_STREQ(lensName, "Outline");
        picture.close(TRUE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        // Undeferred, the unique_ptr still holds the file, so nothing has been deleted yet.
        // Deferred, the count stays at 1, so closing did not delete it again.
        EXPECT_EQ(deletes, deferred ? 1 : 0);
    }
}

// The base knows a file only by its size: a file without one is not valid
// and makes nothing.
TEST_F(PictureFromForeignFile, AFileWithoutASizeIsNotValid)
{
    int deletes = 0;
    TY_PATH path = pathOf("none.tsy");
    PICTURE picture(&path);
    GREY_FILE file(0, 10, &deletes);
    // Starts TRUE so that only create can make it FALSE. The refusal comes through this flag, with
    // no error pending.
    Boolean ok = TRUE;
    picture.create(&file, FALSE, &ok);
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(OS_FILE::exists(&path));
}

} // namespace
