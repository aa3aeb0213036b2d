// FREEHAND_PATH_ITERATOR: a freehand stroke walked as brush dabs.
//
// The stroke's brush (GEOM_COMP::setBrushShape: major length m, proportion
// p, angle in degrees) is an ellipse with half-axes m / 2 and m / 2 * p;
// consecutive dabs lie one footprint apart, so that their ellipses just
// touch.  Each batch fills the caller's array (dab tags count the dabs
// from 1) and stops when it is full; the next batch starts the interrupted
// segment again from the last dab, laying the last two dabs of the batch
// again.  Dabs outside the stroke's interior window are not handed out but
// count.  While the stroke is drawn the walk reads its growing point list
// and returns when it catches up; once the last segment is walked it is
// done, and a later batch goes on only when points were added.  With
// continuous spray a dab is forced at every 16th stroke point passed
// without one.
//
// Outputs of fewer than 3 points would make no progress on a long segment
// and are refused (ERR_PATH_OUTPUT_TOO_SMALL, nothing handed out).
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "geometry/float_point.h"
#include "geometry/point_path_iterator.h"

class FREEHAND_STR;

constexpr int32_t ERR_PATH_OUTPUT_TOO_SMALL = -9405; // "The dab output holds fewer than 3 points"
constexpr int32_t PATH_OUTPUT_LEAST = 3;

class FREEHAND_PATH_ITERATOR : public POINT_PATH_ITERATOR {
public:
    // The stroke is not owned and must outlive the iterator.
    FREEHAND_PATH_ITERATOR(FREEHAND_STR *stroke, Boolean is_continuous_spray);

    Boolean isDone() override { return done; }
    void nextBatch(POINT_ARRAY *points, OPACITY_ARRAY *opacities) override;
    void nextBatch(POINT_ARRAY *points) override { nextBatch(points, nullptr); }
    // A walk cannot go back: a new walk needs a new iterator.
    void restart() override {}
    int32_t viewPosition() override { return index; }
    int16_t viewSerial() const { return serial; }

private:
    // The footprint maps: m maps the unit circle onto the brush ellipse.
    FLOAT_POINT toUnit(const FLOAT_POINT &p) const;
    FLOAT_POINT fromUnit(const FLOAT_POINT &p) const;
    // Hands out a dab; false (nothing changed) when the output is full.
    bool emit(const FLOAT_POINT &x, int16_t opacity);
    FLOAT_POINT point(int32_t i) const;
    int16_t opacity(int32_t i) const;
    // One segment P -> Q from the last dab; false when the output filled.
    bool walkSegment(const FLOAT_POINT &p, const FLOAT_POINT &q, int16_t op, int16_t oq);

    FREEHAND_STR *stroke;
    Boolean done = FALSE;
    int32_t index = 0;
    int16_t serial = 0;
    FLOAT_POINT lastDab;
    int16_t lastOpacity = 0;
    int16_t sprayCount = 0;
    Boolean started = FALSE;
    Boolean continuousSpray;
    // The batch in progress.
    POINT_ARRAY *out = nullptr;
    OPACITY_ARRAY *outOpacities = nullptr;
    BBOX roi;
    float m[4] = {1, 0, 0, 1};
    float inv[4] = {1, 0, 0, 1};
};
