// LINE_TOOL_OP: the Line tool.  A PAINT_OP without fields of its own (type
// 250, the PAINT_OP record) whose stroke binds two objects of the
// operation prototype table, shared by all pictures: the straight-segment
// shape the tool builds from the user's clicks (CONTROLLED_STR) as its
// shape and the line brush (LINE_BRUSH, width 1 to 100 from the option
// panel) as its interpreter.  It never owns either: they are put in slots
// 2 and 3 by `acquireData` and taken out again by `releaseData`, before
// anything could release or delete them.
//
// `acquireData` replaces the base's gathering: it sets the shape's
// anti-aliasing from the session's preference and the region-layer flag
// from the session, then gathers as PAINT_OP does.
#pragma once

#include <cstdint>

#include "paint/paint_op.h"

constexpr int32_t LINE_TOOL_OP_TYPE = 250;
constexpr int32_t LINE_TOOL_OP_KIND = 88;

class LINE_TOOL_OP : public PAINT_OP {
public:
    static ImplConstr newArgs() { return newPersArgs(LINE_TOOL_OP_TYPE, PAINT_OP_BODY_BYTES, PAINT_OP_REF_BYTES); }
    explicit LINE_TOOL_OP(const ImplConstr &args);
    ~LINE_TOOL_OP() override;

    int32_t viewKind() override { return LINE_TOOL_OP_KIND; }
    void acquireData() override;
    void releaseData();
    void release() override { releaseData(); }
    void duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr = nullptr) override;
};
