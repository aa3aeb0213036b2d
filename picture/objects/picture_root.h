// The root object of picture files and operation-list files.
//
// A root made new makes the objects it owns: the file's layout table in
// slot 1 (so that the table is the first object loaded with the root), the
// list of op-layer lists (2) holding one op-layer list, the recorded
// operation list (3), the selection (6), the lens reference library (7),
// the groups (8), the second selection (9), the
// selected lenses (10), the graph lines (12), the colour list (13), a
// plain list (16) and the snapshot list (17); the op-layer list holds a
// first op layer, which is the current one (slot 4).  Its body keeps the picture's
// size, the changed and region-layer areas and the overlay flag (bit 0 of
// the word at body offset 100).  A root read back opens room for the fields
// and slots its file's layout is missing.
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/pers_object.h"
#include "foundation/snapshot_root.h"

// The container sub-files of a picture file; the root and the objects it
// owns live in the last.
constexpr int32_t PICTURE_RASTER_SUBFILE = 1;
constexpr int32_t PICTURE_WORK_SUBFILE = 2;
constexpr int32_t PICTURE_STORE_SUBFILE = 3;

class PERS_LINKED_LIST;
class OP_LAYER;
class OP_LAYER_LIST;
class GRAPHIC_LIST;
class GROUP_LIST;
class LENS_LIST;
class REGION;
class SELECTION;
class SNAPSHOT_LIST;
class COMPRESSED_RASTER;
class GEOM_COMP;

constexpr int32_t PICTURE_ROOT_TYPE = 2;
constexpr int32_t PICTURE_ROOT_BODY = 116;
constexpr int32_t PICTURE_ROOT_SLOTS = 19;

// Body offsets of the root's fields.
constexpr int32_t PICTURE_ROOT_SHAPE_BOX = 4;
constexpr int32_t PICTURE_ROOT_CHANGED_AREA = 20;
constexpr int32_t PICTURE_ROOT_FLOATING_POSITION = 36;
constexpr int32_t PICTURE_ROOT_REMOVED_REGION_AREA = 40;
constexpr int32_t PICTURE_ROOT_ADDED_REGION_AREA = 56;
constexpr int32_t PICTURE_ROOT_WIDTH = 92;
constexpr int32_t PICTURE_ROOT_HEIGHT = 94;
constexpr int32_t PICTURE_ROOT_FLAGS = 100;

class PICTURE_ROOT : public PERS_OBJECT, public SNAPSHOT_ROOT {
public:
    static ImplConstr newArgs() { return newPersArgs(PICTURE_ROOT_TYPE, PICTURE_ROOT_BODY, 4 * (PICTURE_ROOT_SLOTS + 1)); }

    explicit PICTURE_ROOT(const ImplConstr &args);
    ~PICTURE_ROOT() override;

    // The list of snapshots (slot 17), null when there is none.
    void viewSnapshotList(PERS_LINKED_LIST **list_ptr) const override;
    // The objects of slots 1 (layout table), 7 (lens reference library)
    // and 13 (colour list), null when absent.
    PERS_OBJECT *viewLayoutTableRef() const { return viewSlot(1); }
    PERS_OBJECT *viewLensRefLib() const { return viewSlot(7); }
    PERS_OBJECT *viewColorList() const { return viewSlot(13); }

    // The last op-layer list of slot 2, null when there is none.  A slot or
    // member of another kind (a damaged file) is reported and gives null;
    // so do the other typed views.
    void viewCurrOpLayerList(OP_LAYER_LIST **list_ptr) const;
    // The current op layer (slot 4), into which new graphics go; it belongs
    // to its op-layer list, not to the root.
    PERS_OBJECT *viewCurrOpLayer() const { return viewSlot(4); }
    void viewCurrOpLayer(OP_LAYER **layer_ptr) const;
    void setCurrOpLayer(OP_LAYER *layer);
    // The recorded operation list (slot 3).
    void viewOpList(PERS_LINKED_LIST **list_ptr) const;
    void viewGroupList(GROUP_LIST **list_ptr) const;
    // The graphics changed while redraw is suspended (slot 11), listed by
    // reference, so that a picture saved meanwhile reopens with them.  A
    // root without one answers null, or makes it when `make` is set.
    void viewPendingGraphicList(GRAPHIC_LIST **list_ptr, Boolean make);
    void viewSelectedLensList(LENS_LIST **list_ptr) const;
    void viewTypedSnapshotList(SNAPSHOT_LIST **list_ptr) const;
    // The picture's selection (slot 6, notifying) and its second selection
    // (slot 9, silent).
    void viewSelection(SELECTION **selection_ptr) const;
    void viewSecondSelection(SELECTION **selection_ptr) const;
    // The thumbnail (slot 18); the setter keeps the pointer it is given and
    // destroys nothing.
    void viewThumbnail(COMPRESSED_RASTER **raster_ptr) const;
    // The frame shape (slot 5): the rectangle covering the picture.  The
    // root does not own it; the setter keeps the pointer it is given.
    void viewFrameShape(GEOM_COMP **shape_ptr) const;
    void setFrameShape(GEOM_COMP *shape);
    void setThumbnail(COMPRESSED_RASTER *raster);
    // No operation sets a display colour object, so there is no array.
    const void *viewDisplayColorArray() const { return nullptr; }

    void viewDimensions(int16_t *width_ptr, int16_t *height_ptr) const;
    // Width and height are kept as 16-bit values; the current op layer's
    // bounds become (0, 0, width - 1, height - 1) of those values.
    void setDimensions(int32_t width, int32_t height);
    void viewBox(int32_t offset, BBOX &box) const;
    void setBox(int32_t offset, const BBOX &box);

    // The registered stencil region (slot 19), null until one is set.
    void viewStencilRegion(REGION **region_ptr) const;
    // Keeps a copy of the region in place of the one held before; when the
    // copy fails the error stands and the root holds no stencil region.
    void setStencilRegion(REGION *region);

    // Run-time only: whether the region layer's alpha is out of date.
    Boolean isRegionLayerStale() const { return regionLayerStale; }
    void setRegionLayerStale(Boolean stale) { regionLayerStale = stale; }

private:
    PERS_OBJECT *viewSlot(int32_t slot) const;
    template <class T> void viewTyped(int32_t slot, T **typed_ptr, const char *where) const;
    void makeOwnedObjects();

    Boolean regionLayerStale = TRUE;
};
