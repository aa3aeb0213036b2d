/*
 * Builds, copies and moves a graphic whose shape comes from the operations it records. The first
 * operation is the source of the shape, so a record without operations has none. A copy is either
 * refilled, when this record was already copied for the same manager, or made new and entered in
 * the entity table.
 */
#include "picture/objects/rtop.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "picture/op_bases/bred_op.h"

namespace {

PERS_TYPE_REGISTRAR rtopRegistrar(RTOP_TYPE, buildPersObject<RTOP>);

const char WHERE_RTOP_DUPLICATE[] = "RTOP::duplicate( OP_RASTER_MGR *, GRAPHIC ** )";

} // namespace

RTOP::RTOP(const ImplConstr &args) : GRAPHIC(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file != nullptr)
        upgradeLevel(RTOP_TYPE, RTOP_BODY, RTOP_REF_SLOTS);
    // The stored length is compared with 4 added: 88 bytes pass against RTOP_BODY of 92, while 87
    // make the record damaged.
    if (storedBodyLength + 4 < RTOP_BODY || refCount < RTOP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A raster operation record is too small for its kind", "RTOP::RTOP( )");
        markBroken();
    }
}

RTOP::~RTOP() = default;

void RTOP::viewFirstOp(BRED_OP **op_ptr)
{
    *op_ptr = nullptr;
    forEachOp([&](BRED_OP *op) {
        *op_ptr = op;
        // Returning false ends the walk after one operation; without operations the caller's
        // pointer stays null.
        return false;
    });
}

void RTOP::viewShape(GEOM_COMP **shape_ptr)
{
    *shape_ptr = nullptr;
    BRED_OP *first = nullptr;
    viewFirstOp(&first);
    if (first != nullptr)
        first->viewShape(shape_ptr);
}

void RTOP::moveBy(const FLOAT_POINT &delta)
{
    CALL_GUARD guard;
    moveOpsBy(delta);
    markCacheStale();
}

void RTOP::duplicate(OP_RASTER_MGR *mgr, GRAPHIC **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    *copy_ptr = nullptr;
    PERS_OBJECT *earlier = nullptr;
    if (viewEarlierCopy(objectId, mgr, &earlier, WHERE_RTOP_DUPLICATE)) {
        RTOP *copy = dynamic_cast<RTOP *>(earlier);
        if (copy == nullptr) {
            reportError(ERR_DAMAGED_OBJECT, "The copy of a raster operation record is of another kind", WHERE_RTOP_DUPLICATE);
            return;
        }
        // The copy takes the record's present ops, as a lens's copy does.
        refillEarlierCopy(mgr, copy);
        // The caller's pointer is still null here, so a copy that failed to refill is not handed
        // out.
        if (errorPending())
            return;
        if (is_new_ptr != nullptr)
            *is_new_ptr = FALSE;
        *copy_ptr = copy;
        return;
    }
    if (errorPending())
        return;
    RTOP *copy = new (std::nothrow) RTOP(newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(WHERE_RTOP_DUPLICATE);
        return;
    }
    if (!errorPending()) {
        copy->setOwnOpRasterMgr(mgr);
        copyOpsTo(mgr, copy);
    }
    // The copy is entered under this record's id only once its operations are in, so a half-filled
    // copy is not registered.
    if (!errorPending() && entityTableExists())
        addToEntityTable(objectId, copy);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    if (is_new_ptr != nullptr)
        *is_new_ptr = TRUE;
    *copy_ptr = copy;
}
