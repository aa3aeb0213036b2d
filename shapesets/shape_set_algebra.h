// The outline set algebra offered to the shapes below: installs the
// SHAPE_ALGEBRA through which GEOM_COMP's union, difference, intersection
// and inverse reach SHAPE_SET_CAL.  Called once at start-up by whoever sets
// the library up (and by tests).
#pragma once

void installShapeSetAlgebra();
