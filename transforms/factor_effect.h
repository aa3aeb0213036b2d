// FACTOR_EFFECT: a distortion with one integer strength (the factor) and a
// second word for its subclasses, the shape of the region it works on, and
// a snapshot: a scratch copy of the region that the whole-area
// distortions rebuild at once.
//
// On the block road `setAttributes` copies the region (the second box when
// it is not empty, else the first, clipped to the store) into the
// snapshot; `_perform` makes a fresh copy of it, lets the subclass fill
// that copy (`prepareSnapshot`, which reads the snapshot), and writes the
// copy back into the target where the region lay.  A region wholly outside
// the store takes no snapshot and `_perform` writes nothing.
//
// Stored body (12 bytes, no references): the effect word, then
//   4  int32  factor   2 for a new effect, 0 for a record stored before it
//   8  int32  factor2  0
// The factor is compared and interpolated between key frames (truncated
// towards zero); the second word is copied only.
#pragma once

#include <cstdint>

#include "foundation/long_point.h"
#include "transforms/transform_effect.h"

class GEOM_COMP;
class GEOM_INTERP;

constexpr int32_t FACTOR_EFFECT_LEVEL_TYPE = 79;
constexpr int32_t FACTOR_EFFECT_BODY_END = 12;
constexpr int32_t FACTOR_EFFECT_FACTOR_AT = 4;
constexpr int32_t FACTOR_EFFECT_FACTOR2_AT = 8;

class FACTOR_EFFECT : public TRANSFORM_EFFECT {
public:
    explicit FACTOR_EFFECT(const ImplConstr &args);
    ~FACTOR_EFFECT() override;

    void initEffect(PIX_STORE *store, Otype type) override;
    void endEffect() override;
    void setRegionShape(GEOM_COMP *shape) override;
    void setAttributes(const BBOX &region, const BBOX &second, Boolean useAlpha, Boolean invertAlpha) override;
    // Another factor effect with the same factor.
    Boolean isEquivalent(const EFFECT *other_effect_ptr) override;
    // Copies factor and second word into another factor effect.
    void _copyTo(EFFECT *other_effect_ptr) override;
    Boolean interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction) override;
    void _perform() override;

    // Fills the fresh copy of the snapshot; the snapshot itself is still
    // the region as it was.  Nothing here.
    virtual void prepareSnapshot(PIX_STORE *fresh);

    int32_t viewFactor() const;
    void setFactor(int32_t factor);
    int32_t viewFactor2() const;
    void setFactor2(int32_t factor2);
    GEOM_COMP *viewRegionShape() const { return regionShape; }
    PIX_STORE *viewSnapshot() const { return snapshot; }
    const LONG_POINT &viewSnapshotOrigin() const { return snapshotOrigin; }

protected:
    // Records the shape the interpreter lays out as the region shape and
    // answers its box ((0, 0, -1, -1) without a shape); false after an
    // error.
    bool takeInterpreterShape(GEOM_INTERP *interpreter, BBOX *box);
    // Writes the snapshot into the target, its pixel (0, 0) at the origin.
    void _updateByStore();
    void dropSnapshot();

private:
    GEOM_COMP *regionShape = nullptr;
    PIX_STORE *snapshot = nullptr;
    LONG_POINT snapshotOrigin;
};
