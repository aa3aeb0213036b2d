// One closed outline: a ring of shape elements (lines and cubic Bezier
// curves) kept in a SHAPE_ELMT_LIST, with values derived from them and
// cached (vertex polygon, box, signed area, straight-or-curved type, count
// of intersection points) and the facts the set algebra establishes about
// it among the loops of a set (nesting depth and parent, self-crossing,
// pairing with an identical loop of the other operand, whether it goes into
// a result).
//
// The caches are not invalidated when elements change: an operation that
// changes elements recomputes what it needs.  A positive area means the
// loop runs clockwise on the screen (y growing downwards).
//
// Two vertex layouts describe the same polygon: a loop built from points
// keeps them (vertex i is the end of element i, element 0 closing the ring
// from the last point); getVertices lists each line's start and each
// curve's flattened points but the last (vertex 0 is the start of element
// 0).
//
// A plain object owned by whoever made it (usually a LOOP_LIST); the
// parent, pair and set references are not owned.
#pragma once

#include <cstdint>

#include "foundation/float_bbox.h"
#include "foundation/long_point.h"
#include "foundation/types.h"
#include "shapesets/shape_elmt_list.h"

class FLOAT_POINT_ARRAY;
class POINT_ARRAY;
struct BBOX;
class LOOP_CROSSING_LIST;
class LOOP_LIST;
class SHAPE_SET_CAL;
class X_POINT_LIST;

// Where a rubber band that filled its array carries on: the element of
// the loop it stopped in (or the closing point still to load) and, for a
// list, the loop.  Each list keeps its own, so the bands of two lists can
// be loaded in turns.
struct LOOP_BAND_STATE {
    SHAPE_ELMT *resume_elmt = nullptr;
    Boolean closing_pending = FALSE;
    LONG_POINT first_point;
    LONG_POINT closing_point;
    LOOP *resume_loop = nullptr;
};

constexpr int16_t LOOP_STRAIGHT = 900;
constexpr int16_t LOOP_CURVED = 901;

class LOOP {
public:
    Boolean is_paired = FALSE;
    Boolean is_self_crossing = FALSE;
    // -1 undecided; 0 kept, 1 left out of a set operation's result.
    int16_t overlap_state = -1;
    SHAPE_ELMT_LIST *elmt_list_ptr = nullptr;
    FLOAT_BBOX bbox;
    SHAPE_SET_CAL *shape_set_ptr = nullptr;
    int16_t loop_type = 0;
    float area = 0.0f;
    int16_t x_pt_count = -1;
    int16_t curve_count = 0;
    int16_t depth = -1;
    LOOP *parent_loop_ptr = nullptr;
    int32_t vertex_count = 0;
    FLOAT_POINT *vertex_ptr = nullptr;
    LOOP *pair_loop_ptr = nullptr;

    LOOP() = default;
    // Polygon through `count` points of the array from index `first`; a
    // polygon of |area| below 0.1 leaves the loop empty.
    LOOP(int32_t first, int32_t count, FLOAT_POINT_ARRAY *points);
    // The same polygon through `count` points held by the caller.
    struct POLYGON_POINTS {
        const FLOAT_POINT *points;
        int32_t count;
    };
    explicit LOOP(const POLYGON_POINTS &polygon);
    // Closed smooth (Catmull-Rom) Bezier loop through the points.
    LOOP(const FLOAT_POINT *points, int32_t count);
    // One Bezier element per segment from 3 num_segs + 1 control points.
    LOOP(const int32_t num_segs, const FLOAT_POINT *bez_pt_ptr);
    // Copies of the other loop's elements; nothing else.
    LOOP(const LOOP &other_loop);
    ~LOOP();
    // Deep copy; depth, pairing and overlap state reset, loop_type kept.
    LOOP &operator=(const LOOP &other_loop);

    // Elements.
    void addAShapeElmt(FLOAT_POINT start_term, FLOAT_POINT end_term);
    void addAShapeElmt(uint16_t elmt_type, PARAMETER start_para, PARAMETER end_para,
                       const CONTROL_PT *bezcur_cntrl_pt_ptr, short segment_flag);
    void addAShapeElmt(const SHAPE_ELMT &shape_elmt);
    void addAShapeElmt(SHAPE_ELMT **shape_elmt_ptr_ptr);
    int32_t elementCount() const;
    void attachElmts();
    void removeShortElmts();
    void mergeCollinearLines();
    void reverse();

    // Derived values.
    void getVertices();
    void countVertices();
    void reverseVertices();
    void computeBBox();
    void calcArea(float *area_ptr);
    void countXPoints();
    int16_t depthParity() const { return depth < 0 ? -1 : int16_t(depth % 2); }
    void setShapeSet(SHAPE_SET_CAL *set) { shape_set_ptr = set; }
    void setParentLoop(LOOP *parent) { parent_loop_ptr = parent; }

    // Containment and nesting (this loop is A, the argument B).
    void containsLoop(LOOP *other, Boolean *inside);
    void excludesLoop(LOOP *other, Boolean *outside);
    void classifyLoop(LOOP *other, int16_t *code);
    void updateNesting(LOOP *other);
    void pairIfSame(LOOP *other);
    // Whether this loop is the parent of B, or of a loop listed before B
    // (the first loop of the list excepted), in the loop list of the set
    // both belong to; FALSE for a B of depth 0 or loops of other sets.
    void isListedParentOf(LOOP *B, Boolean *result) const;

    // Views (compute a missing value first).
    FLOAT_BBOX viewBBox();
    int16_t viewLoopType();
    float viewArea();
    int16_t viewXPtCount();
    int32_t viewVertexCount();
    FLOAT_POINT *viewVertices();
    int16_t viewDepth() const { return depth; }
    void updateMeasures(Boolean recompute_area);
    void viewStartPoint(FLOAT_POINT *out) const;
    void viewEndPoint(FLOAT_POINT *out) const;

    // Rubber bands.  The box scaled by k and rounded outward to integers.
    BBOX viewScaledBBox(float k);
    // Appends the loop's points at the scale to the array, skipping a loop
    // outside the box (unless the scale is above 16).  A full array clears
    // *is_complete_ptr; the next call resumes where this one stopped,
    // starting with the last point loaded, so the chunks join up.  The
    // resume state is the given one (a list's), else one shared by every
    // loop loaded on its own.
    void loadRubberBand(POINT_ARRAY *pt_array_ptr, Boolean *is_set_ptr, Boolean *is_complete_ptr,
                        const float &rband_scale_factor, const BBOX &rband_bbox,
                        LOOP_BAND_STATE *state = nullptr);

    // Whole-loop operations.
    void clearXPoints();
    void scaleBy(float k);
    void mergeShortElmts(float length);
    void releaseCaches();
    void convertToBezier();
    void viewNextKnot(KNOT *knot, Boolean *is_last);

    // Element editing (cached measures are not updated).
    void addShapeElmtsOf(LOOP *other);
    void addAShapeElmtAtStart(SHAPE_ELMT shape_elmt);
    void deleteAfter(SHAPE_ELMT *elmt);
    void deleteBefore(SHAPE_ELMT *elmt);
    void deleteBetween(SHAPE_ELMT *after_this_shp_elmt_ptr, SHAPE_ELMT *before_this_shp_elmt_ptr);

    // Crossings and outline recovery.
    void findXPointsWith(int16_t mode, LOOP *other);
    void findSelfCrossings(Boolean *found);
    void sortElmtXPoints();
    void removeElmtDoubleXPoints();
    void deleteXPoints();
    void recreateLoop(LOOP **new_loop_ptr);

    // Sub-loops: trims neighbours that cross back to their crossing and
    // (unless treat_only) splits the loop at its first crossing of two
    // elements that are not neighbours; after a split this loop is left
    // without elements.
    void findSubLoops(LOOP **first_new_loop_ptr_ptr, LOOP **second_new_loop_ptr_ptr, Boolean treat_only) const;
    // Every simple piece of this loop into *loop_list_ptr_ptr (made when
    // null); on a failure the list is deleted and the pointer cleared.
    void findSubLoopList(LOOP_LIST **loop_list_ptr_ptr, Boolean treat_only) const;
    // One record per crossing of an element of this loop with one of the
    // other loop, appended to the list.
    void findHalfLoopList(LOOP *other_loop_ptr, LOOP_CROSSING_LIST *crossings) const;

    // The loop with every curve replaced by its flattening at the scale (a
    // copy for a straight-sided loop), in *loop_ptr_ptr; null after a
    // failure.
    void generatePolyStr(LOOP **loop_ptr_ptr, const float &rband_scale_factor);

    // Offsetting: the loop pushed sideways by width (outward when width has
    // the sign of the area), as a new list in *loop_list_ptr_ptr (null on
    // entry; left null when the offset outline vanishes).
    void expandDuplicateIntoALoopList(const float width, LOOP_LIST **loop_list_ptr_ptr);
    // Two offsets bounding a band; the loops of the first come back
    // reversed.  Nothing when second_width <= first_width.
    void expandIntoTwoLoopLists(const float first_width, const float second_width, LOOP_LIST **first_list_ptr_ptr,
                                LOOP_LIST **second_list_ptr_ptr);
    // TRUE when the loop has fewer than 3 elements or two consecutive
    // elements leave a gap of 20 or more in x or y.
    void hasGap(Boolean *has_gap);

    // Knot edits: an edited copy in *new_loop_ptr; this loop unchanged.
    void reappearOriginalLoop(int32_t mode, int32_t index, FLOAT_POINT point, LOOP **new_loop_ptr);
    void reappearOriginalLoop(int32_t index, FLOAT_POINT point, int32_t handle, LOOP **new_loop_ptr);
    void reappearOriginalLoop(int32_t mode, int32_t index, FLOAT_POINT knot, FLOAT_POINT in_handle,
                              FLOAT_POINT out_handle, LOOP **new_loop_ptr);

    // Exclusive-or with a loop sharing elements; the pair loop loses all
    // its elements.  *new_loop_ptr is left untouched when there is no
    // outline.
    void XOR(LOOP *pair_loop_ptr, LOOP **new_loop_ptr);
    // The distinct points where the segment crosses the loop.
    void intersectionWithALine(FLOAT_POINT start, FLOAT_POINT end, X_POINT_LIST **x_pt_list_ptr_ptr);

    // Steps of recreateLoop.
    void _findScanCrossings(FLOAT_POINT from, FLOAT_POINT to, Boolean *found, X_POINT *left, X_POINT *right);
    void _findStartXPoints(const X_POINT &crossing, X_POINT **before, X_POINT **after, Boolean *has_before,
                           Boolean *has_after);
    void _traceOutline(X_POINT *start, Boolean turn_rule, Boolean backward, LOOP *result);
    void _followToNextXPoint(Boolean backward, X_POINT *current, X_POINT **next, LOOP *result);
    void _followWholeElmts(Boolean backward, SHAPE_ELMT_LIST *list, SHAPE_ELMT *elmt, LOOP *result, X_POINT **next);

private:
    template <class POINT_AT> void buildPolygon(int32_t count, const POINT_AT &point_at);
    // Frees the vertex array and deletes the element list, resetting the
    // derived values.
    void empty();
    // The first vertex of B not on A's boundary: its pointInPolygon answer,
    // 0 when every vertex lies on the boundary.
    int16_t firstOffBoundary(LOOP *other);
    bool ensureElmtList(const char *where);
    bool sameByElements(LOOP *other);
    bool sameByVertices(LOOP *other);
    // The edit frame shared by the knot edits: N = a copy of this loop, or
    // null (an index outside the ring refused) with *new_loop_ptr null.
    LOOP *startEdit(bool index_valid, LOOP **new_loop_ptr);
    void finishEdit(LOOP *edited, bool rebuild_vertices, LOOP **new_loop_ptr);
    // The vertex array of a straight-sided loop in the point layout: the
    // end of each element.
    void takeElementEnds();
    // Appends the piece of e between two parameters in the direction of
    // travel.
    void appendPiece(LOOP *result, SHAPE_ELMT *e, PARAMETER from, PARAMETER to, const FLOAT_POINT *from_pt,
                     const FLOAT_POINT *to_pt);
    void appendWhole(LOOP *result, SHAPE_ELMT *e, Boolean backward);
};
