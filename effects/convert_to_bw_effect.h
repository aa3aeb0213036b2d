// CONVERT_TO_BW_EFFECT: the threshold.  Every pixel is reduced to grey with
// alpha; a pixel with alpha A > 0 and grey byte G has the level
// g = G x 255 / A (integer); g <= T (the threshold) makes it black (grey
// 0), above it white (grey A), the alpha kept; alpha 0 stays.  Both roads
// threshold the same grey-with-alpha pixels and convert them back into the
// pixel's type the same way, so a white pixel of alpha 128 is (128, 128,
// 128, 128) on either; runs of any length are taken whole.
//
// The effect also keeps a histogram of the picture's pixels, which the
// Threshold dialog and brush panel draw to place the threshold; it is
// stored with the effect and travels with every copy.
//
// Stored body (persistent type 87, 4132 bytes, no references): the point
// effect part, then 12 int32 threshold (125 for a new effect), 16 the
// histogram record (4116 bytes, histogram.h).  A record with a negative
// count is damage.
//
// CONVERT_TO_BW_OP (86, kind 12) carries it, with a histogram pointer of
// its own (not stored, null until `viewHistogram`).
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/histogram.h"
#include "effects/point_effect_of.h"

class GEOM_INTERP;

constexpr int32_t CONVERT_TO_BW_EFFECT_TYPE = 87;
constexpr int32_t CONVERT_TO_BW_EFFECT_BODY_BYTES = 4132;
constexpr int32_t CONVERT_TO_BW_OP_TYPE = 86;
constexpr int32_t CONVERT_TO_BW_OP_KIND = 12;
constexpr int32_t CONVERT_TO_BW_DEFAULT_THRESHOLD = 125;

namespace convert_to_bw_offsets {
constexpr int32_t THRESHOLD = 12;
constexpr int32_t HISTOGRAM_RECORD = 16;
} // namespace convert_to_bw_offsets

// One grey-with-alpha pixel thresholded in place.
void thresholdGrayPixel(unsigned char *pixel, int32_t threshold);

class CONVERT_TO_BW_EFFECT : public POINT_EFFECT_OF<CONVERT_TO_BW_EFFECT> {
public:
    static constexpr int32_t TYPE = CONVERT_TO_BW_EFFECT_TYPE;
    static constexpr int32_t BODY_BYTES = CONVERT_TO_BW_EFFECT_BODY_BYTES;
    static constexpr const char *W_LOAD = "CONVERT_TO_BW_EFFECT::CONVERT_TO_BW_EFFECT( )";
    static constexpr const char *W_DUPLICATE = "CONVERT_TO_BW_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";

    explicit CONVERT_TO_BW_EFFECT(const ImplConstr &args);

    Boolean canPerformOnBlock() override { return TRUE; }
    void _copyTo(EFFECT *other_effect_ptr) override;
    // The threshold alone (neither the weight and mode nor the histogram).
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _applyEffect(PIX_VEC *scan_pix_vec_ptr, PIX_VEC *edit_pix_vec_ptr, int32_t pix_count) override;
    void _updatePixels(const unsigned char *src, unsigned char *dst, uint32_t src_row_bytes, BBOX box) override;

    void setThreshold(int32_t level);
    void viewThreshold(int32_t *level_ptr) const;
    void clearHistogram();
    void viewHistogram(HISTOGRAM_ARRAY **histogram_ptr);
    // Rebinds the effect to the current picture's store, resets the array
    // and counts the pixels under the interpreter's shape.
    void buildHistogram(HISTOGRAM_ARRAY **histogram_ptr, GEOM_INTERP *interpreter);
    // Adds the pixels under the interpreter's shape without resetting.
    void addToHistogram(HISTOGRAM_ARRAY **histogram_ptr, GEOM_INTERP *interpreter);

private:
    // The array into the stored record after every change.
    void storeHistogram();

    HISTOGRAM_ARRAY histogram;
};

class CONVERT_TO_BW_OP final : public EFFECT_OP_OF<CONVERT_TO_BW_OP, CONVERT_TO_BW_EFFECT> {
public:
    static constexpr int32_t TYPE = CONVERT_TO_BW_OP_TYPE;
    static constexpr int32_t KIND = CONVERT_TO_BW_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "CONVERT_TO_BW_OP::CONVERT_TO_BW_OP()";
    static constexpr const char *W_DUPLICATE = "CONVERT_TO_BW_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    CONVERT_TO_BW_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit CONVERT_TO_BW_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    // No range check: the dialog and panel keep 0 to 255.
    void setThreshold(int32_t level);
    // The interpreter (slot 3) and the threshold.
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *level_ptr) const;
    // Points the histogram pointer at the effect's array; with `rebuild`
    // first counts the current picture's pixels (each region of the
    // selection, or the whole picture without one).  Without a current
    // picture the pointer keeps its value.
    void viewHistogram(Boolean rebuild);
    void clearHistogram();
    // The histogram pointer (the effect's array; never freed by callers).
    HISTOGRAM viewHistogramPointer() const { return histogramPtr; }

private:
    HISTOGRAM histogramPtr = nullptr;
};
