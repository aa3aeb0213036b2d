// GIF_RASTER_FILE: GIF87a and GIF89a files.
//
// Reading: the first image of a file, delivered as tiles of pixel type 1
// (opacity 255, then the colour-table entry of each pixel's index).  A band
// of tile-height rows across the logical screen is decoded at the first
// tile of each tile row; a non-interlaced image is decoded once, row after
// row, an interlaced one whole on its first band.  Screen pixels the image
// does not cover take the background index.  Each file owns its decoder, so
// files read side by side do not disturb each other.
//
// Refused with a reason before anything large is allocated: screen sizes
// past the pixel limit, a screen or image larger than the file could fill
// (checkCodedSize: beyond an allowance, 4096 pixels a byte, more than LZW
// ever yields), images outside the file, minimum code sizes outside 1 to
// 11, codes past the table, chains longer than the table, and streams cut
// short by the end of the file.  A stream that ends early with its end
// code or its terminator leaves the rest of the image at the background.
//
// Writing: a store (or an animation of stores) as one GIF with one global
// colour table of the colours the quantiser chose, LZW-coded in data
// sub-blocks of 254 bytes, plain or interlaced.  A still picture written
// with transparency and without the whole-picture flag keeps only what
// lies inside the selected lenses' regions: the rest takes the
// transparent colour.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/bbox.h"
#include "formats/foreign_raster_file.h"

class COLOR_QUANTIZER;
struct EXPORT_ANIMATION;

// An animation picture without the animation settings, or settings without
// frames.
constexpr int32_t ERR_GIF_ANIMATION = -5804;

class GIF_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit GIF_RASTER_FILE(const TY_PATH *path);
    ~GIF_RASTER_FILE() override;

    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void viewTile(char *tile) override;
    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override;
    void endWrite() override { restartDecoder = TRUE; }

    // Builds (or rebuilds) *quantizer over the area of the store (the whole
    // store when none): `count` colours, one kept for the transparent colour
    // when `transparency` is set.  The store must be open for reading.
    static void setIndexColorTable(PIX_STORE *store, COLOR_QUANTIZER **quantizer, int32_t count, const BBOX *area,
                                   Boolean transparency);
    // One quantiser over every frame of an animation.
    static void setIndexColorTable(const std::vector<PIX_STORE *> &frames, COLOR_QUANTIZER **quantizer,
                                   int32_t count, const BBOX *area, Boolean transparency);
    // The quantiser every writer uses while it is set.
    static COLOR_QUANTIZER *viewSharedQuantizer();
    // Makes *quantizer the shared one (deleting the previous one when it is
    // another) and clears the caller's pointer; null deletes the shared one.
    static void setSharedQuantizer(COLOR_QUANTIZER **quantizer);
    // The colour (opacity, red, green, blue) that marks transparent pixels.
    static void setTransparentColor(const uint8_t color[4]);
    static void viewTransparentColor(uint8_t color[4]);
    // Set by the save preview: quantisers are the uniform palette.
    static void setUseUniformPalette(Boolean on);
    static Boolean viewUseUniformPalette();

    static int32_t bitsForColors(int32_t colors);
    // The entries of the colour table written: every index the quantiser
    // can name, at most max_colors (all 256 with the uniform palette).
    int32_t countColorMapEntries() const;

    // ---- what the reader found
    uint32_t viewScreenWidth() const { return screenWidth; }
    uint32_t viewScreenHeight() const { return screenHeight; }
    Boolean isInterlaced() const { return interlaced; }
    Boolean hasTransparency() const { return hasTransparentIndex; }
    int32_t viewTransparentIndex() const { return transparentIndex; }
    const uint8_t *viewColorMap() const { return colorMap.data(); }

private:
    // The decoder of one image: per file, bounded tables.
    struct DECODER {
        int32_t codeSize = 0;
        int32_t clearCode = 0;
        int32_t endCode = 0;
        int32_t width = 0;
        int32_t nextFree = 0;
        int32_t previous = -1;
        uint8_t first = 0;
        uint32_t bits = 0;
        int32_t bitCount = 0;
        int32_t blockLeft = 0;
        Boolean ended = FALSE;
        uint16_t prefix[4096] = {};
        uint8_t suffix[4096] = {};
        // Bytes of each entry's string (1 for the roots), for the entries
        // made since the last clear.
        uint16_t length[4096] = {};
        uint8_t stack[4097] = {};
        int32_t stackTop = 0;
    };
    Boolean readStructure(Boolean feedBack);
    // The next byte of the file at dataOffset; -1 past its end.
    int32_t nextByte();
    void startDecoder(int32_t min_code_size);
    // The next pixel index; -1 at the end of the stream; an error pending
    // for a damaged or truncated stream.
    int32_t nextIndex();
    // Up to `count` indices into out; fewer once the stream has ended (or on
    // an error, which is reported).
    uint32_t nextIndices(uint8_t *out, uint32_t count);
    int32_t readCode();
    // Decodes the image's rows up to (not including) image row `rows`.
    void decodeRows(uint32_t rows);
    void decodeBand(uint32_t top, uint32_t rows);

    // ---- writer
    void writeImage(PIX_STORE *store, const BBOX &area, int32_t left, int32_t top);
    void writeControlExtension(uint32_t delay);
    void setColorMapTable(PIX_STORE *store, const BBOX &area, Boolean reuse);
    COLOR_QUANTIZER *activeQuantizer() const;
    void put(const uint8_t *bytes, size_t count);
    void flushOutput();
    void encodeIndices(const std::vector<uint8_t> &indices, int32_t min_code_size);

    // Reader state.
    uint32_t screenWidth = 0;
    uint32_t screenHeight = 0;
    uint32_t backgroundIndex = 0;
    uint32_t imageLeft = 0, imageTop = 0, imageWidth = 0, imageHeight = 0;
    Boolean interlaced = FALSE;
    Boolean hasTransparentIndex = FALSE;
    int32_t transparentIndex = 0;
    uint32_t imageDataOffset = 0;
    Boolean restartDecoder = TRUE;
    std::unique_ptr<DECODER> decoder;
    // The image's indices: the rows decoded so far (non-interlaced: the
    // band's rows only; interlaced: the whole image).
    std::vector<uint8_t> imageRows;
    uint32_t rowsDecoded = 0;
    uint32_t firstKeptRow = 0;
    Boolean streamEnded = FALSE;
    std::vector<uint8_t> band;
    int64_t bandTop = -1;
    std::vector<uint8_t> readBuffer;
    uint64_t readBufferAt = 0;
    int64_t fileSize = -1;

    // Writer state.
    Boolean wholePicture = FALSE;
    Boolean hasTransparencyOn = FALSE;
    int32_t maxColors = 256;
    uint32_t frameDelay = 10;
    uint32_t disposalMethod = 1;
    int32_t loopCount = 0;
    std::unique_ptr<COLOR_QUANTIZER> quantizer;
    // While a still picture is written with transparency: the selected
    // lenses' region mask, outside which pixels take the transparent colour.
    PIX_STORE *regionMask = nullptr;
    // The shared quantiser is passed over (it has no transparent entry).
    Boolean skipShared = FALSE;
    std::vector<uint8_t> output;
};
