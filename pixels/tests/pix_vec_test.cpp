/*
 * Checks pixel vectors, which either borrow a caller's bytes or own a buffer, through
 * construction, count changes, channel access, alpha operations, conversion and summing. Many
 * tests wrap a local byte array and then read that array directly, so both the intended writes and
 * the bytes that must stay untouched can be seen. Alpha is byte 0 of a pixel in the types used
 * here. Refused calls leave an error in shared slots, which has to be taken or reset before a
 * later check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/tests/library_test.h"
#include "kernels/otype.h"
#include "pixels/compixel_list.h"
#include "pixels/pix_vec.h"

namespace {

class PixVec : public LibraryTest {};

// One constructor call and the state it should give. wantBuffer applies to owning kinds, those
// with bit 0 set: it tells whether pixels should have been allocated. Borrowing kinds must hand
// back the caller's pointer instead, even when the type falls back to OTYPE_NONE.
struct ConstructCase {
    Otype kind, type;
    int32_t count;
    Otype wantKind, wantType;
    int32_t wantStep, wantChannels, wantCount;
    bool wantBuffer;
};

TEST_F(PixVec, ConstructionClampsKindAndTypeAndSizesOwnedBuffers)
{
    unsigned char caller[16] = {};
    const ConstructCase cases[] = {
        {9, OTYPE_RGBA, 2, 1, OTYPE_RGBA, 4, 4, 2, true},    // kind 9 keeps bit 0: owning run
        {-2, OTYPE_RGBA, 2, 0, OTYPE_RGBA, 4, 4, 2, false},  // kind -2: borrowing run
        {0, 14, 5, 0, OTYPE_NONE, 0, 0, 5, false},           // HSB is no vector type
        {0, -1, 5, 0, OTYPE_NONE, 0, 0, 5, false},
        {1, 14, 5, 1, OTYPE_NONE, 0, 0, 0, false},           // owning, nothing to hold
        {1, OTYPE_CMYKA, 3, 1, OTYPE_CMYKA, 5, 5, 3, true},
        {7, OTYPE_MASK, 0, 7, OTYPE_MASK, 1, 1, 0, false},
    };
    for (const ConstructCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " type " << c.type);
        // Odd kinds allocate for themselves and get null here; even kinds get the caller's array.
        // The test on bit 0 also works for -2, which is even.
        PIX_VEC v(c.kind, c.type, c.count, (c.kind & 1) ? nullptr : caller);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(v.viewKind(), c.wantKind);
        EXPECT_EQ(v.viewPixelType(), c.wantType);
        EXPECT_EQ(v.viewPixelStep(), c.wantStep);
        EXPECT_EQ(v.viewChannelCount(), c.wantChannels);
        EXPECT_EQ(v.viewCount(), c.wantCount);
        EXPECT_TRUE(v.isEditable());
        EXPECT_FALSE(v.isIndirect());
        if (c.wantBuffer) {
            ASSERT_NE(v.viewData(), nullptr);
            // Every byte of the pixels is writable (the sanitizer build
            // checks the rounded size).
            v.fillBytes(0xAB);
            // The last byte of the last pixel; for three CMYKA pixels that is 3 * 5 - 1 = 14.
            EXPECT_EQ(v.viewData()[c.wantCount * c.wantStep - 1], 0xAB);
        } else if (c.kind & 1) {
            EXPECT_EQ(v.viewData(), nullptr);
        } else {
            EXPECT_EQ(v.viewData(), caller);
        }
    }
}

TEST_F(PixVec, SetPixCountRules)
{
    unsigned char pixel[4] = {};
    {
        SCAN_PIXEL p(OTYPE_RGBA, pixel);
        EXPECT_EQ(p.viewCount(), 1);
        // A single pixel may hold one pixel or none, so 2 is refused and the count stays as it
        // was, while 0 is accepted.
        p.setPixCount(2);
        EXPECT_EQ(takeError(), -4100);
        EXPECT_EQ(p.viewCount(), 1);
        p.setPixCount(0);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(p.viewCount(), 0);
    }
    {
        PIX_VEC owning(PIX_VEC::OWNED_RUN, OTYPE_RGBA, 3, nullptr);
        // Once an owning vector has its buffer the count is fixed: smaller, larger and even the
        // same value are refused.
        for (int32_t n : {3, 1, 10}) {
            owning.setPixCount(n);
            EXPECT_EQ(takeError(), -4101);
            EXPECT_EQ(owning.viewCount(), 3);
        }
    }
    {
        // An owning vector made with no pixels has no buffer yet. The first count it is given
        // allocates one, and from then on the count is fixed like that of other owning vectors.
        PIX_VEC late(PIX_VEC::OWNED_ROW, OTYPE_GRAYA, 0, nullptr);
        EXPECT_EQ(late.viewData(), nullptr);
        late.setPixCount(5);
        EXPECT_FALSE(errorPending());
        EXPECT_EQ(late.viewCount(), 5);
        ASSERT_NE(late.viewData(), nullptr);
        late.fillBytes(7);
        late.setPixCount(6);
        EXPECT_EQ(takeError(), -4101);
    }
    {
        PIX_VEC borrowing(PIX_VEC::RUN, OTYPE_RGBA, 1, pixel);
        // A borrowing vector takes the caller's word for the count and cannot know how long the
        // array is. This one holds a single pixel, so the data must not be touched after the count
        // is raised.
        borrowing.setPixCount(40000);
        EXPECT_EQ(borrowing.viewCount(), 40000);
    }
}

TEST_F(PixVec, ChannelsUseTheZeroTo256Scale)
{
    unsigned char px[4] = {255, 0, 1, 254};
    SCAN_PIXEL v(OTYPE_RGBA, px);
    int32_t value = -1;
    // Reading adds one to any byte but zero, so 1 gives 2 and 255 gives 256, a full unit. Writing
    // takes the one off again: 256 is stored as 255 and 1 as 0.
    const int32_t expected[4] = {256, 0, 2, 255};
    for (int c = 0; c < 4; ++c) {
        v.getChan(0, c, &value);
        EXPECT_EQ(value, expected[c]) << "channel " << c;
    }
    v.setChan(0, 1, 256);
    v.setChan(0, 2, 1);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 0);
    int32_t alpha = 0;
    v.getAlpha(0, &alpha);
    EXPECT_EQ(alpha, 255);
    // Alpha access bypasses that scale: byte 255 reads as 255, and a write stores the low byte,
    // 300 - 256 = 44.
    v.setAlpha(0, 300);
    EXPECT_EQ(px[0], 44);
}

TEST_F(PixVec, AlphaOperationsByClass)
{
    // Rows touch every pixel, stepping by the type's size even when the
    // vector's own step differs; the single pixel touches pixel 0; plain
    // vectors and columns refuse.
    unsigned char row[12] = {0, 1, 2, 3, 128, 5, 6, 7, 255, 9, 10, 11};
    PIX_ROW r(PIX_VEC::ROW, OTYPE_RGBA, 3, row);
    // With its own step of 8 the row would reach bytes 0, 8 and 16, past the end of the array. The
    // alpha operations use the four bytes of RGBA and reach 0, 4 and 8.
    r.setPixelStep(8);
    // Inverting is 255 minus the alpha, so 0, 128 and 255 become 255, 127 and 0.
    r.invertAlpha();
    EXPECT_EQ(row[0], 255);
    EXPECT_EQ(row[4], 127);
    EXPECT_EQ(row[8], 0);
    EXPECT_EQ(row[5], 5);
    r.initAlpha(300);
    EXPECT_EQ(row[0], 44);
    EXPECT_EQ(row[4], 44);
    EXPECT_EQ(row[8], 44);

    unsigned char px[2] = {10, 20};
    SCAN_PIXEL p(OTYPE_GRAYA, px);
    p.invertAlpha();
    EXPECT_EQ(px[0], 245);
    p.initAlpha(3);
    EXPECT_EQ(px[0], 3);
    EXPECT_EQ(px[1], 20);

    unsigned char column[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SCAN_PIX_COLUMN col(OTYPE_GRAYA, 2, column, 4);
    EXPECT_EQ(col.viewPixelStep(), 4);
    col.initAlpha(9);
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    // The error names the PIX_VEC version of the call although the object is a column.
    EXPECT_STREQ(errorWhere[0], "PIX_VEC::initAlpha( long alpha )");
    resetErrorState();
    col.invertAlpha();
    EXPECT_EQ(errorCode[0], ERR_INVALID_INVOCATION);
    EXPECT_STREQ(errorWhere[0], "PIX_VEC::invertAlpha( )");
    resetErrorState();
    EXPECT_EQ(column[0], 1);

    // A step of 0 falls back to the size of the type, five bytes for CMYKA.
    PIX_COLUMN zeroStep(PIX_VEC::COLUMN, OTYPE_CMYKA, 1, column, 0);
    EXPECT_EQ(zeroStep.viewPixelStep(), 5);
}

TEST_F(PixVec, SessionPixVecOwnsOnePixel)
{
    SESSION_PIX_VEC v(OTYPE_RGBA);
    EXPECT_EQ(v.viewKind(), PIX_VEC::OWNED_PIXEL);
    EXPECT_EQ(v.viewCount(), 1);
    ASSERT_NE(v.viewData(), nullptr);
    // Inverting 200 gives 255 - 200 = 55.
    v.initAlpha(200);
    v.invertAlpha();
    EXPECT_EQ(v.viewData()[0], 55);
}

TEST_F(PixVec, PositionDataAndIndirectFlags)
{
    unsigned char buf[8] = {};
    PIX_VEC v(PIX_VEC::RUN, OTYPE_GRAYA, 4, buf);
    // The setters return the position they replace, and a new vector starts at 0.
    EXPECT_EQ(v.setX(5), 0);
    EXPECT_EQ(v.setX(7), 5);
    EXPECT_EQ(v.setY(-3), 0);
    EXPECT_TRUE(v.isDataWithin(buf, buf + 8));
    // Only the address of the first pixel is compared, and both ends count as inside. An empty
    // range at that address therefore matches although the vector spans eight bytes.
    EXPECT_TRUE(v.isDataWithin(buf, buf));
    EXPECT_FALSE(v.isDataWithin(buf + 1, buf + 8));
    void *p = nullptr;
    v.viewPixelAt(&p, 3);
    EXPECT_EQ(p, buf + 6);
    v.setIndirect();
    EXPECT_TRUE(v.isIndirect());
    v.clearIndirect();
    EXPECT_FALSE(v.isIndirect());
    // Only the pointer changes. The count stays 4, so whoever moves the data must provide that
    // many pixels or lower the count before using them.
    v.setData(buf + 2);
    EXPECT_EQ(v.viewData(), buf + 2);
    EXPECT_EQ(v.viewCount(), 4);
}

TEST_F(PixVec, SetAlphasFromMaskWritesByteZeroOnly)
{
    unsigned char px[5 * 4];
    std::memset(px, 0x11, sizeof px);
    const unsigned char mask[3] = {0, 128, 255};
    PIX_ROW r(PIX_VEC::ROW, OTYPE_CMYKA, 4, px);
    // Start 1 and count 3 pair mask[0] with pixel 1, so the three mask values land in bytes 5, 10
    // and 15 and pixel 0 keeps its alpha.
    r.setAlphasFromMask(1, 3, mask);
    EXPECT_EQ(px[0], 0x11);
    EXPECT_EQ(px[5], 0);
    EXPECT_EQ(px[10], 128);
    EXPECT_EQ(px[15], 255);
    for (int i = 0; i < 20; ++i) {
        if (i % 5 != 0) {
            EXPECT_EQ(px[i], 0x11) << i;
        }
    }
}

TEST_F(PixVec, ConvertFromSpreadsOneSourcePixelOverLongRuns)
{
    // convert scales the source by the coverage already in the vector's
    // alpha; a run longer than 32767 pixels is converted whole.
    const int32_t n = 40000;
    std::vector<unsigned char> px(size_t(n) * 4, 255);
    px[4 * 1] = 0;  // pixel 1 has no coverage
    PIX_ROW row(PIX_VEC::ROW, OTYPE_RGBA, n, px.data());
    const unsigned char colour[4] = {255, 10, 20, 30};
    // A source step of 0 reads the same source pixel for every pixel of the row; the last argument
    // is the pixel to start at.
    row.convertFrom(OTYPE_RGBA, colour, 0, 0);
    ASSERT_FALSE(errorPending());
    // The indices lie on both sides of 32767 and at the very end, where a run converted in pieces
    // could leave a gap or an overlap.
    for (int32_t i : {0, 2, 32766, 32767, 32768, n - 1}) {
        EXPECT_EQ(px[4 * i + 0], 255) << i;
        EXPECT_EQ(px[4 * i + 1], 10) << i;
        EXPECT_EQ(px[4 * i + 3], 30) << i;
    }
    // All colour bytes began as 255, so a zero here shows that a pixel without coverage is
    // cleared, not skipped.
    EXPECT_EQ(px[4 + 0], 0);
    EXPECT_EQ(px[4 + 2], 0);

    // A start past 0 converts from there to the end and no further.
    unsigned char three[12] = {255, 1, 1, 1, 255, 2, 2, 2, 255, 3, 3, 3};
    PIX_ROW part(PIX_VEC::ROW, OTYPE_RGBA, 3, three);
    const unsigned char run[8] = {255, 90, 91, 92, 255, 80, 81, 82};
    // The source is read from its beginning, whatever the start: pixel 1 takes 90 and pixel 2
    // takes 80. The run holds just the two pixels that remain after the start.
    part.convertFrom(OTYPE_RGBA, run, 4, 1);
    EXPECT_EQ(three[1], 1);
    EXPECT_EQ(three[5], 90);
    EXPECT_EQ(three[9], 80);
    // A start equal to the count leaves nothing to convert and writes nothing.
    part.convertFrom(OTYPE_RGBA, run, 4, 3);
    EXPECT_EQ(three[9], 80);
}

TEST_F(PixVec, ConvertPixelAndFillWithColor)
{
    unsigned char px[8] = {255, 0, 0, 0, 128, 0, 0, 0};
    PIX_ROW row(PIX_VEC::ROW, OTYPE_RGBA, 2, px);
    const unsigned char colour[4] = {255, 40, 50, 60};
    row.convertPixelFrom(0, OTYPE_RGBA, colour);
    EXPECT_EQ(px[1], 40);
    EXPECT_EQ(px[5], 0);
    // Replacing the colour keeps each pixel's alpha.
    row.fillWithColor(OTYPE_RGBA, colour);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[4], 128);
    EXPECT_EQ(px[6], 50);
    EXPECT_EQ(px[7], 60);
}

TEST_F(PixVec, ColourValuesOfAnOpaquePixel)
{
    unsigned char px[4] = {255, 200, 100, 50};
    SCAN_PIXEL v(OTYPE_RGBA, px);
    int32_t values[4] = {-1, -1, -1, -1};
    // Colour values leave out the alpha and begin with the first colour channel, while
    // getPixelValues puts the alpha first. Both give plain bytes, 200 and not the 201 of getChan.
    v.getColorValues(0, OTYPE_RGBA, values);
    EXPECT_EQ(values[0], 200);
    EXPECT_EQ(values[1], 100);
    EXPECT_EQ(values[2], 50);
    v.getPixelValues(0, OTYPE_RGBA, values);
    EXPECT_EQ(values[0], 255);
    EXPECT_EQ(values[1], 200);
    EXPECT_EQ(values[3], 50);
}

TEST_F(PixVec, AccumulateAndDivideStopAtTheShorterOfListAndVector)
{
    unsigned char px[8] = {255, 10, 20, 30, 100, 1, 0, 7};
    PIX_ROW row(PIX_VEC::ROW, OTYPE_RGBA, 2, px);
    COMPIXEL_LIST sums(3, OTYPE_RGBA);
    ASSERT_FALSE(errorPending());
    // The first argument is a weight. Weights 3 and 1 add up to the divisor 4 used below, so each
    // byte comes back unchanged: 100 is summed as 300 + 100 and divided to 100.
    row.accumulateChannels(3, &sums);
    row.accumulateChannels(1, &sums);
    unsigned char out[8] = {};
    PIX_ROW result(PIX_VEC::ROW, OTYPE_RGBA, 2, out);
    result.divideChannels(4, &sums);
    ASSERT_FALSE(errorPending());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], px[i]) << i;
    int32_t *third = nullptr;
    Boolean found = FALSE;
    sums.viewFirst(&third, &found);
    sums.viewNext(&third, &found);
    sums.viewNext(&third, &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(third[0], 0);  // the third composite pixel had no vector pixel
}

} // namespace
