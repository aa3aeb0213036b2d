// REPLAY_PICTURE: what graphics and op layers need of the picture they
// replay onto and spread damage through.  The picture implements it; the
// names and forms are the picture's own, so its members (isInFastMode of
// the render layer, viewFastZoomFactor, viewBBox, viewReplayBBox) override
// these as they are.  A picture
// that does not (yet) implement it is found by replayPictureOf as null, and
// the callers then work as if there were no picture: no top store, no fast
// mode, empty replay boxes.
//
// Boxes are in picture coordinates; an empty box is (0, 0, -1, -1).
#pragma once

#include <cstdint>

#include "foundation/bbox.h"
#include "foundation/types.h"

class BRED_OP;
class GRAPHIC;
class OP_LAYER;
class PICTURE;
class PIX_STORE;

class REPLAY_PICTURE {
public:
    // The store the replay writes: the replay target, the store on top of
    // the current op layer, or the work store.
    virtual void viewTopPixStore(PIX_STORE **store_ptr) = 0;
    // The picture's current pixel store; none in a picture without stores.
    virtual void viewCurrPixStore(PIX_STORE **store_ptr) { *store_ptr = nullptr; }
    // The picture's box (its work store's box).
    virtual void viewBBox(BBOX *box_ptr) = 0;
    // Whether the picture works in fast mode, and its reduction factor (0
    // outside fast mode).
    virtual Boolean isInFastMode() = 0;
    virtual int32_t viewFastZoomFactor() const = 0;
    // The area replay covers, and the first and second box given to the
    // last replay.
    virtual void viewReplayBBox(BBOX *box_ptr) const = 0;
    virtual void viewReplayRoiBBox(BBOX *box_ptr) = 0;
    virtual void viewReplayClipBBox(BBOX *box_ptr) = 0;
    // Whether the picture's display updates are suspended.
    virtual Boolean isSuspended() = 0;
    // The 0-based position of the layer (null: the current one) in the
    // current op-layer list, -1 when it is not there.
    virtual int32_t viewOpLayerOrdinal(OP_LAYER *layer) = 0;
    // The union of the op boxes of every layer of the current list.
    virtual void viewOpLayersBBox(BBOX &box) = 0;
    // Replays the layer's graphics into its store over its replay boxes.
    virtual void replayOpLayer(OP_LAYER *layer) = 0;
    // Notes that the graphic changed within the box from the op on (null:
    // the whole graphic) and hands back the area to copy and the area to
    // replay and redraw.  A picture that spreads no damage answers the box
    // itself for both.
    virtual void replayFromEdit(GRAPHIC *graphic, BRED_OP *first_op, const BBOX &box, BBOX *roi_ptr,
                                BBOX *clip_ptr, Boolean keep_replay_box)
    {
        *roi_ptr = box;
        *clip_ptr = box;
    }
    // Re-renders and redraws an area (collects it while suspended); nothing
    // in a picture that does not redraw.
    virtual void noteDamage(const BBOX &damage, const BBOX &replay) {}

protected:
    REPLAY_PICTURE() = default;
    virtual ~REPLAY_PICTURE() = default;
};

// The picture seen through REPLAY_PICTURE, null when it is null or does not
// implement it (defined with PICTURE, in picture/picture/picture.cpp: the
// objects know the picture by name only).
REPLAY_PICTURE *replayPictureOf(PICTURE *picture);
// The session's current picture seen the same way; null without one.
REPLAY_PICTURE *currentReplayPicture();
