// The native picture file: creation, its bytes on disk, opening and
// closing, damaged headers, refused creations and the display feed.
#include <cstddef>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/os_file.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"
#include "geometry/geom_comp.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/region.h"
#include "picture/objects/rtop.h"
#include "picture/picture/picture.h"
#include "picture/libraries/picture_cache.h"
#include "picture/picture/picture_header.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/picture_test_session.h"
#include "pixels/color.h"
#include "pixels/compressed_raster.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "pixels/tile.h"
#include "platform/binary_stream.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A canvas layer stand-in that notes the tiles it is given.
struct TILE_NOTES : public REND_LAYER_CLIENT {
    // Holds one entry for each updateFromTile call, in call order. firstPixels runs parallel to
    // it, so both lists have to be cleared together before a new count starts.
    std::vector<BBOX> tiles;
    std::vector<uint32_t> firstPixels;
    // The display callbacks with empty bodies are there because the interface needs them. Only
    // updateFromTile records anything, so a picture that reached its windows by another callback
    // would leave both lists empty.
    void updateDisplay(const BBOX &, Boolean) override {}
    void updateFromTile(TILE *tile, PIX_VEC_LIST *) override
    {
        BBOX box;
        tile->viewBBox(&box);
        tiles.push_back(box);
        TILE_LAYOUT layout;
        tile->viewLayout(&layout);
        // Starts at zero so that a tile without data, or with fewer than four bytes per pixel,
        // leaves the missing bytes as 0 instead of stack contents.
        uint32_t first = 0;
        // Copies at most four bytes: a two-byte pixel fills the first two bytes of the word, and a
        // five-byte pixel loses its fifth.
        if (layout.data != nullptr)
            std::memcpy(&first, layout.data, size_t(layout.bytes_per_pixel < 4 ? layout.bytes_per_pixel : 4));
        firstPixels.push_back(first);
    }
    void noteSizeChanged() override {}
    void updateColorArray(const unsigned char *) override {}
    void setDeferredRedraw(Boolean) override {}
    void noteRendLayerGone(REND_LAYER *) override {}
    void updatePixels(TILE *, const LONG_POINT &, PixelRoutine, BlockRoutine, int32_t, const uint8_t *) override {}
    void clearToEmpty() override {}
};

// Fixture for the file tests. It owns the colours it hands out, while each test owns its pictures
// and closes them itself. The helpers assert nothing, so a test checks the error state after
// calling them.
class PictureFileTest : public ContainerTestOf<PICTURE_TEST_SESSION> {
protected:
    void SetUp() override
    {
        // Set before the base fixture is built. The tests that step a store back and forward
        // depend on there being undo levels to step through.
        undoLevels = 4;
        ContainerTestOf<PICTURE_TEST_SESSION>::SetUp();
        registerPictureTestTypes();
    }

    // A colour of the session's kind.
    COLOR *colour(float r, float g, float b)
    {
        // The colour belongs to the fixture's list as soon as it is stored there, so a test may
        // pass the returned pointer around without freeing it, and it stays valid until the
        // fixture is destroyed.
        RGB_COLOR *c = new RGB_COLOR(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        c->setRGB(r, g, b);
        colours.emplace_back(c);
        return c;
    }

    // A blank picture made and left open for editing.
    std::unique_ptr<PICTURE> blank(const char *name, uint32_t w, uint32_t h, Otype type = OTYPE_RGBA,
                                   Boolean keep = TRUE, COLOR *bg = nullptr)
    {
        // Returns the picture object even when creation fails, with the error still pending. The
        // tests for refused and failing creations rely on this to inspect what such a picture
        // holds, so the helper must not check or clear the error.
        TY_PATH path = pathOf(name);
        auto picture = std::make_unique<PICTURE>(&path);
        // Has to come before create, which lays out the file's parts: with TRUE the file gets
        // three sub-files, with FALSE only two.
        picture->setKeepsSrcInFile(keep);
        // Without a colour of its own the picture is filled with white, the value that later tests
        // read back as their untouched pixel.
        picture->create(w, h, type, 72.0f, bg != nullptr ? bg : colour(1, 1, 1));
        return picture;
    }

    // The pixel at (x, y) of a store, as its bytes.
    static Bytes pixelOf(PIX_STORE *store, int32_t x, int32_t y)
    {
        // The pixel is asked for in the store's own type, so no conversion takes place and two
        // results can be compared byte for byte.
        Otype type = 0;
        store->viewPixelType(&type);
        char *buffer = nullptr;
        // BBOX takes top, left, right, bottom, and its edges are inclusive. The pixel x = 128, y =
        // 63 is therefore BBOX(63, 128, 128, 63), a box of exactly one pixel.
        store->viewPixelBuffer(type, BBOX(y, x, x, y), &buffer, TRUE, FALSE);
        Bytes pixel;
        // A failed read leaves the buffer null and the result empty. Two failed reads would
        // compare equal, so a test that depends on the value first checks its size or the error
        // state.
        if (buffer != nullptr) {
            pixel.assign(buffer, buffer + pixBytesPerPixel[type]);
            // The buffer was allocated by the pixel store code, so it goes back through that
            // code's own function and not through a plain delete.
            PIX_STORE::deletePixelBuffer(buffer);
        }
        return pixel;
    }

    // Owns the colours made by colour() and releases them with the fixture.
    std::vector<std::unique_ptr<COLOR>> colours;
};

// The sub-file chain of a picture file: id, last flag, offset and length of
// each header from the start of the disk file.
struct LINK {
    // The offset is the value written in the header, not the position where the walk found it.
    // Keeping it apart lets a test compare the two.
    int32_t id, last, offset, length;
};
std::vector<LINK> chainOf(const Bytes &b)
{
    // Follows the headers from byte 0, going from one to the next by the length each one states. A
    // file that is no container, or is cut short, gives a shorter or empty list, so callers check
    // the count before they index.
    std::vector<LINK> links;
    size_t at = 0;
    // 66 bytes are needed because the last field read, the length, sits at 62 and takes four
    // bytes. The limit of eight links ends the walk on a damaged chain.
    while (at + 66 <= b.size() && std::memcmp(&b[at], "V787FILE", 8) == 0 && links.size() < 8) {
        LINK l{getInt16(b.data(), at + 54), getInt16(b.data(), at + 56), getInt32(b.data(), at + 58),
               getInt32(b.data(), at + 62)};
        links.push_back(l);
        // A length of zero or less cannot lead forward: zero would read the same header again, and
        // a negative one would wrap around when converted to size_t.
        if (l.last != 0 || l.length <= 0)
            break;
        at += size_t(l.length);
    }
    return links;
}

// Each blank picture is checked twice, first in memory for its thumbnail size and then, once
// closed, as raw bytes on disk for its chain of sub-files and its picture header.
TEST_F(PictureFileTest, BlankPicturesLayTheirSubFilesOutAsPlannedWithTheHeaderAndThumbnail)
{
    struct CASE {
        const char *name;
        uint32_t w, h;
        Otype type;
        Boolean keep;
        int32_t bpp;
        uint32_t thumbW, thumbH;
    };
    // The thumbnail sizes fit a whole-number reduction to at most 128 on each side, rounded up. A
    // width of 128 stays as it is, while 129 needs factor 2 and gives 65 by 32. For 300 by 20 the
    // factor is 3, giving 100 by 7, and for 40 by 257 it is also 3, giving 14 by 86.
    const CASE cases[] = {
        {"a.tsy", 129, 64, OTYPE_RGBA, TRUE, 4, 65, 32},
        {"b.tsy", 128, 64, OTYPE_RGBA, TRUE, 4, 128, 64},
        {"c.tsy", 129, 64, OTYPE_RGBA, FALSE, 4, 65, 32},
        {"d.tsy", 300, 20, OTYPE_GRAYA, TRUE, 2, 100, 7},
        {"e.tsy", 40, 257, OTYPE_CMYKA, TRUE, 5, 14, 86},
    };
    // "PICTURE", NUL-padded, then version 1; the rest of the 272 bytes zero.
    Bytes header(272, 0);
    const unsigned char head[12] = {0x50, 0x49, 0x43, 0x54, 0x55, 0x52, 0x45, 0x00, 0x01, 0x00, 0x00, 0x00};
    std::memcpy(header.data(), head, sizeof head);
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        auto picture = blank(c.name, c.w, c.h, c.type, c.keep);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(picture->isCreated());
        PIX_STORE *thumb = nullptr;
        picture->_viewThumbNail(&thumb);
        ASSERT_NE(thumb, nullptr);
        uint32_t tw = 0, th = 0;
        thumb->viewSize(&tw, &th);
        EXPECT_EQ(tw, c.thumbW);
        EXPECT_EQ(th, c.thumbH);
        // The picture is closed and destroyed before its bytes are read, so the comparison sees
        // the finished file and no open handle is left on it.
        picture->close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        picture.reset();

        const Bytes b = fileBytes(c.name);
        // The length of one raster sub-file: one byte less per pixel than bpp, plus 1024. For 129
        // by 64 at bpp 4 that is 8256 * 3 + 1024 = 25792, so the objects start at 51584 with two
        // rasters and at 25792 with one.
        const int32_t s = int32_t(c.w * c.h) * (c.bpp - 1) + 1024;
        const std::vector<LINK> chain = chainOf(b);
        // The sub-file with id 2 exists only when the source is kept in the file. The objects keep
        // id 3 either way, so ids are not positions in the chain.
        const size_t expectedLinks = c.keep ? 3 : 2;
        ASSERT_EQ(chain.size(), expectedLinks);
        EXPECT_EQ(chain[0].id, 1);
        EXPECT_EQ(chain[0].offset, 0);
        EXPECT_EQ(chain[0].length, s);
        EXPECT_EQ(chain[0].last, 0);
        if (c.keep) {
            EXPECT_EQ(chain[1].id, 2);
            EXPECT_EQ(chain[1].offset, s);
            EXPECT_EQ(chain[1].length, s);
            EXPECT_EQ(chain[1].last, 0);
        }
        // Taken from the end of the chain because its index is 2 or 1 depending on the case.
        const LINK &objects = chain.back();
        EXPECT_EQ(objects.id, 3);
        EXPECT_EQ(objects.offset, c.keep ? 2 * s : s);
        EXPECT_EQ(objects.last, 1);
        // The entity store's user area starts 142 bytes into its sub-file:
        // the object file's 20-byte header, then the picture header.
        const size_t at = size_t(objects.offset) + 142 + 20;
        // Stops here on a short file, since the iterators below would otherwise run past the end
        // of the vector.
        ASSERT_GE(b.size(), at + 272);
        EXPECT_EQ(Bytes(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + 272)), header);
        EXPECT_EQ(std::memcmp(&b[size_t(objects.offset) + 142], "PERSOBJECTFILE", 14), 0);
    }
}

// Follows one file through a light open, a full open and a second, counted open, and compares what
// it reads back with values taken before the file was closed.
TEST_F(PictureFileTest, ReopenedPictureReadsBackItsPixelsRootAndThumbnail)
{
    COLOR *teal = colour(0.0f, 0.5f, 0.75f);
    auto made = blank("p.tsy", 129, 64, OTYPE_RGBA, TRUE, teal);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *src = nullptr;
    made->viewSrcPixStore(&src);
    // The expected bytes come from the picture while it is still open, so the test does not depend
    // on how the float colour is rounded to bytes. Corner (128, 63) is the last pixel of a 129 by
    // 64 picture.
    const Bytes expected = pixelOf(src, 128, 63);
    ASSERT_EQ(expected.size(), 4u);
    // The first byte of an RGBA pixel is its opacity here, and a blank picture is fully opaque.
    EXPECT_EQ(expected[0], 255);
    made->close(TRUE);
    made.reset();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    TY_PATH path = pathOf("p.tsy");
    PICTURE picture(&path);
    // The second argument asks for the light open, which reads the header but binds no pixel
    // store. The first asks for write access.
    picture.open(FALSE, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *none = nullptr;
    picture.viewSrcPixStore(&none);
    EXPECT_EQ(none, nullptr) << "a light open binds no store";
    picture.close(FALSE);

    picture.open(TRUE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The picture is already open, so this raises the acquisition count to 2 and leaves the stores
    // of the first open in place.
    picture.open(FALSE, FALSE);
    EXPECT_EQ(picture.viewAcquisitions(), 2);
    PIX_STORE *work = nullptr, *raster = nullptr;
    picture.viewSrcPixStore(&work);
    picture.viewCurrPixStore(&raster);
    ASSERT_NE(work, nullptr);
    ASSERT_NE(raster, nullptr);
    // With the source kept in the file the two rasters are separate stores, and the loop below
    // expects the background colour in both of them.
    EXPECT_NE(work, raster);
    for (PIX_STORE *s : {work, raster}) {
        EXPECT_EQ(pixelOf(s, 0, 0), expected);
        EXPECT_EQ(pixelOf(s, 128, 63), expected);
    }
    EXPECT_EQ(picture.viewPixelType(), OTYPE_RGBA);
    int32_t w = 0, h = 0;
    picture.viewRefSize(&w, &h);
    EXPECT_EQ(w, 129);
    EXPECT_EQ(h, 64);
    BBOX replay;
    picture.viewReplayBBox(&replay);
    // The replay box has inclusive edges, so a width of 129 ends at 128. The frame shape further
    // down has its edges at 129 and 64, the size itself. Mixing the two conventions shifts an area
    // by one pixel.
    EXPECT_EQ(replay, BBOX(0, 0, 128, 63));
    int16_t sw = 0, sh = 0;
    picture.viewDimensions(&sw, &sh);
    EXPECT_EQ(sw, 129);
    EXPECT_EQ(sh, 64);
    GEOM_COMP *frame = nullptr;
    picture.viewFrameShape(&frame);
    ASSERT_NE(frame, nullptr);
    BBOX frameBox;
    frame->viewBBox(frameBox);
    EXPECT_EQ(frameBox.right, 129);
    EXPECT_EQ(frameBox.bottom, 64);
    PIX_STORE *thumb = nullptr;
    picture._viewThumbNail(&thumb);
    ASSERT_NE(thumb, nullptr);
    uint32_t tw = 0, th = 0;
    thumb->viewSize(&tw, &th);
    EXPECT_EQ(tw, 65u);
    EXPECT_EQ(th, 32u);
    float resolution = 0;
    picture.viewResolution(&resolution);
    EXPECT_EQ(resolution, 72.0f);

    // The second open only counted: the first close keeps the stores.
    picture.close(FALSE);
    // This is the second of two opens to be matched: the count falls from 2 to 1 here, and only
    // the close(TRUE) below brings it to 0 and releases the stores.
    picture.viewSrcPixStore(&work);
    EXPECT_NE(work, nullptr);
    picture.close(TRUE);
    picture.viewSrcPixStore(&work);
    EXPECT_EQ(work, nullptr);
    EXPECT_FALSE(picture.isAcquired());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

TEST_F(PictureFileTest, GreyPicturesShowEachLevelThroughTheirDisplayColours)
{
    auto picture = blank("g.tsy", 10, 10, OTYPE_GRAYA);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const unsigned char *array = nullptr;
    picture->viewDisplayColorArray(&array);
    ASSERT_NE(array, nullptr);
    // The array has four bytes per level, and bytes 1 to 3 of an entry hold the colour. Level 128
    // is found at bytes 513 to 515, each holding 128. Byte 0 of an entry is not checked.
    for (int32_t i : {0, 1, 128, 254, 255}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(array[4 * i + 1], i);
        EXPECT_EQ(array[4 * i + 2], i);
        EXPECT_EQ(array[4 * i + 3], i);
    }
    picture->close(TRUE);
    // The variable still holds the pointer from the open picture, so the null expected next shows
    // that the call writes its result even when there is nothing to show.
    picture->viewDisplayColorArray(&array);
    EXPECT_EQ(array, nullptr) << "a picture that is not open has no array to show";
    TY_PATH path = pathOf("g.tsy");
    PICTURE reopened(&path);
    reopened.open(FALSE, FALSE);
    reopened.viewDisplayColorArray(&array);
    ASSERT_NE(array, nullptr) << "reopened, it shows through its colours again";
    // Level 200 starts at byte 800, so this reads byte 802.
    EXPECT_EQ(array[4 * 200 + 2], 200);
    reopened.close(FALSE);

    auto rgb = blank("rgb.tsy", 10, 10);
    // An RGBA picture needs no translation from level to colour, so the answer is null and
    // overwrites the array pointer left from the grey picture.
    rgb->viewDisplayColorArray(&array);
    EXPECT_EQ(array, nullptr);
    rgb->close(TRUE);
    EXPECT_FALSE(errorPending());
}

// Each damage of the picture header is refused when the file opens; the
// file is left released.
TEST_F(PictureFileTest, DamagedHeadersAreRefusedWithAClearError)
{
    auto made = blank("h.tsy", 20, 10);
    made->close(TRUE);
    made.reset();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const Bytes good = fileBytes("h.tsy");
    const std::vector<LINK> chain = chainOf(good);
    ASSERT_EQ(chain.size(), 3u);
    // The picture header lies 142 + 20 bytes into the objects sub-file. For 20 by 10 pixels a
    // raster part is 200 * 3 + 1024 = 1624 bytes, so the objects start at 3248 and the header at
    // 3410.
    const size_t header = size_t(chain[2].offset) + 142 + 20;

    struct CASE {
        const char *what;
        size_t at;
        std::vector<unsigned char> bytes;
        int32_t code;
    };
    // Positions count from the start of the picture header. The version is stored low byte first
    // in bytes 8 to 11, so a 1 in byte 11 turns version 1 into 0x01000001. The name field runs
    // from byte 16 to the end of the 272-byte block, so 256 letters fill it and leave no room for
    // a terminator.
    const CASE cases[] = {
        {"magic", 0, {'P', 'I', 'C', 'T', 'U', 'R', 'X'}, ERR_NOT_PICTURE_FILE},
        {"magic without its terminator", 7, {'S'}, ERR_NOT_PICTURE_FILE},
        {"version 2", 8, {2}, ERR_PICTURE_VERSION},
        {"version 1 << 24", 11, {1}, ERR_PICTURE_VERSION},
        {"online flag 2", 12, {2}, ERR_PICTURE_HEADER},
        {"byte 13 set", 13, {1}, ERR_PICTURE_HEADER},
        {"offline flag 7", 15, {7}, ERR_PICTURE_HEADER},
        {"both flags", 12, {1, 0, 2, 1, 'x'}, ERR_PICTURE_HEADER},
        {"a copy without a name", 12, {1, 0, 2, 0}, ERR_PICTURE_HEADER},
        {"a name without its end", 16, std::vector<unsigned char>(256, 'n'), ERR_PICTURE_HEADER},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from the good bytes, so damages do not add up and the error code
        // belongs to one patch alone.
        Bytes damaged = good;
        std::copy(c.bytes.begin(), c.bytes.end(), damaged.begin() + std::ptrdiff_t(header + c.at));
        writeFileBytes("h.tsy", damaged);
        TY_PATH path = pathOf("h.tsy");
        PICTURE picture(&path);
        picture.open(TRUE, FALSE);
        EXPECT_EQ(takeError(), c.code);
        // A refused open must not leave the picture half open: no acquisition is counted and no
        // store stays bound, although the object itself lives on.
        EXPECT_FALSE(picture.isAcquired());
        PIX_STORE *work = nullptr;
        picture.viewSrcPixStore(&work);
        EXPECT_EQ(work, nullptr);
    }
    // The good bytes still open.
    writeFileBytes("h.tsy", good);
    TY_PATH path = pathOf("h.tsy");
    PICTURE picture(&path);
    picture.open(TRUE, FALSE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture.close(TRUE);
}

// A raster part whose size differs from the root's is a damaged file too.
// The four-byte inputs the fuzzing of picture files found, each a patch of
// one byte of a sound picture (three bytes of offset, low first, taken
// modulo the file's length, then the byte): the damaged file opens and is
// read through and closed, or is refused and left released, with nothing
// freed twice on the way (one of them once made the unload of a refused
// file free an object twice).
TEST_F(PictureFileTest, FuzzFoundPatchesAreReadOrRefusedAndLeaveNothingOpen)
{
    Bytes sound;
    {
        TY_PATH path = pathOf("sound.tsy");
        PICTURE picture(&path);
        // No background colour is given here, and creation has to succeed without one.
        picture.create(20, 10, OTYPE_RGBA, 72.0f, nullptr);
        // Gives the sound file a link name and a factor, so that those header fields hold real
        // values when the patches are applied.
        picture.setOfflineLink("copy.tsy", 2);
        picture.commit();
        picture.close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        sound = fileBytes("sound.tsy");
        ASSERT_FALSE(sound.empty());
    }
    const unsigned char inputs[][4] = {
        {0xca, 0x0a, 0x0f, 0x0a}, {0x0a, 0x0a, 0x58, 0x3d}, {0x0f, 0x0f, 0xf7, 0xd7}, {0x16, 0x29, 0x0f, 0x29},
    };
    for (const auto &input : inputs) {
        // The modulo keeps the position inside the file whatever its length. If the layout of the
        // sound file changes, the same inputs remain valid but strike other bytes.
        const size_t offset = (size_t(input[0]) | size_t(input[1]) << 8 | size_t(input[2]) << 16) % sound.size();
        SCOPED_TRACE("byte " + std::to_string(offset) + " := " + std::to_string(input[3]));
        Bytes damaged = sound;
        damaged[offset] = input[3];
        writeFileBytes("input.tsy", damaged);
        TY_PATH path = pathOf("input.tsy");
        PICTURE picture(&path);
        picture.open(FALSE, FALSE);
        // A refusal with any error code is accepted here. What counts is that the picture is
        // released, and the error is cleared so that it does not leak into the next input.
        if (errorPending()) {
            resetErrorState();
            EXPECT_FALSE(picture.isAcquired()) << "a refused picture is left released";
            continue;
        }
        GEOM_COMP *frame = nullptr;
        picture.viewFrameShape(&frame);
        // Damage may only show when a part is first read, so an error is allowed after each step.
        // It is cleared so that the next part is still tried, the loops below being guarded by
        // errorPending().
        resetErrorState();
        PIX_STORE *store = nullptr;
        picture._viewThumbNail(&store);
        resetErrorState();
        for (int32_t which = 0; which < 2; ++which) {
            store = nullptr;
            if (which == 0)
                picture.viewSrcPixStore(&store);
            else
                picture.viewCurrPixStore(&store);
            // Both counts stay 0 when there is no store, so the loops are skipped without a
            // separate check.
            uint32_t down = 0, across = 0;
            if (store != nullptr)
                store->viewTileCounts(&down, &across);
            // Reading stops at the first error in a store. The other store still gets its turn,
            // because the error is cleared after the loops.
            for (uint32_t row = 0; row < down && !errorPending(); ++row)
                for (uint32_t col = 0; col < across && !errorPending(); ++col) {
                    TILE *tile = nullptr;
                    store->viewTile(int32_t(row), int32_t(col), &tile);
                    // A tile is given back only if it was really obtained. After a failed viewTile
                    // there is nothing to release.
                    if (!errorPending())
                        store->releaseTile(tile);
                }
            resetErrorState();
        }
        // The close may report an error of its own on a damaged file, but the picture must count
        // as released afterwards all the same.
        picture.close(FALSE);
        resetErrorState();
        EXPECT_FALSE(picture.isAcquired());
    }
}

TEST_F(PictureFileTest, PartsThatDisagreeOnTheSizeAreRefused)
{
    auto made = blank("s.tsy", 20, 10);
    PICTURE_ROOT *root = nullptr;
    made->viewPictureRoot(&root);
    ASSERT_NE(root, nullptr);
    // Only the root's size is changed, to 21, while the rasters stay 20 pixels wide. The commit
    // writes this contradiction to disk, and the next open has to detect it.
    root->setDimensions(21, 10);
    made->commit();
    made->close(TRUE);
    made.reset();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH path = pathOf("s.tsy");
    PICTURE picture(&path);
    picture.open(TRUE, FALSE);
    EXPECT_EQ(takeError(), ERR_PICTURE_HEADER);
    EXPECT_FALSE(picture.isAcquired());
}

TEST_F(PictureFileTest, CreationNeverReplacesAFileAlreadyThere)
{
    const Bytes precious = {'k', 'e', 'e', 'p'};
    // The existing file is not a picture at all. Creation has to refuse because something is
    // there, whatever it contains, and leave its four bytes alone.
    writeFileBytes("x.tsy", precious);
    auto picture = blank("x.tsy", 20, 10);
    EXPECT_EQ(takeError(), ERR_PICTURE_FILE_EXISTS);
    EXPECT_FALSE(picture->isAcquired());
    EXPECT_EQ(fileBytes("x.tsy"), precious);
}

// Whichever write fails, a failed creation leaves no file, no open store
// and nothing listed with the scratch manager.
TEST_F(PictureFileTest, FailedCreationLeavesNothingBehind)
{
    for (const Boolean keep : {TRUE, FALSE}) {
        // n is the number of writes let through before one fails. Steps of three from 0 to 39
        // place the failure at 14 points of the creation, for both file layouts.
        for (int32_t n = 0; n < 40; n += 3) {
            SCOPED_TRACE(std::to_string(n) + (keep ? " in file" : " scratch"));
            setWriteFailureAfter(n);
            auto picture = blank("f.tsy", 129, 64, OTYPE_RGBA, keep);
            // The injected failure is switched off at once, so that the cleanup and the checks
            // below run with working writes.
            setWriteFailureAfter(-1);
            // Remembered before the error state is reset, because the reset would wipe out the
            // only sign that creation failed.
            const bool failed = errorPending();
            resetErrorState();
            // Creation may need fewer writes than n allows and then succeeds. The file must be
            // deleted in that case, since the next round creates the same name and creation
            // refuses a file that is already there.
            if (!failed) {
                picture->close(TRUE);
                picture.reset();
                deleteFile((dataFolder + "f.tsy").c_str());
                continue;
            }
            // The picture object still exists during these checks, so the cleanup has to come from
            // the failed creation itself and not from the destructor.
            EXPECT_FALSE(picture->isAcquired());
            EXPECT_FALSE(picture->isCreated());
            PIX_STORE *store = nullptr;
            picture->viewSrcPixStore(&store);
            EXPECT_EQ(store, nullptr);
            picture->viewCurrPixStore(&store);
            EXPECT_EQ(store, nullptr);
            TY_PATH path = pathOf("f.tsy");
            EXPECT_FALSE(OS_FILE::exists(&path));
            EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
        }
    }
    EXPECT_EQ(scratchFiles(), 0);
}

TEST_F(PictureFileTest, OfflineLinkNamesFitTheirFieldWithTheTerminator)
{
    auto picture = blank("o.tsy", 8, 8);
    ASSERT_FALSE(errorPending());
    unsigned char block[PICTURE_HEADER_BLOCK_BYTES];
    struct CASE {
        size_t length;
        int32_t code;
    };
    // The name field has 256 bytes including the terminator, so 255 characters are the most that
    // fit. An empty name is refused as a wrong call, with a different code from a name that is too
    // long.
    const CASE cases[] = {{1, 0}, {255, 0}, {256, ERR_PICTURE_NAME_TOO_LONG}, {1000, ERR_PICTURE_NAME_TOO_LONG},
                          {0, ERR_INVALID_INVOCATION}};
    // The last name that was accepted. A refused call must leave the header block as it was, so
    // after the lengths 256, 1000 and 0 the block still has to hold the 255 letters.
    std::string last;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.length);
        const std::string name(c.length, 'q');
        picture->setOfflineLink(name.c_str(), 3);
        EXPECT_EQ(takeError(), c.code);
        if (c.code == 0)
            last = name;
        picture->readHeaderBlock(block);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(block[PICTURE_BLOCK_HAS_COPY], 1);
        EXPECT_EQ(block[PICTURE_BLOCK_FACTOR], 3);
        EXPECT_EQ(block[PICTURE_BLOCK_IS_COPY], 0);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(block + PICTURE_BLOCK_NAME)), last);
    }
    picture->commit();
    picture->close(TRUE);
    TY_PATH path = pathOf("o.tsy");
    PICTURE again(&path);
    // A light open is enough to read the header block, as no pixels are needed.
    again.open(FALSE, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    again.readHeaderBlock(block);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(block + PICTURE_BLOCK_NAME)), last);
    EXPECT_FALSE(again.isOfflineCopy());
    again.close(FALSE);
}

TEST_F(PictureFileTest, DisplayIsFedTileByTileAndUpdatesWithoutWindowsAreQuiet)
{
    auto picture = blank("d.tsy", 300, 140, OTYPE_RGBA, TRUE, colour(1, 0, 0));
    ASSERT_FALSE(errorPending());
    PIX_STORE *src = nullptr;
    picture->viewSrcPixStore(&src);
    TILE *tile = nullptr;
    // The same tile is used for both updates below, first with no window attached and then with
    // one, so the only difference between the calls is the listener.
    src->viewTile(0, 0, &tile);
    picture->updateDisplay(tile);
    EXPECT_FALSE(errorPending()) << "no window shows the picture: nothing to do";

    TILE_NOTES notes;
    picture->addCanvasLayer(&notes);
    picture->updateDisplay(tile);
    src->releaseTile(tile);
    ASSERT_EQ(notes.tiles.size(), 1u);

    uint32_t tw = 0, th = 0;
    src->viewTileSize(&tw, &th);
    notes.tiles.clear();
    notes.firstPixels.clear();
    // A box of two by two pixels around the point where four tiles meet: it starts at the last row
    // and column of the first tile and ends at the first row and column of the next. It touches
    // each of the four tiles with one pixel.
    const BBOX wanted(int32_t(th) - 1, int32_t(tw) - 1, int32_t(tw), int32_t(th));
    picture->supplyPixels(&notes, wanted);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(notes.tiles.size(), 4u) << "a box on the corner of four tiles";
    // The pixel bytes are opacity, red, green, blue: FF FF 00 00 for opaque red. Read as a number
    // with the low byte first, that is 0x0000FFFF.
    for (uint32_t first : notes.firstPixels)
        EXPECT_EQ(first, 0x0000FFFFu) << "opaque red";
    notes.tiles.clear();
    // The box lies wholly outside the 300 by 140 picture, so no tile may be supplied and no error
    // raised.
    picture->supplyPixels(&notes, BBOX(500, 500, 600, 600));
    EXPECT_TRUE(notes.tiles.empty());
    // The notes are declared after the picture and so are destroyed before it. They have to be
    // taken off the picture first, or it would keep a pointer to a dead listener.
    picture->removeCanvasLayer(&notes);
    picture->close(TRUE);
    EXPECT_FALSE(errorPending());
}

// A store bound to a picture steps back and forth and tells the picture
// about each tile; the picture passes it to its windows without an error.
TEST_F(PictureFileTest, StoreStepsReachTheWindowsThroughThePicture)
{
    auto picture = blank("u.tsy", 64, 64);
    PIX_STORE *src = nullptr;
    picture->viewSrcPixStore(&src);
    TILE_NOTES notes;
    picture->addCanvasLayer(&notes);
    src->fillWithColor(BBOX(0, 0, 63, 63), colour(0, 0, 1), 1.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const Bytes blue = pixelOf(src, 10, 10);
    // The picture is passed in so that the store can tell it about each tile the step changes.
    src->undo(picture.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_NE(pixelOf(src, 10, 10), blue);
    // Drops what the fill and the undo reported, so that the check at the end counts tiles from
    // the redo alone.
    notes.tiles.clear();
    src->redo(picture.get());
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(pixelOf(src, 10, 10), blue);
    EXPECT_FALSE(notes.tiles.empty()) << "redo shows every page of the step";
    picture->removeCanvasLayer(&notes);
    picture->close(TRUE);
}

} // namespace

namespace {

// Save As writes the picture with its unsaved work to the new path and
// goes on there; the old file keeps its last save.
TEST_F(PictureFileTest, SaveAsMovesThePictureWithItsUnsavedWork)
{
    auto picture = blank("old.tsy", 50, 40);
    PIX_STORE *src = nullptr;
    picture->viewSrcPixStore(&src);
    const Bytes white = pixelOf(src, 5, 5);
    src->fillWithColor(BBOX(0, 0, 9, 9), colour(0, 1, 0), 1.0f);
    // The fill changes pixels only. The changed area is a record of its own in the picture, and it
    // has to be noted here for the new file to show it after reopening.
    picture->noteChangedArea(BBOX(0, 0, 9, 9));
    const Bytes green = pixelOf(src, 5, 5);
    ASSERT_NE(green, white);
    TY_PATH target = pathOf("new.tsy");
    picture->saveAs(&target, TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(picture->viewFilePath()->equals(&target));
    // After the save the picture no longer counts as newly created, because it now goes on in a
    // file that has been saved.
    EXPECT_FALSE(picture->isCreated());
    picture->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    struct CASE {
        const char *name;
        Bytes pixel;
        BBOX changed;
    };
    BBOX none;
    // The old file still holds the blank picture written at creation, with an empty changed area.
    // The fill was never committed there, so both the green pixel and the noted area belong to the
    // new file only.
    const CASE cases[] = {{"old.tsy", white, none}, {"new.tsy", green, BBOX(0, 0, 9, 9)}};
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        TY_PATH path = pathOf(c.name);
        PICTURE again(&path);
        again.open(FALSE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PIX_STORE *work = nullptr;
        again.viewSrcPixStore(&work);
        EXPECT_EQ(pixelOf(work, 5, 5), c.pixel);
        BBOX changed;
        again.viewChangedArea(&changed);
        EXPECT_EQ(changed, c.changed);
        again.close(FALSE);
    }
}

// A document saved under a new name: the file was copied there, the picture
// goes on in the copy and what it saves from then on lands there only.
TEST_F(PictureFileTest, MoveFileToGoesOnInTheCopy)
{
    auto picture = blank("old.tsy", 50, 40);
    // Committed before the copy is made, so that the bytes copied from disk are the picture's
    // current state.
    picture->commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH target = pathOf("copy.tsy");
    // The test copies the file itself: moveFileTo takes over a file that is already at the target
    // and is not asked to produce it.
    ASSERT_TRUE(std::filesystem::copy_file(pathOf("old.tsy").viewString(), target.viewString()));
    picture->moveFileTo(&target);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(picture->viewFilePath()->equals(&target));
    PIX_STORE *src = nullptr;
    picture->viewSrcPixStore(&src);
    const Bytes white = pixelOf(src, 5, 5);
    src->fillWithColor(BBOX(0, 0, 9, 9), colour(0, 1, 0), 1.0f);
    picture->noteChangedArea(BBOX(0, 0, 9, 9));
    const Bytes green = pixelOf(src, 5, 5);
    picture->commit();
    picture->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    // The fill came after the move, so it may appear only in the copy. White in the old file shows
    // that the commit did not reach back to it.
    const std::pair<const char *, Bytes> cases[] = {{"old.tsy", white}, {"copy.tsy", green}};
    for (const auto &[name, pixel] : cases) {
        SCOPED_TRACE(name);
        TY_PATH path = pathOf(name);
        PICTURE again(&path);
        again.open(FALSE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        PIX_STORE *work = nullptr;
        again.viewSrcPixStore(&work);
        EXPECT_EQ(pixelOf(work, 5, 5), pixel);
        again.close(FALSE);
    }

    // A null target is refused with an error. The picture is already closed here, and the error is
    // cleared so that the fixture ends without one pending.
    picture->moveFileTo(nullptr);
    EXPECT_TRUE(errorPending());
    resetErrorState();
}

// A picture open at the target path is never written over; a cached one
// that is closed gives way.
TEST_F(PictureFileTest, SaveAsOverAPictureOpenElsewhereIsRefused)
{
    PICTURE_CACHE *cache = nullptr;
    session->viewPictureCache(&cache);
    TY_PATH busyPath = pathOf("busy.tsy");
    PICTURE *busy = nullptr;
    Boolean is_new = FALSE;
    // The cache creates the picture for a path it does not know yet and keeps it. The test
    // therefore only borrows this pointer and never deletes it.
    cache->getByPath(&busyPath, &busy, &is_new);
    busy->create(8, 8, OTYPE_RGBA, 72.0f, colour(1, 0, 0));
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Kept so that each refused save can be shown to have left the busy file's bytes exactly as
    // they were.
    const Bytes busyBytes = fileBytes("busy.tsy");

    auto picture = blank("mine.tsy", 8, 8);
    picture->saveAs(&busyPath, TRUE);
    EXPECT_EQ(takeError(), ERR_PICTURE_OPEN_ELSEWHERE);
    const TY_PATH minePath = pathOf("mine.tsy");
    EXPECT_TRUE(picture->viewFilePath()->equals(&minePath));
    EXPECT_EQ(fileBytes("busy.tsy"), busyBytes);
    PICTURE *still = nullptr;
    // Asking the cache again must give the same object and not a new one: a refused save may not
    // push the open picture out of the cache.
    cache->getByPath(&busyPath, &still, &is_new);
    EXPECT_EQ(still, busy);
    EXPECT_FALSE(is_new);

    // Open for reading only, it holds no write lock: the cache still knows.
    busy->close(TRUE);
    busy->open(FALSE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture->saveAs(&busyPath, TRUE);
    EXPECT_EQ(takeError(), ERR_PICTURE_OPEN_ELSEWHERE);
    EXPECT_EQ(fileBytes("busy.tsy"), busyBytes);

    // With its last open closed the picture is still cached but no longer in use, so the same save
    // now goes through. The busy pointer is not used after this, because the save removes that
    // picture from the cache.
    busy->close(FALSE);
    picture->saveAs(&busyPath, TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    cache->getByPath(&busyPath, &still, &is_new);
    EXPECT_TRUE(is_new) << "the closed picture left the cache";
    picture->close(TRUE);
    EXPECT_FALSE(errorPending());
}

// Save As to a path the picture could not be opened at again (a path of
// 256 characters or more, or a name without room for the files written
// beside it while it is saved) is refused up front with the store's error
// and its reason; nothing is written and a file already there stays.  A
// path just inside the limits is saved and opens again.
TEST_F(PictureFileTest, SaveAsRefusesPathsThePictureCouldNotBeOpenedAtAgain)
{
    // Names are tried in the test's folder as the working folder, so that
    // a long name fits a short path.
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it has to be put back however the test
    // ends, and the object below sees to that.
    std::filesystem::current_path(dataFolder);
    // The folders made for the long paths all lie in this one.
    const std::string folders = dataFolder + std::string(60, 'f');
    // Restores the working folder and removes the long folders in its destructor, which also runs
    // when a failed ASSERT leaves the test early. Errors from the removal are ignored, as a
    // destructor must not throw.
    struct BACK {
        std::filesystem::path to;
        std::string made;
        ~BACK()
        {
            std::filesystem::current_path(to);
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        }
    } back{before, folders};
    // An absolute path of the given length, in folders made for it.
    const auto pathOfLength = [&](size_t length) {
        std::string path = dataFolder;
        const std::string name = "x.tsy";
        while (path.size() + name.size() < length) {
            const size_t room = length - path.size() - name.size();
            // Each folder uses up its name plus a slash. With more than 62 characters left it
            // takes 60 letters, otherwise exactly the rest. With 63 left it takes 61 and leaves 2,
            // enough for a one-letter folder, so the remainder never becomes a single character
            // that would need an empty name.
            const size_t folder = room > 62 ? 60 : room - 1;
            path += std::string(folder, 'f') + "/";
            // The cases share their first folders. Creating a folder that already exists is no
            // error, so the later and longer paths simply go deeper.
            std::filesystem::create_directory(path);
        }
        return path + name;
    };
    // Four characters of the length are used by the ending, and the rest is filled with letters.
    const auto nameOfLength = [](size_t length) { return std::string(length - 4, 'n') + ".tsy"; };
    struct CASE {
        std::string what, path;
        bool saved;
    };
    // While saving, files ending in .saving and .saving-journal stand beside the target, and the
    // longer ending has 15 characters. A name of 240 makes 255, which still fits a file name limit
    // of 255. A name of 248 makes 263 and does not, although the name alone would fit.
    const CASE cases[] = {
        {"path of 255", pathOfLength(255), true},     {"path of 256", pathOfLength(256), false},
        {"path of 317", pathOfLength(317), false},    {"name of 240", nameOfLength(240), true},
        {"name of 248", nameOfLength(248), false},    {"name of 255", nameOfLength(255), false},
    };
    const std::string older = "a file the user had here";
    const auto bytesAt = [](const std::string &path) {
        std::string bytes;
        // A file that cannot be opened gives an empty string, which differs from the older text,
        // so a missing file fails the comparison as well.
        if (FILE *f = std::fopen(path.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF)
                bytes.push_back(char(c));
            std::fclose(f);
        }
        return bytes;
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        // Checks the path helpers: the number at the end of the description must be the real
        // length, or a case could pass without testing the limit it names.
        ASSERT_EQ(c.path.size(), size_t(std::stoi(c.what.substr(c.what.rfind(' ') + 1))));
        {
            // An older file is placed at the target in every case. A refused save has to leave it
            // whole, and a successful one has to replace it.
            FILE *f = std::fopen(c.path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(older.data(), 1, older.size(), f);
            std::fclose(f);
        }
        // The picture left by the previous case has to go first, as creation refuses a path where
        // a file exists.
        deleteFile((dataFolder + "src.tsy").c_str());
        auto picture = blank("src.tsy", 20, 10);
        PIX_STORE *src = nullptr;
        picture->viewSrcPixStore(&src);
        src->fillWithColor(BBOX(0, 0, 9, 9), colour(0, 1, 0), 1.0f);
        picture->noteChangedArea(BBOX(0, 0, 9, 9));
        const Bytes green = pixelOf(src, 5, 5);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

        TY_PATH target(c.path.c_str());
        picture->saveAs(&target, TRUE);
        std::string message;
        const int32_t code = takeError(&message);
        // Neither working file may be left behind, whether the save succeeded or was refused.
        for (const char *beside : {".saving", ".saving-journal"}) {
            std::error_code ignored;
            // The form with an error code is used because the longer names may exceed what the
            // file system accepts, and the plain form would throw on that.
            EXPECT_FALSE(std::filesystem::exists(c.path + beside, ignored)) << beside;
        }
        if (c.saved) {
            EXPECT_EQ(code, 0) << message;
            EXPECT_TRUE(picture->viewFilePath()->equals(&target));
            picture->close(TRUE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            // Opening the target again is the point of the limits: a path that is accepted for
            // saving must also work for opening.
            PICTURE again(&target);
            again.open(FALSE, FALSE);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            PIX_STORE *work = nullptr;
            again.viewSrcPixStore(&work);
            EXPECT_EQ(pixelOf(work, 5, 5), green);
            again.close(FALSE);
            continue;
        }
        EXPECT_EQ(code, sm::ERR_PATH_TOO_LONG);
        // The reason stays in the message however long the path.
        EXPECT_NE(message.find("is too long"), std::string::npos) << message;
        EXPECT_EQ(bytesAt(c.path), older);
        const TY_PATH srcPath = pathOf("src.tsy");
        // A refused save leaves the picture at its old path, and the commit and close that follow
        // show it can still be saved there.
        EXPECT_TRUE(picture->viewFilePath()->equals(&srcPath));
        // The picture goes on where it was.
        picture->commit();
        picture->close(TRUE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
}

} // namespace

namespace {

TEST_F(PictureFileTest, OfflineCopyIsReducedAndBothHeadersNameTheLink)
{
    auto full = blank("full.tsy", 100, 60, OTYPE_RGBA, TRUE, colour(0, 0, 1));
    full->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH copyPath = pathOf("full.offline.tsy");
    PICTURE copy(&copyPath);
    // The source is closed at this point, so creating the copy has to open it, write the link into
    // its header and close it again. Factor 4 turns 100 by 60 into 25 by 15.
    copy.create(4, full.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_TRUE(copy.isOfflineCopy());
    int32_t w = 0, h = 0;
    copy.viewRefSize(&w, &h);
    EXPECT_EQ(w, 25);
    EXPECT_EQ(h, 15);
    unsigned char block[PICTURE_HEADER_BLOCK_BYTES];
    copy.readHeaderBlock(block);
    // The first four bytes of the block are the has-copy flag, a zero, the factor and the is-copy
    // flag. The copy has only the last flag set and carries no name, while the full picture
    // further down has only the first flag set.
    const unsigned char copyHead[4] = {0, 0, 4, 1};
    EXPECT_EQ(std::memcmp(block, copyHead, 4), 0);
    EXPECT_EQ(block[PICTURE_BLOCK_NAME], 0);
    copy.close(TRUE);
    EXPECT_FALSE(full->isAcquired()) << "the source is closed again";

    full->open(FALSE, TRUE);
    full->readHeaderBlock(block);
    const unsigned char fullHead[4] = {1, 0, 4, 0};
    EXPECT_EQ(std::memcmp(block, fullHead, 4), 0);
    // The link holds the bare file name without its folder, although the copy was created with a
    // full path.
    EXPECT_STREQ(reinterpret_cast<char *>(block + PICTURE_BLOCK_NAME), "full.offline.tsy");
    full->close(FALSE);
    EXPECT_EQ(session->viewScratchManager()->viewTmpStoreCount(), 0u);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

TEST_F(PictureFileTest, OfflineCopyOfAModifiedSourceIsRefused)
{
    auto full = blank("src.tsy", 40, 20);
    full->noteChangedArea(BBOX(0, 0, 3, 3));
    // Flushing is not committing: the change is still unsaved as far as the picture is concerned,
    // and that is the state in which an offline copy has to be refused.
    full->flush();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    TY_PATH copyPath = pathOf("src.copy.tsy");
    PICTURE copy(&copyPath);
    copy.create(2, full.get());
    EXPECT_EQ(takeError(), ERR_PICTURE_MODIFIED);
    EXPECT_FALSE(copy.isAcquired());
    EXPECT_FALSE(OS_FILE::exists(&copyPath));
    // The source was open before the attempt. The refusal must give back only what it acquired
    // itself, so the count stays at 1 and the source can still be committed below.
    EXPECT_EQ(full->viewAcquisitions(), 1) << "the source's own open stays";
    full->commit();
    full->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    EXPECT_FALSE(full->isAcquired());
}

} // namespace

namespace {

TEST_F(PictureFileTest, ReducedCopyIsRemadeForEachCallAndGoesWithTheStores)
{
    auto picture = blank("r.tsy", 50, 20);
    PIX_STORE *view = nullptr;
    picture->viewReducedSrcStore(&view);
    PIX_STORE *src = nullptr;
    picture->viewSrcPixStore(&src);
    // Until a reduced copy exists the picture answers with its work store, so callers get a usable
    // store either way and must not assume it is reduced.
    EXPECT_EQ(view, src) << "no reduced copy yet";
    SCRATCH_MANAGER *manager = session->viewScratchManager();
    struct CASE {
        int32_t factor;
        uint32_t w, h;
        bool sameStore;
    };
    // From 50 by 20, factor 2 gives 25 by 10 and factor 5 gives 10 by 4. Asking for factor 2 twice
    // has to reuse the same store.
    const CASE cases[] = {{2, 25, 10, false}, {2, 25, 10, true}, {5, 10, 4, false}};
    PIX_STORE *last = nullptr;
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.factor);
        PIX_STORE *reduced = nullptr;
        picture->makeReducedCopy(c.factor, &reduced);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(reduced, nullptr);
        uint32_t w = 0, h = 0;
        reduced->viewSize(&w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        // Only reuse is checked. A different address is not demanded for a new factor, since a new
        // store may happen to be allocated where the old one was.
        if (c.sameStore) {
            EXPECT_EQ(reduced, last);
        }
        picture->viewReducedSrcStore(&view);
        EXPECT_EQ(view, reduced);
        // There is never more than one reduced copy: a new factor replaces the earlier store, so a
        // pointer from a previous call must not be used after the factor changes.
        EXPECT_EQ(manager->viewTmpStoreCount(), 1u);
        last = reduced;
    }
    picture->close(TRUE);
    // Closing the picture returns the reduced copy to the scratch manager, even though the picture
    // object still exists.
    EXPECT_EQ(manager->viewTmpStoreCount(), 0u);
    EXPECT_EQ(scratchFiles(), 0);
    EXPECT_FALSE(errorPending());
}

} // namespace

namespace {

// A reduction that fails part-way keeps no half-filled copy: the picture
// answers its work store again and the scratch store goes back.
TEST_F(PictureFileTest, AFailedReducedCopyLeavesNoCopy)
{
    auto picture = blank("rf.tsy", 300, 200);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *src = nullptr;
    picture->viewSrcPixStore(&src);
    SCRATCH_MANAGER *manager = session->viewScratchManager();
    int failures = 0;
    // Lets one more write through in each round until the reduction succeeds, so the failure
    // strikes at each write in turn. A failed round leaves no copy, so the next one starts afresh.
    // The limit of 200 only bounds the loop.
    for (int32_t writes = 0; writes < 200; ++writes) {
        SCOPED_TRACE(writes);
        setWriteFailureAfter(writes);
        PIX_STORE *reduced = nullptr;
        picture->makeReducedCopy(2, &reduced);
        setWriteFailureAfter(-1);
        if (!errorPending()) {
            ASSERT_NE(reduced, nullptr);
            break;
        }
        ++failures;
        resetErrorState();
        EXPECT_EQ(reduced, nullptr);
        PIX_STORE *view = nullptr;
        picture->viewReducedSrcStore(&view);
        EXPECT_EQ(view, src);
        EXPECT_EQ(manager->viewTmpStoreCount(), 0u);
    }
    // Without this the test would also pass if the very first round succeeded and no failure had
    // been tried.
    EXPECT_GT(failures, 0);
    picture->close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace

namespace {

TEST_F(PictureFileTest, RegionMaskStoreIsMadeOnceInTheWorkStoresTiles)
{
    auto picture = blank("m.tsy", 300, 140);
    PIX_STORE *mask = nullptr;
    // The first call makes the mask store. The second call passes the other flag value and must
    // still return the same store.
    picture->viewRegMaskPixStore(&mask, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(mask, nullptr);
    Otype type = 0;
    mask->viewPixelType(&type);
    EXPECT_EQ(type, OTYPE_MASK);
    uint32_t w = 0, h = 0, tw = 0, th = 0, swt = 0, sht = 0;
    mask->viewSize(&w, &h);
    mask->viewTileSize(&tw, &th);
    PIX_STORE *src = nullptr;
    picture->viewSrcPixStore(&src);
    src->viewTileSize(&swt, &sht);
    EXPECT_EQ(w, 300u);
    EXPECT_EQ(h, 140u);
    // The mask has to share the tile size of the work store, so that one tile index covers the
    // same pixels in both.
    EXPECT_EQ(tw, swt);
    EXPECT_EQ(th, sht);
    PIX_STORE *again = nullptr;
    picture->viewRegMaskPixStore(&again, TRUE);
    EXPECT_EQ(again, mask);
    picture->close(TRUE);
    EXPECT_FALSE(errorPending());
}

} // namespace

namespace {

// The first full open reads whether the picture has operations: a second
// op layer is enough.
TEST_F(PictureFileTest, FirstOpenTellsWhetherThePictureHasOperations)
{
    auto made = blank("ops.tsy", 20, 10);
    made->close(TRUE);
    made.reset();
    TY_PATH path = pathOf("ops.tsy");
    {
        // The inner block destroys this picture before the file is opened again, so the answer
        // checked at the end is read from disk by a new object.
        PICTURE picture(&path);
        picture.open(TRUE, FALSE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(picture.isBaseLayerEmpty());
        EXPECT_FALSE(picture.hasOperations());
        OP_LAYER_LIST *layers = nullptr;
        viewCurrOpLayerList(&picture, &layers);
        ASSERT_NE(layers, nullptr);
        // The added layer has no graphics in it. Its presence alone makes hasOperations() true,
        // while the base layer still counts as empty. The box is inclusive, so 19 and 9 cover the
        // 20 by 10 picture.
        layers->addAtEnd(new OP_LAYER(OTYPE_RGBA, BBOX(0, 0, 19, 9), OP_LAYER::newArgs()));
        picture.commit();
        picture.close(TRUE);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    PICTURE picture(&path);
    picture.open(FALSE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_TRUE(picture.isBaseLayerEmpty());
    EXPECT_TRUE(picture.hasOperations());
    picture.close(FALSE);
}

} // namespace

namespace {

// New graphics join the current op layer, which owns them; they are there
// after a save and reopen, and the picture then has operations.
TEST_F(PictureFileTest, NewGraphicsJoinTheCurrentOpLayer)
{
    auto picture = blank("gr.tsy", 40, 30);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(picture.get(), &layer);
    ASSERT_NE(layer, nullptr);
    RTOP *rtop = nullptr;
    picture->addRtop(&rtop);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(rtop, nullptr);
    // Reference 1 of a graphic is the op layer that owns it, for a paint graphic as well as for a
    // lens.
    EXPECT_EQ(rtop->viewRef(1), layer);
    LENS *lens = nullptr;
    picture->addLens(new REGION(new PIC_TEST_SHAPE(FLOAT_BBOX(2, 2, 9, 9)), REGION::newArgs()), &lens);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_NE(lens, nullptr);
    EXPECT_EQ(lens->viewRef(1), layer);
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    layer->viewGraphicList(&graphics);
    layer->viewLensList(&lenses);
    // The lens is counted in both lists, since it is a graphic too: two graphics in all, one of
    // them a lens.
    EXPECT_EQ(graphics->viewCount(), 2);
    EXPECT_EQ(lenses->viewCount(), 1);
    // Adding nothing is refused as a wrong call, and the count checked next shows that the list
    // was not touched.
    picture->addGraphic(nullptr);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(graphics->viewCount(), 2);
    picture->commit();
    picture->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    picture->open(FALSE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_FALSE(picture->isBaseLayerEmpty());
    EXPECT_TRUE(picture->hasOperations());
    // The layer and its lists are fetched again, because the pointers from before the close belong
    // to the earlier open.
    viewCurrOpLayer(picture.get(), &layer);
    layer->viewGraphicList(&graphics);
    EXPECT_EQ(graphics->viewCount(), 2);
    picture->close(FALSE);
}

} // namespace

namespace {

// The picture box and the changed area are two fields of the root: setting
// the box leaves the union of the damage alone, and both come back from
// the saved file.
TEST_F(PictureFileTest, PictureBoxAndChangedAreaSurviveASaveApart)
{
    auto picture = blank("boxes.tsy", 40, 30);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    picture->noteChangedArea(BBOX(2, 3, 9, 7));
    // Set between the two damage notes, so that a setter which also touched the changed area would
    // spoil the union. The box may be larger than the picture: it covers 64 by 32, and the picture
    // is 40 by 30.
    setPictureBBox(picture.get(), BBOX(0, 0, 63, 31));
    picture->noteChangedArea(BBOX(5, 1, 6, 12));
    picture->commit();
    picture->close(TRUE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    picture->open(FALSE, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BBOX box;
    viewPictureBBox(picture.get(), box);
    EXPECT_EQ(box, BBOX(0, 0, 63, 31));
    BBOX changed;
    picture->viewChangedArea(&changed);
    // The union takes the smaller top and left and the larger right and bottom: (2, 3, 9, 7) with
    // (5, 1, 6, 12) gives (2, 1, 9, 12).
    EXPECT_EQ(changed, BBOX(2, 1, 9, 12));
    picture->close(FALSE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
