#include "picture/render_layers/rend_layer.h"

#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "pixels/tile.h"

REND_LAYER::REND_LAYER(const TY_PATH *path) : PERS_OBJECT_FILE(path) {}

REND_LAYER::REND_LAYER() = default;

REND_LAYER::~REND_LAYER()
{
    // Canvas layers outlive a render layer only by mistake of their owner;
    // detach them so that none reaches a deleted layer.
    std::vector<REND_LAYER_CLIENT *> left;
    left.swap(canvasLayers);
    for (REND_LAYER_CLIENT *layer : left)
        layer->noteRendLayerGone(this);
}

void REND_LAYER::addCanvasLayer(REND_LAYER_CLIENT *layer)
{
    if (!layer || holds(layer)) {
        reportInvalidInvocation("void REND_LAYER::addCanvasLayer( CANVAS_LAYER * )");
        return;
    }
    try {
        canvasLayers.push_back(layer);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory("void REND_LAYER::addCanvasLayer( CANVAS_LAYER * )");
        return;
    }
    noteCanvasLayerAdded(layer);
}

void REND_LAYER::removeCanvasLayer(REND_LAYER_CLIENT *layer)
{
    canvasLayers.erase(std::remove(canvasLayers.begin(), canvasLayers.end(), layer), canvasLayers.end());
    // Nobody left to read the reduced copies.
    if (canvasLayers.empty())
        reducedCopies.clear();
}

bool REND_LAYER::holds(REND_LAYER_CLIENT *layer) const
{
    return std::find(canvasLayers.begin(), canvasLayers.end(), layer) != canvasLayers.end();
}

template <typename Call> void REND_LAYER::forEachCanvasLayer(Call call)
{
    // A copy, so that layers added or removed by a call do not disturb the
    // walk; a layer removed meanwhile is passed by.
    std::vector<REND_LAYER_CLIENT *> walk;
    try {
        walk = canvasLayers;
    } catch (const std::bad_alloc &) {
        reportOutOfMemory("void REND_LAYER::updateDisplay( BBOX& , Boolean )");
        return;
    }
    for (REND_LAYER_CLIENT *layer : walk) {
        if (!holds(layer))
            continue;
        call(layer);
        if (errorPending())
            return;
    }
}

void REND_LAYER::updateDisplay(const BBOX &box, Boolean is_emptying)
{
    reducedCopies.forget(box);
    forEachCanvasLayer([&](REND_LAYER_CLIENT *layer) { layer->updateDisplay(box, is_emptying); });
}

void REND_LAYER::updateDisplay(TILE *tile, PIX_VEC_LIST *pixels)
{
    if (tile != nullptr) {
        BBOX changed;
        tile->viewBBox(&changed);
        reducedCopies.forget(changed);
    }
    forEachCanvasLayer([&](REND_LAYER_CLIENT *layer) { layer->updateFromTile(tile, pixels); });
}

void REND_LAYER::noteSizeChanged()
{
    reducedCopies.clear();
    forEachCanvasLayer([](REND_LAYER_CLIENT *layer) { layer->noteSizeChanged(); });
}

void REND_LAYER::updateDisplayColorArray(const unsigned char *color_array)
{
    forEachCanvasLayer([&](REND_LAYER_CLIENT *layer) { layer->updateColorArray(color_array); });
}

void REND_LAYER::setDeferredRedraw(Boolean deferred)
{
    forEachCanvasLayer([&](REND_LAYER_CLIENT *layer) { layer->setDeferredRedraw(deferred); });
}

void REND_LAYER::viewRefSize(int32_t *width_ptr, int32_t *height_ptr)
{
    (void)width_ptr;
    (void)height_ptr;
    reportInvalidInvocation("void REND_LAYER::viewRefSize( long *, long * )");
}

void REND_LAYER::supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box)
{
    (void)layer;
    (void)box;
    reportInvalidInvocation("void REND_LAYER::supplyPixels( CANVAS_LAYER *, BBOX & )");
}

bool REND_LAYER::supplyReduced(REND_LAYER_CLIENT *layer, PIX_STORE *store, const BBOX &box)
{
    const int32_t step = layer->viewSampleStep();
    if (!REDUCED_TILE_CACHE::canReduce(store, step))
        return false;
    // Making the copies of a large area reads every pixel under it: the
    // busy indicator turns as it does for the store's own tiles.
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    return reducedCopies.supply(
        store, step, box,
        [layer, session](TILE *tile) {
            if (session != nullptr)
                session->updateBeachBall();
            layer->updateFromTile(tile, nullptr);
        },
        [layer] { layer->clearToEmpty(); });
}

int32_t REND_LAYER::buildReducedCopies(int32_t cells)
{
    CALL_GUARD guard;
    if (reducedCopies.viewPendingCount() == 0)
        return 0;
    PIX_STORE *store = nullptr;
    viewDisplayStore(&store);
    if (errorPending())
        return int32_t(reducedCopies.viewPendingCount());
    std::vector<BBOX> made;
    reducedCopies.buildPending(store, cells, [&made](const BBOX &box) { made.push_back(box); });
    // Shown again with the copies kept: not through updateDisplay, which
    // would drop them.
    for (const BBOX &box : made) {
        forEachCanvasLayer([&](REND_LAYER_CLIENT *layer) { layer->redrawPictureArea(box); });
        if (errorPending())
            break;
    }
    return int32_t(reducedCopies.viewPendingCount());
}
