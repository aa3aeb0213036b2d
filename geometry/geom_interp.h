// GEOM_INTERP: the shape interpreter, which turns a shape into pixel runs,
// slice by slice, inside a region of interest.  Fills, brushes and the
// border interpreter are its kinds; a kind code tells them apart (800 fill,
// 801 brushes, 802 border, 803 line brush).
//
// The protocol every caller follows: bind the interpreter to what it
// interprets (`setShape`, or `setRegionLayer` for the border interpreter);
// `viewOpBBox` for the box the pass can touch; `initForInterpreting` once
// per pass; for each region of interest `setROI`, `_beginROI`, then
// `interpretGeom` again and again until it reports the region complete;
// `endInterpreting` once at the end.
//
// The base stores nothing of its own (layout line 295).  Operations that
// only some kinds supply report -3 "Invalid invocation of the method" here.
#pragma once

#include <cstdint>

#include <new>

#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/long_point.h"
#include "foundation/pers_object.h"
#include "foundation/types.h"

class GEOM_COMP;
class PIX_VEC_LIST;
class OP_RASTER_MGR;
class PERS_OBJECT_FILE;
class BORDER_REGIONS;

constexpr int32_t GEOM_INTERP_LEVEL_TYPE = 295;

class GEOM_INTERP : public PERS_OBJECT {
public:
    ~GEOM_INTERP() override;

    virtual void setEdgePercent(int32_t percent);
    virtual void setEdgeFactor(float factor);
    virtual void _brushSetter7(int32_t value);
    virtual void resizeBy(const float x_factor, const float y_factor);
    virtual void _viewValue9(int32_t &value);
    virtual int32_t viewNumPlops();
    virtual void viewCurrentSrcPoint(LONG_POINT &point);
    virtual void duplicate(GEOM_INTERP **gi_ptr_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr);
    virtual void viewOpBBox(BBOX &op_bbox);
    virtual void viewAffectedBBox(const LONG_POINT &point, BBOX &box) const;
    virtual void initForInterpreting(int32_t count);
    virtual void setROI(const BBOX &roi);
    virtual void endInterpreting();
    virtual void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean onePlopAtATime);
    virtual void setRegionLayer(BORDER_REGIONS *layer);
    virtual void viewRegionLayer(BORDER_REGIONS **layer);
    virtual void setShape(GEOM_COMP *shape);
    virtual void _beginROI();
    virtual void viewShape(GEOM_COMP **shape);
    virtual void viewCurrBrushPoint(LONG_POINT &point);
    virtual int32_t _brushQuery25();
    virtual void viewOpacityAt(int16_t &value, Ordinal ord);
    virtual void copyTo(GEOM_INTERP *dest);
    virtual Boolean isEquivalent(GEOM_INTERP *other);
    virtual void computeAlphas();
    virtual void _releaseAlphas();
    virtual void _setAndRecompute();
    virtual void _viewRecordedChange(PERS_OBJECT_FILE *file_a, PERS_OBJECT_FILE *file_b);

    int32_t viewKind() const { return kind; }
    Boolean viewCarriedFlag() const { return carriedFlag; }
    void setCarriedFlag(Boolean flag) { carriedFlag = flag; }
    // Whether the interpreter lays its plops one after another, each on
    // what the last left: the picture then renders its runs in stroke
    // order rather than tile by tile.
    Boolean isInOrder() const { return inOrder; }
    void setInOrder(Boolean in_order) { inOrder = in_order; }

protected:
    explicit GEOM_INTERP(const ImplConstr &args);

    // The copy of this interpreter (of class KIND, made on no file by
    // KIND::newArgs) for another picture: within a group duplication the
    // copy already made; a new one otherwise.  Its settings are copied in
    // (copyTo); on failure nothing is handed back and a copy made here is
    // deleted.
    template <typename KIND>
    void duplicateAs(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr, const char *where);

    GEOM_COMP *shape = nullptr;
    int32_t kind = 0;
    Boolean inOrder = FALSE;
    // The setting copyTo carries into another interpreter.
    Boolean carriedFlag = FALSE;
};

template <typename KIND>
void GEOM_INTERP::duplicateAs(GEOM_INTERP **copy_ptr, OP_RASTER_MGR *mgr, Boolean *is_new_ptr, const char *where)
{
    CALL_GUARD guard;
    PERS_OBJECT *earlier = nullptr;
    if (viewEarlierCopy(objectId, mgr, &earlier, where)) {
        KIND *copy = dynamic_cast<KIND *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", where);
            return;
        }
        copy->setOwnOpRasterMgr(mgr);
        copyTo(copy);
        if (is_new_ptr != nullptr) *is_new_ptr = FALSE;
        *copy_ptr = copy;
        return;
    }
    if (errorPending()) return;
    // A kind that makes its copies its own way (in the manager's file)
    // says so with makeCopyFor.
    KIND *copy = nullptr;
    if constexpr (requires { KIND::makeCopyFor(mgr, is_new_ptr); })
        copy = KIND::makeCopyFor(mgr, is_new_ptr);
    else
        copy = new (std::nothrow) KIND(KIND::newArgs());
    if (copy == nullptr) {
        if (!errorPending())
            reportOutOfMemory(where);
        return;
    }
    if (entityTableExists()) {
        addToEntityTable(objectId, copy);
        copy->setOwnOpRasterMgr(mgr);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    copyTo(copy);
    if (is_new_ptr != nullptr) *is_new_ptr = TRUE;
    *copy_ptr = copy;
}
