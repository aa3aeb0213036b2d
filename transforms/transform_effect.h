// TRANSFORM_EFFECT: the base of the per-pixel distortions.  On the vector
// road every destination pixel of a run asks the distortion where its
// source lies (`_mapPixel`, an inverse mapping in effect coordinates: store
// coordinates divided by the store's scale) and takes the pixel there from
// the store as it was before the operation, so that an effect may write
// into the store it reads.  A source point outside the store leaves the
// destination showing the picture's own pixel at its place.
//
// With blending on, the four source pixels around the mapped point are
// mixed by their bilinear weights; samples outside the store drop out and
// the weights of the others are renormalised, so a pixel near the store's
// last row or column blends like its neighbours (no seam).  Pixels are
// mixed as stored (colours carry their alpha), which weights each colour
// by its alpha and leaves a fully transparent sample no say in the colour.
//
// The source is read a tile at a time into a buffer that each effect keeps
// for itself, so two effects rendering at once do not share a cache.
//
// Stored level: type 313, the effect word only (4 bytes, no references).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "paint/effect.h"

class PIX_VEC;

constexpr int32_t TRANSFORM_EFFECT_LEVEL_TYPE = 313;
constexpr int32_t TRANSFORM_EFFECT_BODY_END = 4;
constexpr int32_t ERR_TRANSFORM_COLUMNS = -29200;
constexpr int32_t ERR_TRANSFORM_VEC_KIND = -29201;

class TRANSFORM_EFFECT : public EFFECT {
public:
    explicit TRANSFORM_EFFECT(const ImplConstr &args);
    ~TRANSFORM_EFFECT() override;

    // Binds the store and takes its size; the source cache starts empty.
    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    // Fills every run of the list; a column run stops the walk with
    // -29200, a kind the road does not know with -29201.
    void loadPixelData(PIX_VEC_LIST *list) override;
    // Nothing to compare at this level; the distortions compare theirs.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    Boolean isTransformEffect() override { return TRUE; }

    // The source point whose pixel lands on (x, y); the base maps every
    // point onto itself.
    virtual void _mapPixel(int32_t x, int32_t y, float *src_x, float *src_y);
    // Fills `count` pixels of the run from its first pixel on.
    virtual void _transformRun(PIX_VEC *run, int32_t count);

    void setBlending(Boolean on) { blending = on; }
    Boolean viewBlending() const { return blending; }
    // Whether the last source read fell outside the store.
    Boolean viewOutside() const { return outside; }

protected:
    // The store's box in effect coordinates; (0, 0, -1, -1) when unbound.
    BBOX sourceBox() const;
    // The pixel (x, y) of the store before the operation, in the effect's
    // pixel type; false (and the outside flag set) beyond the store.
    bool readSourcePixel(int32_t x, int32_t y, unsigned char *pixel);
    // One destination pixel of effect point (x, y) into `pixel`; false when
    // neither the mapped point nor the point itself can be read.
    bool transformedPixel(int32_t x, int32_t y, unsigned char *pixel);
    void dropSourceCache();

    uint32_t storeWidth = 0;
    uint32_t storeHeight = 0;
    // The distortion's centre in effect coordinates, set by its
    // preparation.
    int32_t centreX = 0;
    int32_t centreY = 0;

private:
    Boolean blending = FALSE;
    Boolean outside = FALSE;
    // The cached block of source pixels: tile (row, column) of the effect
    // coordinates, its box and pixels.
    int32_t cachedRow = -1;
    int32_t cachedColumn = -1;
    BBOX cachedBox;
    std::vector<unsigned char> cachedPixels;
    // One run's pixels in the effect's type, converted into the run at once.
    std::vector<unsigned char> runPixels;
};
