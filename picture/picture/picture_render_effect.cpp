// The effect renderer: an effect laid over the interpreter's shape.
//
// The shape's box cut to the picture is the render area.  An effect that
// processes whole areas itself is handed the area and nothing more happens
// here.  Otherwise the render target's tiles that the area touches are
// walked in row-major order; a tile the shape misses is never opened.  For
// each chunk of runs the interpreter hands out, the runs' coverage goes
// into a mask list (times the region mask and the attenuator when they
// take part), the effect computes the runs' pixels from the tile's
// previous level, and the tile composites them at the opacity through the
// mask list.  The display follows every chunk.
//
// A failure inside the walk gives back every tile held, empties the runs,
// finishes the interpreter and the effect (its work storage is freed on
// every road) and leaves the first error pending; pixels already
// composited into earlier tiles stay.
#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "geometry/geom_interp.h"
#include "kernels/otype.h"
#include "picture/op_bases/picture_effect.h"
#include "picture/picture/area_tiles.h"
#include "picture/op_bases/attenuator.h"
#include "picture/objects/box_union.h"
#include "picture/picture/held_tiles.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/progress_step.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

constexpr int32_t FILL_INTERPRETER = 800;
// The stroke effect's tool operation keeps the region mask in the mask
// list of an overlay's fill.
constexpr int32_t STROKE_EFFECT_KIND = 56;
const char W_RENDER_EFFECT[] = "PICTURE::_renderEffect( GEOM_INTERP *, float, EFFECT *, Boolean, Boolean, Boolean, "
                               "u_char, GEOM_COMP **, ATTENUATOR * )";

int32_t currentToolKind()
{
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    return session != nullptr ? session->viewCurrentToolOpKind() : 0;
}

} // namespace

// One effect render: what _renderEffect set up and the tiles it holds
// (the mask store is null unless the region mask is used).
struct PICTURE::EFFECT_RUN : PICTURE::HELD_TILES {
    GEOM_INTERP *interp = nullptr;
    PICTURE_EFFECT *effect = nullptr;
    ATTENUATOR *attenuator = nullptr;
    PIX_VEC_LIST *list = nullptr;
    std::unique_ptr<PIX_VEC_LIST> mask_list;
    int32_t opacity_value = 0;
    Boolean region_layer = FALSE;
    Boolean use_alpha = FALSE;
    // Whether the mask list takes part in the compositing.
    Boolean composite_with_mask = TRUE;
    Boolean complete = FALSE;
};

void PICTURE::_renderEffect(GEOM_INTERP *interp, float opacity, PICTURE_EFFECT *effect, Boolean area_flag,
                            Boolean use_region_mask, Boolean region_layer, uint8_t handed_on, GEOM_COMP **area_shape,
                            ATTENUATOR *attenuator)
{
    CALL_GUARD guard;
    (void)handed_on;
    (void)area_shape;
    if (interp == nullptr || effect == nullptr) {
        reportInvalidInvocation(W_RENDER_EFFECT);
        return;
    }
    if (isOverlay())
        effect->setOverlayMode(TRUE);
    EFFECT_RUN run;
    run.interp = interp;
    run.effect = effect;
    run.attenuator = attenuator;
    run.region_layer = region_layer;
    viewRenderPixStore(&run.target);
    if (!errorPending() && use_region_mask)
        viewRegMaskPixStore(&run.mask_store, TRUE);
    if (!errorPending())
        run.list = viewRunList();
    if (errorPending())
        return;
    if (run.target == nullptr || run.list == nullptr || (use_region_mask && run.mask_store == nullptr)) {
        reportInvalidInvocation(W_RENDER_EFFECT);
        return;
    }
    BBOX op_box;
    interp->viewOpBBox(op_box);
    if (errorPending())
        return;
    BBOX picture_box;
    viewBBox(&picture_box);
    render_area = sharedBox(op_box, picture_box);
    Otype store_type = 0;
    run.target->viewPixelType(&store_type);
    const Otype type = render_pix_type != 0 ? render_pix_type : store_type;
    run.opacity_value = opacityValueOf(opacity, store_type);
    if (render_area.isEmpty()) {
        // Nothing to render; the interpreter and the effect still finish.
        interp->endInterpreting();
        if (!errorPending())
            effect->endEffect();
        return;
    }
    if (effect->processesWholeArea()) {
        WHOLE_AREA area;
        area.interpreter = interp;
        area.opacity_value = run.opacity_value;
        area.area_flag = area_flag;
        area.use_region_mask = use_region_mask;
        area.region_layer_flag = region_layer;
        area.pix_type = type;
        area.target = run.target;
        area.picture_box = picture_box;
        area.roi_box = tile_roi;
        area.canvas_layers = &viewCanvasLayerList();
        area.region_layer = viewRegionLayer();
        effect->processWholeArea(area);
        return;
    }
    // The mask list holds one coverage byte for every pixel of the runs:
    // twice the runs' bucket leaves room whatever their pixel type.
    run.mask_list.reset(new (std::nothrow) PIX_VEC_LIST(uint32_t(run.list->viewBucketBytes()) * 2u, OTYPE_MASK));
    if (run.mask_list == nullptr) {
        reportOutOfMemory(W_RENDER_EFFECT);
        return;
    }
    if (errorPending())
        return;
    // Along a stroke the runs' coverage is the brush's: the effect blends
    // through it, and where the brush laid nothing it leaves the picture.
    run.use_alpha = attenuator != nullptr || use_region_mask || stroke_collector != nullptr ? TRUE : FALSE;
    if (isOverlay() && interp->viewKind() == FILL_INTERPRETER) {
        run.use_alpha = TRUE;
        if (use_region_mask && currentToolKind() != STROKE_EFFECT_KIND)
            run.composite_with_mask = FALSE;
    }
    effect->initEffect(run.target, type);
    if (!errorPending())
        effect->takeFromInterpreter(interp);
    // The attenuator works on the mask list's coverage.
    if (!errorPending() && attenuator != nullptr)
        attenuator->initForPixelType(OTYPE_MASK);
    if (!errorPending())
        interp->initForInterpreting(fast_zoom_factor != 0 ? fast_zoom_factor : 1);
    if (!errorPending()) {
        run.list->empty();
        run.list->setPixelType(type);
        run.list->setXStep(fast_zoom_factor != 0 ? fast_zoom_factor : 1);
    }
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        interp->endInterpreting();
        effect->endEffect();
        return;
    }
    PROGRESS_STEP step;
    renderEffectTiles(&run);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        run.release();
        run.list->empty();
        interp->endInterpreting();
        effect->endEffect();
        return;
    }
    run.list->empty();
    interp->endInterpreting();
    if (!errorPending())
        effect->endEffect();
}

void PICTURE::renderEffectTiles(EFFECT_RUN *run)
{
    run->target->viewTileRange(render_area, &tile_first_row, &tile_first_col, &tile_last_row, &tile_last_col);
    const int64_t rows = int64_t(tile_last_row) - tile_first_row + 1;
    const int64_t cols = int64_t(tile_last_col) - tile_first_col + 1;
    const int32_t count = rows > 0 && cols > 0 ? int32_t(rows * cols) : 0;
    int32_t done = 0;
    forEachAreaTile(run->target, render_area, [&](int32_t row, int32_t col, const BBOX &tile_box, const BBOX &roi) {
        PROGRESS_STEP::reportCount(++done, count);
        tile_row = row;
        tile_col = col;
        tile_roi = roi;
        renderEffectTile(run, row, col, tile_box);
    });
}

void PICTURE::renderEffectTile(EFFECT_RUN *run, int32_t row, int32_t col, const BBOX &tile_box)
{
    PIX_VEC_LIST *list = run->list;
    list->moveWindowTo(tile_box.left, tile_box.top);
    run->interp->setROI(tile_roi);
    list->empty();
    run->complete = FALSE;
    while (!errorPending() && list->viewCount() == 0 && !run->complete)
        run->interp->interpretGeom(list, &run->complete, FALSE);
    // A tile the shape misses is never opened for editing.
    if (errorPending() || list->viewCount() == 0)
        return;
    run->target->editTile(row, col, &run->tile);
    if (!errorPending())
        run->target->viewPreviousTile(row, col, &run->previous);
    if (!errorPending())
        run->effect->setSourceTile(run->previous);
    if (!errorPending() && run->mask_store != nullptr)
        run->mask_store->viewTile(row, col, &run->mask);
    while (!errorPending() && list->viewCount() != 0) {
        renderEffectChunk(run, run->tile, run->mask);
        list->empty();
        if (!errorPending() && !run->complete)
            run->interp->interpretGeom(list, &run->complete, FALSE);
    }
    if (!errorPending())
        run->release();
}

// One chunk: the coverage into the mask list (with the region mask and the
// attenuator), the effect's pixels into the runs, the runs composited.
// The mask list is filled for every chunk that reads it: a chunk never
// composites through the coverage of the chunk before.
void PICTURE::renderEffectChunk(EFFECT_RUN *run, TILE *tile, TILE *mask)
{
    PIX_VEC_LIST *list = run->list;
    PIX_VEC_LIST *mask_list = run->mask_list.get();
    mask_list->empty();
    mask_list->moveWindowTo(list->viewWindowBBox().left, list->viewWindowBBox().top);
    Boolean full = FALSE;
    mask_list->copyFrom(list, full);
    if (!errorPending() && mask != nullptr)
        mask->applyMaskToPixVecList(mask_list, 0, 0, run->region_layer, FALSE);
    if (!errorPending())
        list->initAlpha(255);
    if (!errorPending())
        run->effect->loadPixelData(list);
    if (!errorPending() && run->attenuator != nullptr)
        run->attenuator->loadPixelData(mask_list);
    if (!errorPending())
        tile->compositePixels(list, run->composite_with_mask ? mask_list : nullptr, 0, 0, run->opacity_value,
                              run->use_alpha);
    if (!errorPending())
        _updateTileDisplay(tile, list);
}
