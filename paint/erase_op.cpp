/*
 * Performs an erasing operation, either by painting with the session's background colour or by
 * rendering from a source raster. _perform chooses by the background flag: the colour is borrowed
 * for that one rendering, while renderErase first points the raster at a pixel store. The lens
 * flag decides the raster's tile kind, which is set again on construction notices and before a
 * replay.
 */
#include "paint/erase_op.h"

#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "paint/duplicate_op.h"
#include "paint/paint_op_host.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "picture/objects/selection.h"
#include "pixels/color.h"
#include "pixels/source_raster.h"

namespace {

using namespace gi_op_offsets;

const char W_ERASE_CONSTRUCT[] = "ERASE_OP::ERASE_OP()";
const char W_ERASE_DUPLICATE[] = "ERASE_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
constexpr int32_t ERASE_COLOR_SLOT = 5;

PERS_TYPE_REGISTRAR eraseOpRegistrar(ERASE_OP_TYPE, buildPersObject<ERASE_OP>);

}  // namespace

ERASE_OP::ERASE_OP(const ImplConstr &args) : GRAPHIST_GI_OP(TRUE, args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // No file means a new operation, which starts without a colour and with the background flag
    // off; a loaded one keeps its values and is checked below.
    if (file == nullptr) {
        if (refCount >= ERASE_COLOR_SLOT) setRef(ERASE_COLOR_SLOT, nullptr);
        body[ERASE_BACKGROUND_FLAG] = 0;
    }
    upgradeLevel(ERASE_OP_TYPE, ERASE_OP_BODY_BYTES, ERASE_OP_REF_SLOTS);
    if (errorPending()) return;
    if (file != nullptr) {
        const char *problem = nullptr;
        // The count is tested before the colour slot is looked at, and only the first problem
        // found is reported. A mode byte of 2 already counts as damage.
        if (refCount < ERASE_OP_REF_SLOTS)
            problem = "An eraser is too small for its kind";
        else if (body[ERASE_LENS_FLAG] > 1 || body[ERASE_BACKGROUND_FLAG] > 1)
            problem = "An eraser's mode is neither on nor off";
        else if (!slotHoldsKind<COLOR>(this, ERASE_COLOR_SLOT))
            problem = "An eraser refers to a colour of the wrong kind";
        if (problem != nullptr) {
            reportError(ERR_DAMAGED_OBJECT, problem, "ERASE_OP::ERASE_OP( )");
            return;
        }
        // Only a recorded eraser owns the colour it was loaded with; _copyTo relies on this to
        // know whether it may write into that colour.
        ownsColor = isRecorded() && viewEraseColor() != nullptr;
    }
    sourceRaster = new (std::nothrow) SOURCE_RASTER();
    if (sourceRaster == nullptr) {
        reportOutOfMemory(W_ERASE_CONSTRUCT);
        return;
    }
    sourceRaster->tileKind = SOURCE_TILE_UNMODIFIED;
}

ERASE_OP::~ERASE_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    delete sourceRaster;
    sourceRaster = nullptr;
    if (refs == nullptr || refCount < ERASE_OP_REF_SLOTS) return;
    if (!isUnloading()) putEraseColor(nullptr, false);
    setRef(ERASE_COLOR_SLOT, nullptr);
}

COLOR *ERASE_OP::viewEraseColor() const { return slotPart<COLOR>(ERASE_COLOR_SLOT); }

// The owned argument is true only for the duplicate that _copyTo makes; the session's colour and
// null are put with false.
void ERASE_OP::putEraseColor(COLOR *color, bool owned) { putSlotPart(ERASE_COLOR_SLOT, color, owned, ownsColor); }

namespace {

// The session's current picture leaves lens-erase mode.
void endLensEraseOfCurrentPicture()
{
    BRED_OP_HOST *host = BRED_OP_HOST::current();
    if (PICTURE *picture = host != nullptr ? host->viewCurrentPicture() : nullptr)
        picture->releaseBaseBeneathLens();
}

}  // namespace

void ERASE_OP::refreshPictureAlpha()
{
    GRAPHIST_GI_OP::refreshPictureAlpha();
    if (!errorPending()) endLensEraseOfCurrentPicture();
}

void ERASE_OP::noteToolLeft() { endLensEraseOfCurrentPicture(); }

// Both construction notices call this before the base class, so that any rendering started there
// finds the right tile kind.
void ERASE_OP::syncSourceLevel()
{
    if (sourceRaster != nullptr) sourceRaster->tileKind = viewLensFlag() ? SOURCE_TILE_BUILT : SOURCE_TILE_UNMODIFIED;
}

void ERASE_OP::viewPaintParams(GEOM_INTERP **interp_ptr, float *opacity) const
{
    *interp_ptr = viewInterp();
    viewOpacity(opacity);
}

void ERASE_OP::replayOn(PICTURE *picture)
{
    // A replay uses marked tiles where construction uses built ones. The kind is not put back
    // afterwards; the next construction notice sets it again.
    if (sourceRaster != nullptr)
        sourceRaster->tileKind = viewLensFlag() ? SOURCE_TILE_MARKED : SOURCE_TILE_UNMODIFIED;
    GRAPHIST_GI_OP::replayOn(picture);
}

void ERASE_OP::noteConstructionChange()
{
    syncSourceLevel();
    GRAPHIST_GI_OP::noteConstructionChange();
}

void ERASE_OP::noteConstructionEnd()
{
    syncSourceLevel();
    GRAPHIST_GI_OP::noteConstructionEnd();
}

// The background colour belongs to the session, so the slot takes it without ownership; with no
// host the slot gets null.
void ERASE_OP::_acqData()
{
    PAINT_OP_HOST *h = PAINT_OP_HOST::current();
    putEraseColor(h != nullptr ? h->viewBackgroundColor() : nullptr, false);
}

void ERASE_OP::_releaseData() { putEraseColor(nullptr, false); }

void ERASE_OP::_perform()
{
    CALL_GUARD guard;
    PICTURE *picture = viewWorkPicture();
    if (picture == nullptr) return;
    if (viewBackgroundFlag()) {
        _acqData();
        float opacity = 0.0f;
        viewOpacity(&opacity);
        // The region flag goes in as stored here, while renderErase may negate it.
        picture->render(1, viewInterp(), shapePart(), body[REGION_LAYER_FLAG], Otype(getInt32(body, CHANNELS)),
                        viewEraseColor(), opacity, 0, 0, 0, 0, nullptr, attenuatorPart(), nullptr, TRUE, FALSE, FALSE);
        // The session's colour is let go also after a failure.
        NESTED_LEVEL releasing;
        _releaseData();
        return;
    }
    renderErase(picture);
}

void ERASE_OP::renderErase(PICTURE *picture)
{
    if (sourceRaster == nullptr) return;
    PIX_STORE *store = nullptr;
    const int32_t ordinal = picture->viewOpLayerOrdinal(nullptr);
    if (errorPending()) return;
    // Store and composite setting are chosen together: the layer's starting store goes with TRUE,
    // the picture's current store with FALSE.
    if (ordinal > 0) {
        picture->viewOpLayerStartPixStore(&store);
        sourceRaster->setSeparateComposite(TRUE);
    } else {
        picture->viewCurrPixStore(&store);
        sourceRaster->setSeparateComposite(FALSE);
    }
    if (errorPending()) return;
    sourceRaster->setPixStore(store);
    sourceRaster->offset = LONG_POINT(0, 0);
    // The region-layer value turns the region mask inside out.  An eraser
    // inside a lens erases within the lens's region, as it did while drawn
    // with the lens selected; one recorded on the picture itself (an RTOP,
    // which has no region) takes the flag's negation, as it did while drawn
    // with no lens selected.
    const Boolean flag = body[REGION_LAYER_FLAG] ? TRUE : FALSE;
    Boolean region_layer = flag;
    // An owner settles the matter without a look at the selection: a stored FALSE becomes TRUE
    // under an RTOP and stays FALSE under any other owner.
    if (INT_OBJECT *owner = viewRef1()) {
        region_layer = owner->isRtop() ? Boolean(!flag) : flag;
    } else {
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        if (errorPending()) return;
        // A missing selection counts as holding no lens, so the flag is negated.
        const bool lenses = selection != nullptr && (selection->viewContentFlags() & SELECTION_HOLDS_LENS) != 0;
        region_layer = lenses ? flag : Boolean(!flag);
    }
    float opacity = 0.0f;
    viewOpacity(&opacity);
    picture->render(1, viewInterp(), shapePart(), region_layer, Otype(getInt32(body, CHANNELS)), sourceRaster, opacity, 0,
                    0, 0, 0, nullptr, attenuatorPart(), nullptr, TRUE, TRUE, FALSE);
}

void ERASE_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<ERASE_OP>(this, mgr, copy_ptr, is_new_ptr, W_ERASE_DUPLICATE);
}

void ERASE_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<ERASE_OP *>(other);
    // A null, the eraser itself or an operation of another type is passed over without an error.
    if (target == nullptr || target == this || target->viewType() != ERASE_OP_TYPE) return;
    if (COLOR *color = viewEraseColor()) {
        COLOR *theirs = target->viewEraseColor();
        // A colour the target owns is overwritten in place. One it only borrows must not be
        // changed, so the target gets a duplicate of its own instead.
        if (theirs != nullptr && target->ownsColor) {
            color->copyTo(theirs);
        } else {
            COLOR *copy = nullptr;
            color->duplicate(&copy);
            if (errorPending()) return;
            target->putEraseColor(copy, true);
        }
        if (errorPending()) return;
    }
    // The mode bytes follow the colour, whose copying can fail, so such a failure leaves them as
    // they were.
    target->body[ERASE_LENS_FLAG] = body[ERASE_LENS_FLAG];
    target->body[ERASE_BACKGROUND_FLAG] = body[ERASE_BACKGROUND_FLAG];
    if (sourceRaster != nullptr && target->sourceRaster != nullptr) target->sourceRaster->tileKind = sourceRaster->tileKind;
    GRAPHIST_GI_OP::_copyTo(target);
}

// A null or an operation of another class is simply unequal. The two mode bytes are compared here,
// the rest is left to the base class.
Boolean ERASE_OP::isEquivalent(BRED_OP *other)
{
    auto *op = dynamic_cast<ERASE_OP *>(other);
    if (op == nullptr) return FALSE;
    if (op->body[ERASE_LENS_FLAG] != body[ERASE_LENS_FLAG] || op->body[ERASE_BACKGROUND_FLAG] != body[ERASE_BACKGROUND_FLAG])
        return FALSE;
    return GRAPHIST_GI_OP::isEquivalent(other);
}
