// POLYCUR: the outline shape whose knots are joined by curved segments.
// The knots, closed flag, loops and box are ANALYTIC_SHAPE's; a curve adds
// what a segment between two knots is and how segments become points,
// boxes, PostScript paths and edits.
//
// A segment runs from one knot to the next.  By default it is a smooth
// Catmull-Rom piece (CURLINE) shaped by the knot before and the knot after;
// three per-segment flag bit arrays make it straight (STRLINE), invisible
// (nothing) or a Bezier-line piece (BEZIER_LINE, the outer knots serving as
// controls).  In explicit Bezier mode every segment is a cubic Bezier whose
// controls lie in two point arrays beside the knots (in-control i arrives at
// knot i, out-control i leaves it), and the flags are not consulted.
//
// Stored part (layout line 305), after ANALYTIC_SHAPE's 72 bytes:
//   72 int16 straight word count, 74 int16 invisible word count,
//   76 int16 Bezier-line word count, 78 explicit-Bezier flag, 79 reserved.
// References 4 to 6: the flag arrays (PERSD_ARRAY of 32-bit words, bit b of
// word b/32 for segment b); 7 and 8: the in- and out-controls
// (FLOAT_POINT_ARRAY).  A stored curve whose slots hold other kinds, whose
// flag arrays are shorter than their counts, or whose controls do not match
// its knots in explicit Bezier mode, is refused as damaged.
//
// No bare POLYCUR is stored: the constrained and controlled curves give the
// persistent type.  The point path and rubber band walk the segments with a
// four-knot SEG_WINDOW and keep their progress in the curve, so that a slice
// that fills the caller's array is continued by the next call.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/analytic_shape.h"
#include "geometry/bezier_line.h"
#include "geometry/curline.h"
#include "geometry/float_point.h"
#include "geometry/strline.h"

class BEZIER_CNTRL_LINE;
class FLOAT_POINT_ARRAY;
class PERSD_ARRAY;

constexpr int32_t POLYCUR_LEVEL_TYPE = 305;
constexpr int32_t POLYCUR_BODY_BYTES = 80;
constexpr int32_t POLYCUR_REF_SLOTS = 8;

constexpr int32_t ERR_POLYCUR_NO_INIT_METHOD = -10000; // "No initialization method for the given seg. index."
constexpr int32_t ERR_POLYCUR_NO_LINE = -10006;        // "Intersecting line not found"
constexpr int32_t ERR_POLYCUR_BAND_INIT = -10009;      // "loadRubberBand(...) has not been initialized"
constexpr int32_t ERR_POLYCUR_BAD_TRANSFORM = 10000;   // after the invalid-transformation message

// The least room loadPSPathNext needs in its buffer: a moveto, a curveto
// of six numbers of any float size and a closepath.
constexpr size_t PS_PATH_LINE_BYTES = 512;

// The session text shown for a corner set that no bilinear map reaches.
constexpr int32_t MSG_ID_INVALID_TRANSFORMATION = 4029;

namespace polycur_body {
constexpr size_t STRAIGHT_WORDS = 72;
constexpr size_t INVISIBLE_WORDS = 74;
constexpr size_t BEZLINE_WORDS = 76;
constexpr size_t BEZIER_FLAG = 78;
constexpr size_t RESERVED = 79;
} // namespace polycur_body

// The four-knot window a segment is built from: the segment runs from p1 to
// p2; p0 is the knot before p1 and p3 the knot after p2 (in explicit Bezier
// mode the out-control of p1 and the in-control of p2).
struct SEG_WINDOW {
    FLOAT_POINT p0, p1, p2, p3;
    int32_t n = 0;    // knots walked
    int32_t next = 0; // index of the next knot to load
    int32_t seg = 0;  // index of the segment p1 -> p2
    void shift()
    {
        p0 = p1;
        p1 = p2;
        p2 = p3;
        seg = n > 0 ? int32_t((int64_t(seg) + 1) % n) : 0;
    }
};

// Window modes: how the knot array is walked.
constexpr int16_t SEG_MODE_WHOLE = -1;
constexpr int16_t SEG_MODE_RUN = 1;
constexpr int16_t SEG_MODE_WHOLE_TOO = 2;
constexpr int16_t SEG_MODE_NO_CLOSING = 3;

class POLYCUR : public ANALYTIC_SHAPE {
public:
    // The loading form and a new empty curve (no file: one-word straight
    // flags, no controls).
    explicit POLYCUR(const ImplConstr &args);
    // A new curve through points; a curve not in a file also gets both
    // control arrays, point_count entries of (0, 0).
    POLYCUR(Boolean is_shape_closed, const LONG_POINT *point_ptr, int32_t point_count, const ImplConstr &args);
    POLYCUR(Boolean is_shape_closed, const FLOAT_POINT *point_ptr, int32_t point_count, const ImplConstr &args);
    ~POLYCUR() override;

    // Segment kinds, in the order a segment's kind is decided.
    enum SEG_KIND : int16_t { SEG_INVISIBLE = 0, SEG_STRAIGHT = 1, SEG_BEZLINE = 2, SEG_SMOOTH = 3 };

    // --- Segment flags (a negative index records nothing, reads clear)
    void _setStrlineFlag(const int32_t pt_index);
    void _setInvisibleFlag(const int32_t pt_index);
    void _setBezlineFlag(const int32_t pt_index);
    void _clearStrlineFlag(const int32_t pt_index);
    void _clearAllStrlineFlags();
    Boolean _isStrline(int32_t pt_index) const;
    Boolean _isInvisible(int32_t pt_index) const;
    Boolean _isBezline(int32_t pt_index) const;
    int16_t viewStraightWordCount() const;
    int16_t viewInvisibleWordCount() const;
    int16_t viewBezlineWordCount() const;
    void viewInCntrlPts(FLOAT_POINT_ARRAY **array_ptr) const;
    void viewOutCntrlPts(FLOAT_POINT_ARRAY **array_ptr) const;
    FLOAT_POINT_ARRAY *inControls() const;
    FLOAT_POINT_ARRAY *outControls() const;

    void setAllStraight(Boolean all) { allStraight = all; }
    void setAllBezline(Boolean all) { allBezline = all; }
    void setBandEnabled(Boolean enabled) { bandEnabled = enabled; }
    int16_t viewSegWindowMode() const { return segWindowMode; }
    void setSegWindowMode(int16_t mode) { segWindowMode = mode; }
    int16_t viewPointTag() const { return pointTag; }
    FLOAT_POINT_ARRAY *viewEditingWindow() const { return editingWindow; }
    int32_t viewWindowStraightMask() const { return windowStraightMask; }
    int32_t viewKnotMoved() const { return knotMoved; }

    // The knot loops: first knot, knot count and index in the loop sizes,
    // clipped to the knots, empty loops left out (one loop of all knots
    // without loop sizes).
    struct KNOT_LOOP {
        int32_t first, count, index;
    };
    std::vector<KNOT_LOOP> knotLoops();
    // The loop that holds knot i: its first and last knot and its index;
    // false when no loop holds it.
    bool knotLoop(int32_t i, int32_t &first, int32_t &last, int32_t *index = nullptr);
    // Explicit Bezier mode with one in- and one out-control per knot.
    bool hasControlsForKnots();
    // The segments of an explicit Bezier curve, loop by loop, each loop
    // closed by its last-to-first segment: knot i to knot next.
    struct BEZIER_SEGMENT {
        int32_t i, next;
        bool startsLoop;
    };
    std::vector<BEZIER_SEGMENT> bezierSegments();

    // The kind of segment b by the three flags (and, unless flags_only, the
    // all-straight and all-Bezier-line settings).
    SEG_KIND segmentKind(int32_t b, bool flags_only) const;
    // The segment windows of the whole curve and of an open run of knots,
    // knots multiplied by factor.
    void _initSegWindow(SEG_WINDOW *window, float factor);
    void _initSegWindowForRun(SEG_WINDOW *window, float factor);
    // Every segment in walking order with its window (after the shift): the
    // point path, box and PostScript writer share this walk.
    void walkSegments(float factor, std::vector<SEG_WINDOW> &out);

    // The smooth segment as Bezier controls, and the Bezier-line reading.
    static void _calBezierCntrlPts(const FLOAT_POINT &p0, const FLOAT_POINT &p1, const FLOAT_POINT &p2,
                                   const FLOAT_POINT &p3, FLOAT_POINT &start, FLOAT_POINT &c1, FLOAT_POINT &c2,
                                   FLOAT_POINT &end);
    static void _viewBezlineCntrlPts(const FLOAT_POINT &p0, const FLOAT_POINT &p1, const FLOAT_POINT &p2,
                                     const FLOAT_POINT &p3, FLOAT_POINT &start, FLOAT_POINT &c1, FLOAT_POINT &c2,
                                     FLOAT_POINT &end);

    // New arrays (type 22, not in a file) holding one loop of a curve in
    // explicit Bezier mode; all three null without controls.
    void takeOutALoopFromShape(int32_t loop_index, FLOAT_POINT_ARRAY **knots, FLOAT_POINT_ARRAY **in_controls,
                               FLOAT_POINT_ARRAY **out_controls);

    // --- Explicit Bezier mode
    void changeToBezierCurve();
    // Explicit Bezier mode with the given handles, one of each per knot
    // (nothing when the curve is already in that mode).
    void changeToBezierCurve(const FLOAT_POINT *in_handles, const FLOAT_POINT *out_handles);

    // --- Knot editing of the smooth curve
    void _initForEditing();

    // --- Knot editing of explicit Bezier curves
    // Inserts a knot at p into the segment from start to end (found by the
    // segment hit test, so the current knot is its start), keeping the
    // curve's shape; nothing changes when no segment runs from start to end.
    void addBezierKnotBetween(const FLOAT_POINT &start, const FLOAT_POINT &end, const FLOAT_POINT &p, BBOX &damage);
    // Puts the knot with its controls after the first segment from start to
    // end, walking loop by loop; false (current knot -1) when none matches.
    bool _addBezierKnotBetween(const FLOAT_POINT &start, const FLOAT_POINT &end, const FLOAT_POINT &knot,
                               const FLOAT_POINT &knot_in, const FLOAT_POINT &knot_out);
    // Deletes the current knot with its controls; damage is the box before.
    void deleteBezierCurveKnot(const FLOAT_POINT &unused, BBOX &damage, const Boolean unused_flag);
    // Redraws only the segments next to the knot at the point.
    void _noteBezierCurveChange(FLOAT_POINT curr_point);
    // The area to repaint after an edit: the box when the edit began, the
    // box now, grown by three screen pixels.
    void compBezierKnotMoveDamage(const FLOAT_POINT &unused, BBOX &damage);
    // Shows the handle shape of the current knot in the curve's layer.
    void getBesierCntrlPts(GEOM_COMP **out, Boolean *has_controls);
    void _removeHandleShape();
    BEZIER_CNTRL_LINE *viewHandleShape() const { return handleShape; }
    // Copies the handle shape's changed points into knot knot_index.
    void moveBezierKnotTo(const FLOAT_POINT &point, BBOX &damage, int32_t knot_index);
    const BBOX &viewEditStartBox() const { return editStartBox; }
    FLOAT_POINT_ARRAY *viewSubCurveKnots() const { return subCurveKnots; }

    // --- Virtual operations
    Boolean isCircle() override;
    Boolean isEllipse() override;
    // The interior comes from a polygon copy of the curve, made once per
    // pass, to which the interior operations are forwarded.
    void setInteriorBBox(const BBOX &box) override;
    void initForLoadInterior(int32_t reduce_fact) override;
    void endLoadInterior() override;
    void loadInterior(Otype type, char *buffer, const BBOX &box, const int &reduce_fact) override;
    void loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr) override;
    // The outline flattened to points about one unit apart, loop by loop.
    void flattenedOutline(std::vector<FLOAT_POINT> &points, std::vector<uint32_t> &loop_sizes);
    // As initForLoadInterior, given the outline flattenedOutline gives for
    // the curve as it stands (a caller that flattened it already need not
    // have it flattened again).
    void initForLoadInteriorFrom(int32_t reduce_fact, const std::vector<FLOAT_POINT> &points,
                                 const std::vector<uint32_t> &loop_sizes);
    void initForIntersection(const LONG_POINT &anchor_pt) override;
    POINT_PATH_READER *newDisplayCursor() override;
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr) override;
    using ANALYTIC_SHAPE::loadRubberBand;
    Boolean isCurved() override { return TRUE; }
    // A new constrained curve through the same knots, with this curve's
    // proportional and centred flags.
    void getConstrainedCopy(GEOM_COMP **copy_ptr, Boolean show_knots) override;
    Boolean _hitTestKnots(const FLOAT_POINT &pt, FLOAT_POINT &seg_start, FLOAT_POINT &seg_end,
                          FLOAT_POINT &nearest) override;
    void moveKnotTo(const FLOAT_POINT &new_pt, BBOX &damage) override;
    void compKnotMoveDamage(const FLOAT_POINT &new_pt, BBOX &damage) override;
    void deleteKnot(const FLOAT_POINT &del_pt, BBOX &damage, const Boolean straight_if_mixed) override;
    using GEOM_COMP::deleteKnot;
    void addKnotBetween(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt, const FLOAT_POINT &new_knot_pt,
                        BBOX &damage) override;
    void addKnotBetween(const LONG_POINT &start_pt, const LONG_POINT &end_pt, const LONG_POINT &new_knot_pt,
                        BBOX &damage) override;
    void viewIntersection(const LONG_POINT &start_pt, const LONG_POINT &end_pt, FLOAT_POINT &intersection_pt,
                          Boolean &is_intersecting) override;
    void loadPSPathStart(char *buf, int32_t *more) override;
    void loadPSPathNext(char *buf, int32_t *more) override;
    Boolean viewCurveFlag() override;
    void moveBezierCurveBy(const FLOAT_POINT &translate_amount) override;
    void moveBezierCurveBy(int32_t x_delta, int32_t y_delta) override;
    void scaleBezierCurve(float x_scale, float y_scale) override;
    void scaleBezierCurve(float x_scale, float y_scale, const LONG_POINT &origin) override;
    void shearBezierCurve(float x_factor, float y_factor) override;
    void shearBezierCurve(float x_factor, float y_factor, const LONG_POINT &origin) override;
    void rotateBezierCurve(float angle) override;
    void rotateBezierCurve(float angle, const LONG_POINT &origin) override;
    void flipBezierCurve(float angle) override;
    void flipBezierCurve(float angle, const LONG_POINT &origin) override;
    void bilinear(Boolean mode, float k[6]) override;
    void bilinear(const LONG_POINT &c0, const LONG_POINT &c1, const LONG_POINT &c2, const LONG_POINT &c3) override;
    void transform() override;
    void copyTo(GEOM_COMP *other) override;
    // The curve's closed loops for the shape algebra: from the stored
    // controls in explicit Bezier mode, else from the segments.
    void loadLoopList(SHAPE_LOOPS *list) override;
    // One loop per knot loop of an explicit Bezier curve; a piece whose
    // controls sit on its knots is straight.
    void _wiewPolyCurLoopListPtr(SHAPE_LOOPS *list);
    // One loop per knot loop of a curve through its knots: straight and
    // invisible segments as straight pieces (an open loop is closed by its
    // chord), Bezier-line and smooth segments as Bezier pieces.
    void _wiewCubicSplineLoopListPtr(SHAPE_LOOPS *list);
    void loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr) override;
    using GEOM_COMP::loadPointPath;
    void compBBox() override;
    void copyKnotsFrom(ANALYTIC_SHAPE *other) override;

protected:
    // The knots' map carries the explicit controls along.
    void transformOtherPoints(const float m[9]) override;
    // Installs new control arrays (the old ones are deleted).
    void setControlArrays(FLOAT_POINT_ARRAY *in_controls, FLOAT_POINT_ARRAY *out_controls);

private:
    // What a point path or rubber band keeps between calls.
    struct WALK {
        SEG_WINDOW window;
        Boolean completed = FALSE;
        Boolean pending = FALSE; // a segment was left unfinished
        SEG_KIND pendingKind = SEG_SMOOTH;
        int16_t phase = 0;       // 0 inner knots, 1 end segment, 2 closing segment, 3 done
        int32_t bezierKnot = 0;  // explicit Bezier mode: the knot whose segment is next
        CURLINE curline;
        STRLINE strline;
        BEZIER_LINE bezline;
        // The point path numbers every point by its place along the whole
        // path, whatever the window lets through (so that a brush fades
        // and scatters alike in every tile): the number the segment under
        // way starts from, and the points a Bezier segment handed out.
        bool numbered = false;
        uint32_t ordinal = 0;
        uint32_t handed = 0;
    };

    void setUp(bool with_points);
    void checkStoredCurve(const char *where);
    PERSD_ARRAY *flagArray(int32_t slot) const;
    void setFlag(int32_t slot, size_t count_offset, int32_t pt_index, const char *where);
    Boolean readFlag(int32_t slot, size_t count_offset, int32_t pt_index) const;
    FLOAT_POINT scaledKnot(int32_t i, float factor) const;
    FLOAT_POINT scaledControl(FLOAT_POINT_ARRAY *array, int32_t i, float factor) const;
    // Prepares a walk; false when the mode has no walk (error reported).
    bool startWalk(WALK &walk, float factor, bool band, const char *where);
    // Advances to the next segment of the walk; false when none is left.
    bool nextSegment(WALK &walk, float factor);
    // The next explicit Bezier segment of the walk: the window is loaded.
    bool nextBezierSegment(WALK &walk, float factor, bool one_loop, int32_t stop_before);
    // Produces one segment into the array; false when the array filled.
    bool produce(WALK &walk, SEG_KIND kind, const BBOX &clip, int32_t spacing, POINT_ARRAY *points,
                 int16_t &counter);
    void drawWalk(WALK &walk, float factor, bool band, const BBOX &clip, int32_t spacing, POINT_ARRAY *points,
                  Boolean *is_complete_ptr, Boolean *is_interconnected_ptr, int16_t &counter);
    void growBoxBy(FLOAT_BBOX &box, const FLOAT_BBOX &part);
    // Bezier mode transforms of the control points.
    void mapControls(const float m[9]);
    void bilinearPoint(Boolean mode, const float k[6], FLOAT_POINT &p);
    // One flag of the array in a slot (4 straight, 5 invisible, 6
    // Bezier-line), read or written.
    Boolean readSlotFlag(int32_t slot, int32_t b) const;
    void writeSlotFlag(int32_t slot, int32_t b, Boolean on);
    // Three new point arrays of the same count; false (none made) on failure.
    static bool makeArrays(const std::vector<FLOAT_POINT> *sources[3], FLOAT_POINT_ARRAY *made[3], const char *where);
    static void uniteBox(BBOX &damage, const BBOX &box);
    // Editing window swaps.
    struct SWAP {
        FLOAT_POINT_ARRAY *knots = nullptr;
        uint8_t closed = 0;
        int16_t mode = SEG_MODE_WHOLE;
        uint32_t word0 = 0;
        uint32_t loops = 0;
        PERSD_ARRAY *sizes = nullptr;
    };
    void swapWindowIn(SWAP &saved, uint32_t word0);
    void swapWindowOut(const SWAP &saved);
    uint32_t straightWord0() const;
    void setStraightWord0(uint32_t word);
    BBOX truncatedBox();
    // Three screen pixels in the shape's units: the margin of edit damage.
    int32_t dragMargin() const;
    // Swaps the window in and gives its box (without straight flags).
    BBOX windowInBoxed(SWAP &saved);
    void moveWindowCopies(const FLOAT_POINT &from, const FLOAT_POINT &to);
    // Segment i - 1 takes the flags of i for i from `from` to count, and
    // count is cleared (a deletion); or the flags from `from` on move up by
    // one within count segments (an insertion).
    void shiftFlagsDown(int32_t from, int32_t count, bool straight_only);
    void shiftFlagsUp(int32_t from, int32_t count, bool straight_only);

    int16_t segWindowMode = SEG_MODE_WHOLE;
    int16_t pointTag = 0;
    Boolean bandEnabled = TRUE;
    Boolean allStraight = FALSE;
    Boolean allBezline = FALSE;
    FLOAT_POINT_ARRAY *editingWindow = nullptr;
    int32_t knotMoved = 0;
    int32_t totalKnots = 0;
    int32_t windowStraightMask = 0;
    // The closed flag and mode the editing set-up of a drag produced.
    uint8_t editClosed = 0;
    int16_t editMode = SEG_MODE_WHOLE;
    // The ray-intersection set-up.
    Boolean circleMode = FALSE;
    Boolean ellipseMode = FALSE;
    int32_t radius = 0;
    float semiMajor = 0.0f, semiMinor = 0.0f;
    Boolean majorHorizontal = TRUE;
    float minorSquared = 0.0f, eccentricitySquared = 0.0f;
    // The PostScript writer.
    struct PS_SEGMENT {
        SEG_KIND kind;
        FLOAT_POINT start, c1, c2, end;
    };
    void collectPSSegments();
    size_t psCounter = 0;
    Boolean psSubpathOpen = FALSE;
    FLOAT_POINT psSubpathStart;
    std::vector<PS_SEGMENT> psSegments;

    // Bezier editing.
    Boolean recordBox = TRUE;
    BEZIER_CNTRL_LINE *handleShape = nullptr;
    BBOX editStartBox;
    FLOAT_POINT_ARRAY *subCurveKnots = nullptr;
    Boolean bothSides = FALSE;
    int32_t changedPoint = 0;
    // Replaces the three arrays by new ones of the given entries.
    bool installBezierArrays(const std::vector<FLOAT_POINT> &knots, const std::vector<FLOAT_POINT> &in,
                             const std::vector<FLOAT_POINT> &out, const char *where);

    std::unique_ptr<WALK> pathWalk;
    std::unique_ptr<WALK> bandWalk;
};
