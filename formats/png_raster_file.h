// PNG_RASTER_FILE and PNG_WRITER: PNG files over libpng.
//
// Reading: the header is read at validation (its size checked against the
// pixel limit before anything else), the image decoded whole on the first
// tile into red, green, blue and alpha (palette, grey, 16-bit and
// interlaced files converted by libpng; an alpha channel or a transparency
// table gives the alpha, other files are opaque) and delivered as tiles of
// pixel type 1, the opacity from the alpha and the colours multiplied by
// it as the stores keep them.  A damaged or truncated file is refused with
// libpng's reason.
//
// Writing: `PNG_WRITER` turns a pixel store into rows of one of three forms
// and writes them: RGB with alpha (32 bits, the store's opacity as alpha
// and the colours divided by it, as PNG keeps them: read back they are the
// store's pixels again), RGB (24 bits) or an 8-bit palette of 256 colours
// chosen by the colour quantiser (255 when some pixels have no opacity:
// those take the last entry, which the transparency table makes
// transparent; every other entry is opaque).  Stores of every pixel type are converted to type 1 as they
// are read.  Every failure (the disk, libpng) is reported, the libpng
// structures freed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "formats/foreign_raster_file.h"

class COLOR_QUANTIZER;

// libpng refused to write, or the disk failed under it.
constexpr int32_t ERR_PNG_WRITE = -5805;

class PNG_WRITER {
public:
    // Builds the rows from the store (open for reading; the whole store, or
    // the part under the editor's selection when the whole-picture flag is
    // clear) and writes the file at the path at once; `bits` 32, 24, or anything else for the
    // palette form.
    PNG_WRITER(PIX_STORE *store, const char *path, int32_t bits, Boolean whole_picture);
    ~PNG_WRITER();
    PNG_WRITER(const PNG_WRITER &) = delete;
    PNG_WRITER &operator=(const PNG_WRITER &) = delete;

    Boolean isOk() const { return ok; }
    int32_t viewColorType() const { return colorType; }
    int32_t viewBits() const { return bitsPerPixel; }

private:
    void buildRows(PIX_STORE *store);
    void write();

    std::string path;
    Boolean ok = TRUE;
    int32_t bitsPerPixel = 32;
    Boolean wholePicture = TRUE;
    std::vector<std::vector<uint8_t>> rows;
    std::unique_ptr<COLOR_QUANTIZER> colorTable;
    // The palette form's last entry is transparent, for the pixels that
    // have no opacity.
    Boolean clearPixels = FALSE;
    int32_t colorType = 6;
    uint32_t width = 0;
    uint32_t height = 0;
};

class PNG_RASTER_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit PNG_RASTER_FILE(const TY_PATH *path);
    ~PNG_RASTER_FILE() override;

    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void viewTile(char *tile) override;
    // Writes the store: the options' bits per pixel choose the form (24:
    // RGB; 1, 4 or 8: palette; none: RGB with alpha).
    void create(PIX_STORE *store, EXPORT_OPTIONS *options) override;

    // The bits a chosen depth writes: 24 for 24, the palette form (8) for 1
    // to 8, else 32.
    static int32_t bitsForDepth(int32_t depth);

private:
    void decode();
    std::vector<uint8_t> pixels;
    Boolean decoded = FALSE;
    Boolean wholePicture = FALSE;
};
