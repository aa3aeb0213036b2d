// STRLINE: the straight edge between two float points, with its resumable
// loaders of pixels and of spaced points; STRLINE_ARRAY, a fixed block of
// lines, and STRLINE_LIST, a list that refers to lines it does not own.
//
// Slope and intercept describe y = slope x + intercept as the points were
// at the last `set` (+infinity in both for a vertical line); the loaders
// and assignment move the end points without recomputing them.
//
// The loaders fill a caller's fixed-capacity POINT_ARRAY and, when it is
// full, keep where they stopped in the line itself: a call with a load
// pending continues it and ignores its start, end and spacing.  Each line
// keeps its own pending loads, so two lines can be loaded in turn.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"
#include "geometry/line.h"

class POINT_ARRAY;

constexpr int32_t ERR_VERTICAL_LINE = -7200;  // "Vertical Line."

// Clip statuses of _calClipStatus.
constexpr int16_t STRLINE_OUTSIDE = 100;
constexpr int16_t STRLINE_INSIDE = 101;
constexpr int16_t STRLINE_PARTLY = 102;

class STRLINE : public LINE {
public:
    STRLINE() = default;
    STRLINE(const STRLINE &) = default;
    STRLINE &operator=(const STRLINE &other) { return static_cast<STRLINE &>(operator=(static_cast<const LINE &>(other))); }

    void set(const FLOAT_POINT &start, const FLOAT_POINT &end);
    void set(const LONG_POINT &start, const LONG_POINT &end);

    void viewBBox(FLOAT_BBOX &box) override;
    void viewBBox(BBOX &box) override;
    int32_t viewMaxY() override;
    int32_t viewMinY() override;
    float viewFloatMaxY() override;
    float viewFloatMinY() override;
    int32_t viewMinX() override;
    int32_t viewMaxX() override;
    float viewFloatMaxX() override;
    float viewFloatMinX() override;
    int32_t viewDeltaY() override;
    float viewFloatDeltaY() override;
    void viewPrevY(float &y, Boolean &is_available) override { is_available = FALSE; (void)y; }
    void viewNextY(float &y, Boolean &is_available) override { is_available = FALSE; (void)y; }
    float viewEndY() override { return end.y; }
    float viewStartY() override { return start.y; }
    // Copies start and end (tags included) of another straight line, the
    // end points of any other line.
    LINE &operator=(const LINE &other) override;
    void calXIntersect(float y_coord, X_INTERSECT *intersect_ptr, int32_t *no_of_intersects_ptr,
                       Boolean flag) override;
    int16_t lineType() override { return LINE_KIND_STRLINE; }
    float viewStartX() override { return start.x; }
    float viewEndX() override { return end.x; }

    // y at a column, rounded; -7200 "Vertical Line." when the segment spans
    // less than one unit in x.
    void calYIntersect(int32_t x_coord, int32_t *y_intersect_ptr);
    // 101 both truncated end points in the box, 102 one of them or possibly
    // crossing, 100 both beyond the same side.
    void _calClipStatus(const BBOX &clip_box, int16_t *status_ptr);
    // Points every `spacing` units from start toward end (the start itself
    // never), those in the box, tagged with consecutive numbers from `tag`.
    void loadPointPath(const FLOAT_POINT &start, const FLOAT_POINT &end, const BBOX &clip_box, int32_t spacing,
                       POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr, int16_t &tag);
    // The same points, each numbered by its place along the line whatever
    // the box lets through: `first_slot` + the step it lies at, the end
    // point one past the last step (numbers kept to 16 bits).  The whole
    // line takes pointSlots(start, end, spacing) numbers, so a path numbers
    // its points alike however it is windowed.
    void loadSlottedPath(const FLOAT_POINT &start, const FLOAT_POINT &end, const BBOX &clip_box, int32_t spacing,
                         POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr, uint32_t first_slot);
    static uint32_t pointSlots(const FLOAT_POINT &start, const FLOAT_POINT &end, int32_t spacing);
    // The 8-connected pixels after the start pixel up to the end pixel,
    // those in the box, tag 0.
    void loadPixelPath(const FLOAT_POINT &start, const FLOAT_POINT &end, const BBOX &clip_box,
                       POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr);
    // Where this line meets the line through two points, both infinite.
    void viewIntersection(const LONG_POINT &start_pt, const LONG_POINT &end_pt, FLOAT_POINT &intersection_pt,
                          Boolean &is_intersecting);
    // The segment's point nearest to `point`, and whether it is within the
    // tolerance.
    Boolean isNear(const FLOAT_POINT &point, FLOAT_POINT &nearest_pt, float tolerance);

    const FLOAT_POINT &viewStart() const { return start; }
    const FLOAT_POINT &viewEnd() const { return end; }
    float viewSlope() const { return slope; }
    float viewIntercept() const { return intercept; }

private:
    // The kept state of a pending pixel load.
    struct PIXEL_LOAD {
        Boolean pending = FALSE;
        int16_t status = 0;
        int32_t x = 0, y = 0;
        int32_t sx = 1, sy = 1;
        int64_t adx = 0, ady = 0;
        int64_t error = 0;
        int64_t stepIndex = 0;
        int64_t lastStep = 0;  // no step after it can meet the box
        Boolean kept = FALSE;  // (x, y) was refused and is offered first
    };
    // The kept state of a pending spaced-point load.
    struct POINT_LOAD {
        Boolean pending = FALSE;
        int16_t status = 0;
        int32_t spacing = 0;
        int32_t count = 0;
        double leftover = 0.0;
        double stepX = 0.0, stepY = 0.0;
        LONG_POINT last;
        int32_t stepIndex = 0;
        int32_t lastStep = 0;  // no step after it can meet the box
        Boolean entered = FALSE;
        Boolean endRefused = FALSE;
        Boolean slotted = FALSE;  // numbered by step, from firstSlot
        uint32_t firstSlot = 0;
    };
    // The steps of a spaced point load over a line of `length`.
    static int32_t stepCount(double length, int32_t spacing);
    // Appends the point at step `step` (count + 1 for the end point),
    // numbered as the load numbers its points.
    Boolean appendStep(POINT_ARRAY *array, const LONG_POINT &point, int64_t step, int16_t &tag);
    void runPointLoad(const FLOAT_POINT &start, const FLOAT_POINT &end, const BBOX &clip_box, int32_t spacing,
                      POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr, int16_t &tag);

    Boolean offerPixel(POINT_ARRAY *array, const BBOX &clip_box);
    void stepPixel();
    // Limits a new pixel load to the steps that can meet the box: jumps to
    // the step before the first of them and keeps the last, so that a huge
    // line crossing a small box costs the box's pixels, not the line's.
    void skipToBox(const BBOX &clip_box, int64_t steps);
    // Puts the pixel walk where `k` steps from its start would leave it.
    void jumpPixel(int64_t k);
    void startPointLoad(int32_t spacing);
    // The point `k` steps along a spaced point load, each position taken
    // from the start, so that a walk can begin at any step.
    LONG_POINT pointAtStep(int64_t k) const;
    // Limits a new spaced point load to the steps that can meet the box,
    // as skipToBox does for pixels.
    void boundPointsToBox(const BBOX &clip_box);
    Boolean stepPoints(const BBOX &clip_box, POINT_ARRAY *array, int16_t &tag);

    FLOAT_POINT start;
    FLOAT_POINT end;
    float slope = 0.0f;
    float intercept = 0.0f;
    PIXEL_LOAD pixelLoad;
    POINT_LOAD pointLoad;
};

class STRLINE_ARRAY {
public:
    // A block of empty lines; out of memory: code 1 and no block.
    explicit STRLINE_ARRAY(int32_t no_of_strlines);
    ~STRLINE_ARRAY();
    STRLINE_ARRAY(const STRLINE_ARRAY &) = delete;
    STRLINE_ARRAY &operator=(const STRLINE_ARRAY &) = delete;

    // The line at a 0-based index below the count (not checked).
    void viewStrline(int32_t index, STRLINE **strline_ptr_ptr) { *strline_ptr_ptr = &lines[index]; }
    int32_t viewCount() const { return count; }

private:
    STRLINE *lines = nullptr;
    int32_t count = 0;
};

class STRLINE_LIST : public LINKED_LIST {
public:
    // Typed walks: the member is handed out only when no error is pending.
    void viewFirst(STRLINE **strline_ptr_ptr, Boolean *found_ptr);
    void viewNext(STRLINE **strline_ptr_ptr, Boolean *found_ptr);
    void remove() { LINKED_LIST::remove(); }
};
