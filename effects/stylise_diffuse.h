// DIFFUSE_EFFECT (173) and DIFFUSE_OP (174): the rectangle scattered: every
// square block of pixels is replaced, by chance, with a copy of another
// block of a square window around it, optionally only where the copy is
// darker (mode -1) or lighter (mode 1) in every byte, alpha included.
//
// Stored body (16 bytes, no references): the neighbourhood base's window
// size at 4 (here in stored pixels, not divided by the scale; always
// (2 x distance + 1) x block size), then
//   8   int32  mode        0 normal, 1 only where lighter, -1 only where darker
//   12  int32  block size  side of the blocks that move as one (1 when new;
//               0 or less loads as 1; beyond 1023 is damage)
// A window below its block counts as the block (distance 0: nothing moves).
//
// Blocks are laid from the rectangle's top-left corner.  Each block draws
// from a generator of its own, seeded from the block's position, so a
// block's choice depends neither on the store's tiles nor on the blocks
// done before it: the first draw keeps the block unless it is a multiple of
// scale squared, the second picks one of the block-aligned places of its
// window that lie in the store (the block itself excluded).  Sources are
// read from the level before the operation, in straight colours.
//
// The operation (204 bytes, 5 references, kind 45) works on an area.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/neighbor_effect.h"

constexpr int32_t DIFFUSE_EFFECT_TYPE = 173;
constexpr int32_t DIFFUSE_EFFECT_BODY_END = 16;
constexpr int32_t DIFFUSE_OP_TYPE = 174;
constexpr int32_t DIFFUSE_OP_KIND = 45;
constexpr int32_t DIFFUSE_MODE = 8;
constexpr int32_t DIFFUSE_BLOCK_SIZE = 12;

class DIFFUSE_EFFECT : public NEIGHBOR_EFFECT {
public:
    explicit DIFFUSE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(DIFFUSE_EFFECT_TYPE, DIFFUSE_EFFECT_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _perform() override;

    int32_t viewMode() const;
    void setMode(int32_t mode);
    int32_t viewBlockSize() const;
    // Keeps the distance and changes the block (below 1 counts as 1).
    void setBlockSize(int32_t size);

    // The window offsets of the block at (x, y) of stored pixels that lie
    // in the store box, row by row (for the tests).
    void _collectSources(int32_t block_x, int32_t block_y, const BBOX &store_box, std::vector<int32_t> &sources) const;

private:
    void putBlockSize(int32_t size);
};

class DIFFUSE_OP final : public EFFECT_OP_OF<DIFFUSE_OP, DIFFUSE_EFFECT> {
public:
    static constexpr int32_t TYPE = DIFFUSE_OP_TYPE;
    static constexpr int32_t KIND = DIFFUSE_OP_KIND;
    static constexpr const char *W_CONSTRUCTOR = "DIFFUSE_OP::DIFFUSE_OP( )";
    static constexpr const char *W_DUPLICATE = "DIFFUSE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    DIFFUSE_OP() : EFFECT_OP_OF(1, newArgs()) {}
    explicit DIFFUSE_OP(const ImplConstr &args) : EFFECT_OP_OF(1, args) {}

    void setWindowSize(int32_t size);
    void setMode(int32_t mode);
    void setBlockSize(int32_t size);
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *mode_ptr, int32_t *window_ptr, int32_t *block_ptr) const;
    // The rendered box grows by how far the effect reads.
    void viewRenderedBBoxCode(int16_t *code) const override { viewEffectMargin(code); }

protected:
    void _perform() override { performAreaBody(); }
};
