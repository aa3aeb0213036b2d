/*
 * Keeps a region as a 40-byte stored body and five object slots, both held by PERS_OBJECT. Slot 1,
 * the outline, supplies the box and takes the geometry changes. Slots are read through viewSlot,
 * so an absent or invalid reference comes out as null and the callers here pass over it. A copy
 * gets its own outline, then takes over the source's body from offset 4 on.
 */
#include "picture/region.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "picture/bred_op.h"

namespace {

PERS_TYPE_REGISTRAR registrar(REGION_TYPE, buildPersObject<REGION>);

constexpr size_t SOFTNESS = 4;
constexpr size_t RESERVED = 8;
constexpr size_t CENTRE_X = 16;
constexpr size_t CENTRE_Y = 20;
constexpr size_t REFERENCE_BOX = 24;

void putBox(unsigned char *body, size_t offset, const BBOX &box)
{
    // The four fields lie end to end: a box put at 24 fills bytes 24 to 39, the last of the body.
    putInt32(body, offset, box.top);
    putInt32(body, offset + 4, box.left);
    putInt32(body, offset + 8, box.right);
    putInt32(body, offset + 12, box.bottom);
}

} // namespace

REGION::REGION(GEOM_COMP *outline, const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    putInt16(body, RESERVED, 1);
    BBOX empty;
    empty.makeEmpty();
    putBox(body, REFERENCE_BOX, empty);
    setRef(1, outline);
    FLOAT_BBOX box;
    viewBBox(box);
    // An empty box has no middle, so the centre is then left unwritten. A box from left 10 to
    // right 30 gives x 20.
    if (!box.isEmpty()) {
        putFloat(body, CENTRE_X, (box.left + box.right) / 2.0f);
        putFloat(body, CENTRE_Y, (box.top + box.bottom) / 2.0f);
    }
}

REGION::REGION(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    if (file != nullptr)
        upgradeLevel(REGION_TYPE, REGION_BODY, REGION_SLOTS);
}

REGION::~REGION()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (isUnloading() || refCount < REGION_SLOTS)
        return;
    // The slot is cleared before its object is deleted, so that the region does not refer to a
    // deleted object.
    for (int32_t slot = REGION_SLOTS; slot >= 1; --slot) {
        PERS_OBJECT *object = viewSlot(slot);
        setRef(slot, nullptr);
        delete object;
    }
}

PERS_OBJECT *REGION::viewSlot(int32_t slot) const
{
    PERS_OBJECT *object = slot <= refCount ? viewRef(slot) : nullptr;
    return isPersObjectRef(object) ? object : nullptr;
}

GEOM_COMP *REGION::viewShape() const { return dynamic_cast<GEOM_COMP *>(viewSlot(1)); }

void REGION::viewBBox(FLOAT_BBOX &box) const
{
    box = FLOAT_BBOX();
    GEOM_COMP *shape = viewShape();
    if (shape != nullptr)
        shape->viewBBox(box);
}

BRED_OP *REGION::viewShadowOp() const { return dynamic_cast<BRED_OP *>(viewSlot(3)); }

int32_t REGION::viewStoredSoftness() const { return getInt32(body, SOFTNESS); }

void REGION::duplicate(OP_RASTER_MGR *, REGION **copy_ptr)
{
    CALL_GUARD guard;
    const char where[] = "REGION::duplicate( OP_RASTER_MGR *, REGION ** )";
    *copy_ptr = nullptr;
    GEOM_COMP *outline = viewShape();
    GEOM_COMP *outline_copy = nullptr;
    if (outline != nullptr) {
        outline->duplicate(&outline_copy);
        if (errorPending())
            return;
    }
    REGION *copy = new (std::nothrow) REGION(outline_copy, newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(where);
        NESTED_LEVEL cleanup;
        // No region holds the outline copy yet, so it has to be deleted here.
        delete outline_copy;
        return;
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    // These 36 bytes replace the centre and the empty reference box the constructor has just
    // written, which keeps the stored softness together with the reference box it belongs to. The
    // copy's first four bytes stay its own.
    std::memcpy(copy->body + 4, body + 4, size_t(REGION_BODY - 4));
    *copy_ptr = copy;
}

void REGION::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    if (GEOM_COMP *shape = viewShape())
        shape->scale(x_factor, y_factor, anchor);
}

void REGION::rotate(float angle, const FLOAT_POINT &anchor)
{
    if (GEOM_COMP *shape = viewShape())
        shape->rotate(angle, anchor);
}

void REGION::flip(float angle, const FLOAT_POINT &anchor)
{
    if (GEOM_COMP *shape = viewShape())
        shape->flip(angle, anchor);
}

void REGION::moveBy(const FLOAT_POINT &delta)
{
    if (GEOM_COMP *shape = viewShape())
        shape->moveBy(delta);
}
