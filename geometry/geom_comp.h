// GEOM_COMP: the abstract base of every shape.
//
// A shape is a persistent object whose body begins with the 64 bytes of this
// part: the float box of the shape, the show-knots setting, the display
// percentage, the edge-smoothing flag and the 3 x 3 transform applied to the
// shape since it was made.  Reference slot 1 holds the list of transform
// objects recorded on the shape (null for a shape stored before the list
// existed; callers treat a null list as empty).
//
// The virtual interface below is the one through which editors, operations,
// interpreters and the shape algebra use any shape.  Most operations are
// abstract here: they report -3 "Invalid invocation of the method" with
// their own signature text, and the kinds supply what they can do.
//
// Geometry is handed out in passes (rubber band, interior loading, knot
// display, display), each opened by its opener, clipped to its window and
// closed again; a window's box means something only while the window is in
// use.  Changes the user can see are framed by two updates of the
// rubber-band layer that shows the shape: the first erases the old band,
// the second draws the new one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/float_bbox.h"
#include "foundation/long_point.h"
#include "foundation/pers_object.h"
#include "foundation/types.h"
#include "geometry/shape_events_fwd.h"

struct FLOAT_POINT;
class POINT_ARRAY;
class POINT_LIST;
class OPACITY_ARRAY;
class PIX_VEC_LIST;
class GEOM_INTERP;
class PERS_LINKED_LIST;
class PERS_OBJECT_FILE;
class TRANSFORM_OBJECT_LIST;
class SHAPE_BAND_LAYER;
class SHAPE_LOOPS;
class POINT_PATH_READER;

// Persistent level type of the base part, with its body and reference slots.
constexpr int32_t GEOM_COMP_LEVEL_TYPE = 294;
constexpr int32_t GEOM_COMP_BODY_BYTES = 64;
constexpr int32_t GEOM_COMP_REF_SLOTS = 1;

// Shape type codes (viewType).
constexpr int16_t SHAPE_CODE_NONE = 0;
constexpr int16_t SHAPE_CODE_POLYSTR = 900;
constexpr int16_t SHAPE_CODE_POLYCUR = 901;
constexpr int16_t SHAPE_CODE_POLYPOINT = 902;
constexpr int16_t SHAPE_CODE_PIX_MAP = 903;
constexpr int16_t SHAPE_CODE_POLY_GC = 904;

constexpr int32_t ERR_GEOM_COMP = -400;

// Offsets of the stored fields (body buffer offsets, reserved word included).
namespace geom_comp_body {
constexpr size_t BOX = 4;             // four floats: top, left, right, bottom
constexpr size_t SHOW_KNOTS = 20;     // Boolean
constexpr size_t DISPLAY_PERCENT = 22; // int16
constexpr size_t ANTI_ALIAS = 24;     // Boolean
constexpr size_t TRANSFORM = 28;      // nine floats, row-major
} // namespace geom_comp_body

// The clip windows, numbered as the passes know them.
enum SHAPE_WINDOW { DISPLAY_WINDOW = 0, INTERIOR_WINDOW = 1, RBAND_WINDOW = 2, KNOT_WINDOW = 3 };

class POINT_PATH_ITERATOR;
class GEOM_COMP;

// The handlers of the events that can complete a shape under construction,
// as every shape built from the pointer overrides them together.
#define GEOM_COMP_COMPLETING_EVENTS_OVERRIDE                                                                         \
    void handleEvent(TY_KEY_EVENT &event, Boolean *is_geom_completed_ptr) override;                                  \
    void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_geom_completed_ptr) override;                             \
    void handleEvent(EXIT_EVENT &event, Boolean *is_geom_completed_ptr) override;                                    \
    void handleEvent(UP_EVENT &event, Boolean *is_geom_completed_ptr) override;                                      \
    void handleEvent(DOWN_EVENT &event, Boolean *is_geom_completed_ptr) override

class GEOM_COMP : public PERS_OBJECT {
public:
    ~GEOM_COMP() override;

    // --- Non-virtual operations
    // The 16-bit shape type code (the persistent type is PERS_OBJECT's).
    int16_t viewType() const { return typeCode; }
    int32_t viewPersType() const { return PERS_OBJECT::viewType(); }
    void setDashedBand(Boolean update);
    void setSolidBand(Boolean update);
    Boolean isDashedBand() const { return dashedBand; }
    Boolean isBandHighlighted() const { return bandHighlight; }
    Boolean areKnotsShown() const { return knotsShown; }
    // Same box (or both empty), then the kind decides; a bit-mask shape
    // decides whichever side it is on.
    void isSame(GEOM_COMP *other, Boolean *is_same_ptr);
    Boolean isAntiAliased() const;
    Boolean viewShowKnotsSetting() const;
    void setShowKnotsSetting(Boolean show);
    int16_t viewDisplayPercent() const;
    int16_t viewSubSampling() const { return subSampling; }
    float viewFrequency() const { return ptInterval; }
    void viewBrushShape(float &mj_length, float &propotion, float &angle) const;
    SHAPE_BAND_LAYER *viewRbandLayer() const { return rbandLayer; }
    Boolean isWindowIdle(SHAPE_WINDOW w) const { return windowIdle[w]; }
    const BBOX &viewWindow(SHAPE_WINDOW w) const { return windows[w]; }
    float viewRbandScale() const { return rbandScale; }
    // The scale of the knot pick tests: screen pixels per shape unit, so
    // that a pick keeps its size on the screen at any zoom.
    void setHitScale(float scale) { rbandScale = scale; }
    float viewKnotScale() const { return knotScale; }
    Boolean viewKeepKnots() const { return keepKnots; }
    void setKeepTransform(Boolean keep) { keepTransform = keep; }
    Boolean viewKeepTransform() const { return keepTransform; }
    void setNeverRecord(Boolean never) { neverRecord = never; }
    // Transform operations clear the decision on their rubber bands.
    void clearRecordDecision() { recordDecision = FALSE; }
    int16_t viewBandOrdinal() const { return bandOrdinal; }
    void setBandOrdinal(int16_t ordinal) { bandOrdinal = ordinal; }
    // The recorded transform objects (slot 1); null for a shape stored
    // before the list existed.
    TRANSFORM_OBJECT_LIST *viewTransformObjectList() const;
    // Shape algebra on the outlines, through the installed SHAPE_ALGEBRA:
    // the result is a new shape with this shape's attributes, null when it
    // is empty.  With a bit-mask operand (on either side) the operation
    // runs on a temporary bit-mask copy of this shape and the result is a
    // bit-mask map.
    void plus(const GEOM_COMP &other_shape, GEOM_COMP **result_shp_ptr_ptr) const;
    void minus(const GEOM_COMP &other_shape, GEOM_COMP **result_shp_ptr_ptr) const;
    void intersect(const GEOM_COMP &other_shape, GEOM_COMP **result_shp_ptr_ptr) const;
    // The same, copied into this shape; unchanged when the result is empty
    // or the other shape is this one.  A bit-mask shape is combined in
    // place; an outline with a bit-mask result is refused (invalid
    // invocation) and left unchanged.
    GEOM_COMP &plusAssign(const GEOM_COMP &other);
    GEOM_COMP &minusAssign(const GEOM_COMP &other);
    GEOM_COMP &intersectAssign(const GEOM_COMP &other);
    // The loop cache (built by the kinds' rubber band).
    SHAPE_LOOPS *viewLoopCache() const { return loopCache; }
    int32_t viewLoopCacheCount() const { return loopCacheCount; }

    // Transforms and their record.
    void multiplyTransform(const float m[9]);
    void recordScaleObj(float x_scale, float y_scale);
    void recordRotateObj(float rotate_angle);
    void recordFlipObj(float flip_angle);
    void recordShearObj(float x_shear, float y_shear);
    // Corners upper-left, upper-right, lower-left, lower-right, and the box
    // from which the perspective frame started.
    void recordPerspectiveObj(const FLOAT_POINT corners[4], const FLOAT_BBOX &ref_box);

    // 0, 1 or 2: the first operand (of third, first, second) whose index is
    // below its count and whose flag word has the bit; out unchanged else.
    static void _whichOperand(int32_t bit, int32_t first_idx, const uint32_t *first_flags, int32_t first_count,
                              int32_t second_idx, const uint32_t *second_flags, int32_t second_count,
                              int32_t third_idx, const uint32_t *third_flags, int32_t third_count,
                              int16_t &operand);

    // --- Virtual operations, in their fixed order
    virtual void setKeepKnots(Boolean keep);
    // Appends to list, loop by loop of the outline, the band between the
    // two distances from it (positive outward; a hole's band lies in the
    // hole), or a POLYPOINT at the loop's centroid where a loop gives no
    // band.  With reference points, the band appended at list position i
    // takes over the 3 x 3 transform of reference member i (the last one
    // when there are fewer) as its record: the band is made from the
    // outline as it stands, so the transform is not applied again.  TRUE
    // when any loop gave no band.
    virtual Boolean loadBorderShapeInto(PERS_LINKED_LIST *list, float inner_width, float outer_width,
                                        PERS_LINKED_LIST *reference);
    virtual void invertDuplicateIntoGeomCompByBBox(GEOM_COMP **out, BBOX &picture_box);
    virtual int32_t viewNumPoints();
    virtual void setRbandLayer(SHAPE_BAND_LAYER *layer);
    virtual void setFrequency(float pt_interval);
    virtual void setBrushShape(float ty_mj_length, float ty_propotion, float ty_angle);
    virtual void setBandHighlight(Boolean update);
    virtual void clearBandHighlight(Boolean update);
    virtual void showKnots();
    virtual void hideKnots();
    virtual void setDisplayBBox(const BBOX &box);
    // A brush's walk holds the knots as they are from its start to its
    // end (TRUE, then FALSE): a shape may keep what it learns of them
    // across the walk's restarts, one for every tile painted.
    virtual void holdKnots(Boolean held) { (void)held; }
    virtual void setInteriorBBox(const BBOX &box);
    virtual void setRbandBBox(const BBOX &box);
    virtual void setKnotBBox(const BBOX &box);
    virtual void setAntiAlias(Boolean anti_alias);
    virtual void setDisplayPercent(int16_t percent);
    virtual void viewSrcPoint(LONG_POINT &point);
    virtual Boolean isAxisAlignedBox();
    virtual Boolean isCircle();
    virtual Boolean isEllipse();
    virtual void viewCentroid(FLOAT_POINT &centroid);
    virtual void viewCentroid(LONG_POINT &centroid);
    virtual void viewTransform(float **matrix_ptr);
    virtual void resetTransform();
    virtual void initForLoadInterior(int32_t reduce_fact);
    virtual void initForRubberBand(float factor);
    virtual void initForKnots(float factor);
    virtual void initForIntersection(const LONG_POINT &anchor_pt);
    virtual void initForConstruction();
    virtual void endConstruction();
    virtual Boolean isConstrainOn();
    virtual void endLoadInterior();
    virtual void endRubberBand(Boolean drop);
    virtual void endKnots();
    virtual void _freeWorkBuffer();
    virtual void viewBBox(FLOAT_BBOX &box);
    virtual void viewBBox(BBOX &box);
    virtual Boolean isOpenOutline();
    virtual void setOutlineFlag(Boolean flag);
    virtual Boolean viewOutlineFlag();
    virtual Boolean isClosed();
    virtual void loadInterior(Otype type, char *buffer, const BBOX &box, const int &reduce_fact);
    virtual void loadInterior(PIX_VEC_LIST *list, Boolean *is_complete_ptr);
    virtual void loadInteriorWithSoftEdge(Otype type, char *buffer, const BBOX &box, const int32_t soft,
                                          const Boolean invert, const int reduce_fact);
    virtual Boolean isInBBox(const LONG_POINT &point);
    virtual POINT_PATH_READER *newDisplayCursor();
    virtual void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr,
                                uint32_t &num_loops, uint32_t **num_pts_in_loop_ptr);
    virtual void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr);
    virtual void handleEvent(KIND9_EVENT &event);
    virtual void handleEvent(MOTION_EVENT &event);
    virtual void handleEvent(CURSOR_EVENT &event);
    virtual void handleEvent(DRAG_EVENT &event);
    virtual void handleEvent(TY_KEY_EVENT &event, Boolean *is_geom_completed_ptr);
    virtual void handleEvent(MULTI_CLICK_EVENT &event, Boolean *is_geom_completed_ptr);
    virtual void handleEvent(EXIT_EVENT &event, Boolean *is_geom_completed_ptr);
    virtual void handleEvent(UP_EVENT &event, Boolean *is_geom_completed_ptr);
    virtual void handleEvent(DOWN_EVENT &event, Boolean *is_geom_completed_ptr);
    virtual void _freehandHook63();
    virtual void _freehandHook64();
    virtual void duplicate(GEOM_COMP **copy_ptr);
    virtual void getConstrainedCopy(GEOM_COMP **copy_ptr, Boolean show_knots);
    virtual Boolean isAnalytic();
    virtual Boolean isCurved();
    virtual void moveBy(const FLOAT_POINT &delta);
    virtual void moveBy(const LONG_POINT &delta);
    virtual void moveBy(int32_t delta_x, int32_t delta_y);
    virtual void moveTo(const LONG_POINT &point);
    virtual void moveTo(int32_t new_x, int32_t new_y);
    virtual void scale(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    virtual void scale(float x_factor, float y_factor, const LONG_POINT &anchor);
    virtual void scale(float x_factor, float y_factor);
    virtual void shear(float x_factor, float y_factor, const FLOAT_POINT &anchor);
    virtual void shear(float x_factor, float y_factor, const LONG_POINT &anchor);
    virtual void shear(float x_factor, float y_factor);
    virtual void rotate(float angle, const FLOAT_POINT &anchor);
    virtual void rotate(float angle, const LONG_POINT &anchor);
    virtual void rotate(float angle_in_radians);
    virtual void flip(float angle, const FLOAT_POINT &anchor);
    virtual void flip(float angle, const LONG_POINT &anchor);
    virtual void flip(float flip_angle_in_radians);
    virtual void bilinear(Boolean flag, float coefficients[6]);
    virtual void bilinear(const LONG_POINT &p1, const LONG_POINT &p2, const LONG_POINT &p3, const LONG_POINT &p4);
    // The corners (null: none) and the frame's starting box go to the
    // perspective record.
    virtual void perspective(const float m[9], const FLOAT_POINT *corners = nullptr,
                             const FLOAT_BBOX *ref_box = nullptr);
    virtual void transform();
    virtual void loadKnotPoints(POINT_ARRAY *points, Boolean *is_complete_ptr);
    virtual Boolean _hitTestKnots(const FLOAT_POINT &pt, FLOAT_POINT &seg_start, FLOAT_POINT &seg_end,
                                  FLOAT_POINT &nearest);
    virtual Boolean isKnotAt(const LONG_POINT &point, int32_t *index_ptr);
    virtual Boolean isKnotAt(FLOAT_POINT &point, int32_t *index_ptr);
    virtual void moveKnotTo(const FLOAT_POINT &new_pt, BBOX &damage);
    virtual void compKnotMoveDamage(const FLOAT_POINT &pt, BBOX &damage);
    virtual void deleteKnot(const LONG_POINT &knot_pt, BBOX &damage, const Boolean flag);
    virtual void deleteKnot(const FLOAT_POINT &knot_pt, BBOX &damage, const Boolean flag);
    virtual void addKnotBetween(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt,
                                const FLOAT_POINT &new_knot_pt, BBOX &damage);
    virtual void addKnotBetween(const LONG_POINT &start_pt, const LONG_POINT &end_pt,
                                const LONG_POINT &new_knot_pt, BBOX &damage);
    virtual void viewIntersection(const LONG_POINT &start, const LONG_POINT &end, FLOAT_POINT &intersection_pt,
                                  Boolean &is_intersecting);
    virtual int32_t viewKnotCount();
    virtual void loadKnotList(POINT_LIST *list);
    virtual void loadPSPathStart(char *buffer, int32_t *more);
    virtual void loadPSPathNext(char *buffer, int32_t *more);
    virtual int32_t viewNumOpacityLists();
    virtual void viewOpacityListAt(Ordinal ord, int16_t **pressure_ptr_ptr);
    virtual Boolean _freehandFlag107();
    virtual Boolean viewCurveFlag();
    virtual void moveBezierCurveBy(const FLOAT_POINT &delta);
    virtual void moveBezierCurveBy(int32_t x_delta, int32_t y_delta);
    virtual void scaleBezierCurve(float x_factor, float y_factor);
    virtual void scaleBezierCurve(float x_factor, float y_factor, const LONG_POINT &anchor);
    virtual void shearBezierCurve(float x_factor, float y_factor);
    virtual void shearBezierCurve(float x_factor, float y_factor, const LONG_POINT &anchor);
    virtual void rotateBezierCurve(float angle);
    virtual void rotateBezierCurve(float angle, const LONG_POINT &anchor);
    virtual void flipBezierCurve(float angle);
    virtual void flipBezierCurve(float angle, const LONG_POINT &anchor);
    virtual void subtract(GEOM_INTERP *interp, GEOM_COMP *other, BBOX &box);
    virtual Boolean viewRecordedTransform(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b, float t);
    virtual void loadLoopList(SHAPE_LOOPS *list);
    virtual void copyTo(GEOM_COMP *dest);
    virtual void setGCIdx(int16_t start_gc_idx, int16_t end_gc_idx);
    virtual void viewGCIdx(int16_t &start_gc_idx, int16_t &end_gc_idx);
    virtual void copyAttributes(GEOM_COMP *src);
    virtual void setSubSampling(int16_t factor);
    virtual void initForDisplay();
    virtual void endDisplay();
    virtual void loadPointPath(POINT_ARRAY *points, OPACITY_ARRAY *opacities, Boolean *is_complete_ptr);
    virtual void loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr);
    virtual void _isSame(GEOM_COMP *other, Boolean *is_same_ptr);
    virtual void _calPerspectiveBBox(const float m[9], FLOAT_BBOX &box);
    // A new iterator over the shape's point path (the caller owns it);
    // null for kinds without one.
    virtual POINT_PATH_ITERATOR *createPointPathIterator(Boolean is_continuous_spray)
    {
        (void)is_continuous_spray;
        return nullptr;
    }

protected:
    explicit GEOM_COMP(const ImplConstr &args);

    // Reads and writes of the stored box and transform.
    void storeBBox(const FLOAT_BBOX &box);
    float *transformValues();
    // The record decision of the transform records.
    Boolean _shouldRecordTransform();
    // The matrix that takes the shape from the old list's version to the
    // new list's, a fraction t of the way; false on an error.
    // The algebra's operation and the attributes copied onto its result.
    void combine(int32_t operation, const GEOM_COMP &other_shape, GEOM_COMP **result, const char *where) const;
    GEOM_COMP &combineAssign(int32_t operation, const GEOM_COMP &other);

public:
    // The border band between the two widths as a new shape with this
    // shape's attributes (null when none); s coarsens the flattening of
    // curves.  TRUE when no sound band results (see SHAPE_ALGEBRA::border),
    // also after an error, which stays pending.  This shape is unchanged.
    Boolean _viewBorderShape(GEOM_COMP **out_a_shape_ptr, float iner_width, float outer_width, float s);
    // The outline with its curves flattened at the zoom factor as a new
    // straight-segment shape with this shape's attributes; null when it
    // would have 2 points or fewer.
    void generatePolyStr(GEOM_COMP **out_a_shape_ptr, const float &zoom_factor);

protected:
    // Whether the shape's box at the band's scale meets the band window; an
    // empty box counts as meeting (its points decide).
    Boolean bandWindowMeetsBox();
    void _composeTransformChange(const float *t, TRANSFORM_OBJECT_LIST *old_list,
                                 TRANSFORM_OBJECT_LIST *new_list, float result[9]);
    // The layer's update of this shape, when a layer is attached.
    void updateOnLayer();
    // Drops the cached loop list.
    void dropLoopCache();
    // Replaces the rubber-band loop-count buffer by one of n entries; null
    // (code 1 reported) when it cannot be had.
    uint32_t *renewLoopCounts(int32_t n, const char *where);

    int16_t typeCode = SHAPE_CODE_NONE;
    float ptInterval = 0.0f;
    Boolean knotsShown = FALSE;
    float tyMjLength = 0.0f;
    float tyPropotion = 0.0f;
    float tyAngle = 0.0f;
    SHAPE_BAND_LAYER *rbandLayer = nullptr;
    Boolean windowIdle[4] = {TRUE, TRUE, TRUE, TRUE};
    BBOX windows[4];
    float rbandScale = 1.0f;
    float knotScale = 1.0f;
    Boolean bandHighlight = TRUE;
    Boolean dashedBand = FALSE;
    Boolean keepKnots = FALSE;
    Boolean keepTransform = FALSE;
    int32_t psPathState = 0;
    int32_t loopCacheCount = 0;
    uint32_t *loopCounts = nullptr;
    SHAPE_LOOPS *loopCache = nullptr;
    Boolean recordDecision = FALSE;
    Boolean neverRecord = FALSE;
    int16_t subSampling = 1;
    int16_t bandOrdinal = 0;
    // The source point of the kinds that keep one.
    LONG_POINT srcPoint;
};
