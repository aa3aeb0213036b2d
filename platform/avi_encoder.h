// The encoders of AVI frames: each turns one frame of 32-bit pixels
// (rows bottom first, blue, green, red and an unused byte a pixel) into
// the bytes of one movie chunk, and names what the stream header and the
// bitmap header of its stream say about them.
//
// Two exist: full frames ("DIB ", the pixels as they are, 32 bits a
// pixel) and Motion JPEG ("MJPG", every frame a JPEG stream of its own,
// through the imaging library's JPEG codec).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A four-character code as the files store it: the first character in the
// lowest byte.
constexpr uint32_t aviFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t AVI_HANDLER_FULL_FRAMES = aviFourCC('D', 'I', 'B', ' ');
constexpr uint32_t AVI_HANDLER_MJPEG = aviFourCC('M', 'J', 'P', 'G');

// The quality asked of a compressor: 0 to 10000, or -1 for its default.
constexpr int32_t AVI_QUALITY_DEFAULT = -1;

class AVI_ENCODER {
public:
    virtual ~AVI_ENCODER() = default;
    // The stream header's handler code.
    virtual uint32_t handler() const = 0;
    // The bitmap header's compression code (0: none), bits a pixel and
    // image size for a frame of width × height.
    virtual uint32_t compression() const = 0;
    virtual uint16_t bitCount() const = 0;
    virtual uint32_t imageSize(uint32_t width, uint32_t height) const = 0;
    // Whether the chunks hold the pixels as they are ("db") or compressed
    // ("dc").
    virtual bool compressed() const = 0;
    // Appends the chunk bytes of a frame (width × height × 4 bytes) to *out,
    // keeping what *out held; false with a reason leaves *out as it was.
    virtual bool encode(const uint8_t *frame, uint32_t width, uint32_t height, std::vector<uint8_t> *out,
                        std::string *message) = 0;
};

// An encoder the program has, by handler code.
struct AVI_ENCODER_INFO {
    uint32_t handler;
    const char *name;
    // Whether the quality changes what it writes.
    bool hasQuality;
};

// The encoders in the order a chooser lists them (full frames first).
const std::vector<AVI_ENCODER_INFO> &aviEncoders();
// A new encoder for the handler code at the quality (0 to 10000, or -1 for
// its default); null when there is none of that code.  The handler codes
// are compared without regard to case, as the compressor codes are.
std::unique_ptr<AVI_ENCODER> makeAviEncoder(uint32_t handler, int32_t quality);
