/*
 * Builds, tears down and reads the slots of a picture file's root object. A root without a file
 * gets its starting objects here; one with a file is only brought up to the current body and slot
 * sizes. The destructor deletes what the root owns in a fixed order, and the const accessors read
 * slots through viewSlot, which turns unusable ones into null.
 */
#include "picture/picture_root.h"

#include <new>

#include "picture/element_lists.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_types.h"
#include "picture/library_roots.h"

namespace {

const char WHERE_CONSTRUCTOR[] = "PICTURE_ROOT::PICTURE_ROOT( )";

PERS_TYPE_REGISTRAR registrar(PICTURE_ROOT_TYPE, buildPersObject<PICTURE_ROOT>);

// The objects a root owns go in this order; slot 4 belongs to the list of
// slot 2 and slot 5 is not the root's.
constexpr int32_t DESTRUCTION_ORDER[] = {18, 17, 16, 15, 14, 12, 13, 10, 9, 8, 7, 6, 11, 3, 2, 19, 1};

} // namespace

PICTURE_ROOT::PICTURE_ROOT(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    if (file != nullptr) {
        upgradeLevel(type, PICTURE_ROOT_BODY, PICTURE_ROOT_SLOTS);
        return;
    }
    struct NEW_PART {
        int32_t slot;
        PERS_OBJECT *(*make)();
    };
    const NEW_PART parts[] = {
        {1, [] { return static_cast<PERS_OBJECT *>(new (std::nothrow) PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs())); }},
        {7, [] { return static_cast<PERS_OBJECT *>(new (std::nothrow) LENS_REF_LIB(LENS_REF_LIB::newArgs())); }},
        {13, [] { return static_cast<PERS_OBJECT *>(new (std::nothrow) COLOR_ELEMENT_LIST(COLOR_ELEMENT_LIST::newArgs())); }},
    };
    for (const NEW_PART &part : parts) {
        PERS_OBJECT *made = part.make();
        if (made == nullptr)
            reportOutOfMemory(WHERE_CONSTRUCTOR);
        // An error can be pending with made non-null and not yet in a slot, so it is deleted
        // separately from the stored parts. If slot 13 fails, slots 1 and 7 are emptied again.
        if (errorPending()) {
            // A root that cannot be made whole holds nothing.
            NESTED_LEVEL cleanup;
            delete made;
            for (const NEW_PART &done : parts) {
                delete viewRef(done.slot);
                setRef(done.slot, nullptr);
            }
            return;
        }
        setRef(part.slot, made);
    }
}

PICTURE_ROOT::~PICTURE_ROOT()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    for (int32_t slot : DESTRUCTION_ORDER) {
        // A root with fewer slots than the current layout skips the ones it lacks.
        if (slot > refCount)
            continue;
        PERS_OBJECT *object = viewRef(slot);
        // Cleared before the delete, so the root holds no pointer to an object being destroyed.
        setRef(slot, nullptr);
        if (isPersObjectRef(object))
            delete object;
    }
}

PERS_OBJECT *PICTURE_ROOT::viewSlot(int32_t slot) const
{
    // With refCount 16, asking for slot 17 gives null instead of reading past the slots.
    PERS_OBJECT *object = slot <= refCount ? viewRef(slot) : nullptr;
    return isPersObjectRef(object) ? object : nullptr;
}

void PICTURE_ROOT::viewSnapshotList(PERS_LINKED_LIST **list_ptr) const
{
    *list_ptr = dynamic_cast<PERS_LINKED_LIST *>(viewSlot(17));
}
