// The loop cache an outline shape keeps for its rubber band: the loops its
// kind lists (polygons and pieces of lines and cubic Beziers) held in a
// LOOP_LIST of its own and drawn loop by loop at the band's scale, resuming
// where a full point array stopped.  Installed for every shape by
// installLoopListCacheMaker (the session does at start-up).
#pragma once

#include <cstdint>

#include "geometry/shape_services.h"
#include "shapesets/loop_list.h"

class LOOP_LIST_CACHE : public SHAPE_LOOPS {
public:
    static SHAPE_LOOPS *make();

    void addLoop(int32_t start, int32_t count, FLOAT_POINT_ARRAY *points) override;
    void addPieceLoop(const SHAPE_LOOP_PIECE *pieces, int32_t count) override;
    int32_t viewLoopCount() override { return list.count(); }
    void resetLoops() override;
    void loadRubberBand(POINT_ARRAY *points, float scale, const BBOX &window, uint32_t *counts,
                        uint32_t &num_loops, Boolean *is_complete) override;

    LOOP_LIST &viewList() { return list; }

private:
    LOOP_LIST list;
};

// A closed loop of pieces, each starting where the one before ends, added
// to the list (dropped when it has 2 elements or fewer); errors stay
// pending with the where-text given.
void appendPieceLoop(LOOP_LIST &list, const SHAPE_LOOP_PIECE *pieces, int32_t count, const char *where);

void installLoopListCacheMaker();
