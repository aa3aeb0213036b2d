// The twirl: the pixels of an area turned about its centre by an angle
// that is largest at the centre and falls as (1 - r)^2 to nothing at the
// ellipse inscribed in the area's box (r the normalised elliptical
// radius); outside the ellipse nothing changes.  For a positive angle the
// content turns counter-clockwise on screen.
//
// REVOLVE_EFFECT (162, body 16, never built alone) keeps the elliptical
// geometry of an application and, in its record, the centre fractions
// (0.5, 0.5 new) and the source margin (0 new), which a loaded effect keeps.
// TWIRL_EFFECT (158, body 20) adds the angle in radians at bytes 16-19 (0
// new) and rebuilds a whole area at once: every destination pixel takes
// the point of the same ellipse turned back by its angle, the pixel there
// when the point lies on one, else the mean of the 2 x 2 pixels from the
// one nearest it (within the store).  Each destination pixel is written
// once.  TWIRL_OP (161, kind 42) owns one.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "transforms/area_effect.h"

class GEOM_INTERP;

constexpr int32_t REVOLVE_EFFECT_LEVEL_TYPE = 162;
constexpr int32_t REVOLVE_EFFECT_BODY_END = 16;
constexpr int32_t TWIRL_EFFECT_TYPE = 158;
constexpr int32_t TWIRL_EFFECT_BODY_END = 20;
constexpr int32_t TWIRL_OP_TYPE = 161;

class REVOLVE_EFFECT : public AREA_EFFECT {
public:
    explicit REVOLVE_EFFECT(const ImplConstr &args);

    Boolean canPerformOnBlock() override { return TRUE; }
    // The area (the first box) clipped to the store and in its own pixels,
    // then the ellipse inscribed in it.
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    // Same centre fractions and source margin.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;

    void viewCentre(float *x_fraction, float *y_fraction) const;
    void setCentre(float x_fraction, float y_fraction);
    int32_t viewSourceMargin() const;
    // The preview's box and centre: a fraction other than -1 replaces the
    // stored one; the integer centre lies that far across the box.
    void setPreviewArea(const BBOX &box, float x_fraction, float y_fraction);

    float viewCentreX() const { return cx; }
    float viewCentreY() const { return cy; }

protected:
    // The ellipse of the last setAttributes, in stored pixels.
    float cx = 0.0f;
    float cy = 0.0f;
    float rx2 = 0.0f;
    float ry2 = 0.0f;
    // The preview's integer centre and its squared distances to the
    // left, right, top and bottom edges.
    int32_t previewX = 0;
    int32_t previewY = 0;
    float toLeft2 = 0.0f;
    float toRight2 = 0.0f;
    float toTop2 = 0.0f;
    float toBottom2 = 0.0f;
};

class TWIRL_EFFECT : public REVOLVE_EFFECT {
public:
    explicit TWIRL_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(TWIRL_EFFECT_TYPE, TWIRL_EFFECT_BODY_END, 4); }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    // Same angle and the revolving test.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Into another twirl: the angle, the centre fractions and margin, the
    // window.
    void _copyTo(EFFECT *other_effect_ptr) override;
    // The angle linear in degrees between the key frames.
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _perform() override;

    float viewAngleRadians() const;
    void setAngleRadians(float angle);
    // The angle in degrees.
    float viewAngle() const;
    // Where the preview draws the point (x, y) from, plus one half; the
    // point itself where it does not turn.
    void mapPoint(int32_t x, int32_t y, float *src_x, float *src_y) const;
};

class TWIRL_OP final : public DISTORTION_OP_OF<TWIRL_OP, TWIRL_EFFECT> {
public:
    static constexpr int32_t TYPE = TWIRL_OP_TYPE;
    static constexpr int32_t KIND = 42;
    static constexpr const char *W_CONSTRUCTOR = "TWIRL_OP::TWIRL_OP()";
    static constexpr const char *W_DUPLICATE = "TWIRL_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    TWIRL_OP() : DISTORTION_OP_OF(newArgs()) {}
    explicit TWIRL_OP(const ImplConstr &args) : DISTORTION_OP_OF(args) {}

    void setAngle(float degrees);
    // Both fractions within 0 to 1, or nothing changes.
    void setCentre(float x_fraction, float y_fraction);
    void viewParameters(GEOM_INTERP **interp_ptr, float *x_fraction, float *y_fraction, float *degrees) const;
    void setPreviewArea(int32_t left, int32_t top, int32_t right, int32_t bottom, float x_fraction,
                        float y_fraction);
    // The effect's preview mapping, truncated.
    void mapPoint(int32_t x, int32_t y, int32_t *src_x, int32_t *src_y) const;
};
