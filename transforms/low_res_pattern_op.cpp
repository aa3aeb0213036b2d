#include "transforms/low_res_pattern_op.h"

#include <new>
#include <vector>

#include "editor/session.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/listed_members.h"
#include "foundation/pers_types.h"
#include "geometry/border_interp.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "masks/pix_map.h"
#include "paint/duplicate_op.h"
#include "paint/pattern_op.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"
#include "pixels/source_raster.h"

namespace {

const char W_LR_PATTERN_LOAD[] = "LOW_RES_PATTERN_OP::LOW_RES_PATTERN_OP( )";
const char W_LR_PATTERN_DUPLICATE[] = "LOW_RES_PATTERN_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_LR_PATTERN_REMAP[] = "LOW_RES_PATTERN_OP::_remap( PICTURE *, PIX_STORE *, BRED_OP ** )";
const char W_LR_PATTERN_PERFORM[] = "LOW_RES_PATTERN_OP::_perform( )";

PERS_TYPE_REGISTRAR lowResPatternRegistrar(LOW_RES_PATTERN_OP_TYPE, buildPersObject<LOW_RES_PATTERN_OP>);

// The region the fill goes into: the selection's free region, or the
// region of the first selected lens (handed back too); any other selection
// is refused with -44401.
REGION *lrPatternRegion(PICTURE *picture, LENS **lens_ptr)
{
    *lens_ptr = nullptr;
    SELECTION *selection = nullptr;
    picture->viewSelection(&selection);
    if (errorPending()) return nullptr;
    const int32_t mode = selection != nullptr ? selection->viewMode() : 0;
    REGION *region = nullptr;
    LENS *lens = nullptr;
    if (mode == SELECTION_REGION) {
        region = selection->viewRegion();
    } else if (mode == SELECTION_LENS) {
        const std::vector<LENS *> lenses = listedMembers<LENS>(&selection->viewLensList());
        if (!lenses.empty()) {
            lens = lenses.front();
            region = lens->viewRegion();
        }
    }
    if (region == nullptr || region->viewShape() == nullptr) {
        reportError(ERR_LR_PATTERN_SELECTION, "Invalid Selection mode.", W_LR_PATTERN_PERFORM);
        return nullptr;
    }
    *lens_ptr = lens;
    return region;
}

// The area of the whole picture (its root's frame) as a new bit mask.
PIX_MAP *lrPatternWholeArea(PICTURE *picture, GEOM_INTERP *interp, OP_RASTER_MGR *mgr)
{
    GEOM_COMP *frame = nullptr;
    picture->viewFrameShape(&frame);
    if (errorPending()) return nullptr;
    if (frame == nullptr) {
        reportInvalidInvocation(W_LR_PATTERN_PERFORM);
        return nullptr;
    }
    auto *map = new (std::nothrow) PIX_MAP(mgr);
    if (map == nullptr) {
        reportOutOfMemory(W_LR_PATTERN_PERFORM);
        return nullptr;
    }
    map->add(interp, frame);
    NESTED_LEVEL unbinding;
    interp->setShape(nullptr);
    return map;
}

// The area of the region as a new bit mask grown by half its softness.  A
// vector outline is turned into a bit mask for good: the mask takes its
// place in the region and on show, and the old outline goes.
PIX_MAP *lrPatternRegionArea(PICTURE *picture, REGION *region, LENS *lens)
{
    GEOM_COMP *outline = region->viewShape();
    PIX_MAP *map = dynamic_cast<PIX_MAP *>(outline);
    if (map == nullptr) {
        region->ensurePixMap(&map, TRUE);
        if (errorPending()) return nullptr;
        if (map == nullptr) {
            reportInvalidInvocation(W_LR_PATTERN_PERFORM);
            return nullptr;
        }
        if (RBAND_REND_LAYER *band = picture->viewRbandLayer()) band->replaceShape(outline, map, 1);
        if (lens != nullptr && !errorPending()) picture->replaceGraphicShape(lens, outline, map);
        NESTED_LEVEL cleanup;
        delete outline;
    }
    if (errorPending()) return nullptr;
    GEOM_COMP *copy = nullptr;
    map->duplicate(&copy);
    auto *area = dynamic_cast<PIX_MAP *>(copy);
    if (!errorPending() && area == nullptr) reportInvalidInvocation(W_LR_PATTERN_PERFORM);
    const int32_t grow = region->viewSoftness() / 2;
    if (!errorPending() && grow > 0) area->expandBy(grow);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return nullptr;
    }
    return area;
}

} // namespace

LOW_RES_PATTERN_OP::LOW_RES_PATTERN_OP(const ImplConstr &args) : LOW_RES_RASTER_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    if (file == nullptr) {
        if (refCount >= LOW_RES_PATTERN_SLOT) setRef(LOW_RES_PATTERN_SLOT, nullptr);
        return;
    }
    upgradeLevel(LOW_RES_PATTERN_OP_TYPE, LOW_RES_PATTERN_OP_BODY_BYTES, LOW_RES_PATTERN_OP_REF_SLOTS);
    if (errorPending()) return;
    if (refCount < LOW_RES_PATTERN_OP_REF_SLOTS || !slotHoldsKind<PIX_STORE>(this, LOW_RES_PATTERN_SLOT)) {
        reportError(ERR_DAMAGED_OBJECT, "A low-resolution pattern operation refers to a pattern of the wrong kind",
                    W_LR_PATTERN_LOAD);
        markBroken();
    }
}

LOW_RES_PATTERN_OP::~LOW_RES_PATTERN_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    if (refs == nullptr || refCount < LOW_RES_PATTERN_SLOT) return;
    // The pattern is the op's own copy; unloaded with its file it is the
    // file's to free.
    if (!isUnloading()) delete viewPatternStore();
    setRef(LOW_RES_PATTERN_SLOT, nullptr);
}

PIX_STORE *LOW_RES_PATTERN_OP::viewPatternStore() const { return slotPart<PIX_STORE>(LOW_RES_PATTERN_SLOT); }

void LOW_RES_PATTERN_OP::setPatternStore(PIX_STORE *store)
{
    if (refCount < LOW_RES_PATTERN_SLOT) return;
    PIX_STORE *old = viewPatternStore();
    if (old != nullptr && old != store) delete old;
    setRef(LOW_RES_PATTERN_SLOT, store);
}

void LOW_RES_PATTERN_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    CALL_GUARD guard;
    BRED_OP *copy = nullptr;
    Boolean made = TRUE;
    duplicatePaintingOp<LOW_RES_PATTERN_OP>(this, mgr, &copy, is_new_ptr, W_LR_PATTERN_DUPLICATE);
    if (errorPending()) return;
    if (is_new_ptr != nullptr) made = *is_new_ptr;
    auto *target = dynamic_cast<LOW_RES_PATTERN_OP *>(copy);
    // A copy made earlier in the same pass has its pattern already.
    if (made && target != nullptr && target->viewPatternStore() == nullptr && viewPatternStore() != nullptr) {
        PIX_STORE *pattern = nullptr;
        viewPatternStore()->duplicate(mgr, &pattern);
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            if (PERS_OBJECT::entityTableExists()) return;
            delete target;
            return;
        }
        target->setPatternStore(pattern);
    }
    *copy_ptr = copy;
}

void LOW_RES_PATTERN_OP::_perform()
{
    CALL_GUARD guard;
    if (isRecorded()) {
        LOW_RES_RASTER_OP::_perform();
        return;
    }
    PICTURE *picture = renderPicture();
    GEOM_INTERP *interp = interpPart();
    SESSION *session = SESSION::current();
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession();
    if (picture == nullptr || interp == nullptr || session == nullptr || manager == nullptr ||
        viewSourceRaster() == nullptr) {
        reportInvalidInvocation(W_LR_PATTERN_PERFORM);
        return;
    }
    // Every refusal comes before anything changes: a refused fill leaves
    // the op, the selection and the picture as they were.
    if (interp->viewKind() == BORDER_INTERP_KIND) {
        reportError(ERR_LR_PATTERN_BORDER, "Pattern for a border is not implemented yet", W_LR_PATTERN_PERFORM);
        return;
    }
    PIX_STORE *pattern = nullptr;
    session->viewCurrentPattern(&pattern);
    BBOX pattern_box;
    if (pattern != nullptr) pattern->viewBBox(pattern_box);
    // A pattern without pixels would repeat nothing.
    if (pattern == nullptr || pattern_box.isEmpty()) {
        reportError(ERR_LR_PATTERN_NONE, "Please select a pattern first", W_LR_PATTERN_PERFORM);
        return;
    }
    LENS *lens = nullptr;
    REGION *region = lrPatternRegion(picture, &lens);
    if (errorPending()) return;
    // Only an offline copy says by how much its pattern is reduced.
    int32_t factor = 0;
    picture->viewHeaderMode(&factor);
    if (errorPending()) return;
    if (factor < 1) {
        reportInvalidInvocation(W_LR_PATTERN_PERFORM);
        return;
    }

    setPlacedShape(nullptr);
    setPatternStore(nullptr);
    if (viewRememberedPicture() == nullptr) takeGraphicsOf(picture);
    if (!errorPending() && region->hasText()) {
        session->showMessage(LR_PATTERN_TEXT_MESSAGE, 0, 0);
        if (!errorPending()) region->setShapeText(nullptr);
    }
    if (errorPending()) return;
    OP_RASTER_MGR *mgr = picture->viewOwnRasterMgr();
    setOpRasterMgr(mgr);
    setRaster(nullptr);
    PIX_STORE *raster = nullptr;
    PIX_STORE *reduced = nullptr;
    manager->viewSimpleStore(&raster);
    if (!errorPending()) setRaster(raster);
    if (!errorPending()) manager->viewSimpleStore(&reduced);
    // The op keeps its own copy of the pattern at full scale: the session
    // may drop its pattern while the op lives on.
    PIX_STORE *pattern_copy = nullptr;
    if (!errorPending()) pattern->duplicate(mgr, &pattern_copy);
    if (!errorPending()) {
        // A copy made without a raster manager is a scratch store: it is
        // the op's, not the manager's.
        manager->removeSimpleStore(pattern_copy);
        manager->removeTmpStore(pattern_copy);
        setPatternStore(pattern_copy);
    }
    if (!errorPending()) pattern->reduceInto(factor, reduced);
    PIX_MAP *area = nullptr;
    if (!errorPending())
        area = body[gi_op_offsets::REGION_LAYER_FLAG] != 0 ? lrPatternWholeArea(picture, interp, mgr)
                                                           : lrPatternRegionArea(picture, region, lens);
    if (!errorPending()) setPlacedShape(area);
    if (!errorPending()) fillAndRender(picture, interp, raster, reduced);

    const bool failed = errorPending();
    NESTED_LEVEL cleanup;
    SCRATCH_MANAGER::releaseTmpStore(manager, &reduced);
    SOURCE_RASTER *source = viewSourceRaster();
    source->setPixStore(nullptr);
    source->skipColourPass = FALSE;
    if (failed) {
        setRaster(nullptr);
        setPlacedShape(nullptr);
        return;
    }
    // The filled raster is the op's alone from here on.
    manager->removeSimpleStore(raster);
}

void LOW_RES_PATTERN_OP::fillAndRender(PICTURE *picture, GEOM_INTERP *interp, PIX_STORE *raster, PIX_STORE *reduced)
{
    CALL_GUARD guard;
    GEOM_COMP *area = viewPlacedShape();
    BBOX box;
    area->viewBBox(box);
    if (errorPending() || box.isEmpty()) return;
    Otype type = 0;
    reduced->viewPixelType(&type);
    raster->createDefault(uint32_t(int64_t(box.right) - box.left + 1), uint32_t(int64_t(box.bottom) - box.top + 1),
                          type, 0, 0);
    if (!errorPending()) raster->tilePatternFrom(reduced);
    if (errorPending()) return;
    setRasterBBox(box);
    interp->setShape(area);
    BBOX op_box;
    if (!errorPending()) interp->viewOpBBox(op_box);
    if (!errorPending()) {
        SOURCE_RASTER *source = viewSourceRaster();
        source->setPixStore(raster);
        source->offset = LONG_POINT(op_box.left, op_box.top);
        float opacity = 0.0f;
        viewOpacity(&opacity);
        picture->render(1, interp, area, body[gi_op_offsets::REGION_LAYER_FLAG],
                        Otype(getInt32(body, gi_op_offsets::CHANNELS)), source, opacity,
                        body[gi_op_offsets::COMBINE_MODE], body[gi_op_offsets::CONDITION],
                        body[gi_op_offsets::COMPONENTS], getU32(body, gi_op_offsets::COLOR_WORD), viewColor(),
                        attenuatorPart(), nullptr, TRUE, FALSE, FALSE);
    }
    // The interpreter may be shared: it must not keep the area.
    NESTED_LEVEL unbinding;
    interp->setShape(nullptr);
}

void LOW_RES_PATTERN_OP::_remap(PICTURE *, PIX_STORE *, BRED_OP **result_ptr)
{
    CALL_GUARD guard;
    if (result_ptr == nullptr) {
        reportInvalidInvocation(W_LR_PATTERN_REMAP);
        return;
    }
    *result_ptr = nullptr;
    auto *full = new (std::nothrow) PATTERN_OP(PATTERN_OP::newArgs());
    if (full == nullptr) {
        reportOutOfMemory(W_LR_PATTERN_REMAP);
        return;
    }
    OP_RASTER_MGR *mgr = viewOpRasterMgr();
    full->setOwnOpRasterMgr(mgr);
    full->setOpRasterMgr(mgr);
    full->setRecorded(TRUE);
    // The settings of the painting base travel; the shape is the op's own,
    // already at full resolution, and the pattern the one it was made with.
    GRAPHIST_GI_OP::_copyTo(full);
    if (!errorPending()) {
        GEOM_COMP *shape = viewOwnShape();
        if (shape != nullptr) full->setParts(shape, nullptr);
    }
    if (!errorPending() && viewColor() != nullptr) full->setColor(viewColor());
    full->setUseCurrentPattern(FALSE);
    if (!errorPending() && viewPatternStore() != nullptr) full->ChangePattern(viewPatternStore());
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete full;
        return;
    }
    *result_ptr = full;
}
