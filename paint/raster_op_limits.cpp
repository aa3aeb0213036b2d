// The raster operation's limit box and its direct building from a store,
// which the low-resolution raster operations, the lens masks and the
// painting subclasses share.
#include "paint/raster_op.h"

#include "foundation/error_slots.h"
#include "pixels/source_raster.h"

void RASTER_OP::moveLimitBBoxBy(const LONG_POINT &d)
{
    limitBox.top += d.y;
    limitBox.bottom += d.y;
    limitBox.left += d.x;
    limitBox.right += d.x;
}

void RASTER_OP::viewLimitBBox(BBOX &box) const { box = limitBox; }

void RASTER_OP::setLimitBBox(const BBOX &box) { limitBox = box; }

void RASTER_OP::setSourceAndParams(OP_RASTER_MGR *mgr, float opacity, PIX_STORE *source, COLOR *color,
                                   GEOM_COMP *shape, GEOM_INTERP *interp)
{
    CALL_GUARD guard;
    setOpRasterMgr(mgr);
    setRasterParams(mgr, opacity, source, color, shape, interp);
    if (errorPending()) return;
    setOwnOpRasterMgr(mgr);
    setRecorded(TRUE);
}

void RASTER_OP::setPointSampling(Boolean on, Boolean restart)
{
    if (sourceRaster == nullptr) return;
    sourceRaster->pointSample = on;
    if (restart) sourceRaster->sampleCounter = 1.001f;
}

void RASTER_OP::setPointSampleStep(float step)
{
    if (sourceRaster != nullptr) sourceRaster->sampleStep = step;
}
