// FLOAT_POINT_ARRAY: a persistent array of float points of fixed length,
// the vertex store of every outline shape.
//
// The member count never changes after construction: a shape whose number
// of vertices changes replaces the whole array.  The points live in the
// body (see point_slots.h for the layout, shared with POINT_ARRAY).
#pragma once

#include <cstdint>

#include "foundation/byte_fields.h"
#include "foundation/long_point.h"
#include "foundation/pers_object.h"
#include "geometry/float_point.h"
#include "geometry/point_slots.h"

class POINT_LIST;

constexpr int32_t FLOAT_POINT_ARRAY_TYPE = 22;

class FLOAT_POINT_ARRAY : public PERS_OBJECT {
public:
    // Each constructor takes its member count from its first arguments; a
    // new array stores it in the body before the copy and has used count 0.
    // An array read from its file keeps its stored count (the factory hands
    // it the entity's reserved size), is upgraded, and is refused as
    // damaged when its stored counts disagree or a vertex is not finite.
    FLOAT_POINT_ARRAY(int32_t member_count, const ImplConstr &args);
    FLOAT_POINT_ARRAY(POINT_LIST *list, const ImplConstr &args);
    FLOAT_POINT_ARRAY(const FLOAT_POINT_ARRAY *other, const ImplConstr &args);
    FLOAT_POINT_ARRAY(const LONG_POINT *points, int32_t count, const ImplConstr &args);
    FLOAT_POINT_ARRAY(const FLOAT_POINT *points, int32_t count, const ImplConstr &args);
    FLOAT_POINT_ARRAY(FLOAT_POINT **points, int32_t count, const ImplConstr &args);
    static ImplConstr newArgs() { return newPersArgs(FLOAT_POINT_ARRAY_TYPE, POINT_SLOTS_FIXED_BODY, 4); }

    // Copy into slots 0 to k - 1, leaving the other slots alone.  More
    // points than slots is refused (code -14601) and nothing is copied.
    void setPoints(POINT_LIST *list);
    void setPoints(const FLOAT_POINT_ARRAY *other);
    void setPoints(const FLOAT_POINT *points, int32_t count);
    void setPoints(const LONG_POINT *points, int32_t count);

    // A copy of this array for a copied shape.  Without the duplication
    // pass's entity table: a new copy.  With it: the copy made earlier in
    // the pass (or loaded from the destination file), refreshed from this
    // array, or a new copy entered in the table.  *is_new tells which.
    void duplicate(FLOAT_POINT_ARRAY **pda_ptr_ptr, OP_RASTER_MGR *op_raster_mgr, Boolean *is_new);

    int32_t viewMemberCount() const { return memberCount; }
    int32_t viewUsedCount() const;
    void setUsedCount(int32_t used);
    // A slot, 0 to the member count - 1 (not checked).  Inline: outlines
    // are walked point by point for every tile they are drawn through.
    FLOAT_POINT viewPoint(int32_t index) const
    {
        const size_t at = pointSlotOffset(index);
        FLOAT_POINT p(getFloat(body, at + 4), getFloat(body, at + 8));
        p.tag = getInt16(body, at);
        return p;
    }
    void setPoint(int32_t index, const FLOAT_POINT &point);

private:
    // The common start of every constructor: the count checks, the upgrade
    // of a stored array, the member count of a new one.  False when the
    // array must not be filled.
    bool setUp(int32_t member_count);
    bool fitsCount(int32_t count, const char *where);
    // Refuses a stored array holding a vertex that is not a finite number.
    void checkStoredVertices();
    void copyIn(const FLOAT_POINT_ARRAY *other);
    void copyIn(POINT_LIST *list);
    void copyIn(const LONG_POINT *points, int32_t count);
    void copyIn(const FLOAT_POINT *points, int32_t count);

    int32_t memberCount = 0;
};
