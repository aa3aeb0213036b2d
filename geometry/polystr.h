// POLYSTR: the outline shape whose knots are joined by straight segments,
// polygons (closed) and polylines (open), with one or several loops.  The
// knots, loops and box are ANALYTIC_SHAPE's; this class adds the editing of
// straight segments (with a small editing window of the current knot and
// its neighbours, so that redraws stay local), the axis-aligned box test,
// ray intersection, the rubber band, the PostScript path and the loop list.
//
// No bare POLYSTR is stored: its stored kinds derive from it.  Its own part
// adds no bytes and no references (layout line 306).
//
// The walks that survive between calls (rubber band, PostScript path) keep
// their progress once per class: one walk of each kind at a time.  The
// PostScript path writes each loop as a subpath of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/analytic_shape.h"

constexpr int32_t POLYSTR_LEVEL_TYPE = 306;
constexpr int32_t ERR_POLYSTR_NO_STRLINE = -7102;  // "Intersecting strline not found"
constexpr int32_t ERR_POLYSTR_PATH_INIT = -7103;   // "loadPointPath(...) has not been initialized"
constexpr int32_t ERR_POLYSTR_BAND_INIT = -7104;   // "loadRubberBand(...) has not been initialized"
constexpr int32_t ERR_POLYSTR_INTERIOR_INIT = -7113; // "loadInterior(...) has not been initialized"
constexpr int32_t ERR_POLYSTR_BUCKET_KIND = -7114;   // "Unknown Bucket type"

// Where an interior pass puts its coverage.
constexpr int16_t POLYSTR_BUCKET_PIX_VEC = 10001;
constexpr int16_t POLYSTR_BUCKET_RASTER = 10002;

class STRLINE;
class STRLINE_ARRAY;
class PERS_LINKED_LIST;

class POLYSTR : public ANALYTIC_SHAPE {
public:
    ~POLYSTR() override;

    void _initForEditing();
    FLOAT_POINT_ARRAY *viewEditingWindow() const { return editingWindow; }
    const BBOX &viewEditingBox() const { return editingBox; }
    Boolean isKnotMoving() const { return knotMoving; }
    void setBandEnabled(Boolean enabled) { bandEnabled = enabled; }
    Boolean isBandEnabled() const { return bandEnabled; }
    Boolean isBoxMode() const { return boxMode; }

    Boolean isAxisAlignedBox() override;
    void initForIntersection(const LONG_POINT &anchor_pt) override;
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr) override;
    using ANALYTIC_SHAPE::loadRubberBand;
    void moveKnotTo(const FLOAT_POINT &new_pt, BBOX &damage) override;
    void compKnotMoveDamage(const FLOAT_POINT &pt, BBOX &damage) override;
    void deleteKnot(const FLOAT_POINT &knot_pt, BBOX &damage, const Boolean flag) override;
    using GEOM_COMP::deleteKnot;
    void addKnotBetween(const FLOAT_POINT &start_pt, const FLOAT_POINT &end_pt, const FLOAT_POINT &new_knot_pt,
                        BBOX &damage) override;
    void addKnotBetween(const LONG_POINT &start_pt, const LONG_POINT &end_pt, const LONG_POINT &new_knot_pt,
                        BBOX &damage) override;
    void viewIntersection(const LONG_POINT &start, const LONG_POINT &end, FLOAT_POINT &intersection_pt,
                          Boolean &is_intersecting) override;
    void getConstrainedCopy(GEOM_COMP **copy_ptr, Boolean show_knots) override;
    void loadPSPathStart(char *buffer, int32_t *more) override;
    void loadPSPathNext(char *buffer, int32_t *more) override;
    void loadLoopList(SHAPE_LOOPS *list) override;
    void loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr) override;
    using GEOM_COMP::loadPointPath;
    Boolean _hitTestKnots(const FLOAT_POINT &pt, FLOAT_POINT &seg_start, FLOAT_POINT &seg_end,
                          FLOAT_POINT &nearest) override;

    // Interior scan conversion (polystr_interior.cpp): even-odd rule over
    // every loop closed back to its first knot, coverage computed exactly
    // across each sample row and averaged over the sub-sample rows.
    void initForLoadInterior(int32_t reduce_fact) override;
    // A new window within an opened pass starts the sweep again over it
    // (an interpreter's next region of interest).
    void setInteriorBBox(const BBOX &box) override;
    void loadInterior(PIX_VEC_LIST *bucket, Boolean *is_complete_ptr) override;
    void loadInterior(Otype type, char *raster, const BBOX &raster_box, const int &reduce_fact) override;
    void endLoadInterior() override;
    // A line brush keeps adding to its own list.
    void setKeepBucket(Boolean keep) { keepBucket = keep; }

    // The direction a bevel facet faces; null for a plain shape.  A facet's
    // interior joins spans that touch, so neighbouring facets leave no gap.
    void setFacetNormal(const FLOAT_POINT *normal);
    void flipFacetNormal();
    const FLOAT_POINT *viewFacetNormal() const { return hasFacetNormal ? &facetNormal : nullptr; }
    // The facets of a bevel (no direction) or an extrusion along a
    // direction, appended to a list of shapes (polystr_facets.cpp).
    void loadBevelFacets(PERS_LINKED_LIST *list, float width, const FLOAT_POINT *direction);
    // Where the line through a and b meets the line through c and d.
    static void _intersectSegments(Boolean *found, FLOAT_POINT *point, float *s, const FLOAT_POINT &a,
                                   const FLOAT_POINT &b, float *t, const FLOAT_POINT &c, const FLOAT_POINT &d);

protected:
    // Whether an open path begins with its first knot itself.  A shape
    // whose path continues one already handed out (the newest segment of
    // a stroke being drawn) answers false: that knot ended the walk before.
    virtual Boolean pathBeginsAtFirstKnot() { return TRUE; }
    // The number the path's first point takes.  Every point of the path is
    // numbered by its place along the whole path (STRLINE::loadSlottedPath),
    // whatever window it is walked through, so that what a brush derives
    // from the numbers (its fade, its scatter) is the same in every tile.
    // A shape whose path continues one already handed out answers the
    // numbers that one took, at the given point spacing.
    virtual uint32_t firstPathOrdinal(int32_t spacing) { return 0; }
    explicit POLYSTR(const ImplConstr &args);
    POLYSTR(Boolean closed, const LONG_POINT *points, int32_t count, const ImplConstr &args);
    POLYSTR(Boolean closed, const FLOAT_POINT *points, int32_t count, const ImplConstr &args);
    POLYSTR(Boolean closed, FLOAT_POINT **point_pointers, int32_t count, const ImplConstr &args);

private:
    // Whether knot `index` (past the first) begins a loop of its own.
    bool startsLoop(int32_t index);
    void setUp(bool with_points);
    // The damage box: the stored box, truncated.
    BBOX truncatedBox();
    // Puts the editing window in place of the knots for a local redraw of
    // a deletion or insertion, runs the edit on it, and puts the knots back.
    // The window is a single loop: the shape's loop sizes are set aside
    // for the edit.
    template <class EDIT>
    void editOnWindow(BBOX &damage, int32_t open_above, EDIT edit);

    Boolean bandEnabled = TRUE;
    Boolean keepBucket = FALSE;
    // The number of the start of the segment the path walk is on.
    uint32_t pathOrdinal = 0;
    int32_t knotCount = 0;
    FLOAT_POINT_ARRAY *editingWindow = nullptr;
    Boolean knotMoving = FALSE;
    BBOX editingBox;
    Boolean boxMode = FALSE;
    int32_t boxLeft = 0, boxTop = 0, boxRight = -1, boxBottom = -1;
    float boxSlope = 0.0f;

    // The class's walks.
    static int32_t bandNext;
    static Boolean bandCompleted;
    static int32_t psNext;
    static int32_t pathSegment;
    static int32_t pathLastSegment;
    static Boolean pathCompleted;
    static Boolean pathResuming;
    // The end knot of segment i and the knot the next segment starts from.
    void segmentEnds(int32_t i, const std::vector<uint32_t> &sizes, int32_t &end, int32_t &next_start);
    static bool segmentMissesWindow(const FLOAT_POINT &a, const FLOAT_POINT &b, const BBOX &window);
    void skipSegmentsOutside(const FLOAT_POINT_ARRAY *knots, const BBOX &window, int32_t spacing);

public:
    void holdKnots(Boolean held) override;
    // Every edit of the knots ends here: the blocks are made again.
    void compBBox() override;

private:
    // While a brush's walk holds the knots: the truncated box of every
    // block of SKIP_BLOCK segments (knots b x SKIP_BLOCK to (b + 1) x
    // SKIP_BLOCK), so that a walk passes over a block lying wholly to one
    // side of its window without reading its knots, and the numbers its
    // points take.  Made on the first walk that needs it, for the knot
    // array, count and point spacing it was made from.
    struct SEGMENT_BLOCK {
        int32_t left, right, top, bottom;
        uint32_t slotCount;
    };
    static constexpr int32_t SKIP_BLOCK = 32;
    bool segmentBlocksFor(const FLOAT_POINT_ARRAY *knots, int32_t spacing);
    // The main walk's work for the SKIP_BLOCK segments from pathSegment,
    // none of which lays a point in the window.
    void passOverBlock(const FLOAT_POINT_ARRAY *knots);
    Boolean knotsHeld = FALSE;
    const FLOAT_POINT_ARRAY *blockKnots = nullptr;
    int32_t blockKnotCount = -1;
    int32_t blockSpacing = 0;
    std::vector<SEGMENT_BLOCK> segmentBlocks;

    FLOAT_POINT previousPoint;

    // --- The interior pass
    enum class InteriorPass : uint8_t { IDLE, PREPARED, RUNNING, DONE };
    void _loadInterior(void *bucket, int32_t reduce_fact, Boolean *is_complete_ptr);
    // The rows from the current y up to till_row - 1 (and the window).
    void __loadSubSampleTill(void *bucket, int32_t till_row, int32_t reduce_fact, Boolean &is_bucket_full);
    // The sorted crossings of the sample row at the current y.
    void _computeCrossings(int32_t &count, float step);
    void addSpan(float xl, float xr, float weight);
    // Emits the pending part of the current row; false when the bucket
    // filled up.
    bool emitRow(PIX_VEC_LIST *bucket, int32_t reduce_fact);
    void freeInteriorPass();
    // Window 2 divided by the reduction factor, once per pass.
    void reduceInteriorWindow(int32_t reduce_fact);

    Boolean hasFacetNormal = FALSE;
    FLOAT_POINT facetNormal;
    int16_t bucketKind = 0;
    BBOX rasterBox;
    unsigned char *raster = nullptr;
    InteriorPass interiorPass = InteriorPass::IDLE;
    Boolean windowReduced = FALSE;
    BBOX passWindow;
    float sweepY = 0.0f;
    float sweepMaxY = 0.0f;
    int32_t nextEdge = 0;
    STRLINE_ARRAY *edges = nullptr;
    std::vector<STRLINE *> activeEdges;
    // The top row of each edge, in sweep order.
    std::vector<int32_t> edgeTops;
    int32_t rowCursor = 0;
    int32_t rowEnd = -1;
    Boolean rowHasCoverage = FALSE;
    std::vector<unsigned char> rowBuffer;
    unsigned char *rowPtr = nullptr;
};
