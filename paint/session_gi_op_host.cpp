/*
 * Answers an operation's questions about the current brush, texture, picture, selection and
 * settings by passing each on to the session, the brush box, the palettes or the picture given.
 * Results that come back through a pointer start from a default, so an absent session, palette or
 * picture gives null, zero or FALSE instead of a failure. The steps that make several calls and
 * then test for a pending error open a CALL_GUARD first. The host frees none of the objects it
 * hands out; a scaled mask store passes to the caller.
 */
#include "paint/session_gi_op_host.h"

#include <new>

#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "geometry/brushes/brush.h"
#include "geometry/geom_comp.h"
#include "paint/brush_box.h"
#include "picture/libraries/texture.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/raster_file.h"

namespace {

// "Brush\nInvalid Brush.\nPlease select a brush from brush palette.\nOK\t"
constexpr int32_t INVALID_BRUSH_MESSAGE = 4030;

// The first lens of the picture's selection, its walk left as it was.
LENS *firstSelectedLens(PICTURE *picture)
{
    // Tests the pending error without a guard of its own; both callers open a CALL_GUARD before
    // they come here.
    SELECTION *selection = nullptr;
    if (picture != nullptr)
        picture->viewSelection(&selection);
    if (selection == nullptr || errorPending())
        return nullptr;
    // The push and the pop must stay paired around viewFirst with no return between them, or code
    // already walking this selection would go on from the wrong lens.
    selection->pushPositions();
    LENS *lens = nullptr;
    Boolean found = FALSE;
    selection->viewLensList().viewFirst(&lens, &found);
    selection->popPositions();
    // The found flag decides, so whatever viewFirst leaves in the pointer for an empty list is not
    // passed on.
    return found ? lens : nullptr;
}

} // namespace

SESSION_GI_OP_HOST::~SESSION_GI_OP_HOST() { uninstall(); }

void SESSION_GI_OP_HOST::uninstall()
{
    // Only the host in force is taken out. If A is installed, then B, destroying A leaves B
    // answering.
    if (GRAPHIST_GI_OP_HOST::current() == this)
        GRAPHIST_GI_OP_HOST::install(nullptr);
}

void SESSION_GI_OP_HOST::setCurrentTexture(TEXTURE *texture)
{
    CALL_GUARD guard;
    // Stored before the offline store is built, so the texture is current even when that building
    // fails. Null clears the current texture and builds nothing.
    currentTexture = texture;
    // The texture scales its own image when the picture is an offline copy.
    if (texture != nullptr)
        texture->createOfflinePixStore(nullptr);
}

// ---- The session's current parts

GEOM_COMP *SESSION_GI_OP_HOST::viewCurrentGC()
{
    GEOM_COMP *shape = nullptr;
    CBrushBox::instance().viewCurrentGCShape(&shape);
    return shape;
}

GEOM_INTERP *SESSION_GI_OP_HOST::viewCurrentBrush()
{
    BRUSH *brush = nullptr;
    CBrushBox::instance().viewCurrentBrush(&brush);
    return brush;
}

GEOM_INTERP *SESSION_GI_OP_HOST::viewFillInterp()
{
    // The cast gives null both when the session has no shape list and when its list is not a
    // GEOM_INTERP, so callers must test the result.
    return session != nullptr ? dynamic_cast<GEOM_INTERP *>(session->viewShapeList()) : nullptr;
}

ATTENUATOR *SESSION_GI_OP_HOST::viewCurrentTexture() { return currentTexture; }

PICTURE *SESSION_GI_OP_HOST::viewCurrentPicture()
{
    PICTURE *picture = nullptr;
    if (session != nullptr)
        session->viewCurrentPicture(&picture);
    return picture;
}

PICTURE *SESSION_GI_OP_HOST::viewEditorPicture(BRED *editor) { return editor != nullptr ? editor->viewPicture() : nullptr; }

// ---- Settings

Boolean SESSION_GI_OP_HOST::viewRegionLayerFlag()
{
    Boolean flag = FALSE;
    if (session != nullptr)
        session->viewRegionLayerFlag(&flag);
    return flag;
}

Otype SESSION_GI_OP_HOST::viewCurrentChannels()
{
    // Without a session the answer is channel value 1, not 0 as for the other numeric settings
    // here.
    int32_t channels = 1;
    if (session != nullptr)
        session->viewCurrentChannels(&channels);
    return Otype(channels);
}

int32_t SESSION_GI_OP_HOST::viewBrushFrequency()
{
    int32_t frequency = 0;
    if (session != nullptr)
        session->viewBrushFrequency(&frequency);
    return frequency;
}

int32_t SESSION_GI_OP_HOST::viewBrushFade()
{
    int32_t fade = 0;
    CBrushBox::instance().viewCurrentFade(&fade);
    return fade;
}

void SESSION_GI_OP_HOST::showInvalidBrush()
{
    // Without a session the message is dropped silently; the caller gets no sign of it.
    if (session != nullptr)
        session->showMessage(INVALID_BRUSH_MESSAGE, 0, 0);
}

// ---- Progress

void SESSION_GI_OP_HOST::beginProgressStep()
{
    if (session != nullptr)
        session->beginProgressStep();
}

void SESSION_GI_OP_HOST::reportProgress(float fraction)
{
    if (session != nullptr)
        session->reportProgress(fraction);
}

void SESSION_GI_OP_HOST::endProgressStep()
{
    if (session != nullptr)
        session->endProgressStep();
}

void SESSION_GI_OP_HOST::setProgressText(BRED_OP *op)
{
    if (session != nullptr && op != nullptr)
        session->setProgressText(op->viewName());
}

// ---- Palettes

PIX_STORE *SESSION_GI_OP_HOST::viewSelectedOpMask(Boolean *fit)
{
    *fit = FALSE;
    // The fit flag is cleared beforehand, so the caller can read it even when no palettes are
    // installed.
    return palettes != nullptr ? palettes->viewSelectedOpMask(fit) : nullptr;
}

Boolean SESSION_GI_OP_HOST::isTextureOn() { return palettes != nullptr ? palettes->isTextureOn() : FALSE; }

void SESSION_GI_OP_HOST::resetOpMaskButton()
{
    if (palettes != nullptr)
        palettes->resetOpMaskButton();
}

// The session's mask-move operation keeps no shapes of its own yet: there
// is nothing for it to forget.
void SESSION_GI_OP_HOST::resetMaskMove(GEOM_COMP *) {}

// Gives the first selected lens of the current editor's picture: its shape box and its region's
// softness, 0 when it has no region. With no lens, lens_box is left untouched.
Boolean SESSION_GI_OP_HOST::viewSelectedLensAnchor(BBOX &lens_box, int32_t *softness)
{
    CALL_GUARD guard;
    *softness = 0;
    BRED *editor = nullptr;
    if (session != nullptr)
        session->viewCurrentBred(&editor);
    LENS *lens = firstSelectedLens(editor != nullptr ? editor->viewPicture() : nullptr);
    if (lens == nullptr)
        return FALSE;
    lens->viewShapeBBox(lens_box);
    if (REGION *region = lens->viewRegion())
        *softness = region->viewSoftness();
    // An error on the way turns the answer into FALSE although lens_box may already be written, so
    // callers must go by the return value and not by the box.
    return errorPending() ? FALSE : TRUE;
}

// ---- The picture

int32_t SESSION_GI_OP_HOST::viewFastZoomFactor(PICTURE *picture)
{
    return picture != nullptr ? picture->viewFastZoomFactor() : 0;
}

OP_RASTER_MGR *SESSION_GI_OP_HOST::viewOpRasterMgr(PICTURE *picture)
{
    OP_RASTER_MGR *mgr = nullptr;
    if (picture != nullptr)
        picture->viewOpRasterMgr(&mgr);
    return mgr;
}

void SESSION_GI_OP_HOST::viewMaskTargetBBox(PICTURE *picture, BBOX &box)
{
    CALL_GUARD guard;
    box = BBOX();
    if (picture == nullptr)
        return;
    // A selected lens takes precedence; the box of the picture's current pixel store is used only
    // when there is none. With neither, the box stays as BBOX() made it.
    if (LENS *lens = firstSelectedLens(picture)) {
        lens->viewShapeBBox(box);
        return;
    }
    PIX_STORE *store = nullptr;
    picture->viewCurrPixStore(&store);
    if (store != nullptr)
        store->viewBBox(box);
}

Boolean SESSION_GI_OP_HOST::isGroupSelectionOrFast(PICTURE *picture)
{
    if (picture == nullptr)
        return FALSE;
    // Fast mode settles the answer before the selection is looked at. Otherwise only the group and
    // several modes give TRUE, and a picture without a selection counts as SELECTION_NONE.
    if (picture->isInFastMode())
        return TRUE;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    const int32_t mode = selection != nullptr ? selection->viewMode() : SELECTION_NONE;
    return mode == SELECTION_GROUP || mode == SELECTION_SEVERAL ? TRUE : FALSE;
}

void SESSION_GI_OP_HOST::setReplayBBoxToVisible(BRED *, PICTURE *picture)
{
    BBOX visible;
    // The visible box comes from the session, not from the editor passed in. When the session
    // reports none, the replay box stays as it was.
    if (picture != nullptr && session != nullptr && session->viewEditorVisibleBox(&visible))
        picture->setReplayBBox(visible);
}

void SESSION_GI_OP_HOST::resetReplayBBox(PICTURE *picture)
{
    if (picture != nullptr)
        picture->resetReplayBBox();
}

void SESSION_GI_OP_HOST::softCommitCurrentStore(PICTURE *picture)
{
    CALL_GUARD guard;
    PIX_STORE *store = nullptr;
    if (picture != nullptr)
        picture->viewCurrPixStore(&store);
    if (store == nullptr)
        return;
    // The commit comes first and its error is tested, so the previous pages are kept when it
    // fails. Only a RASTER_FILE has them removed; other stores are just committed.
    store->softCommit();
    // The operation reads the pixels as they were before it.
    if (!errorPending() && dynamic_cast<RASTER_FILE *>(store) != nullptr)
        store->removePreviousPages();
}

// Scales into a new raster file made on the manager's file, or on a null file without a manager.
// On success the caller receives the new store; on failure *scaled_ptr stays null and the error is
// left pending.
void SESSION_GI_OP_HOST::scaleMaskStore(PIX_STORE *store, float x_factor, float y_factor, OP_RASTER_MGR *mgr,
                                        PIX_STORE **scaled_ptr)
{
    CALL_GUARD guard;
    *scaled_ptr = nullptr;
    auto *scaled = new (std::nothrow)
        RASTER_FILE(Boolean(TRUE), mgr != nullptr ? mgr->viewFile() : nullptr, RASTER_FILE::newArgs());
    if (scaled == nullptr) {
        reportOutOfMemory("GRAPHIST_GI_OP::performOn( BRED *br_ptr )");
        return;
    }
    // The scaling reports no progress of its own inside the operation's.
    if (session != nullptr)
        session->setProgressDisplay(FALSE);
    store->scaleBy(x_factor, y_factor, scaled, 0, nullptr);
    // Switched back on before the error test, so that a failed scaling does not leave the
    // session's progress display off.
    if (session != nullptr)
        session->setProgressDisplay(TRUE);
    if (errorPending()) {
        // The unfinished store has not been handed out yet, so it must be deleted here or it would
        // leak.
        NESTED_LEVEL cleanup;
        delete scaled;
        return;
    }
    *scaled_ptr = scaled;
}

void SESSION_GI_OP_HOST::addConstructionShape(PICTURE *picture, GEOM_COMP *shape)
{
    // A picture without a rubber-band layer ignores the shape, and removeConstructionShape ignores
    // it in the same way, so the two calls can be paired without checking for the layer.
    RBAND_REND_LAYER *layer = picture != nullptr ? picture->viewRbandLayer() : nullptr;
    if (layer != nullptr)
        layer->addShape(shape, 1, FALSE);
}

void SESSION_GI_OP_HOST::removeConstructionShape(PICTURE *picture, GEOM_COMP *shape)
{
    RBAND_REND_LAYER *layer = picture != nullptr ? picture->viewRbandLayer() : nullptr;
    if (layer != nullptr)
        layer->removeShape(shape, 1);
}
