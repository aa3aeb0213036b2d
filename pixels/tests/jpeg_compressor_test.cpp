/*
 * Checks JPEG_COMPRESSOR by compressing generated pictures, decompressing them and comparing
 * pixels, and by feeding it bad parameters and bad streams. Picture size, pixel type and buffers
 * are set through the static setCompressInfo, so they belong to no single codec object and stay in
 * force until the next call. Each test must therefore set them before it compresses or
 * decompresses, or rely on what its fixture set. The reason for a refusal is read from the equally
 * static viewMessage.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pixels/jpeg_compressor.h"

namespace {

// A smooth picture of w x h pixels of `bytes` bytes (alpha first): JPEG
// reproduces such content closely.
std::vector<unsigned char> smoothPicture(int w, int h, int bytes, unsigned char alpha)
{
    std::vector<unsigned char> out(size_t(w) * h * bytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Colour bytes rise slowly to the right and downwards, and each channel lies 10 above
            // the one before. In a 128 x 96 picture, channel 1 at (64, 48) is 40 + 75 + 25 + 10 =
            // 150.
            unsigned char *p = &out[(size_t(y) * w + x) * bytes];
            p[0] = alpha;
            for (int c = 1; c < bytes; ++c)
                p[c] = static_cast<unsigned char>(40 + (x * 150) / w + (y * 50) / h + c * 10);
        }
    return out;
}

// Peak signal-to-noise ratio over the colour bytes (alpha skipped).
double psnr(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int bytes)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Alpha is the first byte of each pixel, so its index is a multiple of the pixel size.
        if (i % bytes == 0)
            continue;
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++n;
    }
    // Equal pictures would divide by zero below; 99 stands for a perfect match and passes any
    // threshold used here.
    if (sum == 0)
        return 99.0;
    // The 30 dB asked for below allows a mean squared error of 255 * 255 / 1000, about 65, or
    // roughly 8 levels a byte.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

struct ROUND_TRIP {
    int16_t pixType;
    // Bytes of one pixel including alpha: 4 for RGB, 2 for grey, 5 for CMYK.
    int bytes;
};

class JpegRoundTrip : public ::testing::TestWithParam<ROUND_TRIP> {};

// A thumbnail-sized picture comes back within 30 dB; the alpha of a grey
// pixel is left as it was, colour pixels come back opaque.
TEST_P(JpegRoundTrip, ThumbnailWithinThirtyDecibels)
{
    const ROUND_TRIP c = GetParam();
    const int w = 128, h = 96;
    std::vector<unsigned char> pixels = smoothPicture(w, h, c.bytes, 255);
    // As large as the raw pixels; the size that compressBuffer reports tells how much of it is
    // stream.
    std::vector<unsigned char> stream(pixels.size());
    JPEG_COMPRESSOR codec;
    JPEG_COMPRESSOR::setCompressInfo(w, h, 72, 72, pixels.data(), stream.data(), int32_t(stream.size()),
                                     c.pixType, TRUE);
    // An impossible size, so that a call that never sets it fails the checks below.
    int32_t size = -5;
    ASSERT_TRUE(codec.compressBuffer(64, &size)) << JPEG_COMPRESSOR::viewMessage();
    ASSERT_GT(size, 20);
    ASSERT_LT(size, int32_t(stream.size()));
    // FF D8 is the start-of-image marker that opens every JPEG stream.
    EXPECT_EQ(stream[0], 0xFF);
    EXPECT_EQ(stream[1], 0xD8);

    // Filled with 7 so that alpha bytes the decoder does not touch can be told from those it sets
    // to 255.
    std::vector<unsigned char> back(pixels.size(), 7);
    // The expected size and pixel type are not passed here; they still stand from the
    // setCompressInfo call above.
    ASSERT_TRUE(codec.decompressBuffer(stream.data(), back.data(), size, TRUE)) << JPEG_COMPRESSOR::viewMessage();
    EXPECT_GT(psnr(pixels, back, c.bytes), 30.0);
    for (size_t i = 0; i < back.size(); i += c.bytes)
        ASSERT_EQ(back[i], c.pixType == JPEG_PIX_GRAY ? 7 : 255) << i;
}

INSTANTIATE_TEST_SUITE_P(PixelTypes, JpegRoundTrip,
                         ::testing::Values(ROUND_TRIP{JPEG_PIX_RGB, 4}, ROUND_TRIP{JPEG_PIX_GRAY, 2},
                                           ROUND_TRIP{JPEG_PIX_CMYK, 5}));

// Gives each test a valid 64 x 48 RGB stream and leaves the settings that made it in force. A test
// that expects another picture has to call setCompressInfo again.
class JpegCodec : public ::testing::Test {
protected:
    void SetUp() override
    {
        pixels = smoothPicture(w, h, 4, 255);
        stream.assign(pixels.size(), 0);
        JPEG_COMPRESSOR::setCompressInfo(w, h, 72, 72, pixels.data(), stream.data(), int32_t(stream.size()),
                                         JPEG_PIX_RGB, TRUE);
        ASSERT_TRUE(codec.compressBuffer(64, &size));
        back.assign(pixels.size(), 0);
    }
    const int w = 64, h = 48;
    std::vector<unsigned char> pixels, stream, back;
    JPEG_COMPRESSOR codec;
    // Length of the valid stream; the bytes of the stream vector beyond it are not part of the
    // picture.
    int32_t size = 0;
};

TEST_F(JpegCodec, QualityLimits)
{
    const struct {
        // Both ends of the accepted range, 2 to 128, each with its nearest refused neighbour.
        int16_t quality;
        bool ok;
    } cases[] = {{1, false}, {2, true}, {128, true}, {129, false}};
    for (const auto &c : cases) {
        int32_t s = 0;
        EXPECT_EQ(codec.compressBuffer(c.quality, &s) != 0, c.ok) << c.quality;
        if (!c.ok) {
            EXPECT_STREQ(JPEG_COMPRESSOR::viewMessage(), "quality's value is incorect.");
        }
    }
}

TEST_F(JpegCodec, RefusesStreamsOfAnotherImage)
{
    // The stream declares 64 x 48: another expected size, or another colour
    // model, is refused before a row is written.
    const struct {
        int width, height;
        int16_t type;
    } cases[] = {{32, 48, JPEG_PIX_RGB}, {64, 24, JPEG_PIX_RGB}, {128, 96, JPEG_PIX_RGB}, {64, 48, JPEG_PIX_GRAY},
                 {64, 48, JPEG_PIX_CMYK}};
    for (const auto &c : cases) {
        // Five bytes a pixel is the widest layout in use, so the buffer is large enough for any of
        // the types tried. The 0xAB fill reveals a single byte written before the refusal.
        std::vector<unsigned char> small(size_t(c.width) * c.height * 5, 0xAB);
        // Decompression gets its buffers as arguments, so the source and destination set here may
        // be null.
        JPEG_COMPRESSOR::setCompressInfo(c.width, c.height, 72, 72, nullptr, nullptr, 0, c.type, TRUE);
        EXPECT_FALSE(codec.decompressBuffer(stream.data(), small.data(), size, TRUE)) << c.width << "x" << c.height;
        for (unsigned char b : small)
            ASSERT_EQ(b, 0xAB);
    }
}

TEST_F(JpegCodec, RefusesDamagedStreams)
{
    JPEG_COMPRESSOR::setCompressInfo(w, h, 72, 72, nullptr, nullptr, 0, JPEG_PIX_RGB, TRUE);
    // 20 bytes is refused for its length alone, as the message shows.
    EXPECT_FALSE(codec.decompressBuffer(stream.data(), back.data(), 20, TRUE));
    EXPECT_STREQ(JPEG_COMPRESSOR::viewMessage(), "src_buf_size's value is incorect.");
    // Cut in the middle of the scan data.
    EXPECT_FALSE(codec.decompressBuffer(stream.data(), back.data(), size / 2, TRUE));
    // Not a JPEG stream at all.
    std::vector<unsigned char> junk(200, 0x5A);
    EXPECT_FALSE(codec.decompressBuffer(junk.data(), back.data(), int32_t(junk.size()), TRUE));
    // Only the presence of a message is required here, not its wording.
    EXPECT_NE(JPEG_COMPRESSOR::viewMessage()[0], '\0');
    // Zero bytes behind a whole stream are harmless.
    std::vector<unsigned char> padded(stream.begin(), stream.begin() + size);
    padded.resize(size_t(size) + 1000, 0);
    EXPECT_TRUE(codec.decompressBuffer(padded.data(), back.data(), int32_t(padded.size()), TRUE))
        << JPEG_COMPRESSOR::viewMessage();
}

// Running out of room is not reported as a failure: the call answers true with a size of 0. A
// caller has to look at the size as well before using the stream.
TEST_F(JpegCodec, StreamThatDoesNotFitGivesNoStream)
{
    // A 2 x 2 picture: the headers alone exceed its 16 raw bytes.
    std::vector<unsigned char> tiny = smoothPicture(2, 2, 4, 255), out(16);
    JPEG_COMPRESSOR::setCompressInfo(2, 2, 72, 72, tiny.data(), out.data(), 16, JPEG_PIX_RGB, TRUE);
    // Starts at -1 so that the 0 checked below must come from the call.
    int32_t s = -1;
    EXPECT_TRUE(codec.compressBuffer(64, &s));
    EXPECT_EQ(s, 0);
}

TEST_F(JpegCodec, ChecksItsParameters)
{
    // Each row spoils one parameter and leaves the others valid, so the message can be tied to
    // that parameter. The types 6 and 3 are both refused, but with differently worded messages.
    const struct {
        int width, height;
        bool source, destination;
        int16_t type;
        const char *message;
    } cases[] = {
        {0, 4, true, true, JPEG_PIX_RGB, "JPEG_COMPRESSOR::expanded_width's value is incorect."},
        {4, 0, true, true, JPEG_PIX_RGB, "JPEG_COMPRESSOR::expanded_height's value is incorect."},
        {4, 4, false, true, JPEG_PIX_RGB, "JPEG_COMPRESSOR::src_buf_ptr is invalid pointer."},
        {4, 4, true, false, JPEG_PIX_RGB, "JPEG_COMPRESSOR::des_buf_ptr is invalid pointer."},
        {4, 4, true, true, 6, "JPEG_COMPRESSOR::pix_type's value is incorect."},
        {4, 4, true, true, 3, "JPEG_COMPRESSOR::pix_type's value is incorrect"},
    };
    std::vector<unsigned char> in(4 * 4 * 5), out(4096);
    for (const auto &c : cases) {
        JPEG_COMPRESSOR::setCompressInfo(c.width, c.height, 72, 72, c.source ? in.data() : nullptr,
                                         c.destination ? out.data() : nullptr, 4096, c.type, TRUE);
        int32_t s = 0;
        EXPECT_FALSE(codec.compressBuffer(64, &s));
        EXPECT_STREQ(JPEG_COMPRESSOR::viewMessage(), c.message);
    }
}

} // namespace
