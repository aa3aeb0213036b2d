#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "picture/tests/grey_source.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/tests/library_file_test.h"
#include "foundation/bbox.h"
#include "kernels/otype.h"
#include "picture/libraries/texture.h"
#include "foundation/op_raster_mgr.h"
#include "pixels/raster_file.h"

namespace {

class Texture : public LibraryFileTest {};

TEST_F(Texture, NamesLieAtTheirOffsetsAndSurviveTheFile)
{
    MEM_PERS_FILE file;
    TEXTURE *texture = new TEXTURE("Canvas", "Papers", TEXTURE::newArgs());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const unsigned char *body = texture->viewBody();
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(body + 4)), "Canvas");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(body + 67)), "Papers");
    for (int i = 4 + 6; i < 67; ++i)
        ASSERT_EQ(body[i], 0) << i;
    for (int i = 67 + 6; i < 132; ++i)
        ASSERT_EQ(body[i], 0) << i;
    EXPECT_EQ(texture->viewBodyBytes(), 132);
    EXPECT_EQ(texture->viewAllRefCount(), 2);

    texture->storeTree(&file);
    int32_t id = texture->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TEXTURE *read = dynamic_cast<TEXTURE *>(object);
    ASSERT_NE(read, nullptr);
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
        bool fits;
    } cases[] = {{62, 64, true}, {63, 0, false}, {1, 65, false}, {0, 0, true}};
    MEM_PERS_FILE file;
    OP_RASTER_MGR mgr(&file);
    RASTER_FILE *source = makeGreySource(8, 8);
    for (const auto &c : cases) {
        std::string name(c.nameLength, 'n'), library(c.libraryLength, 'l');
        TEXTURE built(name.c_str(), library.c_str(), TEXTURE::newArgs());
        EXPECT_EQ(errorPending() != 0, !c.fits) << c.nameLength << " " << c.libraryLength;
        resetErrorState();

        TEXTURE made(TEXTURE::newArgs());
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
    putU16(table->viewBody(), 6 + 2 * (TEXTURE_TYPE - 1), 67);
    table->viewBody()[658 + TEXTURE_TYPE - 1] = 0;
    file.storeObject(table);
    int32_t table_id = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(table_id, &object);
    ASSERT_NE(file.viewLayoutTable(), nullptr);

    std::vector<unsigned char> data(63, 0);
    std::memcpy(data.data(), "Burlap", 6);
    int32_t id = file.putEntity(TEXTURE_TYPE, data, {});
    file.viewObject(id, &object);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TEXTURE *texture = dynamic_cast<TEXTURE *>(object);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->viewBodyBytes(), 132);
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

} // namespace
