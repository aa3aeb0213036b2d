// The mask scene: a lens's mask edited as a picture of its own.
#include "picture/picture/mask_scene.h"

#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "geometry/geom_comp.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_layer.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/op_bases/bred_op.h"
#include "picture/op_masks/lens_mask.h"
#include "picture/op_masks/mask.h"
#include "picture/op_masks/paste_mask.h"
#include "picture/render_layers/picture_overlay_layer.h"
#include "picture/render_layers/rband_layer.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/scratch_manager.h"

namespace {

const char *const W_MASK_SCENE_SET_UP = "MASK_SCENE::setUp";
const char *const W_MASK_SCENE_UPDATE = "MASK_SCENE::updateLens";

// The rubber-band ordinal that shows lens-mask outlines.
constexpr int32_t MASK_OUTLINE_ORDINAL = 2;

LENS_MASK *lensMaskOf(REGION *region)
{
    return region == nullptr ? nullptr : dynamic_cast<LENS_MASK *>(region->viewLensMask());
}

// The region's lens mask, made and attached (and stored with the region's
// file) when it has none.
LENS_MASK *ensureLensMask(REGION *region)
{
    LENS_MASK *mask = lensMaskOf(region);
    if (mask != nullptr)
        return mask;
    mask = new LENS_MASK(LENS_MASK::newArgs());
    region->setRef(4, mask);
    if (region->viewFile() != nullptr)
        mask->storeTree(region->viewFile());
    return mask;
}

template <class MEMBER, class LIST> MEMBER *firstMember(LIST *list)
{
    MEMBER *first = nullptr;
    Boolean found = FALSE;
    if (list != nullptr)
        list->viewFirst(&first, &found);
    return found ? first : nullptr;
}

} // namespace

MASK_SCENE::MASK_SCENE(const TY_PATH *path) : PICTURE(path) { offsetBox.makeEmpty(); }

MASK_SCENE::~MASK_SCENE()
{
    if (PICTURE_OVERLAY_LAYER *overlay = viewOverlayLayer())
        overlay->releaseOverlayPicture();
    overlaySource = nullptr;
    if (MASK_SCENE_HOST *going = host) {
        host = nullptr;
        going->sceneClosed(this);
    }
}

void MASK_SCENE::computeOffsetBBox(LENS *lens, BBOX &box)
{
    box.makeEmpty();
    REGION *region = lens == nullptr ? nullptr : lens->viewRegion();
    if (region == nullptr)
        return;
    LENS_MASK *lens_mask = lensMaskOf(region);
    GEOM_COMP *shape = nullptr;
    if (region->hasGrayMask() && lens_mask != nullptr)
        lens_mask->viewShape(&shape);
    if (shape != nullptr)
        shape->viewBBox(box);
    else
        lens->viewRegionBBox(box);
    if (box.isEmpty())
        return;
    box.right += 1;
    box.bottom += 1;
}

void MASK_SCENE::setUp(Otype pix_type, MASK_SCENE_HOST *scene_host, LENS *lens)
{
    host = scene_host;
    REGION *region = lens == nullptr ? nullptr : lens->viewRegion();
    PICTURE *source = host == nullptr ? nullptr : host->viewSourcePicture();
    // A lens added since the source last wrote its objects has no id yet:
    // writing them gives it one.
    if (region != nullptr && source != nullptr && lens->viewFile() == nullptr)
        source->flush();
    if (errorPending())
        return;
    // "Update" writes into the source picture and finds the lens again in
    // its file: a lens of another picture, or of none, cannot be edited
    // here.
    if (region == nullptr || source == nullptr || lens->viewFile() != source || lens->viewObjectId() < 0) {
        reportInvalidInvocation(W_MASK_SCENE_SET_UP);
        return;
    }
    lensId = lens->viewObjectId();
    computeOffsetBBox(lens, offsetBox);
    if (offsetBox.isEmpty()) {
        reportInvalidInvocation(W_MASK_SCENE_SET_UP);
        return;
    }
    LENS_MASK *lens_mask = lensMaskOf(region);
    MASK *grey = lens_mask == nullptr ? nullptr : dynamic_cast<MASK *>(lens_mask->viewGrayMask());
    PIX_STORE *grey_store = grey == nullptr ? nullptr : grey->viewStore();
    if (grey_store != nullptr) {
        grey_store->open(TRUE);
        if (!errorPending())
            createFromLevels(grey_store, pix_type);
        NESTED_LEVEL closing;
        grey_store->close(TRUE);
    } else {
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1.0f, 1.0f, 1.0f);
        create(uint32_t(offsetBox.right - offsetBox.left), uint32_t(offsetBox.bottom - offsetBox.top), pix_type,
               72.0f, &white);
        if (!errorPending() && region->hasPasteMask())
            paintPasteRegion(lens_mask);
    }
    if (errorPending())
        return;
    if (viewOverlayLayer() != nullptr) {
        viewOverlayLayer()->setOverlayPicture(source, LONG_POINT(-offsetBox.left, -offsetBox.top));
        overlaySource = source;
    }
}

// The scene shows the mask's levels as greys: a level is the colour of an
// opaque pixel (white where the mask lets the lens through fully), so that
// painting edits the mask and the update reads the greys back as levels.
// (Copied as they are, the levels would land in the pixels' alpha bytes,
// which a picture file does not keep.)
void MASK_SCENE::createFromLevels(PIX_STORE *levels, Otype pix_type)
{
    static const char where[] = "MASK_SCENE::createFromLevels( PIX_STORE *, Otype )";
    BBOX box;
    levels->viewBBox(box);
    const int32_t bytes = pix_type == OTYPE_RGBA || pix_type == OTYPE_GRAYA || pix_type == OTYPE_CMYKA
                              ? pixBytesPerPixel[pix_type]
                              : 0;
    if (errorPending() || box.isEmpty() || bytes == 0) {
        if (!errorPending())
            reportInvalidInvocation(where);
        return;
    }
    const uint32_t width = uint32_t(box.right - box.left + 1);
    const uint32_t height = uint32_t(box.bottom - box.top + 1);
    std::vector<unsigned char> level_bytes, pixels;
    try {
        level_bytes.resize(size_t(width) * height);
        pixels.resize(size_t(width) * height * size_t(bytes));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(where);
        return;
    }
    // The levels as they are now: the mask may have been written since the
    // source's last commit, and its store's previous pages are then those
    // of another level.
    levels->fillPixelBuffer(OTYPE_MASK, box, reinterpret_cast<char *>(level_bytes.data()), TRUE);
    if (errorPending())
        return;
    for (size_t i = 0; i < level_bytes.size(); ++i) {
        unsigned char *p = &pixels[i * size_t(bytes)];
        const unsigned char level = level_bytes[i];
        p[0] = 255;
        if (pix_type == OTYPE_CMYKA) {
            p[1] = p[2] = p[3] = 0;
            p[4] = static_cast<unsigned char>(255 - level);
        } else {
            for (int32_t k = 1; k < bytes; ++k)
                p[k] = level;
        }
    }
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession(where);
    PIX_STORE *store = nullptr;
    if (manager != nullptr)
        manager->viewSimpleStore(&store);
    if (errorPending() || store == nullptr)
        return;
    store->createDefault(width, height, pix_type, 0, 0);
    if (!errorPending())
        store->storePixelBuffer(pix_type, BBOX(0, 0, int32_t(width) - 1, int32_t(height) - 1),
                                reinterpret_cast<char *>(pixels.data()), FALSE);
    if (!errorPending())
        create(store, pix_type);
    NESTED_LEVEL cleanup;
    SCRATCH_MANAGER::releaseTmpStore(manager, &store);
}

// The paste region, painted black into the white scene as a lens of its
// own, moved so that the offset box's corner is the scene's origin.
void MASK_SCENE::paintPasteRegion(LENS_MASK *lens_mask)
{
    PASTE_MASK *paste = lens_mask == nullptr ? nullptr : lens_mask->viewPasteMask();
    REGION *pasted = paste == nullptr ? nullptr : paste->viewRegion();
    if (pasted == nullptr)
        return;
    BRED_OP *paint = nullptr;
    host->makeBlackPaintOp(&paint);
    if (paint == nullptr || errorPending()) {
        delete paint;
        return;
    }
    REGION *copy = nullptr;
    pasted->duplicate(viewOwnRasterMgr(), &copy);
    if (copy == nullptr || errorPending()) {
        delete copy;
        delete paint;
        return;
    }
    LENS *scene_lens = nullptr;
    addLens(copy, &scene_lens);
    if (scene_lens == nullptr || errorPending()) {
        if (scene_lens == nullptr)
            delete copy;
        delete paint;
        return;
    }
    BRED_OP *recorded = nullptr;
    scene_lens->recordOp(paint, viewOwnRasterMgr(), &recorded);
    delete paint;
    if (errorPending())
        return;
    copy->moveWithOutline(FLOAT_POINT(float(-offsetBox.left), float(-offsetBox.top)));
    BBOX damage;
    scene_lens->viewDamageBBox(this, damage);
    noteDamage(damage, damage);
}

// Whether the scene is still just the black paste region: one graphic, one
// lens with the untouched black paint as its only operation, and no lens
// mask on that lens's region.  The region comes back through the pointer.
Boolean MASK_SCENE::holdsPasteRegion(REGION *lens_region, REGION **scene_region_ptr)
{
    *scene_region_ptr = nullptr;
    if (lens_region->hasGrayMask())
        return FALSE;
    OP_LAYER *layer = nullptr;
    viewCurrOpLayer(this, &layer);
    GRAPHIC_LIST *graphics = nullptr;
    LENS_LIST *lenses = nullptr;
    if (layer != nullptr) {
        layer->viewGraphicList(&graphics);
        layer->viewLensList(&lenses);
    }
    if (graphics == nullptr || lenses == nullptr || graphics->viewCount() != 1 || lenses->viewCount() != 1)
        return FALSE;
    LENS *scene_lens = firstMember<LENS>(lenses);
    if (scene_lens == nullptr || scene_lens->viewOpCount() != 1)
        return FALSE;
    BRED_OP *op = dynamic_cast<BRED_OP *>(firstMember<PERS_OBJECT>(scene_lens->viewOpList()));
    REGION *region = scene_lens->viewRegion();
    if (op == nullptr || region == nullptr || !host->isBlackPaintOp(op) || region->viewLensMask() != nullptr)
        return FALSE;
    *scene_region_ptr = region;
    return TRUE;
}

void MASK_SCENE::updateLens()
{
    PICTURE *source = host == nullptr ? nullptr : host->viewSourcePicture();
    LENS *lens = findLens(source);
    if (lens == nullptr) {
        if (!errorPending())
            reportInvalidInvocation(W_MASK_SCENE_UPDATE);
        return;
    }
    // A later update is written over the earlier one as a step of its
    // own.  Taking the source back to its last soft commit first (a
    // reload) would take back with it whatever the source's editor did
    // since: a move or a paint, or, after an undo, the lens itself.

    // In fast mode the painting reached only the reduced stores: the scene
    // leaves it for the update, which replays it at full size, and goes
    // back to it afterwards.
    const int32_t fast_factor = viewFastModeFactor();
    BBOX whole;
    viewPictureBBox(whole);
    if (fast_factor != 0)
        setFastModeFactor(0, whole, TRUE);
    if (!errorPending())
        writeIntoLens(source, lens);
    if (fast_factor != 0 && viewFastModeFactor() == 0) {
        NESTED_LEVEL back;
        setFastModeFactor(fast_factor, whole, TRUE);
    }
}

void MASK_SCENE::writeIntoLens(PICTURE *source, LENS *lens)
{
    // What was painted on the scene is replayed onto its working store;
    // the picture's own pixels (its current store) stay as the scene was
    // opened.
    PIX_STORE *store = nullptr;
    viewSrcPixStore(&store);
    REGION *region = lens->viewRegion();
    if (store == nullptr || region == nullptr) {
        reportInvalidInvocation(W_MASK_SCENE_UPDATE);
        return;
    }
    const FLOAT_POINT offset = viewOffsetPoint();
    source->softCommit();
    if (errorPending())
        return;
    RBAND_REND_LAYER *bands = source->viewRbandLayer();
    GEOM_COMP *outline = region->viewLensMaskShape();
    if (bands != nullptr && outline != nullptr && bands->isInOrdinal(outline, MASK_OUTLINE_ORDINAL))
        bands->removeShape(outline, MASK_OUTLINE_ORDINAL);

    // The mask's copy belongs to the source picture's file: the scene's
    // file goes when the scene is closed.
    OP_RASTER_MGR *source_mgr = nullptr;
    source->viewOpRasterMgr(&source_mgr);
    REGION *scene_region = nullptr;
    if (holdsPasteRegion(region, &scene_region)) {
        REGION *placed = nullptr;
        scene_region->duplicate(viewOwnRasterMgr(), &placed);
        if (placed == nullptr || errorPending()) {
            delete placed;
            return;
        }
        placed->moveWithOutline(offset);
        LENS_MASK *lens_mask = lensMaskOf(region);
        const uint8_t choice =
            lens_mask != nullptr && lens_mask->viewPasteMask() != nullptr ? lens_mask->viewPasteMask()->viewChoice() : 1;
        ensureLensMask(region)->setPasteMask(source_mgr, placed, choice);
        delete placed;
    } else {
        ensureLensMask(region)->setGrayMask(source_mgr, store, offset);
    }
    if (errorPending())
        return;

    lens->invalidateOps();
    if (REGION_LAYER *regions = source->viewRegionLayer())
        regions->noteRegionChanged(region, TRUE);
    BBOX box;
    lens->viewDamageBBox(source, box);
    if (!box.isEmpty()) {
        BBOX roi = box;
        BBOX clip = box;
        source->replayFromEdit(lens, nullptr, box, &roi, &clip, FALSE);
        source->noteDamage(box, box);
    }
    outline = region->viewLensMaskShape();
    if (bands != nullptr && outline != nullptr)
        bands->addShape(outline, MASK_OUTLINE_ORDINAL, FALSE);
    if (!errorPending())
        updated = TRUE;
}

void MASK_SCENE::refreshOverlay()
{
    BBOX box;
    viewPictureBBox(box);
    if (PICTURE_OVERLAY_LAYER *overlay = viewOverlayLayer())
        overlay->updateDisplay(box, FALSE);
}

LENS *MASK_SCENE::viewLens()
{
    CALL_GUARD guard;
    return findLens(host == nullptr ? nullptr : host->viewSourcePicture());
}

LENS *MASK_SCENE::findLens(PICTURE *source)
{
    if (source == nullptr || lensId < 0 || errorPending() || !source->isObjectPresent(lensId))
        return nullptr;
    PERS_OBJECT *object = nullptr;
    source->viewObject(lensId, &object);
    return errorPending() ? nullptr : dynamic_cast<LENS *>(object);
}

void MASK_SCENE::registerStencil()
{
    PICTURE *source = host == nullptr ? nullptr : host->viewSourcePicture();
    PICTURE_ROOT *root = nullptr;
    if (source != nullptr)
        source->viewPictureRoot(&root);
    REGION *stencil = nullptr;
    if (root != nullptr)
        root->viewStencilRegion(&stencil);
    if (stencil == nullptr)
        return;
    clearSelection(TRUE);
    SELECTION *second = nullptr;
    viewSecondSelection(&second);
    if (second != nullptr)
        second->removeAll(FALSE);
    REGION *copy = nullptr;
    stencil->duplicate(viewOwnRasterMgr(), &copy);
    if (copy == nullptr || errorPending()) {
        delete copy;
        return;
    }
    copy->moveWithOutline(FLOAT_POINT(float(-offsetBox.left), float(-offsetBox.top)));
    LENS *added = nullptr;
    addLens(copy, &added);
    if (added == nullptr) {
        delete copy;
        return;
    }
    if (!errorPending())
        host->selectLens(this, added);
    if (errorPending()) {
        // The refusal stays pending; the lens is taken away beneath it.
        NESTED_LEVEL cleanup;
        OP_LAYER *layer = nullptr;
        viewCurrOpLayer(this, &layer);
        removeGraphic(added, layer);
        delete added;
    }
}

void MASK_SCENE::viewOverlaySource(PICTURE **picture_ptr)
{
    PICTURE_OVERLAY_LAYER *overlay = viewOverlayLayer();
    *picture_ptr = overlay != nullptr && overlay->viewOverlayPicture() != nullptr ? overlaySource : nullptr;
}
