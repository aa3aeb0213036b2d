// JPEG_COMPRESSOR: the compressed raster's memory-to-memory JPEG codec over
// libjpeg.  It feeds the rows of an interleaved pixel buffer (optionally
// with one alpha byte in front of each pixel's colour bytes) to the
// library's compressor and collects the JFIF stream in a caller's buffer,
// and it decodes such a stream back into rows of the same layout.
//
// Failures never leave the process: the library's fatal errors jump back
// out of it to the codec, which answers FALSE with the reason in the
// message buffer (viewMessage).  A stream is decoded only when its image
// size and colour model are exactly those the caller expects, so a damaged
// or foreign stream can never write outside the caller's buffer.
//
// The parameters live in one process-wide block: one compression or
// decompression at a time, on the main thread.
#pragma once

#include <cstdint>

#include "foundation/types.h"

// Codec pixel types.
constexpr int16_t JPEG_PIX_GRAY = 1;
constexpr int16_t JPEG_PIX_RGB = 2;
constexpr int16_t JPEG_PIX_CMYK = 5;

class JPEG_COMPRESSOR {
public:
    JPEG_COMPRESSOR() = default;

    // The image size in pixels, the densities (dots per inch), the pixels
    // to compress or the stream to decode, the output buffer and its size in
    // bytes, the codec pixel type and whether every pixel starts with an
    // alpha byte.
    static void setCompressInfo(int32_t width, int32_t height, int32_t x_resolution, int32_t y_resolution,
                                const unsigned char *source, unsigned char *destination,
                                int32_t destination_size, int16_t pix_type, Boolean has_alpha);

    // Compresses the source into the destination with a quality of 2 to 128
    // (above 100 counts as 100).  TRUE with the stream's length in
    // *compressed_size, or with 0 when the stream does not fit the
    // destination; FALSE on a failure.
    Boolean compressBuffer(int16_t quality, int32_t *compressed_size);
    // The parameters are usable for a compression.
    Boolean checkCompressInfo();

    // Decodes `source_size` bytes of a stream into `destination`, which holds
    // the expected size (set by setCompressInfo) in pixels of the expected
    // type.  Grey pixels keep their alpha byte; colour pixels get alpha 255
    // when has_alpha is set.  FALSE, with nothing trusted in the
    // destination, when the stream is damaged or describes another image.
    Boolean decompressBuffer(const unsigned char *source, unsigned char *destination, int32_t source_size,
                             Boolean has_alpha);

    // The text of the last failure.
    static const char *viewMessage();
};
