/*
 * Puts a picture on a canvas window and manages the layers drawn over it. Construction sets the
 * picture as base layer, adds up to three canvas layers above it, then makes the byte buffer,
 * testing the pending error between these steps. The layer pointers kept from that moment serve
 * the later show, hide and query calls, and destruction takes the layers off again.
 */
#include "editor/bred.h"

#include <new>

#include "editor/display/canvas.h"
#include "editor/display/canvas_layer.h"
#include "editor/session.h"
#include "foundation/checked_new.h"
#include "picture/render_layers/overlay_layer.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/picture_overlay_layer.h"
#include "picture/render_layers/region_layer.h"
#include "foundation/error_slots.h"
#include "picture/op_bases/bred_op.h"

BRED_BUFFER::BRED_BUFFER(BRED *owner) : owner(owner)
{
    CALL_GUARD guard;
    data = new (std::nothrow) unsigned char[32]();
    // The nothrow form returns null on failure, so the capacity is set to 0 to keep it from
    // promising bytes that do not exist.
    if (data == nullptr) {
        capacity = 0;
        reportOutOfMemory("BRED_BUFFER::BRED_BUFFER( BRED * )");
    }
}

BRED_BUFFER::~BRED_BUFFER() { delete[] data; }

BRED::BRED(PICTURE *picture, DISPLAY_SURFACE *surface) : CANVAS_WINDOW(surface), picture(picture)
{
    CALL_GUARD guard;
    // A window shows its picture, fitted and centred, with the session's
    // grid spacing.
    if (surface && picture) {
        const SESSION *session = SESSION::current();
        setBaseRendLayer(picture, TRUE, session ? session->viewGridWidth() : 0.0f,
                         session ? session->viewGridHeight() : 0.0f);
        // Returning here leaves the buffer and the layer pointers null, which the destructor
        // accepts: null layers are skipped and deleting null does nothing.
        if (errorPending())
            return;
        addPictureLayers();
        if (errorPending())
            return;
    }
    buffer = checkedNew<BRED_BUFFER>("BRED::BRED( )", this);
}

BRED::~BRED()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // The base class is destroyed only after this body, so the canvas can still be asked for here.
    removePictureLayers();
    delete buffer;
}

// The mask first, then the reveal overlay and the second overlay, each
// over what came before.
void BRED::addPictureLayers()
{
    V787_CANVAS *canvas = viewCanvas();
    if (canvas == nullptr || picture == nullptr)
        return;
    struct {
        REND_LAYER *source;
        CANVAS_LAYER **kept;
    } const layers[] = {
        {picture->viewRegionLayer(), &maskLayer},
        {picture->viewRevealLayer(), &revealLayer},
        {picture->viewOverlayLayer(), &overlayLayer},
    };
    for (const auto &layer : layers) {
        // The member stays null for a missing source, and its switches and query then do nothing
        // or answer FALSE.
        if (layer.source == nullptr)
            continue;
        canvas->addLayer(layer.source, layer.kept);
        // Layers added before the failure stay in their members, where removePictureLayers finds
        // them.
        if (errorPending())
            return;
    }
}

void BRED::removePictureLayers()
{
    V787_CANVAS *canvas = viewCanvas();
    for (CANVAS_LAYER **layer : {&revealLayer, &maskLayer, &overlayLayer}) {
        // The pointer is cleared even without a canvas, so a repeated call has nothing left to
        // remove.
        if (canvas != nullptr && *layer != nullptr)
            canvas->removeLayer(*layer);
        *layer = nullptr;
    }
}

namespace {
Boolean shownLayer(const CANVAS_LAYER *layer) { return layer != nullptr && layer->isShown() ? TRUE : FALSE; }

void switchLayer(CANVAS_LAYER *layer, bool show)
{
    CALL_GUARD guard;
    if (layer == nullptr)
        return;
    if (show)
        layer->show();
    else
        layer->hide();
}
} // namespace

Boolean BRED::isMaskLayerShown() const { return shownLayer(maskLayer); }
Boolean BRED::isRevealLayerShown() const { return shownLayer(revealLayer); }
Boolean BRED::isOverlayLayerShown() const { return shownLayer(overlayLayer); }
void BRED::showMaskLayer() { switchLayer(maskLayer, true); }
void BRED::hideMaskLayer() { switchLayer(maskLayer, false); }
void BRED::showRevealLayer() { switchLayer(revealLayer, true); }
void BRED::hideRevealLayer() { switchLayer(revealLayer, false); }
void BRED::showOverlayLayer() { switchLayer(overlayLayer, true); }
void BRED::hideOverlayLayer() { switchLayer(overlayLayer, false); }

void BRED::showRevealOverlay(bool show)
{
    // Kept whether or not a layer exists; showRevealLayer and hideRevealLayer do not change it.
    revealShown = show;
    switchLayer(revealLayer, show);
}

void BRED::perform(BRED_OP *op)
{
    CALL_GUARD guard;
    if (op != nullptr)
        op->performOn(this);
}

void BRED::redraw()
{
    CALL_GUARD guard;
    if (V787_CANVAS *canvas = viewCanvas())
        canvas->redrawArea(canvas->viewWindowBox());
}
