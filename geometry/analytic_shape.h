// ANALYTIC_SHAPE: the abstract outline shape, an ordered sequence of knots
// with a closed flag and an optional division of the knots into loops.  Its
// kinds say what joins two knots (POLYSTR straight segments, curves,
// isolated points); everything that depends only on the knots lives here:
// the stored knots and loop sizes, the box of the knots, the centroid,
// copying, knot edits and hit tests, the angle table of ray intersections,
// the transforms of the knots, in-between shapes and the band by loops.
//
// Stored part (body offsets, after the 64 bytes of GEOM_COMP):
//   64 closed flag, 65 outline flag, 66 proportional flag, 67 centred flag
//   68 uint32 loop count
// References: slot 2 the knots (FLOAT_POINT_ARRAY), slot 3 the loop sizes
// (PERSD_ARRAY of uint32, null for a single loop).  A stored shape whose
// slots hold other kinds, or whose loop sizes do not add up to its knots,
// is refused as damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/float_point.h"
#include "geometry/geom_comp.h"

class FLOAT_POINT_ARRAY;
class PERSD_ARRAY;

constexpr int32_t ANALYTIC_SHAPE_LEVEL_TYPE = 283;
constexpr int32_t ANALYTIC_SHAPE_BODY_BYTES = 72;
constexpr int32_t ANALYTIC_SHAPE_REF_SLOTS = 3;

constexpr int32_t ERR_X_SCALE = -9400;        // "x_scale <= 0"
constexpr int32_t ERR_Y_SCALE = -9401;        // "y_scale <= 0"
constexpr int32_t ERR_NO_KNOTS = -9402;       // the shape has no knots
constexpr int32_t ERR_NO_SIZE = -9403;        // the shape's box has no width or height
constexpr int32_t ERR_KNOT_AT_INFINITY = -9404; // a map sends a knot to infinity

namespace analytic_body {
constexpr size_t CLOSED = 64;
constexpr size_t OUTLINE = 65;
constexpr size_t PROPORTIONAL = 66;
constexpr size_t CENTRED = 67;
constexpr size_t LOOP_COUNT = 68;
} // namespace analytic_body

// One entry of the angle table: a knot and its direction key.
struct ANGLE_ENTRY {
    int32_t vertex;
    int32_t key;
};

class ANALYTIC_SHAPE : public GEOM_COMP {
public:
    ~ANALYTIC_SHAPE() override;

    // --- Non-virtual operations
    void setVertices(Boolean is_closed, FLOAT_POINT_ARRAY *points) { _setVertices(is_closed, points); }
    // The box is left to the caller, which completes the shape (handles,
    // loops) first and then computes it once.
    void setVerticesBoxLater(Boolean is_closed, FLOAT_POINT_ARRAY *points) { _setVertices(is_closed, points, false); }
    // The same from plain points, with no stored array made to carry them.
    void setVerticesBoxLater(Boolean is_closed, const FLOAT_POINT *points, int32_t count);
    void _setVertices(Boolean is_closed, FLOAT_POINT_ARRAY *points, bool box_now = true);
    void viewNumPtsOfLoops(uint32_t &num_loops, PERSD_ARRAY **loop_sizes);
    void setNumPtsOfLoops(uint32_t num_loops, const uint32_t *sizes);
    void _setNumPtsOfLoop(int32_t loop, uint32_t size);
    void setProportionalFlag(Boolean flag) { body[analytic_body::PROPORTIONAL] = flag ? 1 : 0; }
    void setCentredFlag(Boolean flag) { body[analytic_body::CENTRED] = flag ? 1 : 0; }
    Boolean viewProportionalFlag() const { return body[analytic_body::PROPORTIONAL]; }
    Boolean viewCentredFlag() const { return body[analytic_body::CENTRED]; }
    uint32_t viewStoredLoopCount() const;
    void setChanged(Boolean changed);
    Boolean isSettled() const { return settled; }
    void setPlainBand(Boolean plain) { plainBand = plain; }
    void _compCentroid(FLOAT_POINT &centroid);

    FLOAT_POINT_ARRAY *viewKnotArray() const;
    PERSD_ARRAY *viewLoopSizes() const;
    FLOAT_POINT_ARRAY *viewTemplateCopy() const { return templateCopy; }
    // Knot i (not checked).
    FLOAT_POINT viewKnot(int32_t i) const;

    // Knot editing at the vertex level.
    Boolean findKnotsAt(FLOAT_POINT &pt, int32_t *index_ptr, int32_t *count_ptr);
    void _replaceKnot(const FLOAT_POINT &old_pt, const FLOAT_POINT &new_pt);
    void _deleteKnot(const FLOAT_POINT &del_pt);
    void _addKnotBetween(const LONG_POINT &start_pt, const LONG_POINT &end_pt, const LONG_POINT &new_knot_pt);
    void _addKnotBetween(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt, const FLOAT_POINT &new_knot_pt);
    int32_t viewCurrentKnot() const { return currentKnot; }
    int32_t viewCurrentLoop() const { return currentLoop; }
    Boolean isKnotFound() const { return knotFound; }
    Boolean isMoveStart() const { return moveStart; }
    // The angle table of the last initForIntersection.
    const std::vector<ANGLE_ENTRY> &viewAngleTable() const { return angleTable; }
    int16_t viewDirection() const { return direction; }
    // Pseudo-angle of b seen from a, in [0, 360).
    static float pseudoAngle(const FLOAT_POINT &a, const FLOAT_POINT &b);

    // Transforms of the knots about a point.
    void _moveBy(const FLOAT_POINT &delta);
    void _moveTo(const LONG_POINT &point);
    void _scale(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    void _rotate(float angle, const FLOAT_POINT &anchor);
    void _shear(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    void _flip(float angle, const FLOAT_POINT &anchor);

    // Class-wide construction state.
    static Boolean constructionFlag;
    static float spacingDistance;
    static float travelledDistance;

    // --- Virtual operations supplied here
    int32_t viewNumPoints() override;
    void viewSrcPoint(LONG_POINT &point) override;
    void viewCentroid(FLOAT_POINT &centroid) override;
    void viewCentroid(LONG_POINT &centroid) override;
    void initForIntersection(const LONG_POINT &anchor_pt) override;
    void initForConstruction() override;
    void endConstruction() override;
    Boolean isConstrainOn() override { return constructionFlag; }
    void _freeWorkBuffer() override;
    Boolean isOpenOutline() override { return isClosed() ? FALSE : TRUE; }
    void setOutlineFlag(Boolean flag) override { body[analytic_body::OUTLINE] = flag ? 1 : 0; }
    Boolean viewOutlineFlag() override { return body[analytic_body::OUTLINE]; }
    Boolean isClosed() override { return body[analytic_body::CLOSED] != 0 ? TRUE : FALSE; }
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr,
                        uint32_t &num_loops, uint32_t **num_pts_in_loop_ptr) override;
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr) override;
    Boolean isAnalytic() override { return TRUE; }
    void moveBy(const FLOAT_POINT &delta) override;
    void moveBy(const LONG_POINT &delta) override;
    void moveBy(int32_t delta_x, int32_t delta_y) override;
    void moveTo(const LONG_POINT &point) override;
    void moveTo(int32_t new_x, int32_t new_y) override;
    void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void scale(float x_factor, float y_factor) override;
    void shear(float x_factor, float y_factor, const FLOAT_POINT &anchor) override;
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void shear(float x_factor, float y_factor) override;
    void rotate(float angle, const FLOAT_POINT &anchor) override;
    void rotate(float angle, const LONG_POINT &anchor) override;
    void rotate(float angle_in_radians) override;
    void flip(float angle, const FLOAT_POINT &anchor) override;
    void flip(float angle, const LONG_POINT &anchor) override;
    void flip(float flip_angle_in_radians) override;
    void bilinear(Boolean flag, float coefficients[6]) override;
    void bilinear(const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3, const LONG_POINT &p4) override;
    void perspective(const float m[9], const FLOAT_POINT *corners = nullptr,
                     const FLOAT_BBOX *ref_box = nullptr) override;
    void transform() override;
    void loadKnotPoints(POINT_ARRAY *points, Boolean *is_complete_ptr) override;
    Boolean isKnotAt(FLOAT_POINT &point, int32_t *index_ptr) override;
    using GEOM_COMP::isKnotAt;
    int32_t viewKnotCount() override;
    void loadKnotList(POINT_LIST *list) override;
    Boolean viewRecordedTransform(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float t) override;
    void copyTo(GEOM_COMP *other) override;
    void initForDisplay() override;
    void _isSame(GEOM_COMP *other, Boolean *is_same_ptr) override;
    void _calPerspectiveBBox(const float m[9], FLOAT_BBOX &box) override;
    // Added operations.
    virtual void compBBox();
    virtual void transformKnots(const float m[9]);
    virtual void copyKnotsFrom(ANALYTIC_SHAPE *other);

protected:
    // Points a kind keeps beside the knots, mapped with them by
    // transformKnots before the box is recomputed; the outline has none.
    virtual void transformOtherPoints(const float m[9]) { (void)m; }
    // The loading form (no arrays made).
    explicit ANALYTIC_SHAPE(const ImplConstr &args);
    ANALYTIC_SHAPE(Boolean is_closed, const LONG_POINT *points, int32_t count, const ImplConstr &args);
    ANALYTIC_SHAPE(Boolean is_closed, const FLOAT_POINT *points, int32_t count, const ImplConstr &args);
    ANALYTIC_SHAPE(Boolean is_closed, FLOAT_POINT **points, int32_t count, const ImplConstr &args);

    void setKnotArray(FLOAT_POINT_ARRAY *array);
    void setLoopSizes(PERSD_ARRAY *array);
    void setStoredLoopCount(uint32_t n);
    // The loop sizes as a plain list, one entry per loop (a single loop of
    // all knots when the shape has no sizes).
    std::vector<uint32_t> loopSizes();
    // The layer update of the move protocol and knot transforms.
    void settleOnLayer();
    // The anchor of the anchor-free forms: the centroid; false (error
    // reported) for a shape without knots.
    bool centroidAnchor(FLOAT_POINT &anchor, const char *where);
    // The shared step of the four anchored transforms.
    void transformStep(const float m[9]);
    // Checks the stored part of a loaded shape.
    void checkStoredShape();
    bool insertKnotAt(int32_t at, const FLOAT_POINT &p);
    // Puts a new knot array in place of the old one, which is deleted.
    void replaceKnots(FLOAT_POINT_ARRAY *fresh);
    // The box of points by the rule of compBBox: grown point by point, then
    // a flat side of more than one point widened by 0.01.
    static void extendBox(FLOAT_BBOX &box, const FLOAT_POINT &p);
    static void widenFlatBox(FLOAT_BBOX &box, int32_t count);
    template <class MAP>
    void spreadKnots(const LONG_POINT &corner, MAP map);
    // An anchored transform about the centroid.
    void aboutCentroid(void (ANALYTIC_SHAPE::*step)(float, const FLOAT_POINT &), float angle, const char *where);

    Boolean settled = TRUE;
    FLOAT_POINT_ARRAY *templateCopy = nullptr;
    POINT_LIST *pointList = nullptr;
    FLOAT_POINT visitPoint;
    FLOAT_POINT lastOutPoint;
    FLOAT_POINT lastEditPoint;
    std::vector<ANGLE_ENTRY> angleTable;
    int16_t direction = 1;
    int32_t tableCount = -1;
    Boolean knotFound = FALSE;
    Boolean moveStart = TRUE;
    int32_t currentKnot = 0;
    int32_t currentLoop = 0;
    Boolean plainBand = FALSE;
    // The knot-point pass: next knot to hand out.
    int32_t knotPassNext = 0;
    Boolean knotPassStarted = FALSE;
    GEOM_COMP *interiorCopy = nullptr;
    PERSD_ARRAY *cachedLoopArray = nullptr;

private:
    void replaceVertices(Boolean is_closed, int32_t n, const FLOAT_POINT_ARRAY *from_array,
                         const FLOAT_POINT *from_points, bool box_now);
    void setUpMembers();
    template <class POINTS>
    void makeKnots(Boolean is_closed, POINTS points, int32_t count);
};
