// ENCAP_POSTSCRIPT_FILE: Encapsulated PostScript (EPSF-3.0) with the
// picture as ASCII hex image data.
//
// The writer emits a fixed text: the header comments, an "%ImageData:"
// line, a 41-line procedure set that also draws on printers without
// `colorimage` (it folds RGB or CMYK to grey itself), the page set-up and
// the image block, whose pixels are upper-case hex digits in lines of 64
// (a pixel's digits may be split across two lines).  Every line ends with a
// carriage return alone.  Grey (pixel type 13), RGB (1) and CMYK (12)
// pictures are written; a failed write removes its file.
//
// The reader takes EPS files that carry an "%ImageData:" comment: width,
// height, 1 or 8 bits, mode 1 (grey), 3 (RGB) or 4 (CMYK), extra channels,
// block size (1 interleaved, else one run per channel in each row),
// encoding 1 (binary) or 2 (hex), and the quoted word after which the
// data starts.  Every field is parsed with bounds; anything else is not an
// EPS file this reader reads.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "formats/foreign_raster_file.h"

class GEOM_COMP;
class PICTURE;

constexpr int32_t ERR_EPS_CANNOT_INTERPRET = -5800;  // "Cannot interpret this EPS file."
constexpr int32_t ERR_EPS_UNKNOWN_PIXEL_TYPE = -5802;  // "Unknown pixel type"

class ENCAP_POSTSCRIPT_FILE : public FOREIGN_RASTER_FILE {
public:
    explicit ENCAP_POSTSCRIPT_FILE(const TY_PATH *path);
    ~ENCAP_POSTSCRIPT_FILE() override;

    // ---- writing
    // Writes the picture's pixels (its source store, else its work store),
    // titled with the last component of the picture's file.
    void exportPicture(PICTURE *picture);
    // Writes the store; `title` is the name on the title line.  With a clip
    // shape the image shows only inside the shape's outline (its PostScript
    // path, even-odd as the shapes' interiors are; a shape without an
    // outline clips nothing away).  The picture's export passes none.
    void exportStore(PIX_STORE *store, const char *title, GEOM_COMP *clip = nullptr);
    // The creation date written (the current time unless set).
    void setCreationTime(std::time_t when) { creationTime = when; hasCreationTime = TRUE; }

    // ---- reading
    void validate(Boolean *valid) override;
    void validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean feedBack, Boolean *is_frgn_file) override;
    void viewTile(char *tile) override;

    Boolean isBinary() const { return binary; }
    Boolean isPlanar() const { return planar; }
    Boolean isOneBit() const { return oneBit; }
    int32_t viewExtraChannels() const { return extraChannels; }

    // The procedure set's lines, in order.
    static const char *const procSet[41];

private:
    void _setParasFromStore(PIX_STORE *store);
    void writeLine(const std::string &text);
    void flushOutput();
    void writeHexData(PIX_STORE *store);
    // "newpath", the shape's path lines, "eoclip".
    void writeClipPath(GEOM_COMP *shape);

    // Finds the first of the patterns at or after `from`; the offset just
    // past it, or -1.
    int64_t findAny(uint64_t from, const std::vector<std::string> &patterns);
    Boolean readImageDataLine(uint64_t at);
    void viewRowOfTiles(uint32_t top, uint32_t rows);
    // Skips `rows` data rows.
    void skipRows(uint32_t rows);
    void readRow(uint8_t *row_pixels);
    uint8_t readDataByte();
    void readMoreBytes();

    // writing
    std::string output;
    uint32_t outputPosition = 0;
    std::time_t creationTime = 0;
    Boolean hasCreationTime = FALSE;
    int32_t colorMode = 3;

    // reading
    uint64_t readPosition = 0;
    uint64_t endOfFile = 0;
    uint64_t dataStart = 0;
    std::vector<uint8_t> input;
    uint32_t inputIndex = 0;
    uint32_t inputFill = 0;
    std::vector<uint8_t> band;
    std::vector<uint8_t> rowData;
    int64_t bandTop = -1;
    uint32_t rowsRead = 0;
    Boolean binary = FALSE;
    Boolean oneBit = FALSE;
    Boolean planar = FALSE;
    int32_t extraChannels = 0;
};
