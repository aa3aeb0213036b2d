// The small foreign-file classes and their dispatch: the reader class of
// each format index, PICT and the placeholder refusing every file, and a
// pixel buffer presented as a file (3 and 4 channels, the byte reversal,
// edge tiles, the channel counts refused).
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "formats/custom_file_select.h"
#include "formats/import_img_raster_file.h"
#include "formats/jpeg_raster_file.h"
#include "formats/macpaint_raster_file.h"
#include "formats/pict_raster_file.h"
#include "formats/ps30_raster_file.h"
#include "formats/raw_raster_file.h"
#include "formats/tests/format_test_support.h"
#include "formats/tiff_raster_file.h"
#include "foundation/ty_path.h"

namespace {

class SmallForeignFiles : public ForeignFileTest {};

TEST_F(SmallForeignFiles, EachIndexGetsItsReader)
{
    struct CASE {
        int16_t format;
        const std::type_info &type;
    } cases[] = {
        {FORMAT_TIFF, typeid(TIFF_RASTER_FILE)},         {FORMAT_PICT, typeid(PICT_RASTER_FILE)},
        {FORMAT_PSD, typeid(PS30_RASTER_FILE)},          {FORMAT_PDD, typeid(PS20_RASTER_FILE)},
        {FORMAT_MACPAINT, typeid(MACPAINT_RASTER_FILE)}, {FORMAT_JPEG, typeid(JPEG_RASTER_FILE)},
        {FORMAT_RAW, typeid(RAW_RASTER_FILE)},           {FORMAT_PLACEHOLDER, typeid(PLACEHOLDER_RASTER_FILE)},
        {FORMAT_AVI, typeid(FOREIGN_RASTER_FILE)},       {FORMAT_OP_LIST, typeid(FOREIGN_RASTER_FILE)},
    };
    TY_PATH where(temp.path("any").c_str());
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.format);
        FOREIGN_RASTER_FILE *reader = nullptr;
        theFileSelect().getForeignFile(&where, c.format, &reader);
        std::unique_ptr<FOREIGN_RASTER_FILE> owned(reader);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(typeid(*reader), c.type);
    }
}

// PICT files are never read: opening one shows message 4044; the
// placeholder's close leaves its file open until it is destroyed.
TEST_F(SmallForeignFiles, PictAndThePlaceholderRefuseEveryFile)
{
    const std::string path = writeBytes(temp, "picture.pct", BYTES(600, 0));
    TY_PATH where(path.c_str());
    {
        PICT_RASTER_FILE pict(&where);
        Boolean is_frgn_file = TRUE;
        pict.open(&is_frgn_file);
        EXPECT_FALSE(is_frgn_file);
        EXPECT_FALSE(pict.isDiskFileOpen());
        ASSERT_EQ(session->shown.size(), 1u);
        EXPECT_EQ(session->shown[0].textId, 4044);
    }
    PLACEHOLDER_RASTER_FILE placeholder(&where);
    Boolean valid = TRUE;
    placeholder.validate(&valid);
    EXPECT_FALSE(valid);
    placeholder.viewDiskFile()->openRead();
    placeholder.close();
    EXPECT_TRUE(placeholder.isDiskFileOpen());
    EXPECT_FALSE(errorPending());
}

TEST_F(SmallForeignFiles, PixelBuffersReadAsFiles)
{
    // 3 x 2 pixels; blue, green, red (and alpha) bytes per pixel.
    struct CASE {
        int32_t channels;
        Boolean reverse;
        std::vector<uint8_t> first, last;  // the type-1 pixels at (0, 0) and (2, 1)
    } cases[] = {
        {3, TRUE, {255, 3, 2, 1}, {255, 18, 17, 16}},
        {4, TRUE, {255, 3, 2, 1}, {255, 23, 22, 21}},
        {4, FALSE, {255, 2, 3, 4}, {255, 22, 23, 24}},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + (c.reverse ? " reversed" : ""));
        std::vector<uint8_t> pixels;
        for (int p = 0; p < 6; ++p)
            for (int b = 0; b < c.channels; ++b) pixels.push_back(uint8_t(1 + p * c.channels + b));
        IMPORT_IMG_RASTER_FILE file(pixels.data(), c.channels, 3, 2, c.reverse);
        Boolean valid = FALSE;
        file.validate(&valid);
        ASSERT_TRUE(valid);
        file.setPixelType(OTYPE_RGBA);
        int32_t columns = 0, rows = 0;
        file.setTileSize(2, 2, &columns, &rows);
        std::vector<char> first(2 * 2 * 4), second(2 * 2 * 4);
        Boolean last = FALSE;
        file.viewFirst(first.data(), &last);
        file.viewNext(second.data(), &last);
        ASSERT_FALSE(errorPending());
        EXPECT_TRUE(last);
        EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.begin() + 4), c.first);
        // The second tile holds column 2; its second column is overhang.
        EXPECT_EQ(std::vector<uint8_t>(second.begin() + 8, second.begin() + 12), c.last);
        EXPECT_EQ(std::vector<uint8_t>(second.begin() + 4, second.begin() + 8), (std::vector<uint8_t>{255, 0, 0, 0}));
    }
    for (int32_t channels : {1, 2, 5}) {
        const uint8_t pixel[8] = {};
        IMPORT_IMG_RASTER_FILE file(pixel, channels, 1, 1, FALSE);
        Boolean valid = TRUE;
        file.validate(&valid);
        EXPECT_FALSE(valid);
        EXPECT_EQ(errorCode[errorLevel], ERR_IMPORT_CHANNELS);
        EXPECT_STREQ(errorMessage[errorLevel], "Invalid channel counts.");
        resetErrorState();
    }
}

}  // namespace
