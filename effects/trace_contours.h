// TRACE_CONTOURS_EFFECT (143) and TRACE_CONTOURS_OP (144): the iso-line of
// a level, channel by channel.  A pixel on the contour (on the bright side
// of the level, next to a pixel on the dark side; mode other than 1: the
// other way round) becomes black, every other pixel white; on a CMYK
// store the contour takes full ink and the rest none.  The window is
// always 3 x 3 stored pixels.  In mode 1 a transparent neighbour does not
// make a contour, on either road.
//
// Stored body (16 bytes, no references): the neighbourhood part (window
// 3 after every construction), then
//   8   int32  contourLevel  30 for a new effect
//   12  byte   contourMode   1 for a new effect; 3 bytes of padding
// Key frames take the level truncated and the mode of the later frame.
//
// The operation (body 204, 5 references, kind 37) works on an area.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/neighbor_effect.h"

class GEOM_INTERP;

constexpr int32_t TRACE_CONTOURS_EFFECT_TYPE = 143;
constexpr int32_t TRACE_CONTOURS_EFFECT_BODY_END = 16;
constexpr int32_t TRACE_CONTOURS_OP_TYPE = 144;

class TRACE_CONTOURS_EFFECT : public NEIGHBOR_EFFECT {
public:
    explicit TRACE_CONTOURS_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs()
    {
        return newPersArgs(TRACE_CONTOURS_EFFECT_TYPE, TRACE_CONTOURS_EFFECT_BODY_END, 4);
    }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;

    void setParams(int32_t level, uint8_t mode);
    void viewParams(int32_t *level_ptr, uint8_t *mode_ptr) const;

protected:
    void _computePixel() override;
    void _advanceWindow(const unsigned char *entering_row, unsigned char *out_pixel) override;
    void _startColumn(const unsigned char *column_top, unsigned char *out_pixel) override;

private:
    // Channel value of the pixel: on the contour or the background.
    int32_t traced(const int32_t cells[9], const bool counted[9]) const;
};

class TRACE_CONTOURS_OP final : public EFFECT_OP_OF<TRACE_CONTOURS_OP, TRACE_CONTOURS_EFFECT> {
public:
    static constexpr int32_t TYPE = TRACE_CONTOURS_OP_TYPE;
    static constexpr int32_t KIND = 37;
    static constexpr const char *W_CONSTRUCTOR = "TRACE_CONTOURS_OP::TRACE_CONTOURS_OP( )";
    static constexpr const char *W_DUPLICATE = "TRACE_CONTOURS_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    TRACE_CONTOURS_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit TRACE_CONTOURS_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setParams(int32_t level, uint8_t mode);
    // The interpreter (slot 3), the level and the mode.
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *level_ptr, uint8_t *mode_ptr) const;
    // The rendered box grows by how far the effect reads.
    void viewRenderedBBoxCode(int16_t *code) const override { viewEffectMargin(code); }

protected:
    void _perform() override { performAreaBody(); }
};
