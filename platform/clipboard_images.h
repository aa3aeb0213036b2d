// What paste reads out of another program's clipboard contents: a packed
// device-independent bitmap turned into 32-bit pixels, and the header of an
// enhanced metafile with the size of the bitmap it is played into.  Every
// size is checked before anything is allocated or read, so damaged or
// hostile contents are refused instead of overrunning a buffer.
#pragma once

#include <cstdint>
#include <vector>

// The largest image paste builds: its pixel count times four bytes still
// fits a signed 32-bit byte count, as the pixel stores' sizes must.
constexpr int64_t CLIPBOARD_MAX_PIXELS = (int64_t(INT32_MAX) + 1) / 4 - 1;

enum CLIPBOARD_IMAGE_RESULT {
    CLIP_IMAGE_OK = 0,
    CLIP_IMAGE_EMPTY = 1,       // width or height not above 0: dropped quietly
    CLIP_IMAGE_DAMAGED = 2,     // a header or size that does not fit the bytes
    CLIP_IMAGE_UNSUPPORTED = 3, // a depth or compression paste does not read
};

// A packed bitmap (a header of at least 40 bytes, a colour map for depths
// up to 8, rows padded to four bytes, bottom-up unless the height is
// negative) in depths 1, 4, 8, 24 and 32, uncompressed or, at 32 bits, with
// the standard bit fields.  Out: width and height and, for CLIP_IMAGE_OK,
// width times height pixels top row first, each as the bytes alpha, red,
// green, blue; alpha is 255.
CLIPBOARD_IMAGE_RESULT dibToArgbPixels(const std::vector<uint8_t> &dib, int32_t *width, int32_t *height,
                                       std::vector<uint8_t> *pixels);

// Inclusive left, top, right, bottom.
struct CLIPBOARD_BOX {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;
    bool isEmpty() const { return right < left || bottom < top; }
};

struct METAFILE_HEADER {
    CLIPBOARD_BOX bounds;   // device units
    CLIPBOARD_BOX frame;    // 0.01 mm
    int32_t devicePixelsX = 0;
    int32_t devicePixelsY = 0;
    int32_t deviceMillimetresX = 0;
    int32_t deviceMillimetresY = 0;
};

// Reads the header record of an enhanced metafile; false for anything that
// is not one (wrong record type or signature, a record size below the
// header's or past the bytes, a reference device without pixels or
// millimetres).
bool readMetafileHeader(const std::vector<uint8_t> &emf, METAFILE_HEADER *header);
// The pixel size of the bitmap the metafile is played into: the frame's
// size in 0.01 mm times the reference device's pixels per 100 millimetres.
// CLIP_IMAGE_EMPTY for a size not above 0, CLIP_IMAGE_DAMAGED for one past
// CLIPBOARD_MAX_PIXELS.
CLIPBOARD_IMAGE_RESULT metafileBitmapSize(const METAFILE_HEADER &header, int32_t *width, int32_t *height);
// The part of the played bitmap that is kept: from the drawn bounds, two
// pixels in from their top-left, held within the header's bounds (the
// header's bounds lose one column and two rows when they start at the
// origin) and within the bitmap.  Left and top inclusive, right and bottom
// exclusive, given as an inclusive box (right - 1, bottom - 1).
CLIPBOARD_BOX metafileCropBox(const METAFILE_HEADER &header, const CLIPBOARD_BOX &drawn, int32_t width,
                              int32_t height);

// Plays a metafile into a top-down 32-bit bitmap (bytes blue, green, red,
// alpha) and widens `drawn` by every pixel it touches.  The application
// installs one tied to its graphics; without one no metafile is pasted.
class METAFILE_PLAYER {
public:
    virtual ~METAFILE_PLAYER() = default;
    virtual bool play(const std::vector<uint8_t> &emf, int32_t width, int32_t height, uint8_t *bitmap,
                      CLIPBOARD_BOX *drawn) = 0;
};

// The caller keeps ownership; null takes it out.
void installMetafilePlayer(METAFILE_PLAYER *player);
METAFILE_PLAYER *currentMetafilePlayer();
