/*
 * Runs a clone stroke on a reduced working copy and rebuilds it as a CLONE_OP at full resolution.
 * The press and _acqData read the session's clone source into one state object shared by the ops
 * of this class. getOffset and getLimitBBox combine that source point with the stroke's first
 * point and store the offset and limit box in the op, so the source has to be read before them.
 * Later events test the pointer against the limit box and move the cross-hair, _perform narrows
 * the picture's replay to that box, and _remap uses the stored offset to find the pixels to cut.
 */
#include "transforms/low_res_clone_op.h"

#include <new>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_types.h"
#include "geometry/cross_hair.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "geometry/shape_events.h"
#include "paint/clone_op.h"
#include "paint/duplicate_op.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/raster_file.h"

namespace {

const char W_LR_CLONE_LOAD[] = "LOW_RES_CLONE_OP::LOW_RES_CLONE_OP( )";
const char W_LR_CLONE_DUPLICATE[] = "LOW_RES_CLONE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_LR_CLONE_SRC_STORE[] = "LOW_RES_CLONE_OP::getSrcPixStore( PIX_STORE ** )";
const char W_LR_CLONE_REMAP_STORE[] = "LOW_RES_CLONE_OP::_remap( PICTURE *, PIX_STORE *, BRED_OP ** )";
const char W_LR_CLONE_REMAP_OWN[] = "LOW_RES_CLONE_OP::_remap( PICTURE *, BRED_OP ** )";

PERS_TYPE_REGISTRAR lowResCloneRegistrar(LOW_RES_CLONE_OP_TYPE, buildPersObject<LOW_RES_CLONE_OP>);

// What every low-resolution clone op shares: the session's clone source as
// it was read last, and the pointer the handlers kept.
struct LR_CLONE_STATE {
    // Keeps its last value when the source is undefined or released; only the picture and editor
    // are cleared, so a null sourcePicture is what marks a missing source.
    LONG_POINT sourcePoint;
    // Borrowed from the session: the code here clears this pointer but does not delete the
    // picture.
    PICTURE *sourcePicture = nullptr;
    void *sourceEditor = nullptr;
    // Position of the latest event, kept even when it lies outside the limit box.
    LONG_POINT pointer;
};

LR_CLONE_STATE &lrCloneState()
{
    // Built on the first call, so its use does not depend on the order in which static objects are
    // initialised. Callers receive a reference and change the one shared object.
    static LR_CLONE_STATE state;
    return state;
}

void lrReadCloneSource()
{
    SESSION *session = SESSION::current();
    LR_CLONE_STATE &state = lrCloneState();
    if (session == nullptr || !session->isCloneDefined()) {
        // Nothing of an earlier source may outlive its definition.
        state.sourcePicture = nullptr;
        state.sourceEditor = nullptr;
        return;
    }
    session->viewCloneSource(&state.sourcePoint, &state.sourcePicture, &state.sourceEditor);
}

CROSS_HAIR *lrCloneMark()
{
    SESSION *session = SESSION::current();
    return session != nullptr ? session->viewCrossHair() : nullptr;
}

bool lrInside(const BBOX &box, const LONG_POINT &p)
{
    // All four edges belong to the box: with left 0 and right 9, x = 9 is inside and x = 10 is
    // outside.
    return p.x >= box.left && p.x <= box.right && p.y >= box.top && p.y <= box.bottom;
}

// The width and height of a picture's render store; 0 for none or an empty
// box, held to the 32-bit range.
void lrRenderSize(PICTURE *picture, int32_t *width, int32_t *height)
{
    *width = *height = 0;
    PIX_STORE *store = nullptr;
    if (picture != nullptr) picture->viewRenderPixStore(&store);
    // The sizes were zeroed beforehand, so a missing store or a failure leaves 0 by 0.
    if (store == nullptr || errorPending()) return;
    BBOX box;
    store->viewBBox(box);
    if (box.isEmpty()) return;
    // Edges are inclusive, hence the 1. Computed in 64 bits because a box spanning the whole
    // 32-bit range is 4294967296 wide, which the next step holds to INT32_MAX.
    const int64_t w = int64_t(box.right) - box.left + 1, h = int64_t(box.bottom) - box.top + 1;
    *width = int32_t(w > INT32_MAX ? INT32_MAX : w);
    *height = int32_t(h > INT32_MAX ? INT32_MAX : h);
}

} // namespace

LOW_RES_CLONE_OP::LOW_RES_CLONE_OP(const ImplConstr &args) : LOW_RES_CLONE_OP_BASE(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr || file == nullptr) return;
    upgradeLevel(LOW_RES_CLONE_OP_TYPE, LOW_RES_CLONE_OP_BODY_BYTES, LOW_RES_RASTER_OP_REF_SLOTS);
    if (errorPending()) return;
    // As the comparison adds 4, a stored length of 268 is the shortest accepted for the 272-byte
    // body. The slot count is that of the raster level, since this class has none of its own.
    if (storedBodyLength + 4 < LOW_RES_CLONE_OP_BODY_BYTES || refCount < LOW_RES_RASTER_OP_REF_SLOTS) {
        reportError(ERR_DAMAGED_OBJECT, "A low-resolution clone operation is too small for its kind", W_LR_CLONE_LOAD);
        markBroken();
    }
}

LONG_POINT LOW_RES_CLONE_OP::viewLastPointer() { return lrCloneState().pointer; }

void LOW_RES_CLONE_OP::scaleUniform(PICTURE *, OP_RASTER_MGR *mgr, float x_factor, float y_factor,
                                    const LONG_POINT &anchor, BRED_OP **replacement_ptr)
{
    // Cleared so that the caller does not take an old value for a replacement op.
    if (replacement_ptr != nullptr) *replacement_ptr = nullptr;
    setOpRasterMgr(mgr);
    RASTER_OP::scale(x_factor, y_factor, anchor);
}

void LOW_RES_CLONE_OP::moveBy(float dx, float dy)
{
    CALL_GUARD guard;
    LOW_RES_RASTER_OP::moveBy(dx, dy);
    if (errorPending()) return;
    LONG_POINT start;
    viewSecondPoint(start);
    // Only whole pixels move the first point: from x = 10, a dx of 2.7 gives 12.
    LONG_POINT moved(start.x + truncatedCoordinate(dx), start.y + truncatedCoordinate(dy));
    // The constructor call above passes only x and y, so the tag has to be carried over
    // separately.
    moved.tag = start.tag;
    BBOX limit;
    // Called for what it stores: it keeps the moved point as the second point and the new box as
    // the limit box. The local copy is not used.
    getLimitBBox(moved, limit);
}

// ---------------------------------------------------------------------------
// Input

Boolean LOW_RES_CLONE_OP::takePointer(const V787_EVENT &event)
{
    // Stored before the limit test, so the position is up to date even when the caller drops the
    // event.
    lrCloneState().pointer = eventPoint(event);
    BBOX limit;
    viewLimitBBox(limit);
    return lrInside(limit, lrCloneState().pointer) ? TRUE : FALSE;
}

// The cross-hair shows the source pixel of the pointer.
void LOW_RES_CLONE_OP::followPointer()
{
    CROSS_HAIR *mark = lrCloneMark();
    if (mark == nullptr) return;
    // The offset is first point less source point, so subtracting it leads back to the source
    // side. With source (100, 50) and a press at (300, 80) the offset is (200, 30), and a pointer
    // at (310, 85) puts the mark at (110, 55).
    const LONG_POINT at = lrCloneState().pointer, offset = viewSourceOffset();
    mark->centreAt(LONG_POINT(at.x - offset.x, at.y - offset.y));
}

void LOW_RES_CLONE_OP::handleEvent(DOWN_EVENT &event, BRED *editor, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // No limit test is made here, so a press is passed on wherever it lands.
    lrCloneState().pointer = eventPoint(event);
    // Read before the base handler runs, because getOffset and getLimitBBox work from this source
    // point.
    lrReadCloneSource();
    if (PICTURE *shown = editor != nullptr ? editor->viewPicture() : nullptr) {
        // The op is tied to the editor's picture and takes its graphics before the base sees the
        // press; if taking them fails, the press goes no further. With no editor or picture, the
        // op keeps the picture it had.
        picture = shown;
        takeGraphicsOf(shown);
        if (errorPending()) return;
    }
    LOW_RES_RASTER_OP::handleEvent(event, editor, is_op_completed_ptr);
}

void LOW_RES_CLONE_OP::handleEvent(DRAG_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    // A drag outside the limit box is dropped entirely: the base does not see it and the
    // cross-hair stays where it was.
    if (!takePointer(event)) return;
    LOW_RES_RASTER_OP::handleEvent(event, is_op_completed_ptr);
    if (!errorPending()) followPointer();
}

void LOW_RES_CLONE_OP::handleEvent(UP_EVENT &event, Boolean *is_op_completed_ptr)
{
    CALL_GUARD guard;
    const Boolean inside = takePointer(event);
    // Unlike a drag, a release reaches the base even outside the limit box; otherwise the base
    // would not learn that the button went up.
    LOW_RES_RASTER_OP::handleEvent(event, is_op_completed_ptr);
    if (!inside || errorPending()) return;
    // After the stroke the mark goes back to the defined source point instead of the pixel
    // matching the pointer.
    if (CROSS_HAIR *mark = lrCloneMark()) mark->centreAt(lrCloneState().sourcePoint);
}

// Motion, multi-click and the pointer's return reach the shape wherever the
// pointer is; the cross-hair follows only inside the limit box.
#define LW_LR_CLONE_FOLLOWING(EVENT)                                                                               \
    void LOW_RES_CLONE_OP::handleEvent(EVENT &event, Boolean *is_op_completed_ptr)                                 \
    {                                                                                                              \
        CALL_GUARD guard;                                                                                          \
        const Boolean inside = takePointer(event);                                                                 \
        LOW_RES_RASTER_OP::handleEvent(event, is_op_completed_ptr);                                                \
        if (inside && !errorPending()) followPointer();                                                            \
    }
LW_LR_CLONE_FOLLOWING(MOTION_EVENT)
LW_LR_CLONE_FOLLOWING(MULTI_CLICK_EVENT)
LW_LR_CLONE_FOLLOWING(CURSOR_EVENT)
#undef LW_LR_CLONE_FOLLOWING

void LOW_RES_CLONE_OP::handleEvent(TY_KEY_EVENT &event, Boolean *is_op_completed_ptr)
{
    // The result is ignored on purpose of the flow here: keys reach the base wherever the pointer
    // is, and the cross-hair does not move.
    takePointer(event);
    LOW_RES_RASTER_OP::handleEvent(event, is_op_completed_ptr);
}

void LOW_RES_CLONE_OP::handleEvent(EXIT_EVENT &event, Boolean *is_op_completed_ptr)
{
    takePointer(event);
    LOW_RES_RASTER_OP::handleEvent(event, is_op_completed_ptr);
}

// ---------------------------------------------------------------------------
// The stroke's source

void LOW_RES_CLONE_OP::getOffset(const LONG_POINT &position, LONG_POINT &offset)
{
    const LONG_POINT &source = lrCloneState().sourcePoint;
    offset = LONG_POINT(position.x - source.x, position.y - source.y);
    // Stored in the op because followPointer and _remap read it later, when the shared source
    // point may have changed.
    setSourceOffset(offset);
}

void LOW_RES_CLONE_OP::getLimitBBox(const LONG_POINT &position, BBOX &box)
{
    CALL_GUARD guard;
    // Stored before the size is read. If that read fails, box and the stored limit box keep their
    // earlier values.
    setSecondPoint(position);
    int32_t width = 0, height = 0;
    lrRenderSize(strokePicture(), &width, &height);
    if (errorPending()) return;
    // The source is the same picture: both sides have its size.
    box = cloneLimitBox(position, lrCloneState().sourcePoint, width, height, width, height);
    // takePointer and _perform read this box back through viewLimitBBox.
    setLimitBBox(box);
}

void LOW_RES_CLONE_OP::getSrcPixStore(PIX_STORE **store)
{
    CALL_GUARD guard;
    *store = nullptr;
    PICTURE *source = lrCloneState().sourcePicture;
    PICTURE *shown = strokePicture();
    // The same-picture rule binds only strokes on an offline copy; on another picture, or with no
    // stroke picture, a different source is accepted. A missing source is refused in each case,
    // which includes the time between _releaseData and the next reading of the source.
    if (source == nullptr || (shown != nullptr && shown->isOfflineCopy() && shown != source)) {
        reportError(ERR_CLONE_SOURCE_ELSEWHERE, "Please define the source point in the same picture...",
                    W_LR_CLONE_SRC_STORE);
        return;
    }
    source->viewRenderPixStore(store);
}

// ---------------------------------------------------------------------------
// Gathering, performing, copying

void LOW_RES_CLONE_OP::_acqData()
{
    CALL_GUARD guard;
    // Comes before the base gathers its data, because _releaseData may have cleared the source
    // picture that getSrcPixStore needs.
    lrReadCloneSource();
    LOW_RES_RASTER_OP::_acqData();
}

void LOW_RES_CLONE_OP::_releaseData()
{
    LR_CLONE_STATE &state = lrCloneState();
    // This state is shared, so the source is gone for the other ops of the class too, until a
    // press or _acqData reads it again.
    state.sourcePicture = nullptr;
    state.sourceEditor = nullptr;
    LOW_RES_RASTER_OP::_releaseData();
}

void LOW_RES_CLONE_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE *target = strokePicture();
    BBOX limit;
    viewLimitBBox(limit);
    // An op read back or copied has no stroke limit: it replays as it is.
    if (target == nullptr || limit.isEmpty()) {
        LOW_RES_RASTER_OP::_perform();
        return;
    }
    BBOX saved;
    // No return may be placed between here and the restoring call below, or the picture would go
    // on replaying only within this stroke's limit box.
    target->viewReplayBBox(&saved);
    target->setReplayBBox(limit);
    LOW_RES_RASTER_OP::_perform();
    target->setReplayBBox(saved);
}

void LOW_RES_CLONE_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<LOW_RES_CLONE_OP>(this, mgr, copy_ptr, is_new_ptr, W_LR_CLONE_DUPLICATE);
}

// ---------------------------------------------------------------------------
// Full resolution

void LOW_RES_CLONE_OP::_remap(PICTURE *, PIX_STORE *store, BRED_OP **result_ptr)
{
    CALL_GUARD guard;
    if (result_ptr == nullptr) {
        reportInvalidInvocation(W_LR_CLONE_REMAP_STORE);
        return;
    }
    *result_ptr = nullptr;
    GEOM_INTERP *interp = viewInterp();
    GEOM_COMP *shape = viewOwnShape();
    if (store == nullptr || interp == nullptr || shape == nullptr) {
        reportInvalidInvocation(W_LR_CLONE_REMAP_STORE);
        return;
    }
    OP_RASTER_MGR *mgr = viewOpRasterMgr();
    // A temporary that belongs to this call. The steps below skip on error instead of returning,
    // so that the delete at the end is reached. The nothrow form yields null when memory runs out,
    // which is then reported as an error.
    auto *raster =
        new (std::nothrow) RASTER_FILE(Boolean(TRUE), mgr != nullptr ? mgr->viewFile() : nullptr, RASTER_FILE::newArgs());
    if (raster == nullptr) {
        reportOutOfMemory(W_LR_CLONE_REMAP_STORE);
        return;
    }
    BBOX box;
    // The interpreter must hold this op's shape before it is asked for the box. That box, not the
    // shape's own, sets the size of the raster.
    if (!errorPending()) interp->setShape(shape);
    if (!errorPending()) interp->viewOpBBox(box);
    Otype type = 0;
    if (!errorPending()) store->viewPixelType(&type);
    if (!errorPending() && !box.isEmpty()) {
        // Inclusive edges again: left 300 and right 339 give 40 columns. The subtraction is done
        // in 64 bits so that it cannot overflow.
        raster->createDefault(uint32_t(int64_t(box.right) - box.left + 1), uint32_t(int64_t(box.bottom) - box.top + 1),
                              type, 0, 0);
        // The pixels the op's box copies from lie at minus the offset.
        const LONG_POINT offset = viewSourceOffset();
        // The constructor takes top, left, right, bottom, in that order. With offset (200, 30),
        // columns 300 to 339 and rows 80 to 99 are copied from columns 100 to 139 and rows 50 to
        // 69.
        const BBOX from(box.top - offset.y, box.left - offset.x, box.right - offset.x, box.bottom - offset.y);
        LONG_POINT at(from.left, from.top);
        if (!errorPending()) raster->copyFrom(store, from, at, 1.0f, -1, -1, 0);
    }
    if (!errorPending()) {
        // The corner is that of the painted box, not of the source box the pixels were read from.
        const LONG_POINT corner(box.left, box.top);
        *result_ptr = newFullOp<CLONE_OP>(viewOpRasterMgr(), raster, corner, W_LR_CLONE_REMAP_STORE);
    }
    // The raster is deleted on success and failure alike; the nested level is there because an
    // error may already be pending.
    NESTED_LEVEL cleanup;
    delete raster;
}

void LOW_RES_CLONE_OP::_remap(PICTURE *, BRED_OP **result_ptr)
{
    CALL_GUARD guard;
    // No box or offset is worked out here, as the op's own source takes the place of a cut from
    // the store beneath.
    remapOwnSource<CLONE_OP>(result_ptr, W_LR_CLONE_REMAP_OWN);
}
