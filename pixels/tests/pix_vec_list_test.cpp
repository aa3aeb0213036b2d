/*
 * Checks how a PIX_VEC_LIST packs pixels and rows one after another into a single bucket of fixed
 * size while its count, bounding box and free space follow. The tests add vectors, then compare
 * the pointers handed back with offsets into the bucket. Refused calls report through shared error
 * slots, so a provoked error is taken or reset before the next check relies on them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/tests/library_test.h"
#include "kernels/otype.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

class PixVecList : public LibraryTest {};

TEST_F(PixVecList, InvalidBucketSizes)
{
    const struct {
        uint32_t size;
        Otype type;
    } cases[] = {{10, OTYPE_NONE}, {0, OTYPE_RGBA}, {10, -5}, {10, 99}, {0x80000000u, OTYPE_CMYKA}};
    // The last case is too large rather than badly typed: 0x80000000 pixels of 5 bytes need
    // 0x280000000 bytes, more than 32 bits can hold.
    for (const auto &c : cases) {
        PIX_VEC_LIST list(c.size, c.type);
        EXPECT_EQ(errorCode[0], -14500) << c.size << " " << c.type;
        EXPECT_STREQ(errorMessage[0], "invalid bucket size");
        // Without this reset the constructor's error would still be pending when the refusal by
        // addPixel is checked.
        resetErrorState();
        // A list without a bucket refuses pixels instead of writing.
        PIXEL *p = nullptr;
        Boolean full = FALSE;
        list.addPixel(0, 0, &p, full);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
        EXPECT_TRUE(full);
    }
    // HSB passes the size check but leaves a list of no type and no room.
    PIX_VEC_LIST hsb(4, OTYPE_HSBA);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(hsb.viewPixelType(), OTYPE_NONE);
    EXPECT_EQ(hsb.viewPixelsLeft(), 0);
}

TEST_F(PixVecList, PixelsFillTheBucketAndTheBoundingBox)
{
    PIX_VEC_LIST list(4, OTYPE_RGBA);
    const int32_t xs[4] = {10, 12, 8, 11}, ys[4] = {5, 3, 7, 4};
    // The arguments run top, left, right, bottom. The pixel at x 12, y 3 moves the top to 3 and
    // the right to 12; the fourth, at x 11, y 4, lies inside the box and changes nothing.
    const BBOX boxes[4] = {BBOX(5, 10, 10, 5), BBOX(3, 10, 12, 5), BBOX(3, 8, 12, 7), BBOX(3, 8, 12, 7)};
    for (int i = 0; i < 4; ++i) {
        PIXEL *p = nullptr;
        Boolean full = TRUE;
        list.addPixel(xs[i], ys[i], &p, full);
        ASSERT_FALSE(errorPending());
        // The add that takes the last free pixel already reports full, so a caller can stop before
        // an add is refused.
        EXPECT_EQ(full, i == 3 ? TRUE : FALSE) << i;
        EXPECT_EQ(list.viewBBox(), boxes[i]) << i;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->viewData(), list.viewBucket() + 4 * i);
        EXPECT_EQ(p->viewKind(), PIX_VEC::SINGLE_PIXEL);
        EXPECT_EQ(p->viewX(), xs[i]);
        EXPECT_EQ(p->viewY(), ys[i]);
        // This is the x of the latest pixel, not the largest so far: after the third add it is 8
        // although the box reaches 12.
        EXPECT_EQ(list.viewLastX(), xs[i]);
    }
    EXPECT_EQ(list.viewCount(), 4u);
    // A fifth pixel would lie past the bucket: refused, nothing added.
    PIXEL *p = nullptr;
    Boolean full = FALSE;
    list.addPixel(0, 0, &p, full);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_TRUE(full);
    EXPECT_EQ(list.viewCount(), 4u);
    EXPECT_EQ(list.viewBBox(), boxes[3]);
}

TEST_F(PixVecList, RowsAreClippedToTheFreePixels)
{
    PIX_VEC_LIST list(10, OTYPE_GRAYA);
    PIX_ROW *row = nullptr;
    Boolean full = TRUE;
    list.addPixRow(0, 0, 6, &row, full);
    EXPECT_FALSE(full);
    EXPECT_EQ(row->viewCount(), 6);
    // Ten pixels are asked for and four are free, so the row covers x 20 to 23. Its data starts at
    // byte 12, after six pixels of two bytes.
    list.addPixRow(20, 2, 10, &row, full);
    EXPECT_TRUE(full);
    EXPECT_EQ(row->viewCount(), 4);
    EXPECT_EQ(row->viewData(), list.viewBucket() + 12);
    EXPECT_EQ(list.viewBBox(), BBOX(0, 0, 23, 2));
    // A full bucket still takes a row, of no pixels.
    list.addPixRow(30, 9, 3, &row, full);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(row->viewCount(), 0);
    // Even a row of no pixels stretches the box to its starting point, here x 30 and y 9.
    EXPECT_EQ(list.viewBBox(), BBOX(0, 0, 30, 9));
}

TEST_F(PixVecList, XStepWidensTheRowBox)
{
    PIX_VEC_LIST list(16, OTYPE_MASK);
    list.setXStep(4);
    EXPECT_EQ(list.viewXStep(), 4);
    PIX_ROW *row = nullptr;
    Boolean full = FALSE;
    list.addPixRow(8, 1, 3, &row, full);
    // Three pixels at a step of 4 start at x 8, 12 and 16. The box includes the whole last step,
    // so its right edge is 8 + 3 * 4 - 1 = 19.
    EXPECT_EQ(list.viewBBox(), BBOX(1, 8, 19, 1));
}

TEST_F(PixVecList, EmptyKeepsWindowAndLastPosition)
{
    PIX_VEC_LIST list(8, OTYPE_RGBA);
    list.moveWindowTo(5, 6);
    // A window without extent has its right edge one below its left and its bottom one below its
    // top.
    EXPECT_EQ(list.viewWindowBBox(), BBOX(6, 5, 4, 5));
    list.empty();
    EXPECT_EQ(list.viewLastX(), 5);
    EXPECT_EQ(list.viewWindowBBox(), BBOX(6, 5, 4, 5));
    PIXEL *p = nullptr;
    Boolean full = FALSE;
    list.addPixel(1, 2, &p, full);
    PIX_ROW *row = nullptr;
    list.addPixRow(0, 3, 5, &row, full);
    EXPECT_EQ(list.viewPixelsLeft(), 2);
    list.empty();
    EXPECT_EQ(list.viewCount(), 0u);
    EXPECT_EQ(list.viewPixelsLeft(), 8);
    EXPECT_TRUE(list.viewBBox().isEmpty());
    EXPECT_EQ(list.viewLastX(), 0);
    EXPECT_EQ(list.viewWindowBBox(), BBOX(6, 5, 4, 5));
    // Emptying rewinds to the start of the bucket, so new vectors overwrite the bytes of earlier
    // ones.
    list.addPixel(9, 9, &p, full);
    EXPECT_EQ(p->viewData(), list.viewBucket());
}

TEST_F(PixVecList, SetPixelTypeRetypesAnEmptyList)
{
    PIX_VEC_LIST list(100, OTYPE_RGBA);
    list.setPixelType(OTYPE_GRAYA);
    // The bucket keeps its 400 bytes; at two bytes a pixel they hold 200 pixels instead of 100.
    EXPECT_EQ(list.viewPixelsLeft(), 200);
    EXPECT_EQ(list.viewBytesPerPixel(), 2);
    for (Otype bad : {0, 14, -1}) {
        list.setPixelType(bad);
        EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    }
    // Retyping a list that holds vectors would misplace the free pixels.
    PIXEL *p = nullptr;
    Boolean full = FALSE;
    list.addPixel(0, 0, &p, full);
    list.setPixelType(OTYPE_CMYKA);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(list.viewPixelType(), OTYPE_GRAYA);
}

TEST_F(PixVecList, CopyFromCopiesCoverageAndPositions)
{
    PIX_VEC_LIST src(16, OTYPE_RGBA);
    PIXEL *p = nullptr;
    PIX_ROW *row = nullptr;
    Boolean full = FALSE;
    src.addPixel(3, 4, &p, full);
    p->viewData()[0] = 77;
    src.addPixRow(10, 5, 3, &row, full);
    for (int i = 0; i < 3; ++i)
        row->viewData()[4 * i] = uint8_t(100 + i);

    PIX_VEC_LIST dst(16, OTYPE_MASK);
    // Going from RGBA to MASK keeps only byte 0 of each pixel, so 77 and the row's 100, 101 and
    // 102 end up side by side.
    dst.copyFrom(&src, full);
    ASSERT_FALSE(errorPending());
    EXPECT_FALSE(full);
    EXPECT_EQ(dst.viewCount(), 2u);
    EXPECT_EQ(dst.viewBBox(), src.viewBBox());
    const unsigned char *b = dst.viewBucket();
    EXPECT_EQ(b[0], 77);
    EXPECT_EQ(b[1], 100);
    EXPECT_EQ(b[2], 101);
    EXPECT_EQ(b[3], 102);

    // A destination that fills up stops with the clipped row.
    PIX_VEC_LIST small(3, OTYPE_MASK);
    // The single pixel takes one of three places, which leaves two for the row: 100 and 101 fit,
    // 102 is dropped.
    small.copyFrom(&src, full);
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(full);
    EXPECT_EQ(small.viewCount(), 2u);
    EXPECT_EQ(small.viewBucket()[2], 101);
}

TEST_F(PixVecList, CopyFromRefusesColumnsAndItself)
{
    PIX_VEC_LIST list(4, OTYPE_MASK);
    Boolean full = FALSE;
    list.copyFrom(&list, full);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);

    unsigned char bytes[4] = {};
    PIX_VEC_LIST withColumn(4, OTYPE_MASK);
    // The column points at the local array, not into the bucket. The array is declared first and
    // so outlives the list.
    withColumn.addAtEnd(new SCAN_PIX_COLUMN(OTYPE_MASK, 2, bytes, 2));
    list.copyFrom(&withColumn, full);
    EXPECT_EQ(takeError(), ERR_INVALID_INVOCATION);
    EXPECT_EQ(list.viewCount(), 0u);
}

TEST_F(PixVecList, InitAlphaReachesEveryVector)
{
    PIX_VEC_LIST list(8, OTYPE_GRAYA);
    PIXEL *p = nullptr;
    PIX_ROW *row = nullptr;
    Boolean full = FALSE;
    list.addPixel(0, 0, &p, full);
    list.addPixRow(0, 1, 3, &row, full);
    // Only the low byte of the alpha is stored: 0x1FF becomes 0xFF.
    list.initAlpha(0x1FF);
    const unsigned char *b = list.viewBucket();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b[2 * i], 0xFF) << i;
}

} // namespace
