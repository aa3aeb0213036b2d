// Hands the interior fill interpreter to bit-mask maps, so that they can
// unite, subtract and intersect outline shapes (masks/shape_filler.h).
#pragma once

// Installs the fill interpreter as the process's shape filler; called once
// at start-up, and safe to call again.
void installFillShapeFiller();
