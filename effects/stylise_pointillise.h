// POINTILLIZE_EFFECT (179) and POINTILLIZE_OP (178): the rectangle repainted
// as round dots on a background colour.  Dots are scattered at random over
// square cells of 64 x 64 stored pixels laid from the rectangle's top-left
// corner (a fixed grid, so the picture does not depend on how its store is
// tiled); each dot takes the mean straight colour of the pixels under it
// plus a random change, and neighbouring dots are cut along the line
// halfway between their centres so that two cut dots share no pixel.
//
// Stored body (20 bytes, one reference): the effect word, then
//   4   int32  point size      dot diameter in full-resolution pixels (3)
//   8   int32  density         percent of the area covered by dots (100);
//                              used within 0 to 1000
//   12  float  colour variance range of the random change (10); below 0
//                              counts as 0; a value that is not a number
//                              is damage
//   16  byte   point overlap   kept, copied and compared; changes no pixel
//   reference 1: the background colour (red when new); another kind of
//   object there is damage.
// The diameter in stored pixels is trunc(size / scale + 0.5), within 1 to
// 64.  The generator starts from 0 with every run; cells are done row by
// row, each scattering its dots and then drawing them.  Only the rectangle
// is written.
//
// The operation (204 bytes, 5 references, kind 47) works on an area.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/stylise_base.h"

class COLOR;

constexpr int32_t POINTILLIZE_EFFECT_TYPE = 179;
constexpr int32_t POINTILLIZE_EFFECT_BODY_END = 20;
constexpr int32_t POINTILLIZE_OP_TYPE = 178;
constexpr int32_t POINTILLIZE_OP_KIND = 47;
constexpr int32_t POINTILLIZE_POINT_SIZE = 4;
constexpr int32_t POINTILLIZE_DENSITY = 8;
constexpr int32_t POINTILLIZE_VARIANCE = 12;
constexpr int32_t POINTILLIZE_OVERLAP = 16;
constexpr int32_t POINTILLIZE_CELL = 64;

class POINTILLIZE_EFFECT : public STYLISE_EFFECT {
public:
    explicit POINTILLIZE_EFFECT(const ImplConstr &args);
    ~POINTILLIZE_EFFECT() override;
    static ImplConstr newArgs() { return newPersArgs(POINTILLIZE_EFFECT_TYPE, POINTILLIZE_EFFECT_BODY_END, 8); }

    void endEffect() override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _perform() override;

    int32_t viewPointSize() const { return viewSetting(POINTILLIZE_POINT_SIZE); }
    void setPointSize(int32_t size) { putSetting(POINTILLIZE_POINT_SIZE, size); }
    int32_t viewDensity() const { return viewSetting(POINTILLIZE_DENSITY); }
    void setDensity(int32_t density) { putSetting(POINTILLIZE_DENSITY, density); }
    float viewColorVariance() const;
    void setColorVariance(float variance);
    Boolean viewPointOverlap() const;
    void setPointOverlap(Boolean overlap);
    // Copies the colour into the effect's (a duplicate when it has none).
    void setBackgroundColor(COLOR *color);
    void viewBackgroundColor(COLOR **color_ptr) const;

    // The dot of diameter n, n x n bytes, and its area (for the tests).
    static std::vector<unsigned char> buildDisc(int32_t n, int32_t *area);
    // Dots scattered over one cell: 64 x density x 64 / 100 / disc area.
    static uint32_t dotsPerCell(int32_t density, int32_t area);
    // Cuts from `cut` (the dot of diameter n centred at P) the part on Q's
    // side of the line halfway between the centres.
    static void _cutDisc(int32_t n, std::vector<unsigned char> &cut, int32_t py, int32_t px, int32_t qy, int32_t qx);
    int32_t viewDiameter() const { return diameter; }

private:
    COLOR *backgroundColor() const;

    int32_t diameter = 1;
    BBOX workBox;
};

class POINTILLIZE_OP final : public EFFECT_OP_OF<POINTILLIZE_OP, POINTILLIZE_EFFECT> {
public:
    static constexpr int32_t TYPE = POINTILLIZE_OP_TYPE;
    static constexpr int32_t KIND = POINTILLIZE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "POINTILLIZE_OP::POINTILLIZE_OP( )";
    static constexpr const char *W_DUPLICATE = "POINTILLIZE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    POINTILLIZE_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit POINTILLIZE_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setPointSize(int32_t size);
    void setDensity(int32_t density);
    void setColorVariance(float variance);
    void setPointOverlap(Boolean overlap);
    void setBackgroundColor(COLOR *color);
    void viewAttributes(int32_t *size_ptr, int32_t *density_ptr, float *variance_ptr, COLOR **color_ptr,
                        Boolean *overlap_ptr, GEOM_INTERP **interp_ptr) const;

protected:
    void _perform() override { performAreaBody(); }
    // The dots are laid over the whole work box: a selection of groups or
    // fast mode does not run it.
    Boolean keepsOffGroupsAndFastMode() override { return TRUE; }
};
