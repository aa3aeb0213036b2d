// The pixel arithmetic of the store's resampling and geometric operations,
// on plain rectangles of packed pixels.
//
// The store members (pix_store_scale.cpp, pix_store_shear.cpp,
// pix_store_rotate.cpp, pix_store_projective.cpp) cut their work into
// bands of rows or columns, read each band into a plane, run one of these
// kernels and write the result back; the kernels never touch a store, so
// each rule is tested on small planes.  Every byte of a pixel (alpha
// included) is treated alike: the stores keep their colours premultiplied.
#pragma once

#include <cstddef>
#include <cstdint>

// A rectangle of packed pixels: row y starts at bytes + y * stride.
struct PIXEL_PLANE {
    uint8_t *bytes = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t stride = 0;
    int32_t bytesPerPixel = 0;

    uint8_t *at(int32_t x, int32_t y) const { return bytes + y * stride + ptrdiff_t(x) * bytesPerPixel; }
};

// ---- Scaling.  One tap per destination pixel along the scaled axis: the
// source pixels first..last, the first and last with their weights and the
// ones between whole; the result byte is trunc(sum x norm + 0.5).
struct SCALE_TAP {
    int32_t first = 0;
    int32_t last = 0;
    float firstWeight = 1.0f;
    float lastWeight = 0.0f;
    float norm = 1.0f;
};

// A factor within 0.01 of 1 counts as exactly 1.
float snapScaleFactor(float factor);
// Destination length along a scaled axis: trunc(L x s + 0.5) enlarging,
// trunc(L x s + 0.0001) reducing, at least 1.  0 for a bad factor or length.
int32_t scaledLength(int32_t length, float factor);
// Linear enlarging (factor > 1): destination t samples t / s + (1/s - 1) / 2,
// clamped to the source, between the two nearest source pixels.
void buildEnlargeTaps(int32_t length, float factor, int32_t newLength, SCALE_TAP *taps);
// Area reducing (factor < 1): destination t averages [t / s, (t + 1) / s);
// the last one runs to the end of the source and is divided by its own
// weight so that it can never overflow a byte.
void buildReduceTaps(int32_t length, float factor, int32_t newLength, SCALE_TAP *taps);
// dst.width taps across each row (dst.height = src.height), or dst.height
// taps down each column (dst.width = src.width).
void scalePlaneX(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const SCALE_TAP *taps);
// acc is a work row of dst.width x bytesPerPixel floats.
void scalePlaneY(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const SCALE_TAP *taps, float *acc);

// ---- Rational area averaging.  Scaled by p / q (both positive), source
// pixel i covers [i p, (i + 1) p) and destination pixel t covers
// [t q, (t + 1) q) in units of 1 / p source pixel (cut at the source's
// end): each source pixel counts with its overlap as an integer weight,
// and the sum is divided by the whole weight, rounded half up.
struct AREA_TAP {
    int32_t first = 0;
    int32_t last = 0;
    uint32_t firstWeight = 0;
    uint32_t lastWeight = 0;   // 0 when first = last
    uint32_t middleWeight = 0; // p, for the pixels between
    uint64_t total = 1;
};
// Destination length: trunc(length x p / q), at least 1; 0 for a bad
// fraction or length, or one that does not fit.
int32_t areaScaledLength(int32_t length, int32_t p, int32_t q);
void buildAreaTaps(int32_t length, int32_t p, int32_t q, int32_t newLength, AREA_TAP *taps);
// dst.width taps across each row, or dst.height taps down each column
// (acc: dst.width x bytesPerPixel accumulators).
void areaPlaneX(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const AREA_TAP *taps);
void areaPlaneY(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const AREA_TAP *taps, uint64_t *acc);

// ---- Shears.  A line of count pixels moved by shift + phi (0 <= phi < 1):
// output pixel X = (1 - phi) of src[X - shift] + phi of src[X - shift - 1],
// with the background (or 0) outside the source, split through the table
// T[v] = trunc((1 - phi) x v) so that no sum exceeds 255.  out must hold
// shift + count + 1 pixels from index 0; steps are in bytes.
void shearLine(const uint8_t *src, ptrdiff_t srcStep, int32_t count, uint8_t *out, ptrdiff_t outStep,
               int32_t bytesPerPixel, int32_t shift, float phi, const uint8_t *background);
// Shift of line number `line` (0 based, counted from the end that moves
// least) for a shear of k / den: (line + 1) x k / den, as the whole part
// and the fraction.
void shearShift(int32_t line, int32_t k, int32_t den, int32_t *whole, float *fraction);
// Shears the rows of src into dst (dst.width = src.width + ceil(H x k / den)
// - 2 x margin, H the height of the whole image): row y of the plane is row
// firstRow + y of that image; positive passes move the top row least,
// negative ones the bottom row least, both to the right.  work holds
// (dst.width + 2 x margin + src.width + 2) pixels.
void shearPlaneX(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, int32_t k, int32_t den, bool positive,
                 int32_t firstRow, int32_t imageHeight, int32_t margin, const uint8_t *background, uint8_t *work);
// The same down the columns: column x of the plane is column firstCol + x of
// an image imageWidth wide; positive passes move the left column least.
// work holds (dst.height + 2 x margin + src.height + 2) x 2 pixels.
void shearPlaneY(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, int32_t k, int32_t den, bool positive,
                 int32_t firstCol, int32_t imageWidth, int32_t margin, const uint8_t *background, uint8_t *work);

// ---- Exact turns and flips: byte copies, no resampling.  (x, y) is a pixel
// of a W x H source; the destination is W x H or H x W.
enum class PLANE_TURN : int32_t {
    FlipX,           // (x, H - 1 - y): mirror about the horizontal axis
    FlipY,           // (W - 1 - x, y)
    Transpose,       // (y, x): flip about the diagonal from the top left
    AntiTranspose,   // (H - 1 - y, W - 1 - x)
    Plus90,          // (H - 1 - y, x): clockwise on screen
    Minus90,         // (y, W - 1 - x)
    Half             // (W - 1 - x, H - 1 - y)
};
bool turnSwapsSides(PLANE_TURN turn);
// Where the rows firstRow..firstRow + rowCount - 1 of a W x H image land
// in the destination, as a box (top, left, right, bottom).
void turnBandBox(PLANE_TURN turn, int32_t imageWidth, int32_t imageHeight, int32_t firstRow, int32_t rowCount,
                 int32_t *top, int32_t *left, int32_t *right, int32_t *bottom);
// Turns src (a band of whole rows) into dst (its box from turnBandBox).
void turnPlane(PLANE_TURN turn, const PIXEL_PLANE &src, const PIXEL_PLANE &dst);

// ---- Perspective.  3 x 3 matrices are row-major, applied to column vectors.
void multiply3x3(const double a[9], const double b[9], double out[9]);
// The transposed matrix of cofactors: the inverse up to a factor, which the
// perspective divide cancels.
void adjugate3x3(const double m[9], double out[9]);
double determinant3x3(const double m[9]);

// The source of a perspective band: pixels of the absolute box `box` of the
// source image, in `plane`; `limits` is the valid area in the same terms.
struct PERSPECTIVE_SOURCE {
    PIXEL_PLANE plane;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t limitLeft = 0;
    int32_t limitTop = 0;
    int32_t limitRight = -1;
    int32_t limitBottom = -1;
    bool singleByte = false;  // the one-byte mask type
};
// Fills dst (destination pixels from (dstX, dstY) on, prefilled with the
// background) through the inverse map inv (destination pixel to source
// pixel).  Samples within one pixel outside the limits are edge pixels
// (faded with fadeEdges), farther ones and those with no finite position
// leave the background.  Bilinear weights have 8 fraction bits.
void perspectivePlane(const PERSPECTIVE_SOURCE &src, const float inv[9], const PIXEL_PLANE &dst, int32_t dstX,
                      int32_t dstY, bool fadeEdges);
// The source box (clipped to the limits, one pixel more for the right and
// lower neighbours) that destination box (x0..x1, y0..y1) samples; false
// when the map cannot bound it (the horizon crosses the box) and the whole
// valid area is needed.
bool perspectiveSourceBox(const float inv[9], int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t limitLeft,
                          int32_t limitTop, int32_t limitRight, int32_t limitBottom, int32_t *left, int32_t *top,
                          int32_t *right, int32_t *bottom);

// ---- Point sampling: dst (x, y) = src (cols[x], rows[y]).
void samplePlane(const PIXEL_PLANE &src, const PIXEL_PLANE &dst, const int32_t *cols, const int32_t *rows);

// Divides both by their greatest common divisor, signs kept; (0, 0) stays.
void reduceFraction(int32_t *numerator, int32_t *denominator);
