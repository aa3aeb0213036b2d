#include "foundation/raw_pixels.h"

#include <cstring>

void spreadRawPixelsEach(unsigned char *data, int32_t width, int32_t height, int32_t tile_width, int32_t colour,
                         int32_t lead)
{
    const int32_t pixel = colour + lead;
    for (int32_t row = height - 1; row >= 0; --row) {
        for (int32_t col = width - 1; col >= 0; --col) {
            const unsigned char *from = data + (int64_t(row) * width + col) * colour;
            unsigned char *to = data + (int64_t(row) * tile_width + col) * pixel;
            std::memmove(to + lead, from, size_t(colour));
            if (lead != 0)
                to[0] = 255;
        }
    }
}

void spreadRawPixels(unsigned char *data, int32_t width, int32_t height, int32_t tile_width, int32_t colour,
                     int32_t lead)
{
    // Each pixel lands at or after where it was stored (a row of the tile
    // is at least as wide, a pixel at least as long), so walking back from
    // the last one never writes over bytes not yet read.
    if (width <= 0 || height <= 0 || tile_width < width || colour <= 0 || lead < 0 || lead > 1)
        return spreadRawPixelsEach(data, width, height, tile_width, colour, lead);
    if (lead == 0) {
        // Whole pixels were stored: each row moves as one block, or stays.
        if (tile_width == width)
            return;
        for (int32_t row = height - 1; row >= 0; --row)
            std::memmove(data + int64_t(row) * tile_width * colour, data + int64_t(row) * width * colour,
                         size_t(width) * size_t(colour));
        return;
    }
    if (colour != 3)
        return spreadRawPixelsEach(data, width, height, tile_width, colour, lead);
    // Three colour bytes behind an opacity of 255: the common page of an
    // opaque picture.
    for (int32_t row = height - 1; row >= 0; --row) {
        const unsigned char *from = data + int64_t(row) * width * 3;
        unsigned char *to = data + int64_t(row) * tile_width * 4;
        for (int32_t col = width - 1; col >= 0; --col) {
            const unsigned char c0 = from[3 * col], c1 = from[3 * col + 1], c2 = from[3 * col + 2];
            unsigned char *p = to + 4 * col;
            p[0] = 255;
            p[1] = c0;
            p[2] = c1;
            p[3] = c2;
        }
    }
}
