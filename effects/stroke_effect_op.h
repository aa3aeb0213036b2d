// STROKE_EFFECT_OP (222, kind 56): the effect brush.  It carries another
// operation (in practice an effect operation: a filter, a distortion, the
// colour brush, smudge or water) in reference slot 5 and lays that
// operation's effect along the strokes painted with its own brush, plop by
// plop or over the whole stroke, through the picture's stroke renderer.
//
// Stored: the painting base's 204-byte body and five references (24
// bytes); a record of an older layout is widened.  A recorded copy owns its
// carried operation; a live instance (a prototype the tool switcher set
// up) only refers to one.  A slot 5 that holds anything but an operation,
// or another effect brush, is damage.
//
// Every stroke brackets the carried operation with its stroke hooks, also
// a stroke whose construction is aborted, so that an effect with per-stroke
// state (the smudge buffer) never keeps it past its stroke.
#pragma once

#include <cstdint>

#include "paint/graphist_gi_op.h"

class BRUSH;

constexpr int32_t STROKE_EFFECT_OP_TYPE = 222;
constexpr int32_t STROKE_EFFECT_OP_KIND = 56;
constexpr int32_t STROKE_EFFECT_OP_REF_SLOTS = 5;
constexpr int32_t STROKE_EFFECT_OP_CARRIED_SLOT = 5;
constexpr int32_t STROKE_EFFECT_OP_REF_BYTES = 4 * (STROKE_EFFECT_OP_REF_SLOTS + 1);
// A brush of more pixels than this is laid plop by plop whatever it carries.
constexpr int32_t STROKE_EFFECT_PLOP_PIXELS = 16384;

class STROKE_EFFECT_OP : public GRAPHIST_GI_OP {
public:
    STROKE_EFFECT_OP() : STROKE_EFFECT_OP(newArgs()) {}
    explicit STROKE_EFFECT_OP(const ImplConstr &args);
    ~STROKE_EFFECT_OP() override;
    static ImplConstr newArgs()
    {
        return newPersArgs(STROKE_EFFECT_OP_TYPE, GRAPHIST_GI_OP_BODY_END, STROKE_EFFECT_OP_REF_BYTES);
    }

    int32_t viewKind() override { return STROKE_EFFECT_OP_KIND; }

    // The carried operation (not owned by a live instance).  Unless `keep`,
    // this operation's user brush, opacity and spacing are passed on to it;
    // the first failure stops, the carried operation stays.
    void setEffectOp(BRED_OP *op, Boolean keep);
    BRED_OP *viewEffectOp() const;
    void viewBrushAndEffect(GEOM_INTERP **interpreter, float *opacity, BRED_OP **carried);

    // The carried operation's values, or this operation's own without one;
    // the setters store in both.
    void viewDefaultBrush(int16_t *column, int16_t *category, int16_t *row) override;
    void viewUserBrush(int16_t *column, int16_t *category, int16_t *row) override;
    void setUserBrush(int16_t column, int16_t category, int16_t row) override;
    void viewDefaultOpacity(float *opacity) override;
    void viewUserOpacity(float *opacity) override;
    void setUserOpacity(float opacity) override;
    void viewDefaultSpacing(int32_t *spacing) override;
    void viewUserSpacing(int32_t *spacing) override;
    void setUserSpacing(int32_t spacing) override;

    // Copies only into another effect brush: the painting settings, then
    // the carried operation (copied into the target's, or duplicated for
    // the raster manager last recorded here).
    void _copyTo(BRED_OP *other) override;
    void _copyToWithMgr(OP_RASTER_MGR *mgr, STROKE_EFFECT_OP *target);
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr) override;
    // Both sides carry equivalent operations, or neither carries one.
    Boolean isEquivalent(BRED_OP *other) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float t) override;

    void replayOn(PICTURE *picture) override;
    void noteConstructionBegin(const LONG_POINT &start, GEOM_COMP **shape_ptr) override;
    void noteConstructionEnd() override;
    void noteConstructionAbort() override;
    // Whether a stroke with the brush must be laid plop by plop: the water
    // and smudge kinds, a carried operation kept off groups and fast mode,
    // or a brush of more than 16384 pixels.  Sets the brush's flag then
    // (once set it stays); otherwise leaves it.
    Boolean laysPlopByPlop(BRUSH *brush);
    // Whether a stroke of the carried operation is open.
    bool isStrokeOpen() const { return strokeOpen; }

protected:
    void _acqData() override;
    void _perform() override;
    Boolean keepsOffGroupsAndFastMode() override;

private:
    GRAPHIST_GI_OP *carriedPainting() const;
    void beginCarriedStroke();
    void endCarriedStroke();
    void passUserSettings(BRED_OP *carried);

    OP_RASTER_MGR *copyMgr = nullptr;
    bool strokeOpen = false;
};
