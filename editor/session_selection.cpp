// The session's selection, the hosts through which selections and masks
// reach the session, and the forwarders to the current picture's
// rubber-band layer and the current editor's canvas.
#include "editor/session.h"
#include "editor/session_hosts.h"

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session_picture_ops.h"
#include "editor/tool_switcher.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_interp.h"
#include "picture/objects/op_layer.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_header.h"
#include "picture/objects/picture_root.h"
#include "picture/render_layers/rband_layer.h"

// The registries hold plain pointers to this object, so it must leave them before it goes.
SESSION_HOSTS::~SESSION_HOSTS() { uninstall(); }

void SESSION_HOSTS::install()
{
    SELECTION::setHost(this);
    ATTENUATOR_HOST::install(this);
    installShapeHost(this);
    installShapeFiller(this);
}

// Each registry is cleared only if it still points here, so a host installed later by someone else
// stays in place.
void SESSION_HOSTS::uninstall()
{
    if (SELECTION::viewHost() == this)
        SELECTION::setHost(nullptr);
    if (ATTENUATOR_HOST::current() == this)
        ATTENUATOR_HOST::install(nullptr);
    if (currentShapeHost() == this)
        installShapeHost(nullptr);
    if (viewShapeFiller() == this)
        installShapeFiller(nullptr);
}

void SESSION_HOSTS::updateBeachBall() { session->updateBeachBall(); }

void SESSION_HOSTS::showMessage(int32_t text_id, int32_t caption_id, int32_t style)
{
    session->showMessage(text_id, caption_id, style);
}

Boolean SESSION_HOSTS::isDenseStroke() { return session->viewDenseStrokes(); }
Boolean SESSION_HOSTS::isPressureStroke() { return session->usePressure(); }

int32_t SESSION_HOSTS::viewToolCode()
{
    TOOL_SWITCHER *tools = session->viewToolSwitcher();
    return tools != nullptr ? tools->viewToolCode() : 0;
}

// The sizes are written only on success; on FALSE the caller's variables are untouched. A failure
// to read the size is cleared here and doesn't reach the caller as an error.
Boolean SESSION_HOSTS::viewPictureSize(int32_t &width, int32_t &height)
{
    PICTURE *current = picture();
    if (current == nullptr)
        return FALSE;
    CALL_GUARD guard;
    int32_t w = 0, h = 0;
    {
        NESTED_LEVEL probe;
        current->viewRefSize(&w, &h);
        if (errorPending()) {
            clearError();
            return FALSE;
        }
    }
    width = w;
    height = h;
    return TRUE;
}

// Builds the interpreter through the builder registered for its type, so this code needs no
// knowledge of the concrete class. Returns null with an error pending when no builder is
// registered or the build fails; otherwise the caller receives the new object.
GEOM_INTERP *SESSION_HOSTS::newInteriorInterpreter()
{
    CALL_GUARD guard;
    static const char where[] = "SESSION_HOSTS::newInteriorInterpreter( )";
    PERS_BUILDER builder = viewPersBuilder(SESSION_FILL_INTERP_TYPE);
    PERS_OBJECT *made = builder != nullptr ? builder(newPersArgs(SESSION_FILL_INTERP_TYPE, 4, 4)) : nullptr;
    // An object of another class gives null here, which is why the cleanup deletes through made
    // and not through interp.
    GEOM_INTERP *interp = dynamic_cast<GEOM_INTERP *>(made);
    if (interp == nullptr || errorPending()) {
        NESTED_LEVEL cleanup;
        delete made;
        interp = nullptr;
    }
    // Reported only when nothing else is pending, so an error from the builder isn't overlaid by
    // this general one.
    if (interp == nullptr && !errorPending())
        reportInvalidInvocation(where);
    return interp;
}

// Null when the session has no current picture; the methods built on this test for it and answer
// with a neutral value.
PICTURE *SESSION_HOSTS::picture() const
{
    PICTURE *current = nullptr;
    session->viewCurrentPicture(&current);
    return current;
}

void SESSION_HOSTS::noteSelectionChanged() { session->noteSelectionChanged(TRUE); }

// The lists of the picture's current operation layer, in replay order.
void SESSION_HOSTS::viewPictureLists(LENS_LIST **lenses_ptr, GRAPHIC_LIST **graphics_ptr)
{
    *lenses_ptr = nullptr;
    *graphics_ptr = nullptr;
    // A picture whose file is not open has no lists to go by.
    PICTURE *current = picture();
    if (current == nullptr || !current->isAcquired())
        return;
    CALL_GUARD guard;
    PICTURE_ROOT *root = nullptr;
    current->viewPictureRoot(&root);
    OP_LAYER *layer = nullptr;
    if (root != nullptr && !errorPending())
        root->viewCurrOpLayer(&layer);
    if (layer == nullptr || errorPending())
        return;
    layer->viewLensList(lenses_ptr);
    if (!errorPending())
        layer->viewGraphicList(graphics_ptr);
    // The caller gets both lists or neither: if the graphics fail after the lenses were found, the
    // lens list is taken back too.
    if (errorPending()) {
        *lenses_ptr = nullptr;
        *graphics_ptr = nullptr;
    }
}

void SESSION_HOSTS::eraseSelectionOutlines()
{
    if (PICTURE *current = picture())
        SESSION_PICTURE_OPS::current()->eraseSelectionOutlines(current);
}

// No tool operation of this program offers the move tool's outline
// setting, so selections draw their shape outlines.
Boolean SESSION_HOSTS::viewMoveToolOutline(int32_t *setting_ptr)
{
    *setting_ptr = 1;
    return FALSE;
}

// Gives 0 when there is no current editor or it has no canvas yet.
int32_t SESSION_HOSTS::viewCanvasZoomLevel()
{
    BRED *bred = nullptr;
    session->viewCurrentBred(&bred);
    if (bred == nullptr || bred->viewCanvas() == nullptr)
        return 0;
    return bred->viewCanvas()->viewZoomLevel();
}

Boolean SESSION_HOSTS::hasCurrentPicture() { return picture() != nullptr ? TRUE : FALSE; }

int32_t SESSION_HOSTS::viewFastZoomFactor()
{
    PICTURE *current = picture();
    return current != nullptr ? current->viewFastZoomFactor() : 0;
}

// Gives 0 for no picture, for one that isn't an offline copy and for a header that can't be read.
// Otherwise the factor is a single byte of the header block, so it can't exceed 255.
int32_t SESSION_HOSTS::viewOfflineFactor()
{
    CALL_GUARD guard;
    PICTURE *current = picture();
    if (current == nullptr || !current->isOfflineCopy())
        return 0;
    unsigned char block[PICTURE_HEADER_BLOCK_BYTES] = {};
    current->readHeaderBlock(block);
    return errorPending() ? 0 : block[PICTURE_BLOCK_FACTOR];
}

Boolean SESSION_HOSTS::isDisplaySuspended()
{
    PICTURE *current = picture();
    return current != nullptr ? current->isSuspended() : FALSE;
}

SHAPE_BAND_LAYER *SESSION_HOSTS::viewRbandLayer()
{
    PICTURE *current = picture();
    return current != nullptr ? current->viewRbandLayer() : nullptr;
}

OP_RASTER_MGR *SESSION_HOSTS::viewOpRasterMgr()
{
    PICTURE *current = picture();
    return current != nullptr ? current->viewOwnRasterMgr() : nullptr;
}

// The selection notifies: the session hears its changes.  The hosts are
// installed with it so that emptying it at the end still reaches them.
void SESSION::makeSelection()
{
    CALL_GUARD guard;
    static const char where[] = "SESSION::SESSION()";
    hosts = checkedNew<SESSION_HOSTS>(where, this);
    // Without hosts no selection is made either, and the slots are not refreshed.
    if (hosts == nullptr)
        return;
    hosts->install();
    selection = checkedNew<SELECTION>(where, TRUE, SELECTION::newArgs());
    // A selection that was allocated but raised an error while being built is not kept. The hosts
    // stay installed until dropSelection.
    if (selection != nullptr && errorPending()) {
        NESTED_LEVEL cleanup;
        delete selection;
        selection = nullptr;
    }
    fillOwnSlots();
}

// The order matters: the selection is emptied and deleted while the hosts are still installed, and
// deleting the hosts then uninstalls them. It can be called when either is already null, and after
// a partly failed makeSelection.
void SESSION::dropSelection(Boolean notify)
{
    if (selection != nullptr) {
        NESTED_LEVEL cleanup;
        selection->removeAll(notify);
        // An error from the emptying is dropped, so it can't outlive the selection it concerned.
        clearError();
        delete selection;
        selection = nullptr;
    }
    delete hosts;
    hosts = nullptr;
    // Runs after both pointers are null, as makeSelection runs it after setting them, so the slots
    // are filled from the current state.
    fillOwnSlots();
}

// Flips between hidden and shown by asking the layer itself, so no separate flag can get out of
// step with it.
void SESSION::toggleRubberBandLayer()
{
    if (currentPicture == nullptr || currentPicture->viewRbandLayer() == nullptr)
        return;
    RBAND_REND_LAYER *layer = currentPicture->viewRbandLayer();
    if (layer->isHidden())
        layer->showShapes();
    else
        layer->hideShapes();
}

void SESSION::redrawCurrentBred()
{
    if (currentBred == nullptr || currentBred->viewCanvas() == nullptr)
        return;
    V787_CANVAS *canvas = currentBred->viewCanvas();
    // Limited to the window's box, the part of the canvas that the editor shows.
    canvas->redrawArea(canvas->viewWindowBox());
}
