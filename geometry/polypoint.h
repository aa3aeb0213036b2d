// POLYPOINT: the shape of single points: an outline shape whose knots are
// separate points, open, without a band of lines or an interior, its knots
// shown and edited one by one.  It stands for points where a shape must:
// the centroid of an empty border band, placeholders among glyph outlines,
// the points of the border and bevel fills.  A user builds one a point per
// press until a release or a double click completes it (or until a
// required number of points is reached).
//
// Stored as ANALYTIC_SHAPE (type 47, 72 bytes, three references).  The
// point path hands out the knots inside window 1 in slices: a call that
// fills the caller's array keeps its place and the next call continues
// there.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/analytic_shape.h"

constexpr int32_t POLYPOINT_TYPE = 47;
constexpr int32_t POLYPOINT_BODY_BYTES = 72;
constexpr int32_t POLYPOINT_REF_BYTES = 16;
constexpr int32_t ERR_POLYPOINT_PATH_INIT = -20202;  // "loadPointPath(...) has not been initialized"

class POLYPOINT : public ANALYTIC_SHAPE {
public:
    static ImplConstr newArgs() { return newPersArgs(POLYPOINT_TYPE, POLYPOINT_BODY_BYTES, POLYPOINT_REF_BYTES); }
    POLYPOINT(const LONG_POINT *points, int32_t count);
    explicit POLYPOINT(const ImplConstr &args);
    ~POLYPOINT() override;

    // Construction needs at least this many points (0: none required);
    // without a requirement a release completes when complete-on-release.
    void setRequiredCount(int32_t count) { requiredCount = count; }
    void setCompleteOnRelease(Boolean on) { completeOnRelease = on; }
    int32_t viewRequiredCount() const { return requiredCount; }
    Boolean viewCompleteOnRelease() const { return completeOnRelease; }
    int32_t viewConstructionCount() const { return int32_t(constructionPoints.size()); }

    void initForIntersection(const LONG_POINT &) override {}
    void endConstruction() override;
    void loadRubberBand(POINT_ARRAY *points, Boolean *is_interconnected_ptr, Boolean *is_complete_ptr) override;
    using ANALYTIC_SHAPE::loadRubberBand;
    void handleEvent(KIND9_EVENT &event) override;
    void handleEvent(MOTION_EVENT &event) override;
    void handleEvent(CURSOR_EVENT &event) override;
    void handleEvent(DRAG_EVENT &event) override;
    GEOM_COMP_COMPLETING_EVENTS_OVERRIDE;
    void duplicate(GEOM_COMP **copy_ptr) override;
    void moveKnotTo(const FLOAT_POINT &new_pt, BBOX &damage) override;
    void compKnotMoveDamage(const FLOAT_POINT &new_pt, BBOX &damage) override;
    void deleteKnot(const FLOAT_POINT &pt, BBOX &damage, const Boolean flag) override;
    using ANALYTIC_SHAPE::deleteKnot;
    void addKnotBetween(const LONG_POINT &start_pt, const LONG_POINT &end_pt, const LONG_POINT &new_knot_pt,
                        BBOX &damage) override;
    using ANALYTIC_SHAPE::addKnotBetween;
    void copyTo(GEOM_COMP *dest) override;
    void loadPointPath(POINT_ARRAY *points, Boolean *is_complete_ptr) override;
    using ANALYTIC_SHAPE::loadPointPath;

private:
    void setUp();
    void detach();
    void showPoint(const FLOAT_POINT &p);
    void complete(Boolean *completed);
    bool ownsArray(const FLOAT_POINT_ARRAY *a) const { return a != nullptr && (a == constructionArray || a == completedArray); }

    FLOAT_POINT_ARRAY *constructionArray = nullptr;
    FLOAT_POINT_ARRAY *completedArray = nullptr;
    std::vector<FLOAT_POINT> constructionPoints;
    Boolean exited = FALSE;
    Boolean constructing = FALSE;
    int32_t requiredCount = 0;
    Boolean completeOnRelease = TRUE;
    // The point path pass.
    Boolean pathOpen = FALSE;
    int32_t pathNext = 0;
};
