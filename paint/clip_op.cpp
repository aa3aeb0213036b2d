/*
 * Captures picture pixels for an image clip, or puts such a clip in place of what a lens has
 * recorded. _perform sends a recorded op straight to RASTER_OP; for a live one it reads the
 * selection mode of the picture found by clipPicture and chooses between a plain capture,
 * convertLens and refuseClip. Refusals and failures travel as a pending error, which callers test
 * after each step. A finished conversion sets the converted mark, which duplicate then moves to
 * the copy.
 */
#include "paint/clip_op.h"

#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_linked_list.h"
#include "foundation/pers_types.h"
#include "geometry/border_interp.h"
#include "geometry/geom_interp.h"
#include "paint/duplicate_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

namespace {

const char W_CLIP_PERFORM[] = "CLIP_OP::_perform(  )";
const char W_CLIP_DUPLICATE[] = "CLIP_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_CLIP_BEGIN[] = "CLIP_OP::noteConstructionBegin( LONG_POINT&, GEOM_COMP ** )";
const char W_CLIP_END[] = "CLIP_OP::noteConstructionEnd( )";
const char W_CLIP_LIMIT[] = "CLIP_OP::getLimitBBox( const LONG_POINT&, BBOX& )";

PERS_TYPE_REGISTRAR clipOpRegistrar(CLIP_OP_TYPE, buildPersObject<CLIP_OP>);

// The op's own work picture comes first; the host's current picture stands in when there is none.
// The result is null when neither exists, so callers must test it.
PICTURE *clipPicture(GRAPHIST_GI_OP *op)
{
    if (PICTURE *picture = op->viewWorkPicture())
        return picture;
    BRED_OP_HOST *host = BRED_OP_HOST::current();
    return host != nullptr ? host->viewCurrentPicture() : nullptr;
}

void refuseClip(int32_t message)
{
    if (SESSION *session = SESSION::current())
        session->showMessage(message, -1, 0);
    // Raised with or without a session, so the refusal still stops the operation when there is
    // nowhere to show the message.
    reportError(ERR_SILENT_ABORT, "", W_CLIP_PERFORM);
}

// Whether a recorded operation paints with the Mask Out option.
Boolean usesMaskOut(BRED_OP *op)
{
    auto *painting = dynamic_cast<GRAPHIST_GI_OP *>(op);
    return painting != nullptr ? painting->usesRegionLayer() : FALSE;
}

} // namespace

CLIP_OP::CLIP_OP(const ImplConstr &args) : RASTER_OP(args) {}

void CLIP_OP::scaleUniform(PICTURE *, OP_RASTER_MGR *, float x_factor, float y_factor, const LONG_POINT &anchor,
                           BRED_OP **)
{
    RASTER_OP::scale(x_factor, y_factor, anchor);
}

void CLIP_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    // Kept to tell whether a copy was really made: if the pointer comes back unchanged, the mark
    // must stay on this op.
    BRED_OP *before = *copy_ptr;
    duplicatePaintingOp<CLIP_OP>(this, mgr, copy_ptr, is_new_ptr, W_CLIP_DUPLICATE);
    if (errorPending() || *copy_ptr == before)
        return;
    if (auto *copy = dynamic_cast<CLIP_OP *>(*copy_ptr)) {
        // The mark moves rather than being shared. After a conversion, the first duplicate gets
        // TRUE and leaves FALSE here, so a second duplicate gets FALSE.
        copy->converted = converted;
        converted = FALSE;
        // A live op captures anew on every perform: once a copy of its
        // capture is made, it lets its own go.  Its raster and working copy
        // live on the session's scratch pages, which a prototype kept to the
        // program's end would outlive.
        if (!isRecorded()) {
            setPlacedShape(nullptr);
            setRaster(nullptr);
        }
    }
}

void CLIP_OP::noteConstructionBegin(const LONG_POINT &, GEOM_COMP **) { reportInvalidInvocation(W_CLIP_BEGIN); }

void CLIP_OP::noteConstructionEnd() { reportInvalidInvocation(W_CLIP_END); }

// A clip reads and places pixels at the same position, so there is no displacement between source
// and target.
void CLIP_OP::getOffset(const LONG_POINT &, LONG_POINT &offset) { offset = LONG_POINT(0, 0); }

void CLIP_OP::getLimitBBox(const LONG_POINT &, BBOX &) { reportInvalidInvocation(W_CLIP_LIMIT); }

void CLIP_OP::getSrcPixStore(PIX_STORE **store)
{
    *store = nullptr;
    if (PICTURE *picture = clipPicture(this))
        picture->viewRenderPixStore(store);
}

void CLIP_OP::_acqData()
{
    CALL_GUARD guard;
    SESSION *session = SESSION::current();
    COLOR *foreground = nullptr;
    if (session != nullptr)
        session->viewForegroundColor(&foreground);
    if (!errorPending() && foreground != nullptr)
        setColor(foreground);
}

void CLIP_OP::_perform()
{
    CALL_GUARD guard;
    // A replay must not depend on what happens to be selected now, so it skips the selection tests
    // below.
    if (isRecorded()) {
        RASTER_OP::_perform();
        return;
    }
    PICTURE *picture = clipPicture(this);
    if (picture == nullptr) {
        reportInvalidInvocation(W_CLIP_PERFORM);
        return;
    }
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending())
        return;
    // No selection counts as mode 0, which falls through to the refusal.
    const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
    GEOM_INTERP *interp = viewInterp();
    const Boolean border = interp != nullptr && interp->viewKind() == BORDER_INTERP_KIND ? TRUE : FALSE;
    if (mode == 1 && !border) {
        RASTER_OP::_perform();
    } else if (mode == 2 && !border) {
        convertLens(picture);
    } else {
        refuseClip(MSG_CLIP_SELECTION);
    }
}

// Reached only in mode 2, which needs a non-null selection. Both Mask Out tests come before the
// perform, so a refusal leaves the lens as it was.
void CLIP_OP::convertLens(PICTURE *picture)
{
    if (usesRegionLayer()) {
        refuseClip(MSG_CLIP_MASK_OUT);
        return;
    }
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
    if (errorPending() || lenses.empty())
        return;
    // Only the first selected lens is converted.
    LENS *lens = lenses.front();
    PERS_LINKED_LIST *ops = lens->viewOpList();
    const std::vector<BRED_OP *> recorded = ops != nullptr ? listedMembers<BRED_OP>(ops) : std::vector<BRED_OP *>();
    for (BRED_OP *op : recorded) {
        if (usesMaskOut(op)) {
            refuseClip(MSG_CLIP_MASK_OUT_OPS);
            return;
        }
    }
    if (errorPending())
        return;
    // The perform runs while the lens still has its operations; if it fails, the loop below
    // removes none of them.
    RASTER_OP::_perform();
    // The clip takes the place of what the lens recorded, first to last.
    while (!errorPending() && ops != nullptr && ops->viewCount() > 0) {
        // Read again on each pass because removeOp changes the list: with A, B, C the passes
        // remove A, then B, then C.
        std::vector<BRED_OP *> left = listedMembers<BRED_OP>(ops);
        if (errorPending() || left.empty())
            break;
        lens->removeOp(left.front());
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        setPlacedShape(nullptr);
        return;
    }
    converted = TRUE;
}
