// LOW_RES_RASTER_OP: the base of the raster lens operations made on an
// offline working copy (a picture reduced by a whole-number factor).  Such
// an op holds pixels taken from the reduced picture; carried over to the
// full-resolution picture it must not be blown up from them.  So beside
// what a RASTER_OP keeps it records what rebuilds it at full resolution:
// the graphics beneath it, every transform applied to it since it was
// made (as MOVE_OP, SCALE_OP, SHEAR_OP, ROTATE_OP and FLIP_OP records),
// its own shape, its source offset and, optionally, a full-resolution
// source store of its own.  Scaled up (`scaleAt`), it builds the ordinary
// op of its kind from full-resolution pixels (`_remap`, the subclass's),
// replays the recorded transforms on it and hands it back as replacement.
//
// It lives here rather than beside RASTER_OP because the transform records
// are this folder's operations.
//
// Stored level: layout entry 298, body to byte 272, slots 9 to 12 (an
// older, shorter record is widened with zeros and null slots).
//   256  source offset (16-bit tag, 2 pad, 32-bit x, 32-bit y): from a
//        destination point to the source point it copies from
//   268  graphics owned (byte): 1 when slot 9 holds copies of its own
//   269  own source (byte): 1 when slot 12 holds a full-resolution store
//   270  2 bytes padding
// Slots: 9 the graphics beneath (a GRAPHIC_LIST: the picture's own while
// the op is acquired or performed, the op's own list on a recorded copy),
// 10 the transform record (a BRED_OP_LIST, always owned), 11 the op's own
// shape, 12 its own source store.  The ownership byte of the raster ops
// (the recorded flag, body byte 40) decides whether slot 9 is the op's to
// delete; slots 10 to 12 are always its own.
#pragma once

#include <cstdint>
#include <new>

#include "foundation/error_slots.h"
#include "paint/raster_op.h"

class BRED_OP_LIST;
class GRAPHIC_LIST;
class PICTURE;
class PIX_STORE;
class TRANSFORM_OP;

constexpr int32_t LOW_RES_RASTER_OP_LEVEL_TYPE = 298;
constexpr int32_t LOW_RES_RASTER_OP_BODY_END = 272;
constexpr int32_t LOW_RES_RASTER_OP_REF_SLOTS = 12;
constexpr int32_t LOW_RES_RASTER_OP_REF_BYTES = 4 * (LOW_RES_RASTER_OP_REF_SLOTS + 1);

namespace low_res_offsets {
constexpr int32_t LR_SOURCE_OFFSET = 256;
constexpr int32_t LR_GRAPHICS_OWNED = 268;
constexpr int32_t LR_OWN_SOURCE = 269;
} // namespace low_res_offsets

namespace low_res_slots {
constexpr int32_t LR_GRAPHICS_SLOT = 9;
constexpr int32_t LR_TRANSFORMS_SLOT = 10;
constexpr int32_t LR_SHAPE_SLOT = 11;
constexpr int32_t LR_SOURCE_SLOT = 12;
} // namespace low_res_slots

// The picture being edited, as the operation host (the session) knows it.
PICTURE *lowResCurrentPicture();

// Whether two boxes meet: the larger top at most the smaller bottom and the
// larger left at most the smaller right.
bool lowResBoxesMeet(const BBOX &a, const BBOX &b);

class LOW_RES_RASTER_OP : public RASTER_OP {
public:
    ~LOW_RES_RASTER_OP() override;

    Boolean isLowResOp() override { return TRUE; }

    // ---- Record
    LONG_POINT viewSourceOffset() const;
    void setSourceOffset(const LONG_POINT &offset);
    Boolean areGraphicsOwned() const;
    Boolean hasOwnSource() const;
    GRAPHIC_LIST *viewGraphics() const;
    BRED_OP_LIST *viewTransformRecord() const;
    // The recorded transforms, oldest first.
    int32_t viewTransformCount() const;
    TRANSFORM_OP *viewTransformAt(int32_t index) const;
    GEOM_COMP *viewOwnShape() const;
    // The op takes the shape (deleting one it held).
    void setOwnShape(GEOM_COMP *shape);
    PIX_STORE *viewOwnSource() const;
    // The op takes the store as its own full-resolution source and sets the
    // own-source byte; null drops it and clears the byte.
    void setOwnSource(PIX_STORE *store);
    // The picture whose graphic list slot 9 shows now (not stored).
    PICTURE *viewRememberedPicture() const { return rememberedPicture; }
    // Points slot 9 at the picture's graphic list and remembers the picture.
    void takeGraphicsOf(PICTURE *picture);

    // ---- Transforms: applied and recorded.  A move keeps whole pixels,
    // truncated toward zero, so that the record and the op agree.
    void moveBy(float dx, float dy) override;
    void scale(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void shear(float x_factor, float y_factor, const LONG_POINT &anchor) override;
    void rotate(float angle, const LONG_POINT &anchor) override;
    void flip(float angle, const LONG_POINT &anchor) override;
    // Refused: -3, nothing changes.
    void bilinear(const LONG_POINT &a, const LONG_POINT &b, const LONG_POINT &c, const LONG_POINT &d) override;
    using RASTER_OP::flip;
    using RASTER_OP::moveBy;
    using RASTER_OP::rotate;
    using RASTER_OP::scale;
    using RASTER_OP::shear;

    // ---- Full resolution
    // Scales what the op records by the factors about the anchor and hands
    // back the full-resolution op as the replacement (the caller puts it in
    // the op's place and deletes the op).  Any failure leaves the error
    // pending and no replacement.
    void scaleAt(PICTURE *picture, OP_RASTER_MGR *mgr, const BBOX &box, float x_factor, float y_factor,
                 const LONG_POINT &anchor, BRED_OP **replacement_ptr) override;
    // Builds the full-resolution op: from the own source when the op has
    // one, otherwise from the graphics beneath replayed at full resolution
    // over the box (low-resolution ops among them remapped first); then
    // replays the recorded transforms on it.  Without graphics to render
    // from (a released op never recorded) it is refused (-3).
    void remapToFullResolution(PICTURE *picture, const BBOX &box, OP_RASTER_MGR *mgr, BRED_OP **result_ptr);
    // The subclass's builders; the base has none (-3).
    virtual void _remap(PICTURE *picture, BRED_OP **result_ptr);
    virtual void _remap(PICTURE *picture, PIX_STORE *store, BRED_OP **result_ptr);

    // The part of duplicating this level adds (after RASTER_OP's copy).
    void _copyTo(BRED_OP *other) override;

    void _acqData() override;
    void _releaseData() override;
    void _perform() override;

protected:
    explicit LOW_RES_RASTER_OP(const ImplConstr &args);

    // The full-resolution op of kind FULL that a remap hands back: it keeps
    // a copy of the raster and this op's opacity, colour, shape and
    // interpreter, and its raster's box starts at `corner` at the raster's
    // size, so that the transforms replayed on it resample from there.
    // Null on failure, with the error pending.
    template <class FULL>
    FULL *newFullOp(OP_RASTER_MGR *mgr, PIX_STORE *raster, const LONG_POINT &corner, const char *where)
    {
        FULL *full = new (std::nothrow) FULL(FULL::newArgs());
        if (full == nullptr) {
            reportOutOfMemory(where);
            return nullptr;
        }
        return static_cast<FULL *>(setUpFullOp(full, mgr, raster, corner));
    }
    // The full-resolution op of kind FULL cut from the op's own source,
    // placed at its op box; -3 without an own source.
    template <class FULL> void remapOwnSource(BRED_OP **result_ptr, const char *where)
    {
        if (result_ptr == nullptr || viewOwnSource() == nullptr) {
            reportInvalidInvocation(where);
            return;
        }
        *result_ptr = nullptr;
        const LONG_POINT corner = viewOwnOpBoxCorner();
        if (!errorPending()) *result_ptr = newFullOp<FULL>(viewOpRasterMgr(), viewOwnSource(), corner, where);
    }
    // Sets the full op up as newFullOp says; on failure deletes it and
    // gives null.
    RASTER_OP *setUpFullOp(RASTER_OP *full, OP_RASTER_MGR *mgr, PIX_STORE *raster, const LONG_POINT &corner);
    // The corner of the op box the interpreter gives this op's own shape
    // (the shape's own corner without an interpreter).
    LONG_POINT viewOwnOpBoxCorner();

private:
    // Makes the transform, sets it up, applies it to this op and appends
    // it to the record; on failure it is deleted and the record unchanged.
    template <class OP, class SETUP, class APPLY>
    void recordTransform(const char *where, SETUP setup, APPLY apply);
    void remapBeneath(PICTURE *picture, const BBOX &box, OP_RASTER_MGR *mgr);
    void replayTransformsOn(BRED_OP *op);
    void dropGraphics();

    PICTURE *rememberedPicture = nullptr;
    // Slot 9 shows the picture's list, which is never the op's to delete.
    bool borrowedGraphics = false;
    // The picture whose list the op let go when it was released (not
    // stored, never dereferenced unless it is the picture being edited):
    // the editor records a performed command after that.
    PICTURE *performedPicture = nullptr;
};
