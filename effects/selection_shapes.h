// The shapes a histogram of the current selection is counted over.
#pragma once

#include <functional>

class GEOM_INTERP;
class PICTURE;

// Sets the interpreter in turn on each region of the picture's region
// layer and calls `visit` (first true the first time); with no region
// listed, on a rectangle around every pixel of the picture's box.  With
// `single_region`, a second listed region is refused: the function
// answers false and visits nothing.  The interpreter lets go of the shape
// afterwards, since it belongs to the region.
bool visitSelectionShapes(PICTURE *picture, GEOM_INTERP *interpreter, bool single_region,
                          const std::function<void(bool first)> &visit);
