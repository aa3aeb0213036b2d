// The rank filters and despeckle: neighbourhood effects that pick or
// smooth values in a square window instead of weighting them.
//
// MAXIMUM_EFFECT (91) and MINIMUM_EFFECT (92): each byte of the pixel
// becomes the largest (smallest) of the window; on a CMYK store the colours
// swap, since a larger CMYK value is more ink (the alpha, coverage, keeps
// the effect's own sense).  The block road runs the window's rows and then
// its columns, each by extremes of 1, 2, 4, ... pixels whole rows at a
// time, so its cost grows with the logarithm of the window; tiles go to
// the worker pool (runs of tiles down a column when it has more than one
// thread), a row's translucent pixels straightened only where its alpha
// asks for it.  The vector road keeps the hotspot's alpha (0 gives all
// zero) and takes each colour's extreme over the window's non-transparent
// pixels.
// MEDIAN_EFFECT (106): on the block road, a square window of up to 7
// pixels a side sorts each byte's values through a sorting network, many
// bytes at a time; a larger one keeps running histograms (with a coarse
// one of 16 bins over them, so a median is found in at most 32 steps)
// moved by one column a pixel; the tiles go to the worker pool as the
// maximum's do; the alpha byte's median counts every window pixel, a
// colour's only the opaque ones; the result is the smallest value whose
// running count reaches half the total (integer halves: nine values give
// the fourth smallest); no opaque pixel gives 0, one gives its colour.
// The vector road applies the same rule to the pixel's window.
// DESPECKLE_EFFECT (113): threshold at offset 8 (50 for a new effect); a
// pixel whose summed difference from its eight neighbours is below the
// threshold in every colour channel (at most three) takes the window's
// mean colour.  The window is always 3 x 3, at every scale and whatever
// size a record holds.
//
// Bodies: 8 bytes (window size at 4), despeckle 12; no references.  All
// work on straight colours and give the same bytes on both roads.  A
// duplicate keeps the class.
//
// The operations (body 204, 5 references, effect in slot 5): MAXIMUM_OP
// (103, kind 18), MINIMUM_OP (104, kind 19) and MEDIAN_OP (108, kind 20)
// work on an area and start their effect at a window of 3; a rescale
// scales the window.  DESPECKLE_OP (112, kind 24) has the common body.
#pragma once

#include <cstdint>
#include <vector>

#include "effects/effect_op_of.h"
#include "effects/neighbor_effect.h"

class GEOM_INTERP;

constexpr int32_t MAXIMUM_EFFECT_TYPE = 91;
constexpr int32_t MINIMUM_EFFECT_TYPE = 92;
constexpr int32_t MEDIAN_EFFECT_TYPE = 106;
constexpr int32_t DESPECKLE_EFFECT_TYPE = 113;
constexpr int32_t DESPECKLE_EFFECT_BODY_END = 12;
constexpr int32_t DESPECKLE_THRESHOLD = 8;
constexpr int32_t MAXIMUM_OP_TYPE = 103;
constexpr int32_t MINIMUM_OP_TYPE = 104;
constexpr int32_t MEDIAN_OP_TYPE = 108;
constexpr int32_t DESPECKLE_OP_TYPE = 112;

// The maximum or the minimum, by the class's type.
class EXTREME_EFFECT : public NEIGHBOR_EFFECT {
public:
    EXTREME_EFFECT(const ImplConstr &args, int32_t own_type);

    void initEffect(PIX_STORE *store, Otype type) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _perform() override;

protected:
    void _computePixel() override;

private:
    // Whether this run takes the largest value.
    bool takesLargest() const;
    // Whether byte c takes the largest value.
    bool upFor(int32_t c) const;
    // One tile of the block road, from straight colours; only `out` and
    // its own buffers are written (`stream`: the rows of a 3 x 3 window
    // may bypass the caches).
    void extremeTile(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box,
                     bool stream) const;
    int32_t ownType;
    bool largest = true;
};

class MAXIMUM_EFFECT : public EXTREME_EFFECT {
public:
    explicit MAXIMUM_EFFECT(const ImplConstr &args) : EXTREME_EFFECT(args, MAXIMUM_EFFECT_TYPE) {}
    static ImplConstr newArgs() { return newPersArgs(MAXIMUM_EFFECT_TYPE, NEIGHBOR_EFFECT_BODY_END, 4); }
};

class MINIMUM_EFFECT : public EXTREME_EFFECT {
public:
    explicit MINIMUM_EFFECT(const ImplConstr &args) : EXTREME_EFFECT(args, MINIMUM_EFFECT_TYPE) {}
    static ImplConstr newArgs() { return newPersArgs(MINIMUM_EFFECT_TYPE, NEIGHBOR_EFFECT_BODY_END, 4); }
};

class MEDIAN_EFFECT : public NEIGHBOR_EFFECT {
public:
    explicit MEDIAN_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(MEDIAN_EFFECT_TYPE, NEIGHBOR_EFFECT_BODY_END, 4); }

    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _perform() override;
    // Off: the small windows that go through a sorting network on the
    // block road take the running histograms instead (the same bytes,
    // slower); kept so that tests can hold one to the other.
    void setNetworkWalk(Boolean on) { networkWalk = on != FALSE; }

protected:
    void _computePixel() override;
    void _applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box) override;

private:
    // The tile of `_applyToBlock` with the row length given, so that
    // tiles may run side by side; `kinds` holds each extended row's
    // ROW_ bits of rank_kernels.h, or is null when they are not known;
    // `stream`: the rows of a 3 x 3 window may bypass the caches.
    void medianTile(const unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box,
                    const uint8_t *kinds, bool stream) const;

    bool networkWalk = true;
};

class DESPECKLE_EFFECT : public NEIGHBOR_EFFECT {
public:
    explicit DESPECKLE_EFFECT(const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(DESPECKLE_EFFECT_TYPE, DESPECKLE_EFFECT_BODY_END, 4); }

    void initEffect(PIX_STORE *store, Otype type) override;
    void duplicate(EFFECT **dup_effect_ptr_ptr) override;
    Boolean canPerformOnBlock() override { return TRUE; }
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;

    int32_t viewThreshold() const;
    void setThreshold(int32_t threshold);

protected:
    void _computePixel() override;
    void _applyToBlock(const unsigned char *ext, unsigned char *out, const BBOX &out_box) override;
};

// The window-size operations of the three rank filters.
template <class OP, class FX>
class WINDOW_SIZE_OP : public EFFECT_OP_OF<OP, FX> {
public:
    WINDOW_SIZE_OP();
    explicit WINDOW_SIZE_OP(const ImplConstr &args) : EFFECT_OP_OF<OP, FX>(1, args) {}

    void setWindowSize(int32_t size);
    // The interpreter (slot 3) and the effect's window size.
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr) const;
    using EFFECT_OP_OF<OP, FX>::scale;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;

protected:
    void _perform() override { this->performAreaBody(); }
};

class MAXIMUM_OP final : public WINDOW_SIZE_OP<MAXIMUM_OP, MAXIMUM_EFFECT> {
public:
    static constexpr int32_t TYPE = MAXIMUM_OP_TYPE;
    static constexpr int32_t KIND = 18;
    static constexpr const char *W_CONSTRUCTOR = "MAXIMUM_OP::MAXIMUM_OP( )";
    static constexpr const char *W_DUPLICATE = "MAXIMUM_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    MAXIMUM_OP() = default;
    explicit MAXIMUM_OP(const ImplConstr &args) : WINDOW_SIZE_OP(args) {}
};

class MINIMUM_OP final : public WINDOW_SIZE_OP<MINIMUM_OP, MINIMUM_EFFECT> {
public:
    static constexpr int32_t TYPE = MINIMUM_OP_TYPE;
    static constexpr int32_t KIND = 19;
    static constexpr const char *W_CONSTRUCTOR = "MINIMUM_OP::MINIMUM_OP( )";
    static constexpr const char *W_DUPLICATE = "MINIMUM_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    MINIMUM_OP() = default;
    explicit MINIMUM_OP(const ImplConstr &args) : WINDOW_SIZE_OP(args) {}
};

class MEDIAN_OP final : public WINDOW_SIZE_OP<MEDIAN_OP, MEDIAN_EFFECT> {
public:
    static constexpr int32_t TYPE = MEDIAN_OP_TYPE;
    static constexpr int32_t KIND = 20;
    static constexpr const char *W_CONSTRUCTOR = "MEDIAN_OP::MEDIAN_OP( )";
    static constexpr const char *W_DUPLICATE = "MEDIAN_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
    MEDIAN_OP() = default;
    explicit MEDIAN_OP(const ImplConstr &args) : WINDOW_SIZE_OP(args) {}
};

class DESPECKLE_OP final : public EFFECT_OP_OF<DESPECKLE_OP, DESPECKLE_EFFECT> {
public:
    static constexpr int32_t TYPE = DESPECKLE_OP_TYPE;
    static constexpr int32_t KIND = 24;
    static constexpr const char *W_CONSTRUCTOR = "DESPECKLE_OP::DESPECKLE_OP()";
    static constexpr const char *W_DUPLICATE = "DESPECKLE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

    DESPECKLE_OP() : EFFECT_OP_OF(newArgs()) {}
    explicit DESPECKLE_OP(const ImplConstr &args) : EFFECT_OP_OF(args) {}

    void setThreshold(int32_t threshold);
    // The interpreter (slot 3) and the effect's threshold.
    void viewAttributes(GEOM_INTERP **interp_ptr, int32_t *threshold_ptr) const;
};

extern template class WINDOW_SIZE_OP<MAXIMUM_OP, MAXIMUM_EFFECT>;
extern template class WINDOW_SIZE_OP<MINIMUM_OP, MINIMUM_EFFECT>;
extern template class WINDOW_SIZE_OP<MEDIAN_OP, MEDIAN_EFFECT>;

// Colours of a straight pixel multiplied by its alpha as the block road's
// overlay does it, so that both roads store the same bytes.
void storeStraightPixel(std::vector<int32_t> &pixel);
