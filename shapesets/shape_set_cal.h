// SHAPE_SET_CAL: an outline set (the closed loops of one or more shapes,
// outer boundaries and holes) and the set algebra on two such sets: union
// (plus), difference (minus) and intersection (operator*).
//
// An operation records where the loops of the two operands cross, decides
// for each loop without crossings whether it belongs to the result (by its
// nesting in the other set), and traces the result's new loops from
// crossing to crossing, turning at each crossing by the sign of the
// tangents' cross product.  Every operation hands out a new set owned by
// the caller, or null for an empty result (no error).  The operands are
// spent: their loops are reoriented, re-nested, paired and split.
//
// A result holds copies of operand loops and newly traced loops only; none
// of its loops refers to an operand's loops.
#pragma once

#include <cstdint>

#include "foundation/float_bbox.h"
#include "foundation/types.h"

struct BBOX;
class ANALYTIC_SHAPE;
class GEOM_COMP;
struct FLOAT_POINT;
class LOOP;
class LOOP_LIST;
class SHAPE_ELMT;
class X_POINT;

class SHAPE_SET_CAL {
public:
    FLOAT_BBOX bbox;
    LOOP_LIST *loop_list_ptr = nullptr;
    int32_t total_elmt_count = 0;
    // 0 undetermined, 900 all straight, 901 some curve (904 accepted).
    int16_t shape_type = 0;

    SHAPE_SET_CAL() = default;
    // The outline loops of a shape.
    explicit SHAPE_SET_CAL(GEOM_COMP *polygon_ptr);
    // Takes the list over and clears the caller's pointer; a list without
    // elements is refused (silent code 10000) and the set stays empty.
    explicit SHAPE_SET_CAL(LOOP_LIST **loop_list_ptr_ptr);
    SHAPE_SET_CAL(const SHAPE_SET_CAL &other_shape);
    // One loop of quadratic Bezier pieces fitted to the sampled points of a
    // closed freehand stroke within the tolerance (lowered and tried again
    // while the loop has 3 elements or fewer); no loop when nothing fits.
    SHAPE_SET_CAL(const FLOAT_POINT *point_ptr, const int32_t point_count, const float epsilon);
    // One loop, the box's pixels (right and bottom column included).
    explicit SHAPE_SET_CAL(BBOX &bbox);
    virtual ~SHAPE_SET_CAL();
    SHAPE_SET_CAL &operator=(const SHAPE_SET_CAL &other_shape);

    void attachLoops();
    FLOAT_BBOX viewBBox();
    int16_t viewShapeType();
    void _updateCounts();
    int32_t loopCount() const;

    SHAPE_SET_CAL *plus(SHAPE_SET_CAL *pair_shape_ptr);
    SHAPE_SET_CAL *minus(SHAPE_SET_CAL *pair_shape_ptr);
    SHAPE_SET_CAL *operator*(SHAPE_SET_CAL &pair_shape);

    // Conversions.  A straight-sided set becomes a closed straight-segment
    // shape, any other a closed Bezier curve shape, whose loops are the
    // set's loops; the caller owns it.  Null (no error) for a set without
    // elements.
    void makeIntoAShape(GEOM_COMP **shape_ptr);
    void makeCurveShape(GEOM_COMP **shape_ptr);
    // The polygon form of the set (curves flattened at the scale) as a new
    // loop list, or as a new straight-segment shape; null when nothing
    // results.
    virtual void generatePolyStr(LOOP_LIST **loop_list_ptr_ptr, float rband_scale_factor);
    virtual void generatePolyStr(GEOM_COMP **out_a_shape_ptr, float rband_scale_factor);
    void setNumPtsOfLoops(ANALYTIC_SHAPE *analytic_shape_ptr);
    // Point i is the start of element i, loop after loop.
    void _fillPolygonPoints(FLOAT_POINT *points);
    // The knots and the Bezier handles before and after each knot; a line
    // has its handles on its ends.  A knot after a nearly vertical
    // (horizontal) line takes that line's end x (y).
    void _fillCurvePoints(FLOAT_POINT *knots, FLOAT_POINT *in_handles, FLOAT_POINT *out_handles);
    // The inverse within the box: the box loop taken away when the set has
    // it, added otherwise, as a new shape.  Changes this set's loops.
    virtual void invertDuplicateIntoGeomCompByBBox(GEOM_COMP **out_a_shape_ptr, BBOX &picture_bbox);

    // Knot edits.  editKnot replaces the loop holding the knot by its
    // edited form (kept in place, so that the loops nesting in it stay
    // nested), resolves self-crossings and records where the loops now
    // cross.  The edited loop is handed back, or null when the resolution
    // replaced it; its depth is kept for changeShapeByKnotEdit either way.
    void editKnot(int32_t mode, int32_t loop_ordinal, int32_t knot_index, FLOAT_POINT knot_point, int32_t knot_kind,
                  FLOAT_POINT first_handle, FLOAT_POINT second_handle, LOOP **edited_loop_ptr, Boolean *crossed);
    Boolean _findLoopCrossings();
    // The set after the edit: loops traced from the crossings, the others
    // copied, and copies whose nesting changed dropped.
    void changeShapeByKnotEdit(LOOP *edited_loop, SHAPE_SET_CAL **new_set_ptr);

    // Border bands.
    void scaleLoops(float factor);
    void mergeShortElmts(float length);
    // The union of the loops' offsets; TRUE when some offset vanished or
    // there are no loops.  *out must be null on entry.
    Boolean _viewBorder(const float offset, SHAPE_SET_CAL **boder_shape_set_cal_ptr_ptr) const;
    // The band between the two offsets of every boundary (nesting
    // included) as a new set, or null.  Takes this set's loops.  TRUE when
    // iner_width > outer_width or some offset vanished.
    Boolean viewBorderShapeSetCal(SHAPE_SET_CAL **border_shape_set_cal_ptr, const float iner_width,
                                  const float outer_width);

private:
    // Both operands straight-sided: the operation (0 union, 1 difference,
    // 2 intersection) by edge classification (straight_set_ops.h), which
    // holds on shapes that touch at vertices, share edges or touch
    // themselves.  Curved operands are traced from crossing to crossing.
    bool _isStraight() const;
    SHAPE_SET_CAL *_combineStraight(int16_t op, SHAPE_SET_CAL *other, const char *where);
    SHAPE_SET_CAL *_plus(SHAPE_SET_CAL *pair_shape_ptr);
    SHAPE_SET_CAL *_minus(SHAPE_SET_CAL *pair_shape_ptr);
    SHAPE_SET_CAL *_intersect(SHAPE_SET_CAL *pair_shape_ptr);
    void __makeNewLoops(int16_t mode, LOOP_LIST *out, Boolean first_pass, Boolean *again);

    // Steps the operations share: self-crossings resolved and loops
    // attached; the result set started (with whether the boxes are apart);
    // crossings recorded on both operands and thinned; loops collected
    // into the result (the other set's loops without crossings, by their
    // state; this set's traced from its crossings or copied); crossings
    // cleared and the result handed out (deleted on an error).
    Boolean _prepareOperands(SHAPE_SET_CAL *other);
    SHAPE_SET_CAL *_startResult(SHAPE_SET_CAL *other, const char *where, Boolean *apart);
    void _recordCrossings(int16_t mode, SHAPE_SET_CAL *other);
    void _collectLoops(int16_t mode, LOOP_LIST *out, Boolean copy_undecided);
    void _copyOtherLoops(SHAPE_SET_CAL *other, LOOP_LIST *out, int16_t kept_state);
    SHAPE_SET_CAL *_handOut(SHAPE_SET_CAL *other, SHAPE_SET_CAL *result);

    // Preparation.
    void _orientLoops(int16_t parity);
    void _findXPointsWith(int16_t mode, SHAPE_SET_CAL *other);
    void _markPairedLoops(int16_t mode, SHAPE_SET_CAL *other, Boolean *found);
    void _removeShortElmts();
    void _sortXPoints();
    void _removeDoubleXPoints();
    void _deepenLoops(int16_t by);
    void _reverseAllLoops();
    void _resolveSelfCrossings();

    // Classification of loops without crossings.
    bool hasLoops() const;
    LOOP *_findEnclosingLoop(LOOP *loop);
    Boolean _enclosesNoOuterLoop(LOOP *loop);
    void _setStateOfNest(LOOP *loop, int16_t value);
    void _setUntouchedStates(int16_t value, Boolean all);
    void _classifyAgainst(SHAPE_SET_CAL *other, int16_t kept);
    void _classifyOtherLoops(SHAPE_SET_CAL *other);
    void _classifySubtrahendLoops(SHAPE_SET_CAL *subtrahend);
    void _classifyForUnion(SHAPE_SET_CAL *other);
    void _classifyForDifference(SHAPE_SET_CAL *subtrahend);
    // Untouched loops of the other set get 0 when they lie within this
    // set's area (innermost enclosing loop an outer boundary), else 1.
    void _classifyCovered(SHAPE_SET_CAL *other);

    // Tracing.
    void traceFromPointsOf(LOOP *loop, int16_t mode, LOOP_LIST *out, Boolean first_pass, Boolean *again);
    void _traceNewLoop(int16_t mode, X_POINT *start, LOOP *new_loop, Boolean *ok);
    // From crossing to crossing until the walk closes, changing over to the
    // partner's loop where the tangents' cross product has the turn's sign;
    // a visited point ends it without a loop.
    enum { TURN_NEGATIVE, TURN_NOT_NEGATIVE, TURN_NOT_POSITIVE };
    void _walkCrossings(int16_t turn, X_POINT *start, LOOP *new_loop, Boolean *ok);
    // Short elements dropped, collinear lines merged, measures computed; a
    // loop under 3 elements or under the area is no loop.
    void _finishTracedLoop(LOOP *new_loop, float min_area, Boolean *ok);
    void _traceToNextXPoint(X_POINT *from, X_POINT **next, LOOP *new_loop, Boolean *ok);
    void _traceWholeElmts(SHAPE_ELMT *elmt, LOOP *new_loop, X_POINT **next, Boolean *ok);

    void _traceKnotEditLoop(X_POINT *start, LOOP *new_loop, Boolean *ok);
    // The depth of the loop editKnot edited (-1 before any edit).
    int16_t edited_depth = -1;

    // Leaves the set without loops and with an empty box.
    void clear();
};
