// GRAPH_LINE: the transfer curve of the colour-correction effect's line
// mode, a row of knots inside a graph box, joined by straight segments or by
// a smooth curve, drawn in a colour and evaluated as a function from an
// input level in 0..1 to an output level in 0..1.  GRAPH_LINE_LIST is the
// persistent list in which the effect keeps its lines (it owns them).
//
// Stored body (type 43, 28 bytes): 4 active, 5 smooth, 6-7 unused,
// 8-23 graph box (int32 top, left, right, bottom), 24-27 colour
// R + 256 G + 65536 B.  Reference 1: the knots (FLOAT_POINT_ARRAY).  A
// stored line whose flags are not 0 or 1 or whose knots are of another kind
// is refused as damaged.
//
// A line owns two unstored shapes over its knots: a polygon string for the
// straight form and a curve for the smooth one.  Before each drawing pass
// the knots are given to the shape the smooth flag selects and taken from
// the other; evaluation uses STRLINE and CURLINE directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object.h"

class FLOAT_POINT_ARRAY;
class GEOM_COMP;
class POINT_ARRAY;
class POLYCUR;
class POLYSTR;

constexpr int32_t GRAPH_LINE_TYPE = 43;
constexpr int32_t GRAPH_LINE_LIST_TYPE = 42;
constexpr int32_t GRAPH_LINE_BODY_BYTES = 28;

namespace graph_line_body {
constexpr size_t ACTIVE = 4;
constexpr size_t SMOOTH = 5;
constexpr size_t BOX = 8;
constexpr size_t COLOUR = 24;
} // namespace graph_line_body

class GRAPH_LINE : public PERS_OBJECT {
public:
    // A new line of no_of_points knots on the diagonal of the square at the
    // box's top-left corner, the line that maps every level to itself (the
    // output is the depth below the box's top); rgb are the colour's first
    // three components in 0..1.
    GRAPH_LINE(const BBOX &box, const float rgb[3], int32_t no_of_points, int32_t drawing_parameter,
               const ImplConstr &args);
    // The line rebuilt from its stored form.
    explicit GRAPH_LINE(const ImplConstr &args);
    ~GRAPH_LINE() override;
    static ImplConstr newArgs() { return newPersArgs(GRAPH_LINE_TYPE, GRAPH_LINE_BODY_BYTES, 8); }

    void _initializeGeom();
    void _initializePoints();
    void _flipPoints();
    void _attachPoints();

    // The transfer function: the crossing's depth below the box's top as a
    // fraction of its height, at the box's column for the input.  The output
    // is always defined: the input for a line without knots or box height,
    // else the level of the nearest knot when the column misses the segment
    // (found False).  A line still on the diagonal of a square box from
    // corner to corner (a new line) gives the input itself.
    void calOutput(float input, float *output_ptr, Boolean *is_found_ptr);
    // Whether the knots run, in increasing x, along the diagonal of the
    // (square) box from its top-left to its bottom-right corner.
    bool isIdentityDiagonal() const;

    void initForRubberBand();
    void loadRubberBand(POINT_ARRAY *point_array_ptr, int32_t *drawing_parameter_ptr, Boolean *is_interconnected_ptr,
                        Boolean *is_complete_ptr);
    void endRubberBand();
    void initForKnots();
    void loadKnotPoints(POINT_ARRAY *point_array_ptr, Boolean *is_complete_ptr);
    void endKnots();

    void duplicate(GRAPH_LINE **g_line_ptr_ptr);
    void _copyTo(GRAPH_LINE *graph_line_ptr);

    Boolean isActive() const { return body[graph_line_body::ACTIVE]; }
    void setActive(Boolean active) { body[graph_line_body::ACTIVE] = active ? 1 : 0; }
    Boolean isSmooth() const { return body[graph_line_body::SMOOTH]; }
    void setSmooth(Boolean smooth) { body[graph_line_body::SMOOTH] = smooth ? 1 : 0; }
    Boolean areKnotsShown() const { return knotsShown; }
    void setKnotsShown(Boolean shown) { knotsShown = shown; }
    BBOX viewGraphBox() const;
    uint32_t viewColour() const;
    int32_t viewDrawingParameter() const { return drawingParameter; }
    FLOAT_POINT_ARRAY *viewKnots() const;
    POLYSTR *viewPolygonShape() const { return polygon; }
    POLYCUR *viewCurveShape() const { return curve; }

private:
    void checkStored();
    GEOM_COMP *selectedShape() const;
    void detachPoints();

    POLYSTR *polygon = nullptr;
    POLYCUR *curve = nullptr;
    // The shape the knots were last given to (it may have replaced them).
    GEOM_COMP *attached = nullptr;
    int32_t drawingParameter = 1;
    Boolean knotsShown = TRUE;
};

class GRAPH_LINE_LIST : public TYPED_PERS_LIST<GRAPH_LINE, GRAPH_LINE_LIST_TYPE> {
public:
    explicit GRAPH_LINE_LIST(const ImplConstr &args) : TYPED_PERS_LIST(args) {}
    // A copy of the list and its lines; inside a duplication pass the copy
    // already made for this list is reused, its lines replaced by copies of
    // the present ones.  On failure nothing is handed out and the error
    // stays pending.
    void duplicate(GRAPH_LINE_LIST **copy_ptr, Boolean *is_new_ptr = nullptr);
    void _copyMembers(GRAPH_LINE_LIST *target);
    // Takes every line out of the list; a line no file keeps is deleted.
    void _dropLines();
    // Removes and deletes every line.
    void deleteAll();
};
