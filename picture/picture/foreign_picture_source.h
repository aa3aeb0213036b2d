// FOREIGN_PICTURE_SOURCE: what a picture asks of an image file of another
// format when it is made from one.  Beyond the tiles the pixel store reads
// (FOREIGN_TILE_SOURCE): the file's own check of itself, its colour mode,
// the named regions it carries (the paths of the file), and closing it.
// The format readers live above the picture layer and implement it.
//
// The picture reads the file's size only after a validation that answered
// true, chooses the pixel type from the colour mode and sets it on the file
// before it reads a tile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "picture/objects/region.h"
#include "pixels/foreign_tile_source.h"

// A region the file carries, with the name it has there ("" for none).
struct FOREIGN_REGION {
    std::unique_ptr<REGION> region;
    std::string name;
};

// Colour mode codes of a foreign file that the picture tells apart: CMYK
// files (5 to 7) become CMYK pictures, grey files (8, 9) grey pictures and
// every other one an RGB picture.
constexpr uint32_t FOREIGN_MODE_CMYK_FIRST = 5;
constexpr uint32_t FOREIGN_MODE_CMYK_LAST = 7;
constexpr uint32_t FOREIGN_MODE_GREY_FIRST = 8;
constexpr uint32_t FOREIGN_MODE_GREY_LAST = 9;

class FOREIGN_PICTURE_SOURCE : public FOREIGN_TILE_SOURCE {
public:
    virtual ~FOREIGN_PICTURE_SOURCE() = default;

    // Checks that the file is one the reader can read and learns its size;
    // the answer goes into *valid.  A file that cannot be read at all may
    // report an error as well.
    virtual void validate(Boolean *valid) = 0;
    // The colour mode of the pixels in the file (see the codes above).
    virtual uint32_t viewColorModeCode() const = 0;
    // Whether the file's pixels carry an opacity of their own (an alpha
    // channel, a transparency table), known after a validation that
    // answered true; the picture then keeps each pixel's opacity.
    virtual Boolean hasOpacity() const { return FALSE; }
    // Closes the disk file; a file that is not open is left as it is.
    virtual void close() = 0;
    virtual Boolean isDiskFileOpen() const = 0;
    // Hands over the regions the file carries, in the file's order, and
    // empties the file's list of them: the caller owns them from then on.
    virtual void takeRegions(std::vector<FOREIGN_REGION> *regions) = 0;

protected:
    FOREIGN_PICTURE_SOURCE() = default;
};
