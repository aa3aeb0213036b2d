// Full frames copy the pixels; Motion JPEG hands the rows top first, as
// red, green, blue, to the imaging library's JPEG codec.  A quality of
// 0..10000 becomes the codec's 1..100; the default is 75.
#include "platform/avi_encoder.h"

#include "platform/imaging_library.h"

#include <cctype>
#include <cstring>

namespace {

class AVI_FULL_FRAME_ENCODER : public AVI_ENCODER {
public:
    uint32_t handler() const override { return AVI_HANDLER_FULL_FRAMES; }
    uint32_t compression() const override { return 0; }
    uint16_t bitCount() const override { return 32; }
    // The product stays in 32 bits because AVI_FILE::addVideoStream refuses frames of more than 1
    // GiB.
    uint32_t imageSize(uint32_t width, uint32_t height) const override { return width * 4 * height; }
    bool compressed() const override { return false; }
    bool encode(const uint8_t *frame, uint32_t width, uint32_t height, std::vector<uint8_t> *out,
                std::string *message) override
    {
        const size_t bytes = size_t(width) * 4 * height;
        try {
            // The bytes go after what *out holds, since AVI_FILE::writeFrame has already put 8
            // bytes there for the chunk header. An insert at the end that runs out of memory
            // leaves the vector unchanged.
            out->insert(out->end(), frame, frame + bytes);
        } catch (const std::bad_alloc &) {
            *message = "The process has run out of virtual memory";
            return false;
        }
        return true;
    }
};

// The rows of a bottom-up blue-green-red-unused frame, top first, as red,
// green, blue.
class AVI_JPEG_ROWS : public IMAGING_ROW_SOURCE {
public:
    AVI_JPEG_ROWS(const uint8_t *frame, uint32_t width, uint32_t height) : frame(frame), width(width), height(height)
    {
    }
    bool fillRow(uint32_t y, uint8_t *row) override
    {
        // Row 0 is the last one stored: with a width of 2 and a height of 3 it starts at byte (3 -
        // 1 - 0) * 2 * 4 = 16. Widening to size_t first keeps the offset from wrapping.
        const uint8_t *in = frame + size_t(height - 1 - y) * size_t(width) * 4;
        for (uint32_t x = 0; x < width; ++x, in += 4, row += 3) {
            row[0] = in[2];
            row[1] = in[1];
            row[2] = in[0];
        }
        return true;
    }

private:
    // Borrowed, not copied: the frame must stay in place until encodeRows returns.
    const uint8_t *frame;
    uint32_t width;
    uint32_t height;
};

class AVI_MJPEG_ENCODER : public AVI_ENCODER {
public:
    // A negative quality gives 75. Otherwise the integer division rounds down: 0 gives 1, 5000
    // gives 1 + 49 = 50, 10000 gives 100.
    explicit AVI_MJPEG_ENCODER(int32_t quality)
        : jpegQuality(quality < 0 ? 75 : quality > 10000 ? 100 : 1 + quality * 99 / 10000)
    {
    }
    uint32_t handler() const override { return AVI_HANDLER_MJPEG; }
    uint32_t compression() const override { return AVI_HANDLER_MJPEG; }
    uint16_t bitCount() const override { return 24; }
    uint32_t imageSize(uint32_t width, uint32_t height) const override { return width * 3 * height; }
    bool compressed() const override { return true; }
    bool encode(const uint8_t *frame, uint32_t width, uint32_t height, std::vector<uint8_t> *out,
                std::string *message) override
    {
        AVI_JPEG_ROWS rows(frame, width, height);
        return IMAGING_LIBRARY::encodeRows(width, height, 3, &rows, jpegQuality, out, message) == IMAGING_OK;
    }

private:
    int32_t jpegQuality;
};

// Raises each byte by itself, so "mjpg" matches "MJPG" and the space in "dib " stays. The mask
// keeps the argument within 0..255, which toupper requires.
uint32_t upperFourCC(uint32_t code)
{
    uint32_t upper = 0;
    for (int shift = 0; shift < 32; shift += 8)
        upper |= uint32_t(std::toupper(int((code >> shift) & 0xFF))) << shift;
    return upper;
}

}  // namespace

const std::vector<AVI_ENCODER_INFO> &aviEncoders()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A code listed here needs its branch in makeAviEncoder.
    static const std::vector<AVI_ENCODER_INFO> encoders = {
        {AVI_HANDLER_FULL_FRAMES, "Full Frames (Uncompressed)", false},
        {AVI_HANDLER_MJPEG, "Motion JPEG", true},
    };
    return encoders;
}

std::unique_ptr<AVI_ENCODER> makeAviEncoder(uint32_t handler, int32_t quality)
{
    const uint32_t upper = upperFourCC(handler);
    if (upper == AVI_HANDLER_FULL_FRAMES)
        return std::make_unique<AVI_FULL_FRAME_ENCODER>();
    // Only this encoder takes the quality; full frames ignore it.
    if (upper == AVI_HANDLER_MJPEG)
        return std::make_unique<AVI_MJPEG_ENCODER>(quality);
    return nullptr;
}
