/*
 * Checks the native raster header byte by byte: a record written out must give an exact byte
 * sequence, pass the checker and read back with the same geometry. A second test changes one
 * header field at a time and expects a specific code from the checker. Both start from
 * rgba300x200(), whose fields agree with each other, so a refusal points to the field that was
 * changed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/byte_fields.h"
#include "kernels/otype.h"
#include "pixels/raster_record.h"

namespace {

// The geometry of a 300 x 200 RGBA store with 128 x 128 tiles.
RASTER_RECORD rgba300x200()
{
    RASTER_RECORD r;
    // A row is 300 pixels of 4 bytes. With tile rows of 512 bytes, 1200 needs 3 tiles across, and
    // 200 rows of 128 need 2 down.
    r.rowBytes = 1200;
    r.height = 200;
    r.tilesAcross = 3;
    r.tilesDown = 2;
    r.tileRowBytes = 512;
    r.tileHeight = 128;
    r.pixType = OTYPE_RGBA;
    r.resolution = r.resolution2 = 72.0f;
    r.effectiveBBox = BBOX(0, 0, 299, 199);
    r.scaleFactor = 1;
    return r;
}

// Digits must come in whole pairs, with spaces only between pairs, because each step reads two
// characters and moves on by two.
std::vector<unsigned char> fromHex(const char *hex)
{
    std::vector<unsigned char> out;
    for (const char *p = hex; *p != '\0';) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        unsigned value = 0;
        std::sscanf(p, "%2x", &value);
        out.push_back(static_cast<unsigned char>(value));
        p += 2;
    }
    return out;
}

TEST(RasterRecord, NativeHeaderBytesOfA300x200RgbaStore)
{
    unsigned char header[NATIVE_RASTER_HEADER_BYTES];
    writeNativeRasterHeader(header, rgba300x200(), TRUE);
    std::vector<unsigned char> expected = fromHex(
        "5459524153544552 46494C45 00000000 01000000"  // magic, zero, version 1
        "B0040000 C8000000 03000000 02000000"           // row bytes 1200, height 200, across 3, down 2
        "00020000 80000000 01000000"                    // tile row bytes 512, tile height 128, type 1
        "00009042 00009042"                             // 72.0 twice
        "00000000 00000000 2B010000 C7000000"           // box 0, 0, 299, 199
        "01000000 01");                                 // scale 1, store flag 1
    // The bytes after the store flag must be zero up to the full header length.
    expected.resize(NATIVE_RASTER_HEADER_BYTES, 0);
    EXPECT_EQ(std::vector<unsigned char>(header, header + NATIVE_RASTER_HEADER_BYTES), expected);
    EXPECT_EQ(checkNativeRasterHeader(header), 0);

    RASTER_RECORD back;
    back.read(header, NATIVE_RASTER_RECORD_BASE);
    // 512 bytes by 128 rows make 65536 per page, and 3 by 2 tiles make 6 pages.
    EXPECT_EQ(back.pageSize(), 65536);
    EXPECT_EQ(back.pageCount(), 6);
    EXPECT_EQ(back.effectiveBBox, BBOX(0, 0, 299, 199));
}

TEST(RasterRecord, HeaderChecksMagicVersionAndGeometry)
{
    const struct {
        int32_t offset;
        int32_t value; // written as int32 unless the offset is below 12
        int32_t code;
    } cases[] = {
        {0, 'X', ERR_RASTER_NOT_RASTER},         {11, 'e', ERR_RASTER_NOT_RASTER},
        {16, 2, ERR_RASTER_VERSION},             {20, 1201, ERR_RASTER_DAMAGED},  // row of 300.25 pixels
        {20, 0, ERR_RASTER_DAMAGED},             {24, -5, ERR_RASTER_DAMAGED},
        {28, 4, ERR_RASTER_DAMAGED},             {32, 1, ERR_RASTER_DAMAGED},     // counts that do not cover
        {36, 510, ERR_RASTER_DAMAGED},           {40, 0, ERR_RASTER_DAMAGED},
        {44, 0, ERR_RASTER_DAMAGED},             {44, 14, ERR_RASTER_DAMAGED},    // no pixel type
        {72, 0, ERR_RASTER_DAMAGED},             {40, 1 << 20, ERR_RASTER_DAMAGED}, // a 512 MB page
        {36, 1200, 0},                           // one tile across, two down
    };
    for (const auto &c : cases) {
        unsigned char header[NATIVE_RASTER_HEADER_BYTES];
        RASTER_RECORD record = rgba300x200();
        // A tile row of 1200 bytes holds a whole raster row, so the count across must be 1 for the
        // header to stay consistent.
        if (c.offset == 36 && c.value == 1200)
            record.tilesAcross = 1;
        // The valid header is rebuilt for each case, so one case's change never reaches the next.
        writeNativeRasterHeader(header, record, TRUE);
        if (c.offset < 12)
            header[c.offset] = static_cast<unsigned char>(c.value);
        else
            putInt32(header, c.offset, c.value);
        EXPECT_EQ(checkNativeRasterHeader(header), c.code) << "offset " << c.offset << " value " << c.value;
    }
}

} // namespace
