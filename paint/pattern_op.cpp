/*
 * Fills an area by repeating a raster that the operation owns. Two rasters are kept apart: the
 * persistent copy in the reference slot, which changes through replacePattern and putPattern, and
 * a working arrangement derived from it. _acqData or ChangePattern must have filled the slot
 * before _perform, which rebuilds the arrangement and hands it to the picture as a tiled source.
 * Steps that can fail leave an error pending, and the callers test it before going on.
 */
#include "paint/pattern_op.h"

#include <new>

#include "foundation/byte_fields.h"
#include "foundation/pers_types.h"
#include "paint/duplicate_op.h"
#include "paint/paint_op_host.h"
#include "picture/op_masks/mask.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/mirror_clips.h"
#include "pixels/raster.h"
#include "pixels/source_raster.h"

namespace {

using namespace gi_op_offsets;

const char W_PATTERN_LOAD[] = "PATTERN_OP::PATTERN_OP( )";
const char W_PATTERN_MODE[] = "PATTERN_OP::setMirrorMode( long )";
const char W_PATTERN_CHANGE[] = "PATTERN_OP::ChangePattern( )";
const char W_PATTERN_ACQ[] = "PATTERN_OP::_acqData( )";
const char W_PATTERN_PERFORM[] = "PATTERN_OP::_perform( )";
const char W_PATTERN_COPY[] = "PATTERN_OP::_copyTo( PATTERN_OP * )";
const char W_PATTERN_DUPLICATE[] = "PATTERN_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";

// The record's last slot, so a refCount below 7 means there is no pattern slot to read or write.
constexpr int32_t PATTERN_SLOT = 7;

PERS_TYPE_REGISTRAR patternOpRegistrar(PATTERN_OP_TYPE, buildPersObject<PATTERN_OP>);

bool isMirrorMode(int32_t mode) { return mode >= 0 && mode < PATTERN_MIRROR_MODES; }

// A new raster holding the whole of a store; null (and no error) for a
// missing or empty store, null with the error pending when the copy fails.
RASTER *copyOfWholeStore(PIX_STORE *source, const char *where)
{
    if (source == nullptr) return nullptr;
    BBOX box;
    source->viewBBox(box);
    if (errorPending() || box.isEmpty()) return nullptr;
    auto *copy = new (std::nothrow) RASTER(RASTER::newArgs());
    if (copy == nullptr) {
        reportOutOfMemory(where);
        return nullptr;
    }
    // The constructor may itself have left an error pending, so the copy is filled only without
    // one. Box edges are inclusive: left 0 and right 7 give a width of 7 - 0 + 1 = 8.
    if (!errorPending())
        copy->createFromBBox(source, box.top, box.left, box.right, box.bottom, box.right - box.left + 1,
                             box.bottom - box.top + 1, FALSE);
    if (errorPending()) {
        NESTED_LEVEL cleanup;
        delete copy;
        return nullptr;
    }
    return copy;
}

}  // namespace

PATTERN_OP::PATTERN_OP(const ImplConstr &args) : PAINT_OP(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr) return;
    // Only an operation not read from a file starts with an empty slot; for a loaded one the slot
    // already holds the stored pattern, which is checked below.
    if (file == nullptr && refCount >= PATTERN_SLOT) setRef(PATTERN_SLOT, nullptr);
    upgradeLevel(PATTERN_OP_TYPE, PATTERN_OP_BODY_BYTES, PATTERN_OP_REF_SLOTS);
    if (errorPending() || file == nullptr) return;
    if (refCount < PATTERN_OP_REF_SLOTS || !slotHoldsKind<RASTER>(this, PATTERN_SLOT)) {
        reportError(ERR_DAMAGED_OBJECT, "A pattern operation refers to a pattern of the wrong kind", W_PATTERN_LOAD);
        return;
    }
    if (!isMirrorMode(viewMirrorMode()))
        reportError(ERR_DAMAGED_OBJECT, "A pattern operation names an unknown mirror mode", W_PATTERN_LOAD);
}

PATTERN_OP::~PATTERN_OP()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    // Comes before the early return, so the working arrangement is freed even when the record has
    // no pattern slot.
    dropOriented();
    if (refs == nullptr || refCount < PATTERN_SLOT) return;
    // The copy is always the op's own; unloaded with its file it is the
    // file's to free.
    if (!isUnloading()) putPattern(nullptr);
    // When unloading, this only clears the reference and leaves the raster undeleted.
    setRef(PATTERN_SLOT, nullptr);
}

void PATTERN_OP::dropOriented()
{
    delete oriented;
    oriented = nullptr;
}

void PATTERN_OP::setMirrorMode(int32_t mode)
{
    if (!isMirrorMode(mode)) {
        reportInvalidInvocation(W_PATTERN_MODE);
        return;
    }
    putInt32(body, PATTERN_MIRROR_OFFSET, mode);
}

int32_t PATTERN_OP::viewMirrorMode() const { return getInt32(body, PATTERN_MIRROR_OFFSET); }

RASTER *PATTERN_OP::viewPattern() const { return slotPart<RASTER>(PATTERN_SLOT); }

void PATTERN_OP::putPattern(RASTER *pattern)
{
    if (refCount < PATTERN_SLOT) return;
    RASTER *old = viewPattern();
    // Putting back the raster already held must not delete it, hence the comparison.
    if (old != nullptr && old != pattern) delete old;
    setRef(PATTERN_SLOT, pattern);
}

void PATTERN_OP::replacePattern(PIX_STORE *source, const char *where)
{
    CALL_GUARD guard;
    // The old copy goes before the new one is made, so source must never be this operation's own
    // pattern: it would be read after deletion.
    putPattern(nullptr);
    RASTER *copy = copyOfWholeStore(source, where);
    if (!errorPending()) putPattern(copy);
}

void PATTERN_OP::ChangePattern(PIX_STORE *pattern)
{
    CALL_GUARD guard;
    // Without an installed host the pattern stays null, and the call then just empties the slot.
    if (pattern == nullptr)
        if (PAINT_OP_HOST *h = PAINT_OP_HOST::current()) pattern = h->viewCurrentPattern();
    replacePattern(pattern, W_PATTERN_CHANGE);
}

void PATTERN_OP::_acqData()
{
    CALL_GUARD guard;
    PAINT_OP::_acqData();
    // With the flag set, a pattern given earlier through ChangePattern is replaced here, or
    // dropped if the session has none. A failed base step leaves the held pattern untouched.
    if (errorPending() || !useCurrentPattern) return;
    PAINT_OP_HOST *h = PAINT_OP_HOST::current();
    PIX_STORE *current = h != nullptr ? h->viewCurrentPattern() : nullptr;
    replacePattern(current, W_PATTERN_ACQ);
}

void PATTERN_OP::arrangePattern()
{
    CALL_GUARD guard;
    // Dropping first leaves oriented null on every path that builds nothing, which _perform relies
    // on to skip painting.
    dropOriented();
    RASTER *pattern = viewPattern();
    if (pattern == nullptr) return;
    switch (viewMirrorMode()) {
    // Even the plain mode makes a copy: dropOriented deletes the arrangement, so it must not be
    // the raster in the slot. For a pattern 8 wide and 6 high, mode 0 gives 8 by 6, mode 1 gives 8
    // by 12, mode 2 gives 16 by 6 and mode 3 gives 16 by 12.
    case 0: oriented = copyOfWholeStore(pattern, W_PATTERN_PERFORM); break;
    case 1: oriented = createTopBottomMirrorClip(pattern); break;
    case 2: oriented = createLeftRightMirrorClip(pattern); break;
    case 3: oriented = createFourWayMirrorClip(pattern); break;
    default: break;
    }
}

void PATTERN_OP::_perform()
{
    CALL_GUARD guard;
    if (PAINT_OP_HOST *h = PAINT_OP_HOST::current()) h->updateBeachBall();
    float opacity = 0.0f;
    viewOpacity(&opacity);
    GEOM_INTERP *interp = viewInterp();
    PICTURE *picture = viewWorkPicture();
    // Leaves before arrangePattern, so an invisible or unprepared operation keeps its previous
    // arrangement.
    if (opacity == 0.0f || interp == nullptr || picture == nullptr) return;
    arrangePattern();
    // Without a pattern there is nothing to repeat: the area is left as
    // it was rather than painted from an empty source.
    if (errorPending() || oriented == nullptr) return;
    TILED_SOURCE_RASTER source;
    if (errorPending()) return;
    // The tiled source lives only for this call, while the arrangement stays with the operation
    // until the next arrangePattern or the destructor.
    source.setPixStore(oriented);
    const uint32_t flags = viewPaintFlags();
    picture->render(1, interp, shapePart(), body[REGION_LAYER_FLAG], Otype(getInt32(body, CHANNELS)), &source, opacity,
                    body[COMBINE_MODE], body[CONDITION], body[COMPONENTS], getU32(body, COLOR_WORD), viewPaintColor(),
                    attenuatorPart(), nullptr, (flags & PAINT_FLAG_CONSISTENT_OPACITY) != 0 ? TRUE : FALSE, FALSE,
                    (flags & PAINT_FLAG_PRESERVE_TRANSPARENCY) != 0 ? TRUE : FALSE);
}

void PATTERN_OP::duplicate(OP_RASTER_MGR *mgr, BRED_OP **copy_ptr, Boolean *is_new_ptr)
{
    duplicatePaintingOp<PATTERN_OP>(this, mgr, copy_ptr, is_new_ptr, W_PATTERN_DUPLICATE);
}

void PATTERN_OP::_copyTo(BRED_OP *other)
{
    CALL_GUARD guard;
    auto *target = dynamic_cast<PATTERN_OP *>(other);
    // Copying onto itself would delete the pattern before reading it. The type test also refuses a
    // subclass whose record has another type.
    if (target == nullptr || target == this || target->viewType() != PATTERN_OP_TYPE) return;
    copyPaintPartsTo(target);
    if (errorPending()) return;
    putInt32(target->body, PATTERN_MIRROR_OFFSET, viewMirrorMode());
    // Makes a separate raster for the target, so each operation can delete its own.
    target->replacePattern(viewPattern(), W_PATTERN_COPY);
}

Boolean PATTERN_OP::isEquivalent(BRED_OP *other)
{
    // Two ops that tile the pattern differently paint differently.
    auto *op = dynamic_cast<PATTERN_OP *>(other);
    if (op == nullptr || op->viewMirrorMode() != viewMirrorMode()) return FALSE;
    return PAINT_OP::isEquivalent(other);
}
