/*
 * Holds one pointer for each service the shapes can call on; installing replaces the previous
 * pointer, null removes it, and nothing here deletes what was installed.
 */
#include "geometry/shape_services.h"

namespace {
SHAPE_HOST *shapeHost = nullptr;
SHAPE_LOOPS_MAKER loopsMaker = nullptr;
SHAPE_ALGEBRA *algebra = nullptr;
} // namespace

void installShapeHost(SHAPE_HOST *host) { shapeHost = host; }
SHAPE_HOST *currentShapeHost() { return shapeHost; }
void shapeBeachBall()
{
    if (shapeHost != nullptr) shapeHost->updateBeachBall();
}

void installShapeLoopsMaker(SHAPE_LOOPS_MAKER maker) { loopsMaker = maker; }
SHAPE_LOOPS_MAKER currentShapeLoopsMaker() { return loopsMaker; }

void installShapeAlgebra(SHAPE_ALGEBRA *installed) { algebra = installed; }
SHAPE_ALGEBRA *currentShapeAlgebra() { return algebra; }
