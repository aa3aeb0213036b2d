// BEZIER_CURVE: the cubic Bezier segment of the loops and curved shapes, a
// plain value object with four control points and what the rest of the
// system needs of them: points and tangents at a parameter, sub-curves, a
// trimmed curve, an adaptive chain of points along it, its control box,
// and its flattening into straight pieces at a display scale (for polyline
// loops, point paths and rubber bands).
//
// The curve runs on t from 0 (P0) to 1 (P3).  Derived data is cached and
// built lazily: the power-basis coefficients, the discrete points, and the
// rubber band's polyline (kept per scale factor).  The resumable point path
// and rubber band keep their position in the curve itself, so passes over
// different curves may be interleaved.
//
// Flattening hands its straight pieces to a STRAIGHT_PIECE_SINK; the loop
// code, which lives above this folder, implements one that appends them to
// a loop as straight elements with their curve marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/bbox.h"
#include "foundation/types.h"
#include "geometry/float_point.h"

class POINT_ARRAY;
class POINT_LIST;

struct CONTROL_PT {
    float x = 0.0f;
    float y = 0.0f;
};

typedef float PARAMETER;

// Receives the straight pieces of a flattened curve, in curve order, each
// from unscaled points with its curve mark (0: the single chord of a nearly
// straight curve; 1: every other piece).  Failures go to the error slots.
class STRAIGHT_PIECE_SINK {
public:
    virtual ~STRAIGHT_PIECE_SINK() = default;
    virtual void addStraightPiece(const FLOAT_POINT &start, const FLOAT_POINT &end, uint8_t curve_mark) = 0;
};

// Segment flags of the sub-curve constructor.
constexpr int16_t BEZIER_MIDDLE_PART = 0;
constexpr int16_t BEZIER_RIGHT_PART = 1;
constexpr int16_t BEZIER_COPY = 10;
constexpr int16_t BEZIER_LEFT_PART = -1;

// Construct methods of the FLOAT_POINT constructor.
constexpr uint16_t BEZIER_FROM_CUBIC = 1;
constexpr uint16_t BEZIER_FROM_QUADRATIC = 3;

// The tolerance of the discrete points that every internal user asks for.
constexpr float BEZIER_DISCRETE_TOLERANCE = 0.06f;
// Intersection kinds and the room the result arrays give.
constexpr int16_t BEZIER_NO_INTERSECTION = 0;
constexpr int16_t BEZIER_INTERSECTING = 1;
constexpr int16_t BEZIER_COINCIDENT = 11;
constexpr uint16_t BEZIER_LINE_CROSSINGS = 3;
constexpr uint16_t BEZIER_CURVE_CROSSINGS = 9;

class BEZIER_CURVE {
public:
    // One straight piece of the flattening.
    struct PIECE {
        FLOAT_POINT start;
        FLOAT_POINT end;
        uint8_t curveMark = 1;
    };

    BEZIER_CURVE() = default;
    // The sub-curve of the given curve that the flag names (see the segment
    // flags); an unknown flag is refused (code -3) and leaves no control
    // points.
    BEZIER_CURVE(const PARAMETER start_para, const PARAMETER end_para, const CONTROL_PT *bezcur_cntrl_pt_ptr,
                 const int16_t segment_flag);
    BEZIER_CURVE(const BEZIER_CURVE &other_bezcur);
    // Four cubic control points, or three quadratic ones raised to the
    // equal cubic; tags ignored.  Another method is refused (code -3).
    BEZIER_CURVE(const FLOAT_POINT *p, uint16_t construct_method);
    ~BEZIER_CURVE();
    BEZIER_CURVE &operator=(const BEZIER_CURVE &) = delete;

    // Control points.
    void define(const FLOAT_POINT &ctrl_pt_0, const FLOAT_POINT &ctrl_pt_1, const FLOAT_POINT &ctrl_pt_2,
                const FLOAT_POINT &ctrl_pt_3);
    void setControlPts(const CONTROL_PT *control_pt_ptr);
    void viewControlPts(FLOAT_POINT out[4]) const;
    FLOAT_POINT viewStartPt() const;
    FLOAT_POINT viewEndPt() const;
    Boolean hasControlPts() const { return hasPoints; }
    void _updateControlBox();
    // min x, min y, max x, max y of the control points.
    void viewControlBox(float out[4]);
    void isHandleDegenerate(Boolean at_start, Boolean *result) const;
    Boolean isSameControlPts(const BEZIER_CURVE &other) const;
    PARAMETER viewStartPara() const { return startPara; }
    PARAMETER viewEndPara() const { return endPara; }

    // Evaluation.
    void getBez3curData();
    void viewPointOnCur(const float in_a_parameter, FLOAT_POINT &out_a_point) const;
    void _viewPolyPointAt(float t, float out[2]);
    void viewTangentAt(float t, float out[2]);
    void _viewBasisAt(float t, float weights[4], int order) const;

    // Sub-curves.
    void _viewTwoSubSegments(const float k, FLOAT_POINT *out_left_contrl_pt, FLOAT_POINT *out_right_contrl_pt) const;
    static void getMidSubBez3ControlPts(const PARAMETER start_para, const PARAMETER end_para,
                                        const CONTROL_PT *orig_cpt_ptr, CONTROL_PT *control_pts_ptr);
    static void _getLeftSubBez3ControlPts(float k, const CONTROL_PT *orig, CONTROL_PT *out);
    static void _getRightSubBez3ControlPts(float k, const CONTROL_PT *orig, CONTROL_PT *out);
    void TrimBasedOnSegment(const PARAMETER t1, const PARAMETER t2);
    void reverse();
    void scaleControlPts(float factor, const FLOAT_POINT *new_end_pt);

    // Discrete points: a chain from P0 to P3 whose chords stay within the
    // tolerance of the curve.  Refinement stops after a fixed number of
    // levels; a curve whose control points are not finite is refused
    // (code -3) and gets no list.
    void getDiscretePts(float tolerance);
    POINT_LIST *viewDiscretePts();
    int16_t viewNumDiscretePts();

    // Intersections (bezier_curve_intersect.cpp).  The curve is replaced by
    // its discrete points (tolerance 0.06), chords are intersected exactly
    // and results mapped back to curve parameters along the chord.
    // Where the curve meets the segment from line_start to line_end: kind 1
    // and the points with their curve and line parameters, at most
    // `capacity` of them (the callers give room for three); kind 0 and
    // count 0 when they do not meet.
    void intersectWithLine(const FLOAT_POINT &line_start, const FLOAT_POINT &line_end, int16_t *kind,
                           uint16_t *count, FLOAT_POINT *pts, PARAMETER *curve_params, PARAMETER *line_params,
                           uint16_t capacity = BEZIER_LINE_CROSSINGS);
    // Where this curve meets the other, at most BEZIER_CURVE_CROSSINGS
    // points; kind 11 and count 0 when the two coincide.  A search that
    // finds more distinct points than fit ends with the arrays full.
    void intersectWithCurve(BEZIER_CURVE &other, int16_t *kind, uint16_t *count, FLOAT_POINT *pts,
                            PARAMETER *params, PARAMETER *other_params);
    // The other curve has the same control points (within 0.01), in the
    // same or the reverse order.
    void isSameAs(const BEZIER_CURVE &other, Boolean *is_same, Boolean *is_reversed) const;
    // The crossings with the segment of length 2 half_length centred on
    // base along direction, the nearest to base first.
    void _intersectAlongLine(const FLOAT_POINT &base, const FLOAT_POINT &direction, float half_length,
                             uint16_t *count, FLOAT_POINT *pts, PARAMETER *curve_params);
    // Whether the two curves run along each other.
    Boolean isOverlapping(BEZIER_CURVE &other);
    // The length of the chain of discrete points; 0 when there is none.
    float viewLength();

    // Flattening: the straight pieces approximating the curve at a scale,
    // handed to the sink in curve order.  A curve or factor that is not
    // finite is refused (code -3).
    void generatePolyStr(STRAIGHT_PIECE_SINK &sink, const float &rband_scale_factor) const;
    // The pieces' corners from P0 to P3 inclusive, scaled and truncated,
    // tag 0.  *is_complete_ptr is False while points remain (P3 included):
    // call again after emptying the array.  The box is not used.
    void loadPointPath(POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, const float &rband_scale_factor,
                       const BBOX &rband_bbox);
    // The corners from P0 up to but not including P3, from the polyline
    // cached for the factor.
    void loadRubberBand(POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, const float &rband_scale_factor,
                        const BBOX &rband_bbox);
    void dropPolyLoop();
    // The cached polyline of the rubber band (null when none) and its scale.
    const std::vector<PIECE> *viewPolyLoop() const { return polyLoop; }
    float viewPolyScale() const { return polyScale; }

private:
    void copyPoints(const CONTROL_PT *points);
    void dropCoefficients() { hasCoefficients = FALSE; }
    void dropDiscretePts();
    void flatten(STRAIGHT_PIECE_SINK &sink, float factor, int depth) const;
    Boolean isFinite() const;
    // Flattens into a new polyline; null after an error.
    std::vector<PIECE> *makePolyline(float factor, const char *where) const;
    // Appends the scaled, truncated corners of `pieces` from piece `from`
    // on; returns the index of the piece that found no room, or -1.
    static int32_t appendCorners(const std::vector<PIECE> &pieces, size_t from, float factor, POINT_ARRAY *array);

    PARAMETER startPara = 0.0f;
    PARAMETER endPara = 1.0f;
    CONTROL_PT cp[4];
    Boolean hasPoints = FALSE;
    float controlBox[4] = {1000000.0f, 1000000.0f, -1000000.0f, -1000000.0f};
    float coefficients[8] = {};
    Boolean hasCoefficients = FALSE;
    POINT_LIST *discretePts = nullptr;
    std::vector<PIECE> *polyLoop = nullptr;
    float polyScale = 0.0f;
    // The pending point path: its pieces and the next piece to hand out
    // (the piece count: only P3 is left).
    std::vector<PIECE> *pathPieces = nullptr;
    size_t pathNext = 0;
    // The rubber band's resume piece.
    size_t rubberNext = 0;
};
