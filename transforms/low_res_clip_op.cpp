/*
 * Implements an image clip made on a reduced working copy and its rebuilding as a CLIP_OP for the
 * full-resolution picture. Before an unrecorded op performs, it takes the graphic list of its
 * render picture, then leaves the capture to the base class. For the rebuild, one _remap overload
 * cuts the shape's box out of a given store through a scratch store, and the other starts from the
 * op's own source. Both end in newFullClip, which chooses the raster manager and takes the corner
 * from the shape's box. Failures travel as a pending error, so steps test errorPending() before
 * going on.
 */
#include "transforms/low_res_clip_op.h"

#include <cstdint>
#include <new>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "paint/clip_op.h"
#include "paint/duplicate_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

namespace {

const char W_LR_CLIP_LOAD[] = "LOW_RES_CLIP_OP::LOW_RES_CLIP_OP( )";
const char W_LR_CLIP_DUPLICATE[] = "LOW_RES_CLIP_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_LR_CLIP_BEGIN[] = "LOW_RES_CLIP_OP::noteConstructionBegin( LONG_POINT&, GEOM_COMP ** )";
const char W_LR_CLIP_END[] = "LOW_RES_CLIP_OP::noteConstructionEnd( )";
const char W_LR_CLIP_ABORT[] = "LOW_RES_CLIP_OP::noteConstructionFailure( )";
const char W_LR_CLIP_LIMIT[] = "LOW_RES_CLIP_OP::getLimitBBox( const LONG_POINT&, BBOX& )";
const char W_LR_CLIP_REMAP_STORE[] = "LOW_RES_CLIP_OP::_remap( PICTURE *, PIX_STORE *, BRED_OP ** )";
const char W_LR_CLIP_REMAP_OWN[] = "LOW_RES_CLIP_OP::_remap( PICTURE *, BRED_OP ** )";

PERS_TYPE_REGISTRAR lowResClipRegistrar(LOW_RES_CLIP_OP_TYPE, buildPersObject<LOW_RES_CLIP_OP>);

// The largest side a rebuilt clip's raster may have: a shape scaled past
// it is damage or a runaway factor, not a picture.
constexpr int64_t LR_CLIP_MAX_SIDE = 1 << 20;

} // namespace

LOW_RES_CLIP_OP::LOW_RES_CLIP_OP(const ImplConstr &args) : LOW_RES_RASTER_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr || file == nullptr) return;
    // Widening comes before the size check, so that a record of an older level is not judged by
    // its old length.
    upgradeLevel(LOW_RES_CLIP_OP_TYPE, LOW_RES_CLIP_OP_BODY_BYTES, LOW_RES_CLIP_OP_REF_SLOTS);
    if (errorPending()) return;
    // The stored length is compared after adding 4, so with a body of 272 bytes a stored length of
    // 268 passes and 267 is reported as damaged.
    if (storedBodyLength + 4 < LOW_RES_CLIP_OP_BODY_BYTES || refCount < LOW_RES_CLIP_OP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A low-resolution image clip is too small for its kind", W_LR_CLIP_LOAD);
        markBroken();
    }
}

void LOW_RES_CLIP_OP::scaleUniform(PICTURE *, OP_RASTER_MGR *mgr, float x_factor, float y_factor,
                                   const LONG_POINT &anchor, BRED_OP **)
{
    // The manager is set first so that the scaling already runs with it. Naming RASTER_OP in the
    // call bypasses virtual dispatch, so an override of scale further down the hierarchy is not
    // entered.
    setOpRasterMgr(mgr);
    RASTER_OP::scale(x_factor, y_factor, anchor);
}

void LOW_RES_CLIP_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<LOW_RES_CLIP_OP>(this, mgr, copy_ptr, is_new_ptr, W_LR_CLIP_DUPLICATE);
}

void LOW_RES_CLIP_OP::noteConstructionBegin(const LONG_POINT &, GEOM_COMP **shape_ptr)
{
    // The caller's pointer is cleared even though the call is refused, so it cannot go on using an
    // earlier shape.
    if (shape_ptr != nullptr) *shape_ptr = nullptr;
    reportInvalidInvocation(W_LR_CLIP_BEGIN);
}

void LOW_RES_CLIP_OP::noteConstructionEnd() { reportInvalidInvocation(W_LR_CLIP_END); }

void LOW_RES_CLIP_OP::noteConstructionAbort() { reportInvalidInvocation(W_LR_CLIP_ABORT); }

void LOW_RES_CLIP_OP::getOffset(const LONG_POINT &, LONG_POINT &offset) { offset = LONG_POINT(0, 0); }

// The caller's box is left unwritten, so the pending error is the only sign that it holds no
// limit.
void LOW_RES_CLIP_OP::getLimitBBox(const LONG_POINT &, BBOX &) { reportInvalidInvocation(W_LR_CLIP_LIMIT); }

void LOW_RES_CLIP_OP::getSrcPixStore(PIX_STORE **store)
{
    *store = nullptr;
    // Without a render picture the result stays null and no error is raised here, so callers have
    // to test the pointer.
    if (PICTURE *picture = renderPicture()) picture->viewRenderPixStore(store);
}

void LOW_RES_CLIP_OP::_acqData()
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    COLOR *foreground = nullptr;
    if (session != nullptr) session->viewForegroundColor(&foreground);
    // Without a session or a foreground colour the op keeps the colour it already had.
    if (!errorPending() && foreground != nullptr) setColor(foreground);
}

void LOW_RES_CLIP_OP::_perform()
{
    CALL_GUARD guard;
    // A perform that failed earlier, or one on another picture, leaves the
    // list of the picture it ran on; the copy must get this picture's.
    if (!isRecorded()) {
        takeGraphicsOf(renderPicture());
        if (errorPending()) return;
    }
    LOW_RES_RASTER_OP::_perform();
}

// ---------------------------------------------------------------------------
// Full resolution

BRED_OP *LOW_RES_CLIP_OP::newFullClip(PICTURE *picture, PIX_STORE *source, const char *where)
{
    CALL_GUARD guard;
    OP_RASTER_MGR *mgr = viewOpRasterMgr();
    // Without a manager the clip's raster would be a scratch store the
    // session's manager still lists; the picture's is the one it belongs in.
    if (mgr == nullptr && picture != nullptr) picture->viewOpRasterMgr(&mgr);
    // The refusal is reported under the caller's name, which tells the two _remap overloads apart.
    if (mgr == nullptr) {
        reportInvalidInvocation(where);
        return nullptr;
    }
    // The clip's raster is its shape's box.
    BBOX corner;
    if (GEOM_COMP *shape = viewOwnShape()) shape->viewBBox(corner);
    if (errorPending()) return nullptr;
    return newFullOp<CLIP_OP>(mgr, source, LONG_POINT(corner.left, corner.top), where);
}

void LOW_RES_CLIP_OP::_remap(PICTURE *picture, PIX_STORE *store, BRED_OP **result_ptr)
{
    CALL_GUARD guard;
    if (result_ptr == nullptr) {
        reportInvalidInvocation(W_LR_CLIP_REMAP_STORE);
        return;
    }
    *result_ptr = nullptr;
    GEOM_COMP *shape = viewOwnShape();
    if (store == nullptr || shape == nullptr) {
        reportInvalidInvocation(W_LR_CLIP_REMAP_STORE);
        return;
    }
    BBOX box;
    shape->viewBBox(box);
    if (errorPending()) return;
    // Box edges are inclusive, hence the 1: left 10 and right 19 give a width of 10. Widening to
    // 64 bits before subtracting keeps edges far apart from overflowing.
    const int64_t width = int64_t(box.right) - box.left + 1;
    const int64_t height = int64_t(box.bottom) - box.top + 1;
    // This has to precede createDefault, which takes the sides as unsigned 32-bit values: a side
    // of 0 or less is refused, 1048576 is accepted and 1048577 is not.
    if (width < 1 || height < 1 || width > LR_CLIP_MAX_SIDE || height > LR_CLIP_MAX_SIDE) {
        reportInvalidInvocation(W_LR_CLIP_REMAP_STORE);
        return;
    }
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(W_LR_CLIP_REMAP_STORE);
    if (manager == nullptr) return;
    Otype type = 0;
    store->viewPixelType(&type);
    PIX_STORE *scratch = nullptr;
    manager->viewTmpStore(&scratch, FALSE);
    // From here on a failure skips the remaining steps instead of returning, because the scratch
    // store must still reach the release below.
    if (!errorPending()) scratch->createDefault(uint32_t(width), uint32_t(height), type, 0, 0);
    if (!errorPending()) store->commit();
    if (!errorPending()) {
        LONG_POINT corner(box.left, box.top);
        scratch->copyFrom(store, box, corner, 1.0f, -1, -1, PIX_STORE_CURRENT_LEVEL);
    }
    BRED_OP *full = nullptr;
    if (!errorPending()) full = newFullClip(picture, scratch, W_LR_CLIP_REMAP_STORE);
    {
        // The scratch store goes back to the manager whatever happened; the
        // clip keeps a copy of its own.
        NESTED_LEVEL cleanup;
        SCRATCH_MANAGER::releaseTmpStore(manager, &scratch);
    }
    // Tested only after the release, so that an error from an earlier step discards the clip while
    // the caller's pointer stays null. When newFullClip was not reached, full is null and the
    // delete does nothing.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete full;
        return;
    }
    *result_ptr = full;
}

void LOW_RES_CLIP_OP::_remap(PICTURE *picture, BRED_OP **result_ptr)
{
    CALL_GUARD guard;
    if (result_ptr == nullptr) {
        reportInvalidInvocation(W_LR_CLIP_REMAP_OWN);
        return;
    }
    *result_ptr = nullptr;
    // This source is handed on as it is, with no scratch store and no cut to the shape's box.
    PIX_STORE *source = viewOwnSource();
    if (source == nullptr) {
        reportInvalidInvocation(W_LR_CLIP_REMAP_OWN);
        return;
    }
    *result_ptr = newFullClip(picture, source, W_LR_CLIP_REMAP_OWN);
}
