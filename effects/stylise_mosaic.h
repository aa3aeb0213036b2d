// MOSAIC_EFFECT (97) and MOSAIC_OP (98): the rectangle divided into square
// cells from its top-left corner, every cell filled with the mean of its
// pixels; cells on the right and bottom edges are cut to the rectangle and
// take the mean of their part.
//
// Stored body (8 bytes, no references): the effect word, then
//   4  int32  tile size  side of a cell in stored pixels (3 when new);
//             not divided by the store's scale; below 1 it counts as 1.
// A row of cells is read and written at a time.  Means are taken of
// straight colours (each pixel with an alpha between 0
// and 255 un-premultiplied, c x 255 / a rounded) and multiplied back by
// the mean alpha: trunc(a x m x (1/255) + 0.5), the factor in single
// precision.  A type without alpha takes the plain mean.
//
// The operation (204 bytes, 5 references, kind 15) works on an area.
#pragma once

#include <cstdint>

#include "effects/effect_op_of.h"
#include "effects/stylise_base.h"

constexpr int32_t MOSAIC_EFFECT_TYPE = 97;
constexpr int32_t MOSAIC_EFFECT_BODY_END = 8;
constexpr int32_t MOSAIC_OP_TYPE = 98;
constexpr int32_t MOSAIC_OP_KIND = 15;
constexpr int32_t MOSAIC_TILE_SIZE = 4;

class MOSAIC_EFFECT : public STYLISE_EFFECT {
public:
    explicit MOSAIC_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(MOSAIC_EFFECT_TYPE, MOSAIC_EFFECT_BODY_END, 4); }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    void viewMargin(int16_t *margin_ptr) override;
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _perform() override;

    int32_t viewTileSize() const { return viewSetting(MOSAIC_TILE_SIZE); }
    void setTileSize(int32_t size) { putSetting(MOSAIC_TILE_SIZE, size); }
    int32_t viewCellsDown() const { return cellsDown; }
    int32_t viewCellsAcross() const { return cellsAcross; }

private:
    BBOX workBox;
    int32_t cellsDown = 0;
    int32_t cellsAcross = 0;
};

class MOSAIC_OP final : public EFFECT_OP_OF<MOSAIC_OP, MOSAIC_EFFECT> {
public:
    static constexpr int32_t TYPE = MOSAIC_OP_TYPE;
    static constexpr int32_t KIND = MOSAIC_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "MOSAIC_OP::MOSAIC_OP( )";
    static constexpr const char *W_DUPLICATE = "MOSAIC_OP::duplicate( )";

    MOSAIC_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit MOSAIC_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setTileSize(int32_t size);
    void viewAttributes(int16_t *tile_size_ptr) const;
    // The rendered box grows by how far the effect reads.
    void viewRenderedBBoxCode(int16_t *code) const override { viewEffectMargin(code); }

protected:
    void _perform() override { performAreaBody(); }
};
