/*
 * Builds, reads and tears down the object that holds a picture's parts in numbered reference slots
 * and its plain fields at fixed body offsets. A root without a file makes its parts at once, while
 * one with a file only has its layout brought up to the present size. The typed views go through
 * one checked lookup, so an absent part gives null and a part of the wrong kind is reported. The
 * slot numbers in the making table, the destruction order and the views must agree: a new owned
 * slot has to be added to each of them.
 */
#include "picture/objects/picture_root.h"

#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "geometry/graph_line.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/objects/snapshot.h"
#include "pixels/compressed_raster.h"

namespace {

const char WHERE_PICTURE_ROOT_CONSTRUCTOR[] = "PICTURE_ROOT::PICTURE_ROOT( )";

PERS_TYPE_REGISTRAR pictureRootRegistrar(PICTURE_ROOT_TYPE, buildPersObject<PICTURE_ROOT>);

// The objects a root owns go in this order; slot 4 belongs to the list of
// slot 2 and slot 5 is not the root's.
constexpr int32_t DESTRUCTION_ORDER[] = {18, 17, 16, 15, 14, 12, 13, 10, 9, 8, 7, 6, 11, 3, 2, 19, 1};

// Gives null when memory runs out; makeOwnedObjects turns that into an error.
template <class T> PERS_OBJECT *makeNew() { return new (std::nothrow) T(T::newArgs()); }

// The first selection tells the session of its changes, the second not.
template <Boolean NOTIFY> PERS_OBJECT *makeSelection()
{
    return new (std::nothrow) SELECTION(NOTIFY, SELECTION::newArgs());
}

// The recorded operation list (the editor's class), the lens reference
// library and the colour list (the libraries' classes) belong to layers
// above the objects: they are built through the type registry.
template <int32_t TYPE, int32_t BODY, int32_t REFS> PERS_OBJECT *makeRegistered()
{
    // The builder must be registered before a new root is made. Without it the error raised here
    // makes makeOwnedObjects undo the whole root.
    PERS_BUILDER builder = viewPersBuilder(TYPE);
    if (builder == nullptr) {
        reportError(-5200, "Object type not known", WHERE_PICTURE_ROOT_CONSTRUCTOR);
        return nullptr;
    }
    return builder(newPersArgs(TYPE, BODY, REFS));
}

} // namespace

PICTURE_ROOT::PICTURE_ROOT(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // The parts of a root read back come from its file, so it must return before makeOwnedObjects,
    // which would put new ones in their slots.
    if (file != nullptr) {
        upgradeLevel(type, PICTURE_ROOT_BODY, PICTURE_ROOT_SLOTS);
        return;
    }
    // Zero bytes would read as a one-pixel box at (0, 0): nothing has
    // changed yet and the region layer has nothing to redo.
    for (const int32_t offset : {PICTURE_ROOT_CHANGED_AREA, PICTURE_ROOT_REMOVED_REGION_AREA,
                                 PICTURE_ROOT_ADDED_REGION_AREA})
        setBox(offset, BBOX());
    makeOwnedObjects();
}

// Makes the parts one by one and stores each in its slot only when no error is pending. The first
// failure undoes the parts made before it and ends the loop, leaving the error for the caller.
void PICTURE_ROOT::makeOwnedObjects()
{
    struct NEW_PART {
        int32_t slot;
        PERS_OBJECT *(*make)();
    };
    // In the order they are made; the op list goes last.
    const NEW_PART parts[] = {
        {1, makeNew<PERS_OBJECT_TABLE>},
        {2, makeNew<LIST_OF_OP_LAYER_LIST>},
        {6, makeSelection<TRUE>},
        {7, makeRegistered<95, 4, 8>},
        {8, makeNew<GROUP_LIST>},
        {9, makeSelection<FALSE>},
        {10, makeNew<LENS_LIST>},
        {12, makeNew<GRAPH_LINE_LIST>},
        {13, makeRegistered<72, 8, 12>},
        {16, makeNew<PERS_OBJECT_LIST>},
        {17, makeNew<SNAPSHOT_LIST>},
        {3, makeRegistered<10, 8, 12>},
    };
    // Declared outside the loop because a later part may fail, and the undo must still be able to
    // delete this list.
    OP_LAYER_LIST *layers = nullptr;
    for (const NEW_PART &part : parts) {
        PERS_OBJECT *made = errorPending() ? nullptr : part.make();
        if (made == nullptr && !errorPending())
            reportOutOfMemory(WHERE_PICTURE_ROOT_CONSTRUCTOR);
        // Slot 2 brings two more objects: an op-layer list goes into the list of versions, and a
        // first layer into that op-layer list. The same layer becomes the current one in slot 4,
        // so the views of the current list and layer agree from the start.
        if (!errorPending() && part.slot == 2) {
            layers = new (std::nothrow) OP_LAYER_LIST(OP_LAYER_LIST::newArgs());
            if (layers == nullptr)
                reportOutOfMemory(WHERE_PICTURE_ROOT_CONSTRUCTOR);
            else if (!errorPending())
                static_cast<LIST_OF_OP_LAYER_LIST *>(made)->addAtEnd(layers);
            OP_LAYER *layer = errorPending() ? nullptr : new (std::nothrow) OP_LAYER(OP_LAYER::newArgs());
            if (layer == nullptr && !errorPending())
                reportOutOfMemory(WHERE_PICTURE_ROOT_CONSTRUCTOR);
            if (layer != nullptr && !errorPending())
                layers->addAtEnd(layer);
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                delete layer;
            } else {
                setRef(4, layer);
            }
        }
        if (errorPending()) {
            // A root that cannot be made whole holds nothing.
            NESTED_LEVEL cleanup;
            // The list of versions is emptied before it is deleted, because its member is deleted
            // on its own below. While slot 2 is being made that list is still in `made`; when a
            // later part fails it is already in the slot.
            if (made != nullptr && part.slot == 2)
                static_cast<LIST_OF_OP_LAYER_LIST *>(made)->removeAll();
            delete made;
            if (PERS_OBJECT *versions = viewSlot(2))
                static_cast<LIST_OF_OP_LAYER_LIST *>(versions)->removeAll();
            setRef(4, nullptr);
            delete layers;
            layers = nullptr;
            // Slots of parts not reached yet are null, and deleting null does nothing, so the
            // whole table can be run through.
            for (const NEW_PART &done : parts) {
                delete viewSlot(done.slot);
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
        // A root with fewer slots than the present layout has nothing at the higher numbers.
        if (slot > refCount)
            continue;
        PERS_OBJECT *object = viewRef(slot);
        // The slot is cleared first, so the root never refers to an object that is being
        // destroyed.
        setRef(slot, nullptr);
        if (!isPersObjectRef(object))
            continue;
        // The op-layer lists go with their list.
        if (slot == 2) {
            // An object of another kind in slot 2 fails the cast and is deleted like the rest.
            if (PERS_LINKED_LIST *versions = dynamic_cast<PERS_LINKED_LIST *>(object)) {
                deleteOwnedList(versions, this);
                continue;
            }
        }
        delete object;
    }
}

PERS_OBJECT *PICTURE_ROOT::viewSlot(int32_t slot) const
{
    PERS_OBJECT *object = slot <= refCount ? viewRef(slot) : nullptr;
    return isPersObjectRef(object) ? object : nullptr;
}

// Null without an error means the slot is empty; null with ERR_DAMAGED_OBJECT means it holds
// another kind. Callers that must tell the two apart check for a pending error, as
// viewPendingGraphicList does.
template <class T> void PICTURE_ROOT::viewTyped(int32_t slot, T **typed_ptr, const char *where) const
{
    *typed_ptr = nullptr;
    PERS_OBJECT *object = viewSlot(slot);
    if (object == nullptr)
        return;
    *typed_ptr = dynamic_cast<T *>(object);
    if (*typed_ptr == nullptr)
        reportError(ERR_DAMAGED_OBJECT, "A picture root holds an object of another kind", where);
}

// Unlike viewTypedSnapshotList, this gives null for an object of another kind without reporting an
// error.
void PICTURE_ROOT::viewSnapshotList(PERS_LINKED_LIST **list_ptr) const
{
    *list_ptr = dynamic_cast<PERS_LINKED_LIST *>(viewSlot(17));
}

void PICTURE_ROOT::viewTypedSnapshotList(SNAPSHOT_LIST **list_ptr) const
{
    viewTyped(17, list_ptr, "PICTURE_ROOT::viewSnapshotList( )");
}

// With three versions in slot 2 the third is given; an empty list of versions gives null without
// an error of its own.
void PICTURE_ROOT::viewCurrOpLayerList(OP_LAYER_LIST **list_ptr) const
{
    CALL_GUARD guard;
    *list_ptr = nullptr;
    LIST_OF_OP_LAYER_LIST *versions = nullptr;
    viewTyped(2, &versions, "PICTURE_ROOT::viewCurrOpLayerList( )");
    if (versions == nullptr)
        return;
    OP_LAYER_LIST *last = nullptr;
    Boolean found = FALSE;
    versions->viewLast(&last, &found);
    if (found && !errorPending())
        *list_ptr = last;
}

void PICTURE_ROOT::viewOpList(PERS_LINKED_LIST **list_ptr) const
{
    viewTyped(3, list_ptr, "PICTURE_ROOT::viewOpList( )");
}

void PICTURE_ROOT::viewGroupList(GROUP_LIST **list_ptr) const
{
    viewTyped(8, list_ptr, "PICTURE_ROOT::viewGroupList( )");
}

void PICTURE_ROOT::viewPendingGraphicList(GRAPHIC_LIST **list_ptr, Boolean make)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE_ROOT::viewPendingGraphicList( )";
    viewTyped(11, list_ptr, where);
    // The error check keeps an object of another kind in slot 11 from being overwritten by a new
    // list.
    if (*list_ptr != nullptr || errorPending() || !make)
        return;
    GRAPHIC_LIST *made = new (std::nothrow) GRAPHIC_LIST(GRAPHIC_LIST::newArgs());
    if (made == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    setRef(11, made);
    *list_ptr = made;
}

void PICTURE_ROOT::viewSelectedLensList(LENS_LIST **list_ptr) const
{
    viewTyped(10, list_ptr, "PICTURE_ROOT::viewSelectedLensList( )");
}

void PICTURE_ROOT::viewSelection(SELECTION **selection_ptr) const
{
    viewTyped(6, selection_ptr, "PICTURE_ROOT::viewSelection( )");
}

void PICTURE_ROOT::viewSecondSelection(SELECTION **selection_ptr) const
{
    viewTyped(9, selection_ptr, "PICTURE_ROOT::viewSecondSelection( )");
}

void PICTURE_ROOT::viewThumbnail(COMPRESSED_RASTER **raster_ptr) const
{
    viewTyped(18, raster_ptr, "PICTURE_ROOT::viewThumbnail( )");
}

// The root's destructor deletes whatever slot 18 holds then; a raster replaced here is left to the
// caller.
void PICTURE_ROOT::setThumbnail(COMPRESSED_RASTER *raster) { setRef(18, raster); }

void PICTURE_ROOT::viewFrameShape(GEOM_COMP **shape_ptr) const
{
    viewTyped(5, shape_ptr, "PICTURE_ROOT::viewFrameShape( )");
}

void PICTURE_ROOT::setFrameShape(GEOM_COMP *shape) { setRef(5, shape); }

void PICTURE_ROOT::viewStencilRegion(REGION **region_ptr) const
{
    viewTyped(19, region_ptr, "PICTURE_ROOT::viewStencilRegion( )");
}

void PICTURE_ROOT::viewDimensions(int16_t *width_ptr, int16_t *height_ptr) const
{
    *width_ptr = int16_t(getU16(body, PICTURE_ROOT_WIDTH));
    *height_ptr = int16_t(getU16(body, PICTURE_ROOT_HEIGHT));
}

void PICTURE_ROOT::setDimensions(int32_t width, int32_t height)
{
    CALL_GUARD guard;
    const int16_t stored_width = int16_t(width);
    const int16_t stored_height = int16_t(height);
    putU16(body, PICTURE_ROOT_WIDTH, uint16_t(stored_width));
    putU16(body, PICTURE_ROOT_HEIGHT, uint16_t(stored_height));
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(&layer);
    // A size of 640 by 480 gives the layer the box (0, 0, 639, 479), as right and bottom are
    // inclusive. Without a current layer only the stored size changes.
    if (layer != nullptr)
        layer->setBounderBBox(BBOX(0, 0, int32_t(stored_width) - 1, int32_t(stored_height) - 1));
}

void PICTURE_ROOT::setCurrOpLayer(OP_LAYER *layer) { setRef(4, layer); }

void PICTURE_ROOT::viewCurrOpLayer(OP_LAYER **layer_ptr) const
{
    viewTyped(4, layer_ptr, "PICTURE_ROOT::viewCurrOpLayer( )");
}

// A box takes 16 bytes in the order top, left, right, bottom: the one at offset 20 has its right
// edge at 28. setBox must keep the same order.
void PICTURE_ROOT::viewBox(int32_t offset, BBOX &box) const
{
    box = BBOX(getInt32(body, size_t(offset)), getInt32(body, size_t(offset) + 4), getInt32(body, size_t(offset) + 8),
               getInt32(body, size_t(offset) + 12));
}

void PICTURE_ROOT::setBox(int32_t offset, const BBOX &box)
{
    putInt32(body, size_t(offset), box.top);
    putInt32(body, size_t(offset) + 4, box.left);
    putInt32(body, size_t(offset) + 8, box.right);
    putInt32(body, size_t(offset) + 12, box.bottom);
}

// The old region is deleted before the new one is copied, so the argument must not be the region
// the root holds. Null just clears the slot.
void PICTURE_ROOT::setStencilRegion(REGION *region)
{
    CALL_GUARD guard;
    PERS_OBJECT *old = viewSlot(19);
    setRef(19, nullptr);
    {
        NESTED_LEVEL cleanup;
        delete old;
    }
    if (region == nullptr)
        return;
    // The copy is made through a manager over the root's own file; the manager is needed only for
    // the duplicate call.
    OP_RASTER_MGR *mgr = new (std::nothrow) OP_RASTER_MGR(file);
    if (mgr == nullptr) {
        reportOutOfMemory("PICTURE_ROOT::setStencilRegion( REGION * )");
        return;
    }
    REGION *copy = nullptr;
    region->duplicate(mgr, &copy);
    delete mgr;
    // A failed duplicate may still have left an object behind, which is deleted here while the
    // slot stays null.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return;
    }
    setRef(19, copy);
}
