/*
 * Gives the shape interpreter its fallback behaviour and the little state that all kinds share.
 * setShape binds the shape that viewShape hands back, and copyTo carries one setting into a copy
 * made by duplicateAs. Steps that a kind may lack do nothing, while those a pass cannot do
 * without, such as setting the region and producing the runs, report an invalid invocation.
 */
#include "geometry/geom_interp.h"

#include "foundation/error_slots.h"

GEOM_INTERP::GEOM_INTERP(const ImplConstr &args) : PERS_OBJECT(args)
{
    CALL_GUARD guard;
    // If the PERS_OBJECT part has already failed, the level is not entered.
    if (errorPending()) return;
    upgradeLevel(GEOM_INTERP_LEVEL_TYPE, 4, 0);
}

GEOM_INTERP::~GEOM_INTERP() = default;

void GEOM_INTERP::setEdgePercent(int32_t) {}

void GEOM_INTERP::setEdgeFactor(float) {}

void GEOM_INTERP::_brushSetter7(int32_t) {}

void GEOM_INTERP::resizeBy(const float, const float)
{
    reportInvalidInvocation("GEOM_INTERP::resizeBy( const float, const float )");
}

void GEOM_INTERP::_viewValue9(int32_t &value) { value = 0; }

int32_t GEOM_INTERP::viewNumPlops() { return 0; }

// The point is zeroed before the report, so a caller that reads it anyway gets (0, 0) and not
// stale values.
void GEOM_INTERP::viewCurrentSrcPoint(LONG_POINT &point)
{
    point.x = 0;
    point.y = 0;
    reportInvalidInvocation("GEOM_INTERP::viewCurrentSrcPoint( LONG_POINT& )");
}

// Neither output is written. A kind can build its own version on duplicateAs, which handles group
// copies and failures.
void GEOM_INTERP::duplicate(GEOM_INTERP **, OP_RASTER_MGR *, Boolean *)
{
    reportInvalidInvocation("GEOM_INTERP::duplicate( GEOM_INTERP **gi_ptr_ptr )");
}

void GEOM_INTERP::viewOpBBox(BBOX &) { reportInvalidInvocation("GEOM_INTERP::viewOpBBox( BBOX& op_bbox )"); }

void GEOM_INTERP::viewAffectedBBox(const LONG_POINT &, BBOX &) const
{
    reportInvalidInvocation("GEOM_INTERP::viewAffectedBBox( const LONG_POINT&, BBOX& ) const");
}

void GEOM_INTERP::initForInterpreting(int32_t)
{
    reportInvalidInvocation("GEOM_INTERP::initForInterpreting( long )");
}

void GEOM_INTERP::setROI(const BBOX &) { reportInvalidInvocation("GEOM_INTERP::setROI( const BBOX& roi_bbox )"); }

void GEOM_INTERP::endInterpreting() {}

// The completion flag stays untouched, so a loop that waits for it must also stop on an error.
void GEOM_INTERP::interpretGeom(PIX_VEC_LIST *, Boolean *, Boolean)
{
    reportInvalidInvocation("GEOM_INTERP::interpretGeom( PIX_VEC_LIST *pvl_ptr, Boolean *is_complete_ptr, "
                            "Boolean one_plop_at_a_time )");
}

void GEOM_INTERP::setRegionLayer(BORDER_REGIONS *)
{
    reportInvalidInvocation("GEOM_INTERP::setRegionLayer( REGION_LAYER * )");
}

void GEOM_INTERP::viewRegionLayer(BORDER_REGIONS **)
{
    reportInvalidInvocation("GEOM_INTERP::viewRegionLayer( REGION_LAYER ** )");
}

// Only the pointer is stored and the destructor does not delete it, so the shape must outlive its
// use here.
void GEOM_INTERP::setShape(GEOM_COMP *s) { shape = s; }

void GEOM_INTERP::_beginROI() {}

void GEOM_INTERP::viewShape(GEOM_COMP **s) { *s = shape; }

void GEOM_INTERP::viewCurrBrushPoint(LONG_POINT &point)
{
    point.x = 0;
    point.y = 0;
    reportInvalidInvocation("GEOM_INTERP::viewCurrBrushPoint( LONG_POINT& )");
}

int32_t GEOM_INTERP::_brushQuery25() { return 0; }

void GEOM_INTERP::viewOpacityAt(int16_t &, Ordinal)
{
    reportInvalidInvocation("GEOM_INTERP::viewOpacityAt( short &val, Ordinal ord )");
}

// Only carriedFlag travels: the shape, the kind code and the in-order flag do not, so a copy must
// be bound to its own shape. A null destination is ignored.
void GEOM_INTERP::copyTo(GEOM_INTERP *dest)
{
    if (dest != nullptr) dest->carriedFlag = carriedFlag;
}

// Answers TRUE without looking at the other interpreter, so a kind with settings of its own has to
// compare them itself.
Boolean GEOM_INTERP::isEquivalent(GEOM_INTERP *) { return TRUE; }

void GEOM_INTERP::computeAlphas() {}

void GEOM_INTERP::_releaseAlphas() {}

void GEOM_INTERP::_setAndRecompute() {}

void GEOM_INTERP::_viewRecordedChange(PERS_OBJECT_FILE *, PERS_OBJECT_FILE *) {}
