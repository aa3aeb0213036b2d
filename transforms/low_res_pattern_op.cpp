#include "transforms/low_res_pattern_op.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/geom_comp.h"
#include "paint/duplicate_op.h"
#include "paint/pattern_op.h"
#include "picture/op_masks/mask.h"
#include "pixels/pix_store.h"

namespace {

const char W_LR_PATTERN_LOAD[] = "LOW_RES_PATTERN_OP::LOW_RES_PATTERN_OP( )";
const char W_LR_PATTERN_DUPLICATE[] = "LOW_RES_PATTERN_OP::duplicate( OP_RASTER_MGR *, BRED_OP ** )";
const char W_LR_PATTERN_REMAP[] = "LOW_RES_PATTERN_OP::_remap( PICTURE *, PIX_STORE *, BRED_OP ** )";

PERS_TYPE_REGISTRAR lowResPatternRegistrar(LOW_RES_PATTERN_OP_TYPE, buildPersObject<LOW_RES_PATTERN_OP>);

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
