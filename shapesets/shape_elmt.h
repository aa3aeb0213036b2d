// One piece of a closed outline: a straight segment (type 1, a SHAPE_LINE)
// or a cubic Bezier segment (type 5, a BEZIER_CURVE).  The element owns its
// geometry and forwards geometric questions to it by type; its own logic is
// the intersection bookkeeping: which meetings with another element are
// recorded as cross-linked X_POINTs on both, with which tangent and
// parameter, how they are ordered along the element and which touching
// pairs are dropped.
//
// Operations that take two branches test for type 1 and treat every other
// code as Bezier; those that test for 1 and 5 do nothing for other codes.
#pragma once

#include <cstdint>

#include "foundation/float_bbox.h"
#include "foundation/types.h"
#include "shapesets/d2_vector.h"
#include "shapesets/shape_line.h"

struct BBOX;
class BEZIER_CURVE;
class POINT_ARRAY;
class LOOP;
class X_POINT;
class X_POINT_LIST;

constexpr uint16_t ELMT_LINE = 1;
constexpr uint16_t ELMT_BEZIER = 5;

// Recording modes of the intersection bookkeeping.
constexpr int16_t XPT_MODE_UNION = 0;
constexpr int16_t XPT_MODE_DIFFERENCE = 1;
constexpr int16_t XPT_MODE_SELF = 4;

// Kinds of intersectWith.
constexpr int16_t ELMTS_APART = 0;
constexpr int16_t ELMTS_CROSS = 1;
constexpr int16_t ELMTS_IDENTICAL = 11;
constexpr int16_t ELMTS_OVERLAP = 14;

// Room of the intersection buffers.
constexpr int ELMT_XPT_BUFFER = 9;

class SHAPE_ELMT {
public:
    // 1 once the element's intersection-point list exists.
    Boolean has_xpts = FALSE;
    Boolean xpts_sorted = FALSE;
    uint16_t elmt_type = 0;
    // The geometry, owned: SHAPE_LINE for type 1, BEZIER_CURVE for type 5.
    void *elmt_ptr = nullptr;
    LOOP *owner_loop_ptr = nullptr;
    X_POINT_LIST *xpt_list_ptr = nullptr;
    // A straight piece of a flattened curve (so that a run of them may turn
    // back into a Bezier element).
    Boolean curve_piece = FALSE;

    SHAPE_ELMT() = default;
    SHAPE_ELMT(const FLOAT_POINT &start_term, const FLOAT_POINT &end_term);
    SHAPE_ELMT(const uint16_t elmt_type, const PARAMETER start_para, const PARAMETER end_para,
               const CONTROL_PT *bezcur_cntrl_pt_ptr, const short segment_flag);
    // construct_method 1: four control points; 3: a quadratic raised to a
    // cubic.
    SHAPE_ELMT(const FLOAT_POINT *p, unsigned short construct_method);
    SHAPE_ELMT(const SHAPE_ELMT &other_elmt);
    SHAPE_ELMT &operator=(const SHAPE_ELMT &) = delete;
    ~SHAPE_ELMT();

    // For an empty element: geometry of the straight kind copied from /
    // taken over from the argument, or a taken-over curve.
    void setElement(const SHAPE_LINE &shape_line);
    void adoptLine(SHAPE_LINE **line);
    void adoptCurve(BEZIER_CURVE **curve);
    void setOwnerLoop(LOOP *loop) { owner_loop_ptr = loop; }

    bool isLine() const { return elmt_type == ELMT_LINE; }
    SHAPE_LINE *line() const { return isLine() ? static_cast<SHAPE_LINE *>(elmt_ptr) : nullptr; }
    BEZIER_CURVE *curve() const { return isLine() ? nullptr : static_cast<BEZIER_CURVE *>(elmt_ptr); }

    // Geometry, forwarded by type.
    FLOAT_POINT viewStartPoint() const;
    FLOAT_POINT viewEndPoint() const;
    D2_VECTOR viewDirection() const;
    D2_VECTOR viewTangentAt(PARAMETER t) const;
    void viewPointOnCur(PARAMETER t, FLOAT_POINT *out) const;
    void TrimBasedOnSegment(PARAMETER t1, PARAMETER t2);
    void reverse();
    void scale(float k, const FLOAT_POINT *new_end);
    void viewControlPoints(FLOAT_POINT out[4]) const;
    // Appends the element's points at the scale to a point path; a full
    // array clears *is_complete_ptr.
    void loadPointPath(POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, const float &rband_scale_factor,
                       const BBOX &rband_bbox);
    void releaseCache();
    // Appends the element's polygon form to the loop: a line as one straight
    // element, a curve as the straight pieces of its flattening at the
    // scale, each marked as a curve piece.
    void generatePolyStr(LOOP *loop, const float &rband_scale_factor) const;
    Boolean isSame(const SHAPE_ELMT &other) const;
    void compareWith(const SHAPE_ELMT &other, Boolean *same, Boolean *reversed) const;

    // Services the loop asks of the geometry.  The box: a line's two
    // points, a curve's four control points.
    void viewBBox(FLOAT_BBOX *out) const;
    // The curve's flattened points at tolerance 0.06 (computed when
    // missing); 0 for a line or another type.
    int32_t viewNumDiscretePts() const;
    // Copies the first `count` flattened points.
    void copyDiscretePts(FLOAT_POINT *out, int32_t count) const;
    // The crossings of the element with a straight probe: up to 3 points
    // and their parameters along the element.
    void intersectWithProbe(const SHAPE_LINE &probe, uint16_t *count, FLOAT_POINT points[3],
                            PARAMETER params[3]) const;
    // A curve's new control points (its derived data recomputed).
    void setControlPoints(const FLOAT_POINT cps[4]);
    // Replaces the geometry by a new curve of the four control points
    // (type 5) or by a new line; intersection points go with the old one.
    void becomeCurve(const FLOAT_POINT cps[4], const char *where);
    void becomeLine(const FLOAT_POINT &start, const FLOAT_POINT &end, const char *where);
    // Whether handle 1 lies on control point 0 (at_start) or handle 2 on
    // control point 3, within 0.001 in x and y.  0 for a line.
    Boolean isHandleOnAnchor(Boolean at_start) const;

    // Intersection bookkeeping.
    void intersectWith(const SHAPE_ELMT &other, uint16_t *count, int16_t *kind,
                       FLOAT_POINT points[ELMT_XPT_BUFFER], PARAMETER params_this[ELMT_XPT_BUFFER],
                       PARAMETER params_other[ELMT_XPT_BUFFER]) const;
    void addXPointsWith(int16_t mode, Boolean record, SHAPE_ELMT &other, uint16_t *count);
    void _setDataOfXPoints(SHAPE_ELMT &other, int16_t mode, uint16_t *count, const FLOAT_POINT *points,
                           PARAMETER *params_this, PARAMETER *params_other);
    void sortXPoints();
    void removeDoubleXPoints();
    void deleteXPoints();
    // Takes a point out of its owner element's list and deletes it (the
    // list goes when it empties; the owner loop's count drops by one).
    static void removeXPoint(X_POINT *point);
    // Number of intersection points on the element.
    int32_t xPointCount() const;

private:
    // The curve side of each forwarded operation: the one place that speaks
    // to BEZIER_CURVE.
    static BEZIER_CURVE *makeCurve(PARAMETER start_para, PARAMETER end_para, const CONTROL_PT *cps, short flag,
                                   const char *where);
    static BEZIER_CURVE *makeCurve(const FLOAT_POINT *p, unsigned short construct_method, const char *where);
    static BEZIER_CURVE *copyCurve(const BEZIER_CURVE &curve, const char *where);
    static void deleteCurve(BEZIER_CURVE *curve);
    FLOAT_POINT curveStartPoint() const;
    FLOAT_POINT curveEndPoint() const;
    D2_VECTOR curveTangentAt(PARAMETER t) const;
    void curvePointOnCur(PARAMETER t, FLOAT_POINT *out) const;
    void curveTrim(PARAMETER t1, PARAMETER t2);
    void curveReverse();
    void curveScale(float k, const FLOAT_POINT *new_end);
    void curveControlPoints(FLOAT_POINT out[4]) const;
    void curveReleaseCache();
    void curveCompareWith(const SHAPE_ELMT &other, Boolean *same, Boolean *reversed) const;
    void curveIntersectWithLine(const SHAPE_LINE &line, uint16_t *count, FLOAT_POINT *points,
                                PARAMETER *curve_params, PARAMETER *line_params) const;
    void curveIntersectWithCurve(const SHAPE_ELMT &other, uint16_t *count, int16_t *kind, FLOAT_POINT *points,
                                 PARAMETER *params_this, PARAMETER *params_other) const;

    void copyGeometryOf(const SHAPE_ELMT &other);
    void deleteGeometry();
    // Holds the segment in place: a line element is one allocation, not two
    // (outlines are made and dropped by the thousand).
    void holdLine(const SHAPE_LINE &line);

    // The segment of a line element (`elmt_ptr` points here).
    SHAPE_LINE own_line;
    // Drops a recorded crossing by the rules of the mode; *count is the
    // number of crossings still kept.
    bool dropsCrossing(SHAPE_ELMT &other, int16_t mode, PARAMETER s, PARAMETER o, uint16_t count) const;
    // Whether the element after `elmt` in its loop meets `against` at its
    // own start (true when there is no other element to ask).
    static bool nextReports(const SHAPE_ELMT &elmt, const SHAPE_ELMT &against);
    bool ensureXPointList(const char *where);
    D2_VECTOR tangentForXPoint(PARAMETER t) const;
};
