// How a GRAPHIST_GI_OP runs: the data of an interactive stroke taken from
// the session and given back, a command performed over the selection of an
// editor's picture (with a texture or an operation mask as attenuator), a
// recorded copy replayed, and the hooks of the shape under construction.
// Every failure path drops the parts the operation borrowed, so that no
// reference to a session-owned part and no picture survives it, and deletes
// only what the operation owns.
#include <memory>

#include "foundation/error_slots.h"
#include "geometry/brushes/brush.h"
#include "geometry/brushes/stroke_interp.h"
#include "geometry/freehand_str.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "paint/brush_box.h"
#include "paint/graphist_gi_op.h"
#include "picture/op_masks/mask.h"
#include "pixels/pix_store.h"

namespace {

const char *const W_ACQUIRE = "GRAPHIST_GI_OP::acquireData( )";
const char *const W_PERFORM_ON = "GRAPHIST_GI_OP::performOn( BRED *br_ptr )";

} // namespace

// ---- Interactive stroke

void GRAPHIST_GI_OP::acquireData()
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP_HOST *h = host();
    // The shape goes in as borrowed, so whatever borrowed shape sat there before is merely
    // dropped. Every exit that fails must empty the slot again, as the missing-brush exit just
    // below does.
    putShape(h != nullptr ? h->viewCurrentGC() : nullptr, false);
    GEOM_INTERP *brush = h != nullptr ? h->viewCurrentBrush() : nullptr;
    if (brush == nullptr) {
        if (h != nullptr)
            h->showInvalidBrush();
        reportError(ERR_SILENT_ABORT, "", W_ACQUIRE);
        putShape(nullptr, false);
        return;
    }
    putInterp(brush, false);
    workPicture = h->viewCurrentPicture();
    const int32_t zoom = workPicture != nullptr ? h->viewFastZoomFactor(workPicture) : 0;
    if (zoom > 1) {
        // The brush box's brush stays unscaled: a fast stroke works on a copy.
        GEOM_INTERP *copy = nullptr;
        // If the duplicate fails, the session's brush is still in the slot and the pending error
        // makes each later step skip down to the cleanup block.
        brush->duplicate(&copy, nullptr, nullptr);
        if (!errorPending()) {
            putInterp(copy, true);
            fastBrushCopy = true;
            if (auto *b = dynamic_cast<BRUSH *>(copy))
                b->setZoomFactor(zoom);
        }
    }
    // Read the slot again rather than use `brush`: after the swap above it holds the copy, and the
    // shape and alphas must be set on the one that will paint.
    GEOM_INTERP *interp = interpPart();
    if (!errorPending()) {
        interp->setShape(shapePart());
        if (!errorPending())
            interp->computeAlphas();
    }
    if (!errorPending()) {
        auto *b = dynamic_cast<BRUSH *>(interp);
        if (b != nullptr) {
            // Outside fast mode these two settings land on the session's own brush, since no copy
            // was made; an interpreter that is not a BRUSH gets neither.
            b->setFrequencyPercent(h->viewBrushFrequency());
            b->setFade(h->viewBrushFade());
        }
        body[gi_op_offsets::REGION_LAYER_FLAG] = h->viewRegionLayerFlag() ? 1 : 0;
        setSCPixelType(h->viewCurrentChannels());
        if (textureFlag) {
            // The session's texture is borrowed, never the operation's.
            putAttenuator(h->viewCurrentTexture(), false);
            if (ATTENUATOR *att = attenuatorPart())
                att->acquire();
        }
    }
    if (!errorPending()) {
        CBrushBox &box = CBrushBox::instance();
        uint8_t column = 0, category = 0, row = 0;
        box.viewCurrentBrushIndex(&column, &category, &row);
        setUserBrush(column, category, row);
        float opacity = 1.0f;
        box.viewCurrentOpacity(&opacity);
        userOpacity = opacity;
        setOpacity(opacity);
        box.viewCurrentLevel(&userSpacing);
    }
    if (!errorPending())
        _acqData();
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // This must come before the interpreter slot is emptied. It finds the copy through the
        // slot, and a flag left set would make the next stroke's cleanup treat a borrowed brush as
        // the copy.
        dropFastBrushCopy();
        putShape(nullptr, false);
        putInterp(nullptr, false);
        body[gi_op_offsets::REGION_LAYER_FLAG] = 0;
        _releaseData();
    }
}

void GRAPHIST_GI_OP::dropFastBrushCopy()
{
    if (!fastBrushCopy)
        return;
    GEOM_INTERP *copy = interpPart();
    if (auto *b = dynamic_cast<BRUSH *>(copy))
        b->releaseAlphas();
    // Every kind of copy, the line brush's too, is the operation's own:
    // the slot setter deletes it.
    putInterp(nullptr, false);
    fastBrushCopy = false;
}

// The subclass hook runs first, while the parts and the work picture are still in place. On the
// failure paths of acquireData and performOn it runs after slots have been emptied, so an override
// has to cope with missing parts.
void GRAPHIST_GI_OP::releaseData()
{
    CALL_GUARD guard;
    _releaseData();
    dropFastBrushCopy();
    workPicture = nullptr;
    putShape(nullptr, false);
    putInterp(nullptr, false);
    body[gi_op_offsets::REGION_LAYER_FLAG] = 0;
    if (ATTENUATOR *att = attenuatorPart()) {
        // Both kinds of attenuator are released, but only a borrowed one leaves the slot; one the
        // operation owns stays for the next run.
        att->release();
        if (!ownsAttenuator)
            putAttenuator(nullptr, false);
    }
}

// ---- Commands

void GRAPHIST_GI_OP::performOn(BRED *editor_ptr)
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP_HOST *h = host();
    if (h == nullptr) {
        reportInvalidInvocation(W_PERFORM_ON);
        return;
    }
    h->beginProgressStep();
    h->setProgressText(this);
    h->reportProgress(0.3f);
    _useFillInterp();
    body[gi_op_offsets::REGION_LAYER_FLAG] = h->viewRegionLayerFlag() ? 1 : 0;
    setSCPixelType(h->viewCurrentChannels());
    workPicture = h->viewEditorPicture(editor_ptr);
    // A recorded copy keeps the attenuator it holds. Any other operation chooses afresh on each
    // run: a texture wins over a selected mask, and with neither, what an earlier run left in the
    // slot is released and removed so that it cannot shape this one.
    if (!isRecorded()) {
        Boolean fit = FALSE;
        PIX_STORE *mask_store = h->viewSelectedOpMask(&fit);
        if (textureFlag || h->isTextureOn()) {
            h->resetOpMaskButton();
            putAttenuator(h->viewCurrentTexture(), false);
            if (ATTENUATOR *att = attenuatorPart())
                att->acquire();
        } else if (mask_store != nullptr) {
            buildOperationMask(workPicture, mask_store, fit);
        } else if (ATTENUATOR *att = attenuatorPart()) {
            att->release();
            putAttenuator(nullptr, false);
        }
    }
    if (!errorPending())
        _acqData();
    if (!errorPending()) {
        h->reportProgress(0.7f);
        // A skipped operation still counts as a success: it goes on to full progress and the
        // normal release below.
        const bool skip = keepsOffGroupsAndFastMode() && h->isGroupSelectionOrFast(workPicture);
        if (!skip) {
            // Zoom 0 or 1 means the picture is not in fast mode, so only from 2 up is the replay
            // box narrowed to the visible part.
            const bool fast = workPicture != nullptr && h->viewFastZoomFactor(workPicture) > 1;
            if (fast)
                h->setReplayBBoxToVisible(editor_ptr, workPicture);
            _perform();
            if (fast) {
                // The replay box is reset even when `_perform` failed, hence the nested level;
                // otherwise the picture would keep the narrowed box.
                NESTED_LEVEL reset;
                h->resetReplayBBox(workPicture);
            }
        }
    }
    // performFailed closes the progress step itself, so this early return does not leave it open.
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        performFailed();
        return;
    }
    h->reportProgress(1.0f);
    if (ATTENUATOR *att = attenuatorPart())
        att->release();
    h->endProgressStep();
    _releaseData();
    workPicture = nullptr;
    h->setProgressText(this);
}

// Undoes a failed performOn. The host is used without a null check because performOn has already
// refused to run without one.
void GRAPHIST_GI_OP::performFailed()
{
    GRAPHIST_GI_OP_HOST *h = host();
    workPicture = nullptr;
    putInterp(nullptr, false);
    body[gi_op_offsets::REGION_LAYER_FLAG] = 0;
    _releaseData();
    if (ATTENUATOR *att = attenuatorPart()) {
        att->release();
        // On a recorded copy the attenuator stays whatever it is. Otherwise a mask always goes,
        // and a texture goes only when borrowed.
        if (!isRecorded() && (att->viewAttenuatorKind() == ATTENUATOR_KIND_MASK || !ownsAttenuator))
            putAttenuator(nullptr, false);
    }
    h->endProgressStep();
}

void GRAPHIST_GI_OP::buildOperationMask(PICTURE *pic, PIX_STORE *mask_store, Boolean fit)
{
    GRAPHIST_GI_OP_HOST *h = host();
    BBOX target;
    h->viewMaskTargetBBox(pic, target);
    if (errorPending())
        return;
    maskFlag = TRUE;
    OP_RASTER_MGR *mgr = pic != nullptr ? h->viewOpRasterMgr(pic) : nullptr;
    // A borrowed texture is only dropped; a mask of the operation's own goes.
    putAttenuator(nullptr, false);
    auto *mask = new (std::nothrow) MASK(MASK::newArgs());
    if (mask == nullptr) {
        reportOutOfMemory(W_PERFORM_ON);
        return;
    }
    BBOX mask_box;
    mask_store->viewBBox(mask_box);
    float factor = 1.0f;
    // Only the sizes are compared, not the positions: a mask of the target's width and height
    // needs no scaling wherever it lies.
    const bool same = (mask_box.right - mask_box.left == target.right - target.left) &&
                      (mask_box.bottom - mask_box.top == target.bottom - target.top);
    // An empty mask store or target box is laid as it is: there is nothing
    // to divide by.
    const bool scaled = fit && !same && maskFitFactor(mask_box, target, &factor);
    PIX_STORE *source = mask_store;
    PIX_STORE *scaled_store = nullptr;
    if (scaled) {
        h->scaleMaskStore(mask_store, factor, factor, mgr, &scaled_store);
        source = scaled_store;
    }
    if (!errorPending() && source != nullptr) {
        source->open(FALSE);
        if (!errorPending()) {
            BBOX store_box;
            source->viewBBox(store_box);
            mask->create(source, target, LONG_POINT(0, 0), mgr);
            // The store was opened above, so it is closed even when creating the mask failed.
            NESTED_LEVEL closing;
            source->close(FALSE);
        }
    }
    // Only the scaled store belongs to this method. The session's mask store is never deleted
    // here, and without scaling this pointer is null and the delete does nothing.
    delete scaled_store;
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        // The mask is not in the slot yet, so no slot setter would delete it; from the
        // `putAttenuator` below on, the operation owns it.
        delete mask;
        return;
    }
    putAttenuator(mask, true);
    mask->acquire();
}

void GRAPHIST_GI_OP::replayOn(PICTURE *pic)
{
    CALL_GUARD guard;
    GRAPHIST_GI_OP_HOST *h = host();
    if (h != nullptr)
        h->setProgressText(this);
    GEOM_INTERP *interp = interpPart();
    // Both tests are needed: a class derived from BRUSH that reports another kind is left as it
    // is, with no shape or alphas set here.
    if (auto *b = dynamic_cast<BRUSH *>(interp); b != nullptr && interp->viewKind() == BRUSH_KIND) {
        if (GEOM_OP_HOST *geom_host = GEOM_OP_HOST::current())
            geom_host->resetBrushFade();
        b->setShape(shapePart());
        if (!errorPending())
            b->computeAlphas();
    }
    if (errorPending())
        return;
    const bool plain = body[gi_op_offsets::PLAIN_REPLACE] != 0;
    // Combine mode 3 asks for the soft commit only when the plain-replace flag is off. With that
    // flag set and mode 3, the commit happens only if `replayCommit` is set.
    if (h != nullptr && (replayCommit || (!plain && body[gi_op_offsets::COMBINE_MODE] == 3)))
        h->softCommitCurrentStore(pic);
    if (errorPending())
        return;
    // Set only after the last early return, so that no failure above can leave a picture behind;
    // it is cleared below whether or not painting succeeded.
    workPicture = pic;
    ATTENUATOR *att = attenuatorPart();
    if (att != nullptr) {
        att->acquire();
        if (!errorPending())
            _perform();
        // The release follows every acquire, even when acquiring or painting raised an error.
        NESTED_LEVEL releasing;
        att->release();
    } else {
        _perform();
    }
    workPicture = nullptr;
    if (h != nullptr && !errorPending())
        h->setProgressText(this);
}

// ---- Construction hooks

void GRAPHIST_GI_OP::noteConstructionBegin(const LONG_POINT &, GEOM_COMP **shape_ptr)
{
    CALL_GUARD guard;
    *shape_ptr = nullptr;
    GEOM_COMP *gc = shapePart();
    if (gc == nullptr)
        return;
    gc->initForConstruction();
    if (!errorPending() && host() != nullptr)
        host()->addConstructionShape(picture, gc);
    // The caller gets the shape only when both steps succeeded and otherwise sees null. Without a
    // host the shape is still handed back, just not added to the rubber-band layer.
    if (!errorPending())
        *shape_ptr = gc;
}

Boolean GRAPHIST_GI_OP::shapeNotifiesChange(GEOM_COMP *new_shape)
{
    // A closed shape is therefore not painted step by step; it is painted once, by
    // noteConstructionEnd.
    return new_shape != nullptr && !new_shape->isClosed();
}

void GRAPHIST_GI_OP::noteConstructionChange()
{
    CALL_GUARD guard;
    if (host() != nullptr)
        host()->setProgressText(this);
    _perform();
    if (host() != nullptr && !errorPending())
        host()->setProgressText(this);
}

void GRAPHIST_GI_OP::noteConstructionEnd()
{
    CALL_GUARD guard;
    GEOM_COMP *gc = shape;
    // A freehand stroke was painted while it was drawn.
    if (gc == nullptr || gc->viewPersType() != FREEHAND_STR_TYPE)
        _perform();
    if (errorPending())
        return;
    // A finished shape is taken down the same way as an abandoned one; the only difference is the
    // painting before it.
    noteConstructionAbort();
}

void GRAPHIST_GI_OP::noteConstructionAbort()
{
    CALL_GUARD guard;
    GEOM_COMP *gc = shape;
    if (gc == nullptr)
        return;
    gc->endConstruction();
    if (host() != nullptr)
        host()->removeConstructionShape(picture, gc);
}
