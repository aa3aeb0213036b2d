// The loops of one outline set (a shape with holes, the pieces of a split
// loop, an offset, the result of a set operation), owned by the list.
// Besides adding loops it runs whole-set passes over them in list order:
// nesting depths, orientation, self-crossings, scaling, clean-up.
//
// When a pass deletes a loop, the other loops' parent and pair references
// to it are cleared (or moved to its replacement), so no loop of the list
// names a deleted one.
#pragma once

#include <cstdint>

#include "shapesets/loop.h"
#include "shapesets/member_list.h"

class FLOAT_POINT_ARRAY;

class LOOP_LIST : public MEMBER_LIST<LOOP> {
public:
    LOOP_LIST() = default;
    ~LOOP_LIST() override;
    void deleteAll();

    // A copy of a loop of more than 2 elements; smaller loops add nothing.
    void _addAtEnd(LOOP &a_loop);
    // The polygon loop through `count` points of the array from `first`;
    // a loop of 2 elements or fewer is dropped.
    void _addAtEnd(int32_t first, int32_t count, FLOAT_POINT_ARRAY *points);
    // The same from points held by the caller.
    void addPolygon(const FLOAT_POINT *points, int32_t count);
    // The Bezier loop of num_segs segments, appended whatever its size.
    void addAtEnd(const int32_t num_segs, const FLOAT_POINT *bez_pt_ptr);
    // Takes the caller's loop over: appended (points cleared, elements
    // attached) when it has more than 2 elements, else deleted.  The
    // pointer is cleared unless a step failed.
    void _addLoopIfValid(LOOP **loop_ptr_ptr);
    // Takes every loop of the other list, which is then deleted.
    void moveLoopsFrom(LOOP_LIST **other_ptr_ptr);

    // Unlinks the loop, clears the other loops' references to it and
    // deletes it.
    void deleteLoop(LOOP *loop);

    int32_t count() const { return int32_t(viewCount()); }
    int32_t totalElmtCount() const;
    // Copies of the loops of that depth; null when there are none.
    void viewLoopsWithDepth(const Ordinal loop_depth, LOOP_LIST **new_loop_list_ptr);

    void computeDepths();
    void sortByDepth();
    void reverseLoopsOfParity(int16_t parity);
    void makeAreasPositive();
    void reverseAll();
    void resolveSelfCrossings();
    void clearXPoints();
    void scaleBy(float k);
    void releaseCaches();
    void mergeShortElmts(float length);
    // Every loop split into its simple pieces, into one new list (appended
    // to when *loop_list_ptr_ptr is set); split loops are left without
    // elements.  An empty list gives nothing.
    void findSubLoopList(LOOP_LIST **loop_list_ptr_ptr) const;
    // Every loop's polygon form in a new list; null when no loop of more
    // than 2 elements results.
    void generatePolyStr(LOOP_LIST **loop_list_ptr_ptr, const float &rband_scale_factor);
    // Empties the array and loads the loops' rubber bands from the first
    // loop, or from the loop where the last call stopped; one point count
    // per loaded loop into counts (room for count() entries).  The place
    // where a call stopped is the list's own.
    void loadRubberBand(POINT_ARRAY *pt_array_ptr, Boolean *is_complete_ptr, const float &rband_scale_factor,
                        const BBOX &rband_bbox, int32_t *counts, int32_t *num_loops_ptr);
    // The next band starts from the first loop again.
    void restartRubberBand() { band = LOOP_BAND_STATE(); }
    // Pruning passes of the offset.
    void removeSpuriousLoops(const float *reference_area);
    void removeGappedLoops();

private:
    LOOP_BAND_STATE band;

    void appendMade(LOOP *made);
    // Appends a polygon loop of three elements or more; deletes a smaller one.
    void appendPolygon(LOOP *made);
    // Points the other loops' references to `gone` at `replacement`.
    void forgetLoop(const LOOP *gone, LOOP *replacement);
    template <class WANTS>
    void reverseWhere(WANTS wants);
};
