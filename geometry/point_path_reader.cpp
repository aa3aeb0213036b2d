/*
 * Drives a shape's display pass so that a caller can fetch the path slice by slice: the first load
 * opens the pass, later loads continue it, and a reset or the destructor closes it.
 */
#include "geometry/point_path_reader.h"

#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/polycur.h"

POINT_PATH_READER::~POINT_PATH_READER()
{
    endPass();
    shape = nullptr;
    complete = TRUE;
}

void POINT_PATH_READER::endPass()
{
    GEOM_COMP *s = target();
    if (started && s != nullptr) s->endDisplay();
    // With an error pending, started stays set, which tells reset that the pass was not closed.
    if (!errorPending()) started = FALSE;
}

int POINT_PATH_READER::loadNext(POINT_ARRAY *points, OPACITY_ARRAY *opacities)
{
    GEOM_COMP *s = target();
    if (s == nullptr) return errorPending() ? 1 : 0;
    if (!started) {
        s->initForDisplay();
        started = TRUE;
    }
    Boolean done = FALSE;
    if (opacities != nullptr)
        s->loadPointPath(points, opacities, &done);
    else
        s->loadPointPath(points, &done);
    complete = done;
    return errorPending() ? 1 : 0;
}

int POINT_PATH_READER::loadNext(POINT_ARRAY *points) { return loadNext(points, nullptr); }

void POINT_PATH_READER::reset()
{
    if (started) {
        endPass();
        if (started) return;
    }
    complete = FALSE;
}

POLYCUR_PATH_READER::POLYCUR_PATH_READER(POLYCUR *curve) : POINT_PATH_READER(nullptr), curve(curve) {}

POLYCUR_PATH_READER::~POLYCUR_PATH_READER()
{
    // The pass ends here because in the base destructor target() no longer resolves to the curve.
    endPass();
    curve = nullptr;
    complete = TRUE;
}

GEOM_COMP *POLYCUR_PATH_READER::target() const { return curve; }

int POLYCUR_PATH_READER::loadNext(POINT_ARRAY *points, OPACITY_ARRAY *) { return POINT_PATH_READER::loadNext(points, nullptr); }
