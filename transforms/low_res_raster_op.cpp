/*
 * Keeps a raster operation made on a reduced offline copy in a form that can be rebuilt at full
 * resolution. While the op works it borrows the picture's graphic list, and each move, scale,
 * shear, rotation or flip is applied to the raster and noted in a transform record. Copying the op
 * turns the borrowed list into one the copy holds itself, along with a shape and perhaps a source
 * store. scaleAt then scales the record, graphics, shape and offset, and remapToFullResolution
 * builds the full op through a derived _remap before replaying the transforms on it in order.
 * borrowedGraphics and the ownership mark in the body decide who frees the graphics.
 */
#include "transforms/low_res_raster_op.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "editor/bred_list.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "picture/objects/graphic.h"
#include "picture/objects/picture_lists.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "transforms/move_op.h"
#include "transforms/rotate_op.h"
#include "transforms/scale_op.h"
#include "transforms/shear_flip_ops.h"

namespace {

using namespace low_res_offsets;
using namespace low_res_slots;

const char W_LOW_RES_CONSTRUCT[] = "LOW_RES_RASTER_OP::LOW_RES_RASTER_OP()";
const char W_LOW_RES_LOAD[] = "LOW_RES_RASTER_OP::LOW_RES_RASTER_OP( )";
const char W_LOW_RES_MOVE[] = "LOW_RES_RASTER_OP::moveBy( float, float )";
const char W_LOW_RES_SCALE[] = "LOW_RES_RASTER_OP::scale( float, float, const LONG_POINT& )";
const char W_LOW_RES_SHEAR[] = "LOW_RES_RASTER_OP::shear( float, float, const LONG_POINT& )";
const char W_LOW_RES_ROTATE[] = "LOW_RES_RASTER_OP::rotate( float, const LONG_POINT& )";
const char W_LOW_RES_FLIP[] = "LOW_RES_RASTER_OP::flip( float, const LONG_POINT& )";
const char W_LOW_RES_BILINEAR[] = "LOW_RES_RASTER_OP::bilinear( const LONG_POINT&, const LONG_POINT&, "
                                  "const LONG_POINT&, const LONG_POINT& )";
const char W_LOW_RES_REMAP_OWN[] = "LOW_RES_RASTER_OP::_remap( PICTURE *, BRED_OP ** )";
const char W_LOW_RES_REMAP_STORE[] = "LOW_RES_RASTER_OP::_remap( PICTURE *, PIX_STORE *, BRED_OP ** )";
const char W_LOW_RES_REMAP_FULL[] =
    "LOW_RES_RASTER_OP::remapToFullResolution( PICTURE *, const BBOX &, OP_RASTER_MGR *, BRED_OP ** )";
const char W_LOW_RES_COPY[] = "LOW_RES_RASTER_OP::_copyTo( LOW_RES_RASTER_OP * )";

std::vector<BRED_OP *> lowResOpsOf(PERS_LINKED_LIST *list) { return listedMembers<BRED_OP>(list); }

// An offset times a factor, truncated toward zero, in double so that large
// offsets keep every pixel, held to the 32-bit range.
int32_t lowResScaledOffset(int32_t value, float factor)
{
    // Truncation drops the fraction on both sides of zero: -7 times 1.5 is -10.5 and gives -10,
    // while 7 gives 10.
    const double v = std::trunc(double(value) * double(factor));
    // The negated comparison also catches NaN, which fails every ordered comparison. NaN gives 0,
    // and a value at or below the lower bound gives INT32_MIN, so the cast at the end sees only
    // values that fit.
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (!(v < 2147483647.0)) return INT32_MAX;
    return int32_t(v);
}

LONG_POINT lowResTruncated(const FLOAT_POINT &p)
{
    LONG_POINT at(truncatedCoordinate(p.x), truncatedCoordinate(p.y));
    at.tag = p.tag;
    return at;
}

// A transform replayed on an op that is no raster op goes through the op's
// own transforms, with the same whole-pixel anchors the raster replay uses.
void lowResReplayOnOp(TRANSFORM_OP *t, BRED_OP *op)
{
    // Raster ops have a replay of their own; the chain of casts below serves the other kinds of
    // op.
    if (auto *raster = dynamic_cast<RASTER_OP *>(op)) {
        t->replayRaster(raster);
        return;
    }
    if (t->_refuseUnsound("LOW_RES_RASTER_OP::replayTransformsOn( BRED_OP * )")) return;
    const LONG_POINT at = lowResTruncated(t->viewCentre());
    if (auto *move = dynamic_cast<MOVE_OP *>(t)) {
        const FLOAT_POINT d = move->viewDisplacement();
        op->moveBy(truncatedCoordinate(d.x), truncatedCoordinate(d.y));
    } else if (auto *scale = dynamic_cast<SCALE_OP *>(t)) {
        op->scale(scale->viewXFactor(), scale->viewYFactor(), at);
    } else if (auto *shear = dynamic_cast<SHEAR_OP *>(t)) {
        op->shear(shear->viewXFactor(), shear->viewYFactor(), at);
    } else if (auto *rotate = dynamic_cast<ROTATE_OP *>(t)) {
        op->rotate(rotate->viewAngle(), at);
    } else if (auto *flip = dynamic_cast<FLIP_OP *>(t)) {
        op->flip(flip->viewFlipAngle(), at);
    } else {
        // A transform of some other kind is reported, because skipping it would leave the rebuilt
        // op out of place with no sign of why.
        reportInvalidInvocation("LOW_RES_RASTER_OP::replayTransformsOn( BRED_OP * )");
    }
}

} // namespace

PICTURE *lowResCurrentPicture()
{
    BRED_OP_HOST *h = BRED_OP_HOST::current();
    return h != nullptr ? h->viewCurrentPicture() : nullptr;
}

// Edges count as part of a box, so boxes that share a single row or column meet: one ending at
// bottom 9 meets one starting at top 9, but not one starting at top 10. A box whose bottom lies
// above its top meets nothing.
bool lowResBoxesMeet(const BBOX &a, const BBOX &b)
{
    return std::max(a.top, b.top) <= std::min(a.bottom, b.bottom) &&
           std::max(a.left, b.left) <= std::min(a.right, b.right);
}

// ---------------------------------------------------------------------------
// Construction

LOW_RES_RASTER_OP::LOW_RES_RASTER_OP(const ImplConstr &args) : RASTER_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // Without a file the op is new and gets empty parts; with one, its parts come from the record
    // and are checked further down.
    if (file == nullptr) {
        // Slots count from 1 and the last one is included. The second bound keeps the loop inside
        // a record that was made with fewer slots, which is then refused a few lines on.
        for (int32_t slot = LR_GRAPHICS_SLOT; slot <= LOW_RES_RASTER_OP_REF_SLOTS && slot <= refCount; ++slot)
            setRef(slot, nullptr);
        std::fill(body + RASTER_OP_BODY_END, body + LOW_RES_RASTER_OP_BODY_END, 0);
        if (refCount < LOW_RES_RASTER_OP_REF_SLOTS) {
            reportInvalidInvocation(W_LOW_RES_CONSTRUCT);
            return;
        }
        // A new op gets its empty transform record at once, because _copyTo refuses a target that
        // has none.
        auto *record = new (std::nothrow) BRED_OP_LIST(BRED_OP_LIST::newArgs());
        if (record == nullptr) {
            reportOutOfMemory(W_LOW_RES_CONSTRUCT);
            return;
        }
        setRef(LR_TRANSFORMS_SLOT, record);
        return;
    }
    upgradeLevel(LOW_RES_RASTER_OP_LEVEL_TYPE, LOW_RES_RASTER_OP_BODY_END, LOW_RES_RASTER_OP_REF_SLOTS);
    if (errorPending()) return;
    const char *problem = nullptr;
    // The size test has to come first: the tests after it read marks and slots at fixed places
    // that a shorter record would not have. The chain stops at the first problem, so one error is
    // reported and the object is marked broken.
    if (storedBodyLength + 4 < LOW_RES_RASTER_OP_BODY_END || refCount < LOW_RES_RASTER_OP_REF_SLOTS)
        problem = "A low-resolution raster operation is too small for its kind";
    else if (body[LR_GRAPHICS_OWNED] > 1 || body[LR_OWN_SOURCE] > 1)
        problem = "A low-resolution raster operation's ownership mark is neither on nor off";
    else if (!slotHoldsKind<GRAPHIC_LIST>(this, LR_GRAPHICS_SLOT) ||
             !slotHoldsKind<BRED_OP_LIST>(this, LR_TRANSFORMS_SLOT) ||
             !slotHoldsKind<GEOM_COMP>(this, LR_SHAPE_SLOT) || !slotHoldsKind<PIX_STORE>(this, LR_SOURCE_SLOT))
        problem = "A low-resolution raster operation refers to a part of the wrong kind";
    else if (body[LR_OWN_SOURCE] == 1 && !isPersObjectRef(viewRef(LR_SOURCE_SLOT)))
        problem = "A low-resolution raster operation claims a source store it does not hold";
    if (problem != nullptr) {
        reportError(ERR_DAMAGED_OBJECT, problem, W_LOW_RES_LOAD);
        markBroken();
    }
}

LOW_RES_RASTER_OP::~LOW_RES_RASTER_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (refs == nullptr || refCount < LOW_RES_RASTER_OP_REF_SLOTS) return;
    // When the op is unloaded with its file, the parts are not deleted here; their slots are still
    // cleared below.
    if (!isUnloading()) {
        // An op that is not a recorded copy, or one that holds the picture's list, must leave the
        // graphics alone. For those the loop at the end just empties the slot.
        if (isRecorded() && !borrowedGraphics) dropGraphics();
        if (auto *record = slotPart<BRED_OP_LIST>(LR_TRANSFORMS_SLOT)) deleteOwnedList(record, this);
        delete slotPart<GEOM_COMP>(LR_SHAPE_SLOT);
        delete slotPart<PIX_STORE>(LR_SOURCE_SLOT);
    }
    for (int32_t slot = LR_GRAPHICS_SLOT; slot <= LOW_RES_RASTER_OP_REF_SLOTS; ++slot) setRef(slot, nullptr);
}

void LOW_RES_RASTER_OP::dropGraphics()
{
    auto *graphics = slotPart<GRAPHIC_LIST>(LR_GRAPHICS_SLOT);
    // A borrowed list still belongs to the picture, so letting go of it means clearing the slot
    // and the flag, never deleting.
    if (graphics == nullptr || borrowedGraphics) {
        setRef(LR_GRAPHICS_SLOT, nullptr);
        borrowedGraphics = false;
        return;
    }
    // The mark tells whether the members go with the list. It is 1 when _copyTo duplicated the
    // graphics for this op; with 0 they may be shared with the op this one was copied from, so
    // only the list itself is deleted.
    if (body[LR_GRAPHICS_OWNED] == 1)
        deleteOwnedList(graphics, this);
    else
        delete graphics;
    setRef(LR_GRAPHICS_SLOT, nullptr);
}

// ---------------------------------------------------------------------------
// Record

LONG_POINT LOW_RES_RASTER_OP::viewSourceOffset() const
{
    // The offset is stored as a 16-bit tag, then x four bytes and y eight bytes from the start.
    // setSourceOffset must keep to the same layout.
    LONG_POINT p(getInt32(body, LR_SOURCE_OFFSET + 4), getInt32(body, LR_SOURCE_OFFSET + 8));
    p.tag = getInt16(body, LR_SOURCE_OFFSET);
    return p;
}

void LOW_RES_RASTER_OP::setSourceOffset(const LONG_POINT &offset)
{
    putInt16(body, LR_SOURCE_OFFSET, offset.tag);
    putInt32(body, LR_SOURCE_OFFSET + 4, offset.x);
    putInt32(body, LR_SOURCE_OFFSET + 8, offset.y);
}

Boolean LOW_RES_RASTER_OP::areGraphicsOwned() const { return body[LR_GRAPHICS_OWNED] != 0 ? TRUE : FALSE; }
Boolean LOW_RES_RASTER_OP::hasOwnSource() const { return body[LR_OWN_SOURCE] != 0 ? TRUE : FALSE; }
GRAPHIC_LIST *LOW_RES_RASTER_OP::viewGraphics() const { return slotPart<GRAPHIC_LIST>(LR_GRAPHICS_SLOT); }
BRED_OP_LIST *LOW_RES_RASTER_OP::viewTransformRecord() const { return slotPart<BRED_OP_LIST>(LR_TRANSFORMS_SLOT); }
GEOM_COMP *LOW_RES_RASTER_OP::viewOwnShape() const { return slotPart<GEOM_COMP>(LR_SHAPE_SLOT); }
PIX_STORE *LOW_RES_RASTER_OP::viewOwnSource() const { return slotPart<PIX_STORE>(LR_SOURCE_SLOT); }

int32_t LOW_RES_RASTER_OP::viewTransformCount() const
{
    return int32_t(lowResOpsOf(viewTransformRecord()).size());
}

TRANSFORM_OP *LOW_RES_RASTER_OP::viewTransformAt(int32_t index) const
{
    const std::vector<BRED_OP *> ops = lowResOpsOf(viewTransformRecord());
    // Null means either an index out of range or a member that is no TRANSFORM_OP, so a loop over
    // the record should end by viewTransformCount and not by the first null.
    if (index < 0 || size_t(index) >= ops.size()) return nullptr;
    return dynamic_cast<TRANSFORM_OP *>(ops[size_t(index)]);
}

void LOW_RES_RASTER_OP::setOwnShape(GEOM_COMP *shape)
{
    GEOM_COMP *old = viewOwnShape();
    // The op owns its shape, so the old one is deleted on replacement. Setting the same shape
    // again must not delete it, hence the comparison.
    if (old != nullptr && old != shape) delete old;
    setRef(LR_SHAPE_SLOT, shape);
}

void LOW_RES_RASTER_OP::setOwnSource(PIX_STORE *store)
{
    PIX_STORE *old = viewOwnSource();
    if (old != nullptr && old != store) delete old;
    setRef(LR_SOURCE_SLOT, store);
    // The mark follows the store, because remapToFullResolution chooses its path by it: with 1 it
    // builds from this store, with 0 it renders the graphics beneath.
    body[LR_OWN_SOURCE] = store != nullptr ? 1 : 0;
}

void LOW_RES_RASTER_OP::takeGraphicsOf(PICTURE *picture)
{
    if (picture == nullptr) return;
    GRAPHIC_LIST *list = nullptr;
    picture->_viewGraphicList(&list);
    if (errorPending()) return;
    // Both fields are set before the early return below, so a recorded copy also knows its
    // picture. Clearing performedPicture drops the note left by an earlier perform.
    rememberedPicture = picture;
    performedPicture = nullptr;
    // A recorded copy keeps its own list: it is what remapping renders from.
    if (isRecorded() && viewGraphics() != nullptr && !borrowedGraphics) return;
    setRef(LR_GRAPHICS_SLOT, list);
    // The flag is what keeps the destructor, dropGraphics and _releaseData from deleting a list
    // that is the picture's. A picture without a list leaves nothing borrowed.
    borrowedGraphics = list != nullptr;
}

// ---------------------------------------------------------------------------
// Transforms

template <class OP, class SETUP, class APPLY>
void LOW_RES_RASTER_OP::recordTransform(const char *where, SETUP setup, APPLY apply)
{
    // The steps run in a fixed order: fill in the new transform, apply it to the raster, then add
    // it to the record. A transform that the raster refuses is deleted without being recorded, so
    // it is not replayed later on the full-resolution op.
    CALL_GUARD guard;
    if (errorPending()) return;
    BRED_OP_LIST *record = viewTransformRecord();
    // The raw slot is tested as well as the typed view: a slot that holds something other than a
    // transform list is refused below, not overwritten.
    if (record == nullptr && refCount >= LOW_RES_RASTER_OP_REF_SLOTS && viewRef(LR_TRANSFORMS_SLOT) == nullptr) {
        // A record read from an older, shorter layout has no transform
        // record yet: it starts an empty one of its own.
        record = new (std::nothrow) BRED_OP_LIST(BRED_OP_LIST::newArgs());
        if (record == nullptr) {
            reportOutOfMemory(where);
            return;
        }
        setRef(LR_TRANSFORMS_SLOT, record);
    }
    if (record == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    auto *t = new (std::nothrow) OP();
    if (t == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (!errorPending()) setup(t);
    if (!errorPending()) apply();
    if (!errorPending()) record->addAtEnd(t);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete t;
    }
}

void LOW_RES_RASTER_OP::moveBy(float dx, float dy)
{
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        reportInvalidInvocation(W_LOW_RES_MOVE);
        return;
    }
    const int32_t x = truncatedCoordinate(dx), y = truncatedCoordinate(dy);
    // Nothing moves: nothing to record.
    if (x == 0 && y == 0) return;
    // Record and raster get the same whole-pixel step. A move by 3.8 enters both as 3, so the
    // replay starts from what was done here and not from what was asked.
    recordTransform<MOVE_OP>(
        W_LOW_RES_MOVE, [&](MOVE_OP *t) { t->setMoveTarget(x, y, TRUE); },
        [&] { RASTER_OP::moveBy(float(x), float(y)); });
}

void LOW_RES_RASTER_OP::scale(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    // A factor of zero would flatten the raster to nothing. Negative factors pass this test.
    if (!std::isfinite(x_factor) || !std::isfinite(y_factor) || x_factor == 0.0f || y_factor == 0.0f) {
        reportInvalidInvocation(W_LOW_RES_SCALE);
        return;
    }
    // The anchor is recorded as the transform's centre, because lowResReplayOnOp passes that
    // centre back as the anchor. Shear, rotate and flip below do the same.
    recordTransform<SCALE_OP>(
        W_LOW_RES_SCALE,
        [&](SCALE_OP *t) {
            t->setFactors(x_factor, y_factor);
            t->setCentre(FLOAT_POINT(anchor));
        },
        [&] { RASTER_OP::scale(x_factor, y_factor, anchor); });
}

void LOW_RES_RASTER_OP::shear(float x_factor, float y_factor, const LONG_POINT &anchor)
{
    // Unlike in scale, zero is allowed here, since it simply means no slant along that axis.
    if (!std::isfinite(x_factor) || !std::isfinite(y_factor)) {
        reportInvalidInvocation(W_LOW_RES_SHEAR);
        return;
    }
    recordTransform<SHEAR_OP>(
        W_LOW_RES_SHEAR,
        [&](SHEAR_OP *t) {
            t->setShearFactors(x_factor, y_factor);
            t->setCentre(FLOAT_POINT(anchor));
        },
        [&] { RASTER_OP::shear(x_factor, y_factor, anchor); });
}

void LOW_RES_RASTER_OP::rotate(float angle, const LONG_POINT &anchor)
{
    if (!std::isfinite(angle)) {
        reportInvalidInvocation(W_LOW_RES_ROTATE);
        return;
    }
    recordTransform<ROTATE_OP>(
        W_LOW_RES_ROTATE,
        [&](ROTATE_OP *t) {
            t->setAngle(angle);
            t->setCentre(FLOAT_POINT(anchor));
        },
        [&] { RASTER_OP::rotate(angle, anchor); });
}

void LOW_RES_RASTER_OP::flip(float angle, const LONG_POINT &anchor)
{
    if (!std::isfinite(angle)) {
        reportInvalidInvocation(W_LOW_RES_FLIP);
        return;
    }
    recordTransform<FLIP_OP>(
        W_LOW_RES_FLIP,
        [&](FLIP_OP *t) {
            t->setFlipAngle(angle);
            t->setCentre(FLOAT_POINT(anchor));
        },
        [&] { RASTER_OP::flip(angle, anchor); });
}

void LOW_RES_RASTER_OP::bilinear(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &)
{
    // The replay knows moves, scales, shears, rotations and flips, and none of them can stand for
    // a free four-corner mapping. Refusing it keeps the raster from getting a change the record
    // cannot repeat.
    reportInvalidInvocation(W_LOW_RES_BILINEAR);
}

// ---------------------------------------------------------------------------
// Acquire, perform, release

void LOW_RES_RASTER_OP::_acqData()
{
    CALL_GUARD guard;
    // The list is borrowed before the base acquires its data. With no work picture yet, _perform
    // makes up for it from the render picture.
    if (PICTURE *picture = viewWorkPicture()) takeGraphicsOf(picture);
    if (!errorPending()) RASTER_OP::_acqData();
}

void LOW_RES_RASTER_OP::_perform()
{
    CALL_GUARD guard;
    if (rememberedPicture == nullptr && !isRecorded()) takeGraphicsOf(renderPicture());
    if (!errorPending()) RASTER_OP::_perform();
}

void LOW_RES_RASTER_OP::_releaseData()
{
    // Only the picture's list is let go; a recorded copy keeps its own.
    if (borrowedGraphics) {
        setRef(LR_GRAPHICS_SLOT, nullptr);
        borrowedGraphics = false;
        // This must be noted before rememberedPicture is cleared below: _copyTo uses it to find
        // the graphics again when the op is copied after its perform.
        performedPicture = rememberedPicture;
    }
    rememberedPicture = nullptr;
    RASTER_OP::_releaseData();
}

// ---------------------------------------------------------------------------
// Full resolution

void LOW_RES_RASTER_OP::scaleAt(PICTURE *picture, OP_RASTER_MGR *mgr, const BBOX &box, float x_factor,
                                float y_factor, const LONG_POINT &anchor, BRED_OP **replacement_ptr)
{
    // Everything that remapToFullResolution reads has to be at the new scale before it is called
    // at the end, so the recorded transforms, graphics, shape, offset and interpreter are all
    // resized first. An error on the way stops the work and leaves the caller's replacement null.
    CALL_GUARD guard;
    if (replacement_ptr != nullptr) *replacement_ptr = nullptr;
    setOpRasterMgr(mgr);
    for (BRED_OP *t : lowResOpsOf(viewTransformRecord())) {
        t->scale(x_factor, y_factor, anchor);
        if (errorPending()) return;
    }
    // Shared graphics are not resized here, since they are not this op's own. Owned ones are
    // resized only where they touch the box being rebuilt.
    if (areGraphicsOwned() && viewGraphics() != nullptr) {
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(viewGraphics())) {
            BBOX affected;
            graphic->viewOpBBox(picture, affected);
            if (errorPending()) return;
            if (!lowResBoxesMeet(affected, box)) continue;
            graphic->resizeOps(x_factor, picture, mgr, box, &anchor);
            if (errorPending()) return;
        }
    }
    // With a source store of its own the op keeps its shape unscaled, so the two-argument _remap
    // gets it as it was stored. The source offset below is scaled in both cases.
    if (GEOM_COMP *shape = viewOwnShape(); shape != nullptr && !hasOwnSource()) {
        shape->scale(x_factor, y_factor, anchor);
        if (errorPending()) return;
    }
    const LONG_POINT offset = viewSourceOffset();
    // An offset of (-7, 12) scaled by 2.5 on both axes becomes (-17, 30); the tag carries no
    // distance and is copied as it is.
    LONG_POINT scaled(lowResScaledOffset(offset.x, x_factor), lowResScaledOffset(offset.y, y_factor));
    scaled.tag = offset.tag;
    setSourceOffset(scaled);
    // setUpFullOp hands this interpreter on to the full-resolution op, so it has to be resized
    // before the remapping.
    if (GEOM_INTERP *interp = viewInterp()) {
        interp->resizeBy(x_factor, y_factor);
        if (errorPending()) return;
    }
    BRED_OP *result = nullptr;
    remapToFullResolution(picture, box, mgr, &result);
    if (!errorPending() && replacement_ptr != nullptr) *replacement_ptr = result;
}

void LOW_RES_RASTER_OP::remapToFullResolution(PICTURE *picture, const BBOX &box, OP_RASTER_MGR *mgr,
                                              BRED_OP **result_ptr)
{
    CALL_GUARD guard;
    if (result_ptr == nullptr) {
        reportInvalidInvocation(W_LOW_RES_REMAP_FULL);
        return;
    }
    *result_ptr = nullptr;
    setOpRasterMgr(mgr);
    BRED_OP *result = nullptr;
    // A derived op takes part through one of the two _remap forms: the one without a store when it
    // has its own source, and the one with a store when its source must be rendered from the
    // graphics beneath.
    if (hasOwnSource()) {
        _remap(picture, &result);
    } else {
        GRAPHIC_LIST *graphics = viewGraphics();
        if (graphics == nullptr || picture == nullptr) {
            reportInvalidInvocation(W_LOW_RES_REMAP_FULL);
            return;
        }
        // Low-resolution ops among the graphics beneath must become full ones before the replay,
        // or the rendered store would hold their reduced pixels.
        remapBeneath(picture, box, mgr);
        if (errorPending()) return;
        PIX_STORE *store = nullptr;
        picture->replayOnCurrent(graphics, box, &store);
        if (!errorPending()) _remap(picture, store, &result);
    }
    // A _remap that reports no error but hands back nothing is turned into an error, because the
    // replay needs an op to work on.
    if (!errorPending() && result == nullptr) reportInvalidInvocation(W_LOW_RES_REMAP_FULL);
    // _remap builds the op as it was before its transforms; they go on last. If one fails, the
    // half-transformed op is deleted and the caller gets null.
    if (!errorPending()) replayTransformsOn(result);
    if (errorPending()) {
        if (result != nullptr) {
            NESTED_LEVEL cleanup;
            delete result;
        }
        return;
    }
    *result_ptr = result;
}

void LOW_RES_RASTER_OP::remapBeneath(PICTURE *picture, const BBOX &box, OP_RASTER_MGR *mgr)
{
    // The work is recursive: each low-resolution op found here is rebuilt by its own
    // remapToFullResolution, which may first do the same for the graphics beneath that op.
    for (GRAPHIC *graphic : listedMembers<GRAPHIC>(viewGraphics())) {
        BBOX affected;
        graphic->viewOpBBox(picture, affected);
        if (errorPending()) return;
        if (!lowResBoxesMeet(affected, box)) continue;
        PERS_LINKED_LIST *ops = graphic->viewOpList();
        // Each pass replaces at most one op and then reads the list afresh, because the copy being
        // walked still holds the op just deleted. With three low-resolution ops the loop runs four
        // times, and the last pass finds none and ends it.
        for (bool changed = true; changed && ops != nullptr;) {
            changed = false;
            for (BRED_OP *op : lowResOpsOf(ops)) {
                // The op itself may stand in a list it is walking; without the first test it would
                // remap itself without end.
                auto *low = op != this && op->isLowResOp() ? dynamic_cast<LOW_RES_RASTER_OP *>(op) : nullptr;
                if (low == nullptr) continue;
                BRED_OP *full = nullptr;
                low->remapToFullResolution(picture, box, mgr, &full);
                if (errorPending()) return;
                Boolean found = FALSE;
                // The new op takes the old one's place in the list, which keeps the painting
                // order. If the old op was not found, nobody holds the new one, so it is deleted
                // here.
                ops->replaceMember(low, full, &found);
                if (errorPending() || !found) {
                    NESTED_LEVEL cleanup;
                    delete full;
                    if (!errorPending()) reportInvalidInvocation(W_LOW_RES_REMAP_FULL);
                    return;
                }
                // The graphic's boxes were worked out with the old op, so they are dropped. The
                // old op is deleted only now that the list no longer refers to it.
                graphic->invalidateBoxes();
                delete low;
                changed = true;
                break;
            }
            if (errorPending()) return;
        }
    }
}

void LOW_RES_RASTER_OP::replayTransformsOn(BRED_OP *op)
{
    // The record is replayed from first to last, and the order matters: a move followed by a
    // rotation ends elsewhere than the rotation followed by the move. Members that are no
    // transforms are passed over.
    for (BRED_OP *member : lowResOpsOf(viewTransformRecord())) {
        auto *t = dynamic_cast<TRANSFORM_OP *>(member);
        if (t == nullptr) continue;
        lowResReplayOnOp(t, op);
        if (errorPending()) return;
    }
}

RASTER_OP *LOW_RES_RASTER_OP::setUpFullOp(RASTER_OP *full, OP_RASTER_MGR *mgr, PIX_STORE *raster,
                                          const LONG_POINT &corner)
{
    // The helper takes charge of the op it is given: on any error it deletes it and returns null,
    // so a caller must go on with the returned pointer and not delete the one it passed in.
    CALL_GUARD guard;
    float opacity = 1.0f;
    viewOpacity(&opacity);
    if (!errorPending()) full->setSourceAndParams(mgr, opacity, raster, viewColor(), viewOwnShape(), viewInterp());
    if (!errorPending() && raster != nullptr) {
        BBOX held;
        raster->viewBBox(held);
        // The box goes in as top, left, right, bottom and keeps the raster's extent. A store
        // spanning 0 to 99 both ways, placed at x 40 and y 10, gets left 40, right 139, top 10 and
        // bottom 109.
        full->setRasterBBox(BBOX(corner.y, corner.x, corner.x + (held.right - held.left),
                                 corner.y + (held.bottom - held.top)));
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete full;
        return nullptr;
    }
    return full;
}

LONG_POINT LOW_RES_RASTER_OP::viewOwnOpBoxCorner()
{
    CALL_GUARD guard;
    GEOM_COMP *shape = viewOwnShape();
    if (shape == nullptr) return LONG_POINT(0, 0);
    BBOX box;
    GEOM_INTERP *interp = viewInterp();
    if (interp != nullptr) {
        // The interpreter's box is the one for the shape bound to it, so the shape is set first.
        // It is preferred to the plain shape box because it covers what the op paints.
        interp->setShape(shape);
        if (!errorPending()) interp->viewOpBBox(box);
    } else {
        shape->viewBBox(box);
    }
    return LONG_POINT(box.left, box.top);
}

// Reached when an op has its own source but its class does not override this form. The result is
// cleared before the error is reported, so the caller never sees a stale pointer.
void LOW_RES_RASTER_OP::_remap(PICTURE *, BRED_OP **result_ptr)
{
    if (result_ptr != nullptr) *result_ptr = nullptr;
    reportInvalidInvocation(W_LOW_RES_REMAP_OWN);
}

// The counterpart for ops whose source is rendered from the graphics beneath; a class that relies
// on that path has to override it.
void LOW_RES_RASTER_OP::_remap(PICTURE *, PIX_STORE *, BRED_OP **result_ptr)
{
    if (result_ptr != nullptr) *result_ptr = nullptr;
    reportInvalidInvocation(W_LOW_RES_REMAP_STORE);
}

// ---------------------------------------------------------------------------
// Duplicating

void LOW_RES_RASTER_OP::_copyTo(BRED_OP *other)
{
    // Copies of the source, shape and graphics are gathered in local variables and handed to the
    // target only when all have been made. The base settings and the transform record change
    // earlier, so the failure branch takes the new transforms off the record again.
    CALL_GUARD guard;
    auto *target = dynamic_cast<LOW_RES_RASTER_OP *>(other);
    if (target == nullptr || target->refCount < LOW_RES_RASTER_OP_REF_SLOTS) {
        reportInvalidInvocation(W_LOW_RES_COPY);
        return;
    }
    RASTER_OP::_copyTo(other);
    if (errorPending()) return;
    OP_RASTER_MGR *target_mgr = nullptr;
    target->PERS_OBJECT::viewOpRasterMgr(&target_mgr);
    bool same_manager = false;
    if (isRecorded()) {
        OP_RASTER_MGR *own = nullptr;
        PERS_OBJECT::viewOpRasterMgr(&own);
        same_manager = own == target_mgr;
    }
    PIX_STORE *source_copy = nullptr;
    GEOM_COMP *shape_copy = nullptr;
    GRAPHIC_LIST *graphics_copy = nullptr;
    bool shared = false;
    std::vector<GRAPHIC *> copied;
    if (hasOwnSource() && viewOwnSource() != nullptr) viewOwnSource()->duplicate(target_mgr, &source_copy);
    GEOM_COMP *shape = viewOwnShape();
    // An op without a shape of its own falls back on what the target holds after the base copy:
    // first the placed shape, then the shape part. The duplicate becomes the target's own shape.
    if (shape == nullptr) shape = target->viewPlacedShape();
    if (shape == nullptr) shape = target->shapePart();
    if (!errorPending() && shape != nullptr) shape->duplicate(&shape_copy);
    if (!errorPending()) {
        graphics_copy = new (std::nothrow) GRAPHIC_LIST(GRAPHIC_LIST::newArgs());
        if (graphics_copy == nullptr) reportOutOfMemory(W_LOW_RES_COPY);
    }
    // A command's perform lets the picture's list go before the editor
    // records the op; the copy still takes the graphics of the picture the
    // op performed on, while that picture is the one being edited.
    GRAPHIC_LIST *beneath = viewGraphics();
    if (!errorPending() && beneath == nullptr && !isRecorded() && performedPicture != nullptr &&
        performedPicture == lowResCurrentPicture())
        performedPicture->_viewGraphicList(&beneath);
    if (!errorPending() && beneath != nullptr) {
        PICTURE *current = lowResCurrentPicture();
        // Sharing needs all of these: a recorded op, the same raster manager on both sides, and an
        // offline copy as the current picture. Otherwise each graphic is duplicated.
        shared = isRecorded() && same_manager && current != nullptr && current->isOfflineCopy();
        for (GRAPHIC *graphic : listedMembers<GRAPHIC>(beneath)) {
            if (shared) {
                graphics_copy->addAtEnd(graphic);
            } else {
                GRAPHIC *copy = nullptr;
                graphic->duplicate(target_mgr, &copy);
                if (errorPending()) break;
                // The copy is noted before it is added, so a failed add still leaves it where the
                // cleanup will find it.
                copied.push_back(copy);
                graphics_copy->addAtEnd(copy);
            }
            if (errorPending()) break;
        }
    }
    std::vector<BRED_OP *> transforms_copied;
    BRED_OP_LIST *record = target->viewTransformRecord();
    if (!errorPending() && record == nullptr) reportInvalidInvocation(W_LOW_RES_COPY);
    // In a duplication pass the target may be the pass's copy of this op as
    // an earlier key frame had it: its record is made again of the copies of
    // the present transforms, which the pass hands out again filled with
    // their present settings.  The copies it held stay with the versions
    // that show them.
    if (!errorPending() && PERS_OBJECT::entityTableExists() && target != this) record->removeAll();
    if (!errorPending()) {
        for (BRED_OP *t : lowResOpsOf(viewTransformRecord())) {
            BRED_OP *copy = nullptr;
            Boolean is_new = TRUE;
            t->duplicate(target_mgr, &copy, &is_new);
            if (errorPending()) break;
            // duplicate may hand back a copy that already existed, which others may be using. Only
            // newly made copies are noted for deletion on failure.
            if (is_new) transforms_copied.push_back(copy);
            record->addAtEnd(copy);
            if (errorPending()) break;
        }
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        for (BRED_OP *copy : transforms_copied) {
            // A copy leaves the target's record before it is deleted, so the record never points
            // at a freed transform.
            record->removeMember(copy);
            delete copy;
        }
        if (graphics_copy != nullptr) delete graphics_copy;
        for (GRAPHIC *copy : copied) delete copy;
        delete shape_copy;
        delete source_copy;
        return;
    }
    if (source_copy != nullptr) target->setOwnSource(source_copy);
    target->setOwnShape(shape_copy);
    target->setSourceOffset(viewSourceOffset());
    // The graphics a pass's copy held are the pass's copies, now in the new
    // list as well: only the old list goes.
    if (PERS_OBJECT::entityTableExists() && target != this && !target->borrowedGraphics)
        if (GRAPHIC_LIST *held = target->viewGraphics()) held->removeAll();
    // The old list must go before the mark is rewritten below, because dropGraphics reads the mark
    // to decide how to free it.
    target->dropGraphics();
    target->setRef(LR_GRAPHICS_SLOT, graphics_copy);
    // The mark is 1 only for graphics duplicated here. It stays 0 for shared graphics, and also
    // when there was nothing beneath and the new list is empty.
    target->body[LR_GRAPHICS_OWNED] = beneath != nullptr && !shared ? 1 : 0;
    // This clears the op copied from, not the target: its next perform, if it is not a recorded
    // copy, borrows the picture's list anew.
    rememberedPicture = nullptr;
}
