// PackBits groups (literal, run, the skipped 128, runs cut at the request's
// end, sources that end early or are not used up) and MacPaint documents:
// set bits read black, a short file refused with message 4044, bytes after
// the 720 rows ignored, the tiles of the 576 x 720 image.  (ImageMagick's
// MacPaint reader takes the header's first word for a length to skip and
// so decodes the header itself: it is no reference here.)
#include <gtest/gtest.h>

#include <cstring>

#include "formats/macpaint_raster_file.h"
#include "formats/packbits.h"
#include "formats/tests/format_test_support.h"
#include "foundation/ty_path.h"

namespace {

class PackBitsAndMacPaint : public ForeignFileTest {};

TEST_F(PackBitsAndMacPaint, GroupsExpand)
{
    struct CASE {
        const char *what;
        BYTES source;
        uint32_t unpack;
        BYTES want;
        int64_t used;
    } cases[] = {
        {"a literal after the skipped 128", {128, 5, 1, 2, 3, 4, 5, 6}, 6, {1, 2, 3, 4, 5, 6}, 8},
        {"a run of three", {254, 0xAA}, 3, {0xAA, 0xAA, 0xAA}, 2},
        {"a run cut at the request's end", {129, 7}, 5, {7, 7, 7, 7, 7}, 2},
        {"a literal cut at the request's end", {3, 1, 2, 3, 4}, 2, {1, 2}, 3},
        {"run then literal", {255, 9, 1, 4, 5}, 4, {9, 9, 4, 5}, 5},
        {"a source that ends inside a literal", {5, 1, 2}, 6, {}, -1},
        {"a source that ends after a header", {250}, 2, {}, -1},
        {"nothing but 128s", {128, 128}, 1, {}, -1},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.what);
        PACKBITS codec;
        BYTES out(c.unpack + 4, 0xEE);
        const int64_t used = codec.expand(c.source.data(), uint32_t(c.source.size()), out.data(), c.unpack);
        EXPECT_EQ(used, c.used);
        if (used >= 0) {
            EXPECT_EQ(BYTES(out.begin(), out.begin() + c.unpack), c.want);
        }
        // Never a byte past the request.
        for (size_t i = c.unpack; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE);
    }
}

// The check count must be used exactly; otherwise message 4044 and a
// silent abort.
TEST_F(PackBitsAndMacPaint, DecodeRequiresTheExactSourceLength)
{
    PACKBITS codec;
    const BYTES source = {254, 0xAA, 0, 1};
    char out[4] = {};
    codec.packBitsDecode(reinterpret_cast<const char *>(source.data()), out, 4, 4);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(std::string(out, 4), std::string("\xAA\xAA\xAA\x01", 4));
    // A closing no-op 128 is used up too.
    const BYTES closed = {254, 0xAA, 128};
    codec.packBitsDecode(reinterpret_cast<const char *>(closed.data()), out, 3, 3);
    EXPECT_FALSE(errorPending());
    codec.packBitsDecode(reinterpret_cast<const char *>(source.data()), out, 3, 4);
    EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
    ASSERT_FALSE(session->shown.empty());
    EXPECT_EQ(session->shown.back().textId, 4044);
    resetErrorState();
}

// A document whose rows are: row y has bit x set where (x + y) % 5 == 0,
// each row one literal group of 72 bytes (split in 128-byte-safe groups).
BYTES macPaintDocument(size_t rows, size_t extra)
{
    BYTES file(MACPAINT_HEADER_BYTES, 0);
    for (size_t y = 0; y < rows; ++y) {
        BYTES row(MACPAINT_ROW_BYTES, 0);
        for (uint32_t x = 0; x < MACPAINT_WIDTH; ++x)
            if ((x + y) % 5 == 0) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        file.push_back(71);
        file.insert(file.end(), row.begin(), row.end());
    }
    file.insert(file.end(), extra, 0);
    return file;
}

TEST_F(PackBitsAndMacPaint, DocumentsReadBlackWhereBitsAreSet)
{
    for (size_t extra : {size_t(0), size_t(1), size_t(300)}) {
        SCOPED_TRACE(extra);
        PIX_STORE *store = readThrough<MACPAINT_RASTER_FILE>(
            writeBytes(temp, "paint.mac", macPaintDocument(MACPAINT_HEIGHT, extra)), nullptr, 9);
        ASSERT_NE(store, nullptr) << errorMessage[errorLevel];
        uint32_t w = 0, h = 0;
        store->viewSize(&w, &h);
        EXPECT_EQ(w, MACPAINT_WIDTH);
        EXPECT_EQ(h, MACPAINT_HEIGHT);
        for (int32_t y : {0, 1, 359, 719})
            for (int32_t x : {0, 1, 4, 5, 127, 128, 575}) {
                const uint8_t want = (x + y) % 5 == 0 ? 0 : 255;
                EXPECT_EQ(pixelAt(store, x, y), (std::vector<uint8_t>{255, want, want, want})) << x << "," << y;
            }
    }
    // Into the grey pixel type: 0 for set bits.
    const std::string path = writeBytes(temp, "grey.mac", macPaintDocument(MACPAINT_HEIGHT, 0));
    TY_PATH where(path.c_str());
    MACPAINT_RASTER_FILE file(&where);
    Boolean valid = FALSE;
    file.validate(&valid);
    ASSERT_TRUE(valid);
    MEMORY_TEST_STORE *grey = unsetStore();
    grey->create(&file, OTYPE_GRAYA, 255, nullptr, nullptr);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(pixelAt(grey, 5, 0), (std::vector<uint8_t>{255, 0}));
    EXPECT_EQ(pixelAt(grey, 6, 0), (std::vector<uint8_t>{255, 255}));
}

TEST_F(PackBitsAndMacPaint, ShortDocumentsAreRefused)
{
    for (const BYTES &file : {macPaintDocument(719, 0), BYTES(512, 0), BYTES(100, 0)}) {
        session->shown.clear();
        Boolean valid = TRUE;
        EXPECT_EQ(readThrough<MACPAINT_RASTER_FILE>(writeBytes(temp, "short.mac", file), &valid, 9), nullptr);
        EXPECT_FALSE(valid);
        if (file.size() > 512) {
            EXPECT_EQ(errorCode[errorLevel], ERR_SILENT_ABORT);
            ASSERT_EQ(session->shown.size(), 1u);
            EXPECT_EQ(session->shown[0].textId, 4044);
        }
        resetErrorState();
    }
}

}  // namespace
