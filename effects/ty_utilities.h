// TY_UTILITIES: routines the tone effects and the application share,
// called through an instance made on the stack: the rendering of tone
// curves from their control points into tables of curve points, a closed
// outline through eight points around a circle, unit conversion, a memory
// estimate, boxes, file-name routines and the modifier keys.
//
// A curve is 2 to 16 control points, fractions 0 to 1 with x rising
// strictly, either straight segments between them (type 0) or a smooth
// curve through them (any other type): each segment a cubic Bezier whose
// inner control points follow the neighbouring points (one sixth of the
// chord from the point before to the point after), sampled at every whole
// level of the rendering range.  Failures are reported through the error
// slots and leave the output untouched.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/types.h"
#include "kernels/otype.h"

class PIX_STORE;

constexpr int32_t ERR_TONE_CURVE_POINTS = -38002; // point count outside 2 to 16
constexpr int32_t ERR_TONE_CURVE_ORDER = -38003;  // x not strictly rising
constexpr int32_t TONE_CURVE_MAX_POINTS = 16;

// One channel's control points (136 bytes as stored).
struct ToneCastChannelSpec {
    int32_t curveType = 0;
    uint32_t numPts = 2;
    float x[TONE_CURVE_MAX_POINTS] = {0.0f, 1.0f};
    float y[TONE_CURVE_MAX_POINTS] = {0.0f, 1.0f};
};
static_assert(sizeof(ToneCastChannelSpec) == 136);

// A rendered curve at 256 levels, fractions 0 to 1.
struct ToneCastCurve {
    int32_t count = 0;
    float x[256] = {};
    float y[256] = {};
};

// A rendered curve at up to 1024 levels; `count` on input asks for the
// number of points (which picks the rendering range).
struct RenderedCurveArr {
    int32_t count = 0;
    float x[1024] = {};
    float y[1024] = {};
};

// A closed outline sampled once per degree: `count` (360) entries,
// positions holding the degrees from 359 down to 0, the last position
// equal to the first.
struct ClosedShapeTable {
    int32_t count = 0;
    float x[360] = {};
    float y[360] = {};
};

// The units of `convertUnit`: points count as pixels, a pica is 12 pixels.
enum TY_UNIT : int32_t {
    TY_UNIT_PIXELS = 0,
    TY_UNIT_INCHES = 1,
    TY_UNIT_CM = 2,
    TY_UNIT_MM = 3,
    TY_UNIT_POINTS = 4,
    TY_UNIT_PICAS = 5,
};
constexpr int32_t TY_UNIT_COUNT = 6;

// A rectangle in left, top, right, bottom order (right and bottom
// inclusive).
struct TY_RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class TY_UTILITIES {
public:
    // The curve at the 256 levels 0 to 255: control points truncated to
    // whole levels; the ends widened to 0 and 255 with the end points' y.
    void handleToneCurve(const ToneCastChannelSpec &src, ToneCastCurve &dst);
    // The curve at the range 255, 500, 750 or 1023 (by the count asked
    // for: up to 256, 500, 750, more): control points not truncated; the
    // left end widened to 0, the right end not.
    void handleAllCurve(const ToneCastChannelSpec &src, RenderedCurveArr &dst);

    // The closed outline through the channel's eight points (fractions 0 to
    // 1, placed around the centre (0.5, 0.5) every 45 degrees from the
    // first backwards): each whole degree's entry is the outline's point
    // farthest from the centre on the ray at that angle, the points
    // themselves at multiples of 45 degrees, a ray that meets nothing
    // repeating the degree before.  Any other point count fails with
    // -38002 and leaves the table untouched (the placement reads eight).
    void createACloseShape(const ToneCastChannelSpec &channel, ClosedShapeTable &table);

    // `value` in unit `from` as unit `to` at `resolution` pixels per inch;
    // 0 for a resolution below 1 or a unit outside 0 to 5.
    float convertUnit(int32_t from, int32_t to, float resolution, float value);
    // With count 6: a width and height in pixels in every unit.
    void fillUnitTables(float resolution, float width, float height, float widths[TY_UNIT_COUNT],
                        float heights[TY_UNIT_COUNT], int32_t count);
    // Holds *value to min..max; whether it changed.
    Boolean clampValue(float min, float max, float *value);
    // The memory (KiB) a picture of the size and pixel type needs, its
    // work copy doubled when asked; worked in 64 bits.
    float estimateMemoryKB(int32_t width, int32_t height, Otype type, Boolean doubled);

    // Truncated box to rectangle (no 1 added: right and bottom stay
    // inclusive); an empty box gives right = left, bottom = top.
    void floatBoxToRect(const FLOAT_BBOX &box, TY_RECT *rect);
    // Rectangle to box: right and bottom less 1.
    void rectToFloatBox(const TY_RECT &rect, FLOAT_BBOX *box);
    // The current picture's selection box: empty (0, 0, -1, -1) without a
    // current picture or selection; a region selection's own box; for
    // lenses and groups the union of their boxes (empty ones skipped);
    // otherwise the picture's box with right and bottom 0.9999999 further.
    void viewSelectionFloatBBox(FLOAT_BBOX *box);
    // The same truncated; empty after an error (which stays pending).
    void viewSelectionBBox(BBOX *box);

    // The image format of a file name by its last four characters (".JPG"
    // gives 14), 0 when none matches or the name is shorter than 4.
    int16_t formatIndexOfExtension(const char *name);
    // The characters after the last '.'; null when there is none, or the
    // '.' is the first or the last character.
    const char *extensionOf(const char *name);

    // The mirror image clips (pixels/mirror_clips.h): a new store the
    // caller owns, null after an error.
    PIX_STORE *createLeftRightMirrorClip(PIX_STORE *store);
    PIX_STORE *createTopBottomMirrorClip(PIX_STORE *store);
    PIX_STORE *createFourWayMirrorClip(PIX_STORE *store);

    // The modifier keys through the installed key-state source (either
    // key of a pair).
    Boolean isControlDown();
    Boolean isShiftDown();
    Boolean isAltDown();
};
