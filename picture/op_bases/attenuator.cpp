/*
 * Holds what attenuators share: a kind number, a persistent level and an optional reduced mask
 * that the object owns. Creating, loading, moving and transforming do no work at this level; they
 * only report an invalid invocation. _syncZoomFactor asks the current host for the fast zoom
 * factor and has the reduced mask built when one is needed; dropReducedMask, also run by the
 * destructor, releases it.
 */
#include "picture/op_bases/attenuator.h"

#include "foundation/error_slots.h"
#include "pixels/pix_store.h"

ATTENUATOR::ATTENUATOR(const ImplConstr &args, int16_t kind) : PERS_OBJECT(args), attenuatorKind(kind)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    // The base part is brought up to its level before a derived constructor's body runs.
    upgradeLevel(ATTENUATOR_LEVEL_TYPE, ATTENUATOR_BODY_END, 0);
}

ATTENUATOR::~ATTENUATOR()
{
    CALL_GUARD guard;
    dropReducedMask();
}

void ATTENUATOR::dropReducedMask()
{
    if (reducedMask == nullptr)
        return;
    PIX_STORE *store = reducedMask;
    // The member is cleared first, so it never points at a store being freed and a repeated call
    // returns at once.
    reducedMask = nullptr;
    NESTED_LEVEL cleanup;
    store->freeStorage();
    delete store;
}

void ATTENUATOR::create(PIX_STORE *, const BBOX &, const LONG_POINT &, OP_RASTER_MGR *)
{
    reportInvalidInvocation("ATTENUATOR::create( PIX_STORE *, const BBOX&,                            const "
                            "LONG_POINT&, OP_RASTER_MGR * )");
}

void ATTENUATOR::loadPixelData(TILE *, const BBOX &)
{
    reportInvalidInvocation("ATTENUATOR::loadPixelData( TILE*, const BBOX& )");
}

void ATTENUATOR::loadPixelData(PIX_VEC_LIST *)
{
    reportInvalidInvocation("ATTENUATOR::loadPixelData( PIX_VEC_LIST * )");
}

// Gives a null copy without reporting an error, unlike the refusals around it, so callers must
// test the pointer; the Boolean is left untouched.
void ATTENUATOR::duplicate(OP_RASTER_MGR *, ATTENUATOR **copy_ptr, Boolean *)
{
    if (copy_ptr != nullptr)
        *copy_ptr = nullptr;
}

void ATTENUATOR::moveBy(float, float) { reportInvalidInvocation("ATTENUATOR::moveBy(float ,float )"); }

void ATTENUATOR::resizeBy(float, float, OP_RASTER_MGR *)
{
    reportInvalidInvocation("ATTENUATOR::resizeBy(float ,float, OP_RASTER_MGR )");
}

void ATTENUATOR::shear(float, float, const LONG_POINT, OP_RASTER_MGR *)
{
    reportInvalidInvocation("ATTENUATOR::shear(float ,float,const LONG_POINT, OP_RASTER_MGR )");
}

void ATTENUATOR::rotate(float, LONG_POINT, OP_RASTER_MGR *)
{
    reportInvalidInvocation("ATTENUATOR::rotate(float , LONG_POINT , OP_RASTER_MGR )");
}

void ATTENUATOR::flip(float, const LONG_POINT, OP_RASTER_MGR *)
{
    reportInvalidInvocation("ATTENUATOR::flip(float , const LONG_POINT, OP_RASTER_MGR )");
}

void ATTENUATOR::bilinear(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &,
                          OP_RASTER_MGR *)
{
    reportInvalidInvocation("ATTENUATOR::bilinear(const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const "
                            "LONG_POINT&, OP_RASTER_MGR*)");
}

void ATTENUATOR::perspective(const float[3][3], OP_RASTER_MGR *)
{
    reportInvalidInvocation("ATTENUATOR::perspective(const float[3][3], OP_RASTER_MGR*)");
}

void ATTENUATOR::perspective(float, float, float, OP_RASTER_MGR *)
{
    reportInvalidInvocation("ATTENUATOR::perspective(float, float, float, OP_RASTER_MGR*)");
}

void ATTENUATOR::perspective(const LONG_POINT &, const LONG_POINT &, const LONG_POINT &, const LONG_POINT &,
                             OP_RASTER_MGR *)
{
    reportInvalidInvocation("ATTENUATOR::perspective(const LONG_POINT&, const LONG_POINT&, const LONG_POINT&, const "
                            "LONG_POINT&, OP_RASTER_MGR*)");
}

void ATTENUATOR::viewMaskPixStore(PIX_STORE **store_ptr)
{
    // The result is nulled before the error is reported, so the caller is not left with an old
    // pointer.
    if (store_ptr != nullptr)
        *store_ptr = nullptr;
    reportInvalidInvocation("ATTENUATOR::viewMaskPixStore( PIX_STORE **mask_pix_store_ptr_ptr )");
}

void ATTENUATOR::viewShape(GEOM_COMP **shape_ptr)
{
    if (shape_ptr != nullptr)
        *shape_ptr = nullptr;
    reportInvalidInvocation("ATTENUATOR::viewShape( GEOM_COMP **shape_ptr_ptr )");
}

void ATTENUATOR::setOffset(const LONG_POINT &)
{
    reportInvalidInvocation("ATTENUATOR::setOffset( const LONG_POINT& offset )");
}

// The offset passed in stays unchanged, so it holds no result after this call.
void ATTENUATOR::viewOffset(LONG_POINT &)
{
    reportInvalidInvocation("ATTENUATOR::viewOffset( const LONG_POINT& offset )");
}

int32_t ATTENUATOR::_syncZoomFactor()
{
    ATTENUATOR_HOST *host = ATTENUATOR_HOST::current();
    // Zero stands for no host or no current picture; a factor of 0 from the host becomes 1 below,
    // which keeps the two apart.
    if (host == nullptr || !host->hasCurrentPicture())
        return 0;
    int32_t factor = host->viewFastZoomFactor();
    // With factor 4 and no mask, the mask is built and 4 returned; a later factor of 2 returns 2
    // and leaves an existing mask in place until dropReducedMask runs.
    if (factor > 1 && reducedMask == nullptr) {
        buildReducedMask(factor);
        return factor;
    }
    return factor == 0 ? 1 : factor;
}
