/*
 * Drives TEXTURE from stored record to weakened pixels. The record tests write bodies or raw
 * entities to a MEM_PERS_FILE, unload, and read them back, while the image tests build one-byte
 * images and compare them pixel by pixel with the source. In the attenuation tests the image goes
 * into reference 1, target box and pixel type follow, and pixel loads run between acquire and
 * release, changing the pixels in place. Expected values are computed in the tests from the same
 * byte functions that filled the images. Error slots, the vector limit and the installed host are
 * shared state, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "picture/tests/grey_source.h"
#include "picture/tests/quiet_picture_effect.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/tests/library_file_test.h"
#include "foundation/bbox.h"
#include "kernels/otype.h"
#include "kernels/vector_paths.h"
#include "picture/libraries/texture.h"
#include "foundation/op_raster_mgr.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/raster_file.h"
#include "pixels/tile.h"

namespace {

// Adds nothing to its base but a suite name; TextureStores below extends it with an installed
// host.
class Texture : public LibraryFileTest {};

TEST_F(Texture, NamesLieAtTheirOffsetsAndSurviveTheFile)
{
    // The file is declared before the objects that refer to it, so it outlives them when the test
    // ends.
    MEM_PERS_FILE file;
    TEXTURE *texture = new TEXTURE("Canvas", "Papers", TEXTURE::newArgs());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const unsigned char *body = texture->viewBody();
    // The name starts at byte 4 of the body and the library name at byte 67, which leaves 63 bytes
    // for the first and 65 for the second, terminators included.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(body + 4)), "Canvas");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(body + 67)), "Papers");
    // The rest of each field must be zero, not just the terminator: "Canvas" takes bytes 4 to 9,
    // so 10 to 66 are checked. Leftover memory would otherwise end up in the stored record.
    for (int i = 4 + 6; i < 67; ++i)
        ASSERT_EQ(body[i], 0) << i;
    for (int i = 67 + 6; i < 132; ++i)
        ASSERT_EQ(body[i], 0) << i;
    // 4 leading bytes + 63 for the name + 65 for the library name = 132. The two references are
    // the image and the second image.
    EXPECT_EQ(texture->viewBodyBytes(), 132);
    EXPECT_EQ(texture->viewAllRefCount(), 2);

    texture->storeTree(&file);
    // The id is taken before unloading, since from then on the record is reached through the file
    // and the old pointer is not used again.
    int32_t id = texture->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TEXTURE *read = dynamic_cast<TEXTURE *>(object);
    ASSERT_NE(read, nullptr);
    // One buffer serves both names, so it is sized for the longer library name and its terminator.
    char name[TEXTURE_LIB_NAME_BYTES + 1];
    read->viewName(name);
    EXPECT_STREQ(name, "Canvas");
    read->viewLibraryName(name);
    EXPECT_STREQ(name, "Papers");
    EXPECT_EQ(read->viewImage(), nullptr);
    file.unloadObjects();
}

TEST_F(Texture, NamesLongerThanTheirFieldsAreRefused)
{
    const struct {
        size_t nameLength;
        size_t libraryLength;
        // The limits are the field sizes less one terminator: 63 - 1 = 62 for the name and 65 - 1
        // = 64 for the library name. Two cases sit exactly one byte over, and empty names are
        // accepted.
        bool fits;
    } cases[] = {{62, 64, true}, {63, 0, false}, {1, 65, false}, {0, 0, true}};
    MEM_PERS_FILE file;
    OP_RASTER_MGR mgr(&file);
    RASTER_FILE *source = makeGreySource(8, 8);
    for (const auto &c : cases) {
        std::string name(c.nameLength, 'n'), library(c.libraryLength, 'l');
        // The constructor has no return value, so a refusal shows only as a pending error. It is
        // reset before the second half of the loop, which would otherwise start with that error
        // still standing.
        TEXTURE built(name.c_str(), library.c_str(), TEXTURE::newArgs());
        EXPECT_EQ(errorPending() != 0, !c.fits) << c.nameLength << " " << c.libraryLength;
        resetErrorState();

        TEXTURE made(TEXTURE::newArgs());
        // The box is inclusive, so 0 to 7 covers the whole 8 x 8 source and a refusal can only
        // come from the names.
        made.createFrom(source, BBOX(0, 0, 7, 7), &mgr, name.data(), library.data());
        if (!c.fits) {
            EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
            // Refused before anything was made.
            EXPECT_EQ(made.viewImage(), nullptr);
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        char out[TEXTURE_LIB_NAME_BYTES + 1];
        made.viewName(out);
        EXPECT_EQ(std::string(out), name);
        made.viewLibraryName(out);
        EXPECT_EQ(std::string(out), library);
    }
    // A later library name follows the same rule and keeps the name.
    TEXTURE renamed("Bark", "Woods", TEXTURE::newArgs());
    // Holds the last accepted library name. Over the cases it goes from "Woods" to 64 letters,
    // then to empty, stays empty when 65 letters are refused, and is set to empty once more.
    std::string kept = "Woods";
    for (const auto &c : cases) {
        std::string library(c.libraryLength, 'l');
        // A refused name must leave the former one whole, so the field is read back after every
        // call and not just after the successful ones.
        renamed.setLibraryName(library.c_str());
        EXPECT_EQ(errorPending() != 0, c.libraryLength >= 65) << c.libraryLength;
        resetErrorState();
        if (c.libraryLength < 65)
            kept = library;
        char out[TEXTURE_LIB_NAME_BYTES + 1];
        renamed.viewLibraryName(out);
        EXPECT_EQ(std::string(out), kept);
        renamed.viewName(out);
        EXPECT_STREQ(out, "Bark");
    }
    // createFrom does not take over the source raster; the test still owns it and deletes it,
    // while the images made from it are left to the file.
    delete source;
    file.unloadObjects();
}

TEST_F(Texture, ImageIsTheClippedBoxInOneByteAPixel)
{
    MEM_PERS_FILE file;
    OP_RASTER_MGR mgr(&file);
    RASTER_FILE *source = makeGreySource(20, 12);
    // (box, size of the image, source pixel at the image's origin)
    const struct {
        // The box arguments run top, left, right, bottom, with inclusive edges. BBOX(2, 3, 9, 7)
        // therefore starts at x 3, y 2 and gives 9 - 3 + 1 = 7 columns and 7 - 2 + 1 = 6 rows.
        BBOX box;
        uint32_t width, height;
        uint32_t x0, y0;
    } cases[] = {
        {BBOX(0, 0, 19, 11), 20, 12, 0, 0},
        {BBOX(2, 3, 9, 7), 7, 6, 3, 2},
        // Beyond the source's top left: the overlap, at the origin.
        {BBOX(-4, -5, 6, 3), 7, 4, 0, 0},
    };
    for (const auto &c : cases) {
        TEXTURE texture(TEXTURE::newArgs());
        char name[] = "Grain";
        // Passing null for the library name is allowed and is read back below as an empty string.
        texture.createFrom(source, c.box, &mgr, name, nullptr);
        ASSERT_NO_ERROR();
        PIX_STORE *image = texture.viewImage();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(texture.viewSecondImage(), nullptr);
        Otype type = 0;
        image->viewPixelType(&type);
        EXPECT_EQ(type, OTYPE_MASK);
        BBOX box;
        image->viewBBox(box);
        // Wherever the box lay in the source, the image has its own coordinates starting at 0, 0.
        // The pixel loop adds x0 and y0 to get back to the source.
        EXPECT_EQ(box, BBOX(0, 0, int32_t(c.width) - 1, int32_t(c.height) - 1));
        for (uint32_t y = 0; y < c.height; ++y)
            for (uint32_t x = 0; x < c.width; ++x)
                ASSERT_EQ(maskByteAt(image, x, y), greyLevel(c.x0 + x, c.y0 + y)) << x << "," << y;
        char out[TEXTURE_LIB_NAME_BYTES + 1];
        texture.viewLibraryName(out);
        EXPECT_STREQ(out, "");
    }
    delete source;
    file.unloadObjects();
}

TEST_F(Texture, SecondFormKeepsASecondImageInRgb)
{
    MEM_PERS_FILE file;
    OP_RASTER_MGR mgr(&file);
    RASTER_FILE *source = makeGreySource(20, 12);
    TEXTURE *texture = new TEXTURE(TEXTURE::newArgs());
    char name[] = "Weave", library[] = "Cloth";
    // The same raster serves as both sources. The boxes differ, 10 x 10 against 4 x 6, so a mix-up
    // of the two images shows in the size check as well as in the pixel type.
    texture->createFrom(source, BBOX(0, 0, 9, 9), &mgr, name, source, BBOX(0, 0, 3, 5), library);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    PIX_STORE *second = texture->viewSecondImage();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, texture->viewImage());
    Otype type = 0;
    second->viewPixelType(&type);
    EXPECT_EQ(type, OTYPE_RGBA);
    BBOX box;
    second->viewBBox(box);
    EXPECT_EQ(box, BBOX(0, 0, 3, 5));

    // Both images live in the manager's file; deleting the stored texture
    // deletes them with it, pages and all.
    texture->storeTree(&file);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // More than three entities means that something beyond the texture and its two images was
    // stored. The count of 0 after the delete then proves that this went too.
    EXPECT_GT(file.entities.size(), 3u);
    delete texture;
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(file.entities.size(), 0u);
    EXPECT_EQ(file.viewLoadedCount(), 0);
    delete source;
}

TEST_F(Texture, OlderShorterRecordIsWidened)
{
    MEM_PERS_FILE file;
    // A layout table that knew the texture with its name only and no
    // references.
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    // The table holds a two-byte body size for each type from offset 6 and a one-byte reference
    // count from offset 658, both indexed by type less one. The size 67 is the 4 leading bytes
    // plus the 63-byte name field.
    putU16(table->viewBody(), 6 + 2 * (TEXTURE_TYPE - 1), 67);
    table->viewBody()[658 + TEXTURE_TYPE - 1] = 0;
    file.storeObject(table);
    int32_t table_id = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    // The table has to be loaded through the file before the texture record is read, because the
    // widening depends on the file knowing the older layout.
    file.viewObject(table_id, &object);
    ASSERT_NE(file.viewLayoutTable(), nullptr);

    // Entity data leaves out the 4 leading bytes of the body, so a 67-byte body is stored as 63
    // bytes.
    std::vector<unsigned char> data(63, 0);
    std::memcpy(data.data(), "Burlap", 6);
    int32_t id = file.putEntity(TEXTURE_TYPE, data, {});
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TEXTURE *texture = dynamic_cast<TEXTURE *>(object);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->viewBodyBytes(), 132);
    // Widening adds 132 - 67 = 65 bytes, exactly the library name field, and both references. The
    // added parts must read as an empty name and null images.
    EXPECT_EQ(texture->viewInsertedBodyBytes(), 65);
    EXPECT_EQ(texture->viewInsertedRefCount(), 2);
    char out[TEXTURE_LIB_NAME_BYTES + 1];
    texture->viewName(out);
    EXPECT_STREQ(out, "Burlap");
    texture->viewLibraryName(out);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(texture->viewImage(), nullptr);
    EXPECT_EQ(texture->viewSecondImage(), nullptr);
    file.unloadObjects();
}

// ---- Attenuation

// A one-byte image in memory, its bytes given by place.
RASTER_FILE *makeTextureImage(uint32_t width, uint32_t height, uint32_t tile_width, uint32_t tile_height,
                              const std::function<unsigned char(uint32_t, uint32_t)> &byte_at)
{
    auto *image = new RASTER_FILE(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    image->createDefault(width, height, OTYPE_MASK, tile_width, tile_height);
    uint32_t down = 0, across = 0;
    // The tile counts are asked of the image rather than worked out, since callers also pass 0 for
    // the tile size.
    image->viewTileCounts(&down, &across);
    for (uint32_t r = 0; r < down; ++r)
        for (uint32_t c = 0; c < across; ++c) {
            TILE *tile = nullptr;
            image->editTile(int32_t(r), int32_t(c), &tile);
            EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
            // A fatal assertion cannot be used in a function that returns a value, so a failed
            // edit is recorded above and the partly filled image is returned.
            if (tile == nullptr)
                return image;
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            for (int32_t y = 0; y < layout.height; ++y)
                for (int32_t x = 0; x < layout.width; ++x) {
                    const uint32_t px = uint32_t(layout.origin_x + x), py = uint32_t(layout.origin_y + y);
                    // Tiles at the right and bottom may reach past the image. With 10 pixels over
                    // tiles of 4, the third tile spans 8 to 11, and columns 10 and 11 are passed
                    // over because byte_at is defined for the image alone.
                    if (px < width && py < height)
                        layout.data[y * layout.row_bytes + x] = byte_at(px, py);
                }
            image->releaseTile(tile);
        }
    return image;
}

// A texture over its own image, acquired for RGBA targets of the box.
struct ACQUIRED_TEXTURE {
    ACQUIRED_TEXTURE(RASTER_FILE *image, const BBOX &target)
    {
        // Reference 1 is the slot viewImage reads. The image is handed over here, and callers do
        // not delete it afterwards.
        texture.setRef(1, image);
        texture.setTargetBBox(target);
        texture.setTargetPixelType(OTYPE_RGBA);
        // Acquiring comes last because it prepares the texture for the box and pixel type set just
        // before.
        texture.acquire();
    }
    // Releasing in the destructor keeps acquire and release paired even when a failed assertion
    // leaves the test early.
    ~ACQUIRED_TEXTURE() { texture.release(); }
    TEXTURE texture{TEXTURE::newArgs()};
};

// A row of RGBA pixels, all the same, run through the texture.
std::vector<std::array<unsigned char, 4>> attenuatedRow(TEXTURE &texture, int32_t x, int32_t y, int32_t width,
                                                        std::array<unsigned char, 4> pixel)
{
    PIX_VEC_LIST list(4096, OTYPE_RGBA);
    PIX_ROW *row = nullptr;
    Boolean full = FALSE;
    list.addPixRow(x, y, width, &row, full);
    unsigned char *data = row->viewData();
    for (int32_t i = 0; i < width; ++i)
        std::memcpy(data + 4 * i, pixel.data(), 4);
    // The texture works in place, so the results are read through the same data pointer. They are
    // copied out because the row belongs to the list, which ends with this function.
    texture.loadPixelData(&list);
    std::vector<std::array<unsigned char, 4>> out(size_t(width), std::array<unsigned char, 4>{});
    for (int32_t i = 0; i < width; ++i)
        std::memcpy(out[size_t(i)].data(), data + 4 * i, 4);
    return out;
}

using Pixel = std::array<unsigned char, 4>;

TEST_F(Texture, EveryByteOfAPixelIsWeakenedByTheTextureByte)
{
    const struct {
        unsigned char t;
        // Results are rounded down, never to nearest: 200 under texture byte 128 gives 200 x 127 /
        // 255 = 99.6, so 99. Byte 0 leaves the pixel as it was and 255 clears it, the first byte
        // of the pixel included.
        Pixel expected;
    } cases[] = {
        {0, {255, 200, 100, 50}},
        {1, {254, 199, 99, 49}},
        {128, {127, 99, 49, 24}},
        {254, {1, 0, 0, 0}},
        {255, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        ACQUIRED_TEXTURE acquired(makeTextureImage(4, 4, 0, 0, [&](uint32_t, uint32_t) { return c.t; }),
                                  BBOX(0, 0, 99, 99));
        ASSERT_NO_ERROR();
        EXPECT_EQ(attenuatedRow(acquired.texture, 0, 0, 1, {255, 200, 100, 50})[0], c.expected) << int(c.t);
        ASSERT_NO_ERROR();
    }
}

// Every pixel byte under every texture byte, through rows of every length
// from 1 to 21 and of 256 starting anywhere, with the vector paths allowed
// and with the plain walk alone: both give byte x (255 - t) div 255.
TEST_F(Texture, EveryByteUnderEveryTextureByteOnEveryPath)
{
    // Texture byte (x + y) mod 256: along a column every byte comes by.
    auto byte_at = [](uint32_t x, uint32_t y) { return static_cast<unsigned char>((x + y) & 255); };
    ACQUIRED_TEXTURE acquired(makeTextureImage(256, 256, 64, 64, byte_at), BBOX(0, 0, 4095, 4095));
    ASSERT_NO_ERROR();
    for (VECTOR_LIMIT limit : {VECTOR_LIMIT::Any, VECTOR_LIMIT::None}) {
        // The limit is a global setting that outlasts the test, so it is put back to Any after
        // both rounds.
        setVectorLimit(limit);
        for (int32_t y = 0; y < 256; ++y) {
            // Even rows are 256 long and odd ones 1 to 21, with starts from 0 to 16. Row 4 covers
            // x 4 to 259 and so wraps at the image's edge; row 5 starts at 5 and has 6 pixels,
            // which exercises a short run.
            const int32_t x0 = y % 3 == 0 ? 0 : y % 17, width = y % 2 == 0 ? 256 : 1 + y % 21;
            PIX_VEC_LIST list(4096, OTYPE_RGBA);
            PIX_ROW *row = nullptr;
            Boolean full = FALSE;
            list.addPixRow(x0, y, width, &row, full);
            ASSERT_NE(row, nullptr);
            unsigned char *data = row->viewData();
            // Byte 0 of the pixel at x is x: with the texture byte (x + y),
            // each row pairs every pixel byte with another texture byte.
            for (int32_t i = 0; i < width; ++i)
                for (int32_t c = 0; c < 4; ++c)
                    data[4 * i + c] = static_cast<unsigned char>((x0 + i) * (c * 2 + 1) + c * 61);
            acquired.texture.loadPixelData(&list);
            ASSERT_NO_ERROR();
            for (int32_t i = 0; i < width; ++i) {
                const int32_t x = x0 + i, t = byte_at(uint32_t(x % 256), uint32_t(y));
                for (int32_t c = 0; c < 4; ++c) {
                    // The load overwrote the input, so the byte is computed again by the same
                    // formula. At x 1, y 1, channel 1 it is 1 x 3 + 61 = 64; the texture byte is
                    // 2, and 64 x 253 / 255 rounds down to 63.
                    const int32_t b = static_cast<unsigned char>(x * (c * 2 + 1) + c * 61);
                    ASSERT_EQ(int32_t(data[4 * i + c]), b * (255 - t) / 255)
                        << "limit " << int(limit) << " x " << x << " y " << y << " channel " << c;
                }
            }
        }
    }
    setVectorLimit(VECTOR_LIMIT::Any);
}

TEST_F(Texture, ImageRepeatsFromTheTargetsCornerAndNothingAboveOrLeftIsTouched)
{
    // A 10 x 10 image over tiles smaller than it, so that runs cross tiles
    // and the last tile is partly outside the image.
    auto byte_at = [](uint32_t x, uint32_t y) { return static_cast<unsigned char>(20 * x + y + 1); };
    for (uint32_t tile : {0u, 4u}) {
        // The image bytes run from 1 to 190 without wrapping, and no two are equal. A pixel left
        // alone or weakened from the wrong place therefore cannot pass by chance.
        ACQUIRED_TEXTURE at_origin(makeTextureImage(10, 10, tile, tile, byte_at), BBOX(0, 0, 199, 199));
        ASSERT_NO_ERROR();
        uint32_t w = 0, h = 0;
        at_origin.texture.viewRepeatSize(&w, &h);
        EXPECT_EQ(w, 10u);
        EXPECT_EQ(h, 10u);
        // With pixels of 255 the result is simply 255 less the texture byte. Thirty-five pixels
        // cover three and a half repeats; x 3 and x 13 both read byte 63 and become 192.
        const auto row = attenuatedRow(at_origin.texture, 0, 2, 35, {255, 255, 255, 255});
        ASSERT_NO_ERROR();
        for (int32_t x = 0; x < 35; ++x)
            ASSERT_EQ(row[size_t(x)][0], 255 - byte_at(uint32_t(x % 10), 2)) << "tile " << tile << " x " << x;
        EXPECT_EQ(row[3], row[13]);
        // Rows of other rows of tiles in turn, back and forth: each reads
        // its own row of the image.
        for (uint32_t y : {6u, 2u, 9u, 5u}) {
            const auto other = attenuatedRow(at_origin.texture, 0, int32_t(y), 25, {255, 255, 255, 255});
            ASSERT_NO_ERROR();
            for (int32_t x = 0; x < 25; ++x)
                ASSERT_EQ(other[size_t(x)][0], 255 - byte_at(uint32_t(x % 10), y))
                    << "tile " << tile << " y " << y << " x " << x;
        }

        // A target whose corner is at (5, 4): a row above it is left, a
        // row through it is weakened only from the corner on.
        ACQUIRED_TEXTURE shifted(makeTextureImage(10, 10, tile, tile, byte_at), BBOX(4, 5, 199, 199));
        for (const Pixel &p : attenuatedRow(shifted.texture, 0, 3, 20, {255, 255, 255, 255}))
            ASSERT_EQ(p, (Pixel{255, 255, 255, 255}));
        // The row starts left of the target, so one run holds both untouched and weakened pixels.
        const auto through = attenuatedRow(shifted.texture, -3, 17, 20, {255, 255, 255, 255});
        for (int32_t i = 0; i < 20; ++i) {
            const int32_t x = -3 + i;
            // The repeat is counted from the target's corner, not from 0. At x 5, y 17 the image
            // is read at column 0, row 13 mod 10 = 3, whose byte is 4, giving 251.
            const int expected = x < 5 ? 255 : 255 - byte_at(uint32_t((x - 5) % 10), (17 - 4) % 10);
            ASSERT_EQ(through[size_t(i)][0], expected) << "tile " << tile << " x " << x;
        }
    }
}

TEST_F(Texture, TileAreaIsWeakenedWithinTheBoxAndTheTarget)
{
    auto byte_at = [](uint32_t x, uint32_t y) { return static_cast<unsigned char>(10 * x + 3 * y); };
    ACQUIRED_TEXTURE acquired(makeTextureImage(6, 5, 0, 0, byte_at), BBOX(2, 1, 99, 99));
    RASTER_FILE *target = makeGreySource(16, 12);
    TILE *tile = nullptr;
    target->editTile(0, 0, &tile);
    ASSERT_NE(tile, nullptr);
    const BBOX box(0, 0, 12, 9);
    // This form takes a tile and an area instead of a list of rows. Pixels of the tile outside the
    // area must keep their grey value.
    acquired.texture.loadPixelData(tile, box);
    ASSERT_NO_ERROR();
    TILE_LAYOUT layout;
    tile->viewLayout(&layout);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const unsigned char *p = layout.data + y * layout.row_bytes + 4 * x;
            const unsigned char grey = greyLevel(uint32_t(x), uint32_t(y));
            // The overlap of two boxes: the target gives the lower bounds x 1 and y 2, the area
            // the upper bounds x 12 and y 9.
            const bool inside = x >= 1 && y >= 2 && x <= 12 && y <= 9;
            // The repeat starts at the target's corner here too. Pixel (8, 7) reads image column 7
            // mod 6 = 1 and row 5 mod 5 = 0, so t is 10 and a byte of 255 becomes 245.
            const unsigned t = inside ? byte_at(uint32_t((x - 1) % 6), uint32_t((y - 2) % 5)) : 0;
            ASSERT_EQ(p[0], 255 * (255 - t) / 255) << x << "," << y;
            ASSERT_EQ(p[1], grey * (255 - t) / 255) << x << "," << y;
        }
    // The tile goes back to its raster before the raster is deleted.
    target->releaseTile(tile);
    delete target;
}

TEST_F(Texture, WithoutAnImageOrWithAnEmptyOneNothingIsTouched)
{
    TEXTURE bare(TEXTURE::newArgs());
    bare.setTargetBBox(BBOX(0, 0, 9, 9));
    // Acquiring without an image is not an error, and it is still matched by a release.
    bare.acquire();
    EXPECT_EQ(attenuatedRow(bare, 0, 0, 3, {9, 8, 7, 6})[2], (Pixel{9, 8, 7, 6}));
    bare.release();
    // Loads before any acquire change nothing either.
    TEXTURE unacquired(TEXTURE::newArgs());
    // A texture byte of 200 would bring 9 down to 1, so an image used without being acquired would
    // be noticed.
    unacquired.setRef(1, makeTextureImage(4, 4, 0, 0, [](uint32_t, uint32_t) { return 200; }));
    EXPECT_EQ(attenuatedRow(unacquired, 0, 0, 3, {9, 8, 7, 6})[0], (Pixel{9, 8, 7, 6}));
    // A texture follows no move or resize of its operation.
    unacquired.moveBy(3.0f, 4.0f);
    unacquired.resizeBy(2.0f, 2.0f, nullptr);
    EXPECT_FALSE(errorPending());
}

// An effect that leaves the pixels as they are: what applyEffect keeps of
// the image is then the image itself, cut or not.
class KEEPING_EFFECT : public QUIET_PICTURE_EFFECT {
public:
    // Counts the calls, so the test can tell that the effect really ran although no pixel changes.
    void applyToStore(PIX_STORE *) override { ++applied; }
    int applied = 0;
};

TEST_F(Texture, AnEffectsMarginIsCutFromTheRepeatWhereTheImageIsLargeEnough)
{
    auto byte_at = [](uint32_t x, uint32_t y) { return static_cast<unsigned char>((x * 7 + y * 3) % 251); };
    const struct {
        int32_t margin;
        Boolean onCopy;
        // The margin comes off both sides as long as something remains: 100 - 2 x 3 = 94 and 100 -
        // 2 x 49 = 2. At 50 nothing would remain and at 60 less than nothing, so the full 100 is
        // kept.
        uint32_t repeat;
    } cases[] = {{3, FALSE, 94}, {3, TRUE, 94}, {60, FALSE, 100}, {0, TRUE, 100}, {49, FALSE, 2}, {50, FALSE, 100}};
    for (const auto &c : cases) {
        TEXTURE texture(TEXTURE::newArgs());
        // The pointer is kept because, after an effect on a copy, the texture no longer refers to
        // this image.
        RASTER_FILE *original = makeTextureImage(100, 100, 0, 0, byte_at);
        texture.setRef(1, original);
        KEEPING_EFFECT effect;
        PIX_STORE *holder = nullptr;
        texture.applyEffect(&effect, c.onCopy, &holder, c.margin, 1.0f);
        ASSERT_NO_ERROR();
        EXPECT_EQ(effect.applied, 1);
        PIX_STORE *image = texture.viewImage();
        ASSERT_NE(image, nullptr);
        // On a copy, the holder receives the store the texture now uses; when the effect works in
        // place it stays null.
        EXPECT_EQ(holder, c.onCopy ? image : nullptr) << c.margin;
        texture.setTargetBBox(BBOX(0, 0, 999, 999));
        texture.acquire();
        uint32_t w = 0, h = 0;
        texture.viewRepeatSize(&w, &h);
        EXPECT_EQ(w, c.repeat) << c.margin;
        EXPECT_EQ(h, c.repeat) << c.margin;
        texture.release();
        // The kept part starts at the image's corner.
        const uint32_t cut = c.repeat == 100 ? 0 : uint32_t(c.margin);
        // With a margin of 3 the first kept pixel is (3, 3) of the original, with byte 3 x 7 + 3 x
        // 3 = 30.
        EXPECT_EQ(maskByteAt(image, 0, 0), byte_at(cut, cut)) << c.margin;
        EXPECT_EQ(maskByteAt(image, 1, 0), byte_at(cut + 1, cut)) << c.margin;
        if (c.onCopy) {
            // The caller puts the texture's own image back and deletes the copy.
            EXPECT_EQ(maskByteAt(original, 0, 0), byte_at(0, 0));
            texture.setRef(1, original);
            // The copy is deleted after the original is back in place, so the texture is not left
            // referring to a deleted store.
            delete holder;
        }
    }
}

// The current picture as the texture sees it: an offline copy of a factor.
class OFFLINE_HOST : public ATTENUATOR_HOST {
public:
    // Returned to the texture as it stands at each call, so a test changes the factor just by
    // assigning it. 0 stands for no offline copy.
    int32_t factor = 0;
    int32_t zoom = 0;
    Boolean hasCurrentPicture() override { return TRUE; }
    int32_t viewFastZoomFactor() override { return zoom; }
    Boolean isDisplaySuspended() override { return FALSE; }
    SHAPE_BAND_LAYER *viewRbandLayer() override { return nullptr; }
    OP_RASTER_MGR *viewOpRasterMgr() override { return nullptr; }
    int32_t viewOfflineFactor() override { return factor; }
};

class TextureStores : public Texture {
protected:
    void SetUp() override
    {
        Texture::SetUp();
        // The former host is remembered before it is replaced, so that TearDown can put it back.
        saved = ATTENUATOR_HOST::current();
        ATTENUATOR_HOST::install(&host);
    }
    void TearDown() override
    {
        // The installed host is a member of this fixture and is destroyed with it, so it has to be
        // taken out before the fixture goes.
        ATTENUATOR_HOST::install(saved);
        Texture::TearDown();
    }
    OFFLINE_HOST host;
    ATTENUATOR_HOST *saved = nullptr;
};

TEST_F(TextureStores, EachTextureKeepsItsOwnOfflineStoreForTheFactor)
{
    auto byte_at = [](uint32_t x, uint32_t y) { return static_cast<unsigned char>(x + y); };
    TEXTURE first(TEXTURE::newArgs()), second(TEXTURE::newArgs()), bare(TEXTURE::newArgs());
    first.setRef(1, makeTextureImage(40, 20, 0, 0, byte_at));
    // The same size and bytes as the first, so a store wrongly shared between the two would not
    // show in the pixels. The check is therefore on the second texture's own pointer.
    second.setRef(1, makeTextureImage(40, 20, 0, 0, byte_at));

    // No offline copy: nothing to build.
    first.createOfflinePixStore(nullptr);
    EXPECT_EQ(first.viewOfflineStore(), nullptr);

    host.factor = 2;
    first.createOfflinePixStore(nullptr);
    ASSERT_NO_ERROR();
    PIX_STORE *built = first.viewOfflineStore();
    ASSERT_NE(built, nullptr);
    first.createOfflinePixStore(nullptr);
    EXPECT_EQ(first.viewOfflineStore(), built) << "the same factor rebuilds nothing";
    second.createOfflinePixStore(nullptr);
    EXPECT_NE(second.viewOfflineStore(), nullptr) << "a second texture gets a store of its own";
    bare.createOfflinePixStore(nullptr);
    EXPECT_EQ(bare.viewOfflineStore(), nullptr) << "no image, nothing scaled";
    ASSERT_NO_ERROR();

    // The offline copy reads the halved image.
    first.setTargetBBox(BBOX(0, 0, 99, 99));
    first.acquire();
    uint32_t w = 0, h = 0;
    first.viewRepeatSize(&w, &h);
    EXPECT_EQ(w, 20u);
    EXPECT_EQ(h, 10u);
    first.release();
    // The texture is released before its store is replaced. The new factor applies to the full 40
    // x 20 image, giving 10 x 5, and not to the halved one.
    host.factor = 4;
    first.createOfflinePixStore(nullptr);
    EXPECT_NE(first.viewOfflineStore(), nullptr);
    first.acquire();
    first.viewRepeatSize(&w, &h);
    EXPECT_EQ(w, 10u);
    EXPECT_EQ(h, 5u);
    first.release();
    ASSERT_NO_ERROR();
}

TEST_F(Texture, DuplicateCopiesBothImagesAndNames)
{
    TEXTURE texture("Grain", "Papers", TEXTURE::newArgs());
    // The byte is x x 4 + y with y below 4, so no two pixels are alike; the last one, (5, 3),
    // holds 23 and is looked up in the copy.
    texture.setRef(1, makeTextureImage(6, 4, 0, 0, [](uint32_t x, uint32_t y) { return uint8_t(x * 4 + y); }));
    ATTENUATOR *copy = nullptr;
    Boolean is_new = FALSE;
    texture.duplicate(nullptr, &copy, &is_new);
    ASSERT_NO_ERROR();
    auto *made = dynamic_cast<TEXTURE *>(copy);
    ASSERT_NE(made, nullptr);
    // A true flag tells the caller that the copy is a new object of its own, which is why the test
    // deletes it.
    EXPECT_TRUE(is_new);
    EXPECT_EQ(made->viewAttenuatorKind(), ATTENUATOR_KIND_TEXTURE);
    ASSERT_NE(made->viewImage(), nullptr);
    EXPECT_NE(made->viewImage(), texture.viewImage());
    // The original has no second image, and its empty reference must stay empty in the copy.
    EXPECT_EQ(made->viewSecondImage(), nullptr);
    EXPECT_EQ(maskByteAt(made->viewImage(), 5, 3), 23);
    char name[TEXTURE_LIB_NAME_BYTES + 1];
    made->viewName(name);
    EXPECT_STREQ(name, "Grain");
    made->viewLibraryName(name);
    EXPECT_STREQ(name, "Papers");
    delete made;
}

TEST_F(Texture, DamagedRecordsAreRefused)
{
    MEM_PERS_FILE file;
    // A valid stored object of the wrong kind: it serves below as the target of an image reference
    // that should lead to an image.
    TEXTURE *other = new TEXTURE(TEXTURE::newArgs());
    other->storeTree(&file);
    const int32_t other_id = other->viewObjectId();
    file.unloadObjects();
    // 128 bytes are the full 132-byte body without its 4 leading bytes. The length is right in
    // both cases, so a refusal comes from the contents.
    std::vector<unsigned char> named(128, 0);
    std::memcpy(named.data(), "Sand", 4);
    // Filled to the end with letters, so neither name field contains a terminator.
    std::vector<unsigned char> unterminated(128, 'x');
    const struct {
        const char *what;
        std::vector<unsigned char> data;
        // Each case damages one thing: the first has good names and a wrong reference, the second
        // bad names and no references, written as 0.
        std::vector<int32_t> refs;
    } cases[] = {
        {"not an image", named, {other_id, 0}},
        {"runs past its field", unterminated, {0, 0}},
    };
    for (const auto &c : cases) {
        const int32_t id = file.putEntity(TEXTURE_TYPE, c.data, c.refs);
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT) << c.what;
        // Both cases give the same error code, so the message text is what shows that the intended
        // check refused the record.
        EXPECT_NE(std::string(errorMessage[errorLevel]).find(c.what), std::string::npos) << errorMessage[errorLevel];
        // The error is cleared before unloading, so that the next record is read with no error
        // pending.
        resetErrorState();
        file.unloadObjects();
    }
}

} // namespace
