// REGION::addPasteMask: pasting through the shape of a selection.
#include <new>

#include "foundation/error_slots.h"
#include "picture/objects/region.h"
#include "picture/op_masks/lens_mask.h"

namespace {

constexpr int32_t REGION_LENS_MASK_SLOT = 4;
const char W_ADD_PASTE_MASK[] = "REGION::addPasteMask( REGION *, Boolean )";

} // namespace

// Reuses the lens mask in slot 4 or makes one, and attaches a new one only after its paste mask is
// set, so a failure never leaves a half-made mask in the slot.
void REGION::addPasteMask(REGION *mask_region, Boolean value, OP_RASTER_MGR *mgr)
{
    CALL_GUARD guard;
    PERS_OBJECT *held = refCount >= REGION_LENS_MASK_SLOT ? viewSlot(REGION_LENS_MASK_SLOT) : nullptr;
    auto *lens_mask = dynamic_cast<LENS_MASK *>(held);
    // An empty slot is accepted, but an object of another kind is refused rather than replaced.
    if (mask_region == nullptr || refCount < REGION_LENS_MASK_SLOT || (held != nullptr && lens_mask == nullptr)) {
        reportInvalidInvocation(W_ADD_PASTE_MASK);
        return;
    }
    const bool made = lens_mask == nullptr;
    if (made) {
        lens_mask = new (std::nothrow) LENS_MASK(LENS_MASK::newArgs());
        if (lens_mask == nullptr) {
            reportOutOfMemory(W_ADD_PASTE_MASK);
            return;
        }
        if (errorPending()) {
            NESTED_LEVEL cleanup;
            delete lens_mask;
            return;
        }
    }
    lens_mask->setPasteMask(mgr, mask_region, value ? 1 : 0);
    if (errorPending()) {
        // Only a lens mask made in this call is deleted; one found in the slot still belongs to
        // the region. The nested level allows the deletion while the error stays pending.
        if (made) {
            NESTED_LEVEL cleanup;
            delete lens_mask;
        }
        return;
    }
    if (made)
        setRef(REGION_LENS_MASK_SLOT, lens_mask);
}
