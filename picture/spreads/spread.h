// SPREAD: the geometric engine of a gradient.  For each pixel a kind tells
// where the pixel lies between two stored values (a ramp index 0 to 255) or,
// for the point kind, how much each of up to four values counts there; the
// base turns that into colour bytes of a pixel run (applySpreadOn) or scales
// the bytes of an 8-bit mask (applySpreadOnMask).
//
// Stored slice (body offsets; 60 bytes, layout entry of type 311):
//   4   int16   source type: 100 colour spread, 101 opacity spread
//   6   int16   channels per value: 3 colour, 1 opacity
//   8   int16   values in use (at most 4)
//   10  2       reserved
//   12  4 x 3 float  values; value j at 12 + 12 j
// Kinds: LINE_SPREAD (33), POINT_SPREAD (32), UNIFORM_SPREAD (277),
// SHAPE_SPREAD (34).  A stored slice shorter than 60 bytes is padded; a
// record that cannot hold its kind, or whose source type, channel count,
// value count or values are not sound, is refused as damaged.
//
// The ramp (256 entries of three bytes) runs from value 1 at entry 0 to
// value 0 at entry 255 and is built by initForSpread; the working copy of
// the values that applySpreadOn converts to another pixel type, and the
// ramp's entries converted to it, are held in memory only, so a stored
// spread never keeps converted values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/long_point.h"
#include "foundation/pers_object.h"
#include "geometry/float_point.h"

class COLOR;
class GEOM_COMP;
class PIX_VEC;
class PIX_VEC_LIST;

constexpr int16_t SPREAD_COLOR_SOURCE = 100;
constexpr int16_t SPREAD_OPACITY_SOURCE = 101;
constexpr int32_t SPREAD_LEVEL_TYPE = 311;
constexpr int32_t SPREAD_BODY = 60;
constexpr int32_t SPREAD_MAX_VALUES = 4;

constexpr int32_t ERR_SPREAD_SOURCE = -14800;      // "Spread for unknown type of source." / "Unknown source type."
constexpr int32_t ERR_SPREAD_PIX_VEC = -14801;     // "Unknown PIX_VEC type."
constexpr int32_t ERR_SPREAD_NOT_READY = -14802;   // "applySpreadOn( PIX_VEC_LIST * ) has not been initialized"
constexpr int32_t ERR_SPREAD_NOT_COLOR = -14803;   // "Not a color spread"
constexpr int32_t ERR_SPREAD_NOT_OPACITY = -14804; // "Not a opacity spread"
constexpr int32_t ERR_SPREAD_NO_BASELINE = -14805; // "The line spread has no baseline."
constexpr int32_t ERR_NO_OUTER_SHAPE = -15000;     // "No outer shape."

namespace spread_body {
constexpr size_t SOURCE = 4;
constexpr size_t CHANNELS = 6;
constexpr size_t COUNT = 8;
constexpr size_t VALUES = 12;
} // namespace spread_body

class SPREAD : public PERS_OBJECT {
public:
    // A new spread for a source type (100 or 101; another reports -14800).
    SPREAD(int16_t type_of_source, const ImplConstr &args);
    // The loader's form.
    explicit SPREAD(const ImplConstr &args);
    // Clears the ready flag; owners release a ready spread before.
    ~SPREAD() override;

    // --- Values
    void setColor(COLOR *first, COLOR *second);
    void setOpacity(const float start, const float end);
    void viewOpacities(float *start_ptr, float *end_ptr);
    int16_t viewSourceType() const;
    int16_t viewValueCount() const;
    // Channel c of stored value j (not checked).
    float viewValue(int32_t j, int32_t c) const;

    // --- Preparation and application
    void initForSpread(int sc_fact);
    void releaseSpread();
    Boolean isReady() const { return ready; }
    void applySpreadOn(PIX_VEC_LIST *pix_vec_list_ptr);
    // Runs of full coverage laid without a list: after beginOpaqueRuns
    // (false for an opacity spread or one not ready), writeOpaqueRun gives
    // `count` packed opaque RGBA pixels from (x, y) at step 1, the bytes
    // applySpreadOn leaves in a run of a list of such pixels starting
    // there (the same walk, so the same state after it).
    bool beginOpaqueRuns();
    void writeOpaqueRun(int32_t x, int32_t y, int32_t count, uint8_t *out);
    // True when such a run's pixels depend on its start x and length alone.
    virtual bool runsIgnoreRow() const { return false; }
    // Scales the non-zero bytes of a mask laid over the box at the step.
    virtual void applySpreadOnMask(void *ignored, unsigned char *mask, const BBOX &area, const int32_t *step_ptr);

    // --- Copies
    virtual void duplicate(SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr);
    void copyTo(SPREAD *target);
    virtual void _copyTo(SPREAD *target);

    // --- Geometry (the defaults change nothing)
    virtual void moveBy(const FLOAT_POINT &delta);
    virtual void rotate(float angle, const FLOAT_POINT &centre);
    virtual void flip(float angle, const FLOAT_POINT &centre);
    // The line kind hands back its new direction in radians.
    virtual void shear(float x_factor, float y_factor, const FLOAT_POINT &centre, float *angle_ptr);
    virtual void scale(float x_factor, float y_factor, const FLOAT_POINT &centre);
    virtual void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d);
    virtual void perspective(const float m[9], float *angle_ptr);
    virtual void viewAffectedBBox(const BBOX &area, BBOX &result);
    virtual void setOuterShape(GEOM_COMP *shape);
    virtual void setExtraMargin(int32_t margin);
    // The values between two key frames; TRUE when they changed.
    virtual Boolean interpolate(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, float t);
    virtual Boolean isContourFitted();
    virtual void viewGCIdx(int16_t *start_ptr, int16_t *end_ptr);
    virtual void setGCIdx(int16_t start, int16_t end);

    // --- Per pixel (what the applications call; public for the owners'
    // tests of the kinds)
    virtual void _computeCoeffsFor(int32_t x, int32_t y);
    // The ramp indices of `count` pixels of a run from (x, y) at the pixel
    // step, as _computeCoeffsFor gives them one after the other from a
    // first pixel (the run's state is left as that walk leaves it); false
    // when the kind has no walk of its own, and nothing is written.
    virtual bool _computeRunIndices(int32_t x, int32_t y, int32_t count, uint8_t *indices);
    int32_t viewRampIndex() const { return rampIndex; }
    float viewCoeff(int32_t i) const { return coeffs[i]; }
    uint8_t viewRampEntry(int32_t k, int32_t c) const { return ramp[k][c]; }
    void setFirstPixel(Boolean first) { firstPixel = first; }
    int32_t viewPixelStep() const { return pixelStep; }

protected:
    virtual void _initForSpread(int sc_fact);
    virtual void _releaseSpread();
    // Maps n points in place by the bilinear distortion a shape applies
    // with the four corners.
    void _bilinear(FLOAT_POINT *points, int32_t n, const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c,
                   const LONG_POINT &d);
    // The common end of each kind's constructor: the kind's slice padded
    // and checked; false (damage reported) when the record cannot be it.
    bool setUpKind(int32_t type, int32_t body_bytes, int32_t ref_slots, const char *where);
    // The copy of a duplicate: the one made earlier in a copy run, or a new
    // one of the kind from `make` (null when memory runs out); filled by
    // _copyTo.  A failure deletes only a copy made here.
    using MAKER = SPREAD *(*)(int16_t type_of_source);
    void duplicateWith(MAKER make, SPREAD **dup_spread_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr,
                       const char *where);
    // Loads this spread's versions in both key frames; false when either
    // does not hold it (or on an error, left pending).
    bool keyFrameVersions(PERS_OBJECT_FILE *first, PERS_OBJECT_FILE *second, SPREAD **a_ptr, SPREAD **b_ptr);

    float coeffs[SPREAD_MAX_VALUES] = {0, 0, 0, 0};
    int32_t rampIndex = 0;
    Boolean firstPixel = TRUE;
    uint8_t ramp[256][3] = {};
    // The ramp as opaque RGBA pixels, made afresh for every list of runs.
    uint8_t rampPixels[256][4] = {};
    int32_t pixelStep = 1;
    Boolean ready = FALSE;
    Boolean converted = FALSE;
    // The values in the pixel type of the last run (or as stored), and
    // that type when they were converted: up to four colour channels (a
    // CMYK pixel's black too).
    float work[SPREAD_MAX_VALUES][4] = {};
    uint8_t workType = 0;
    // The ramp's entries as colour bytes of a run's pixel type other than
    // RGB, and that type (0 while none is made).
    uint8_t typedRamp[256][4] = {};
    uint8_t typedRampType = 0;
    // writeOpaqueRun's ramp indices.
    std::vector<uint8_t> runIndices;

private:
    void buildRamp();
    void buildRampPixels();
    bool walkRunPixels(int32_t x, int32_t y, int32_t n, bool row, int32_t b, int32_t channels,
                       const uint8_t (*entries)[4], bool by_ramp, uint8_t *out);
    void checkSlice();
    // The stored values, unconverted.
    void loadWorkValues();
    void convertWorkValues(uint8_t type);
    // typedRamp for runs of `type`: each RGB entry converted as an opaque
    // pixel by the kernels.
    void convertRamp(uint8_t type);
    static bool writeOpaqueRun(PIX_VEC *vec, const uint8_t *colours);
    // The ramp's opaque pixels of the indices straight into a run of packed
    // RGBA pixels that are all opaque; false, and nothing written, otherwise.
    bool writeRampInPlace(PIX_VEC *vec, const uint8_t *indices) const;
    void writeRampRun(const uint8_t *indices, int32_t count, int32_t b, int32_t channels, const uint8_t (*entries)[4],
                      uint8_t *out) const;
};
