// IMAGE_CLIP: a clip of pixels, the entry of an image-clip library.  It
// keeps the box of its store and, in slot 1, the store itself (a raster
// file in the manager's object file), null until one is made.
//
// Stored record (type 219, 84 bytes): the store's box at 4 (top, left,
// right, bottom; (0, 0, -1, -1) until a store is made), 64 unused bytes.
#pragma once

#include <cstdint>

#include "foundation/pers_object.h"
#include "foundation/types.h"
#include "foundation/bbox.h"
#include "foundation/float_bbox.h"

class OP_RASTER_MGR;
class PICTURE;
class PIX_STORE;

constexpr int32_t IMAGE_CLIP_TYPE = 219;

class IMAGE_CLIP : public PERS_OBJECT {
public:
    explicit IMAGE_CLIP(const ImplConstr &args);
    // Frees the clip's store.
    ~IMAGE_CLIP() override;
    static ImplConstr newArgs() { return newPersArgs(IMAGE_CLIP_TYPE, 84, 8); }

    // Makes the clip's store for the box (sides rounded up to whole pixels)
    // in the manager's file.
    void create(const FLOAT_BBOX &store_bbox, Otype pix_type, OP_RASTER_MGR *op_raster_mgr_ptr);
    // Replaces the clip's store by a copy of the source's valid part (its
    // whole box when the valid box is empty); channels -1 and -1 copy whole
    // pixels, a destination channel of 0 or more makes a grey clip.
    void createFrom(PIX_STORE *source, OP_RASTER_MGR *mgr, int32_t source_channel, int32_t dest_channel);
    // createFrom the other clip's store, opened for the copy.
    void copyFrom(IMAGE_CLIP *other, OP_RASTER_MGR *mgr, int32_t source_channel, int32_t dest_channel);

    // A new picture of the session's scratch picture directory made from
    // the clip's store under a fresh "pic_" name; null when the clip has
    // no store.
    void createPicture(PICTURE **picture_ptr);

    PIX_STORE *viewStore() const;
    void viewBBox(BBOX &box) const;

private:
    void dropStore();
};
