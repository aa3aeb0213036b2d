#include "picture/picture.h"

#include "foundation/error_slots.h"

PICTURE::PICTURE() = default;

PICTURE::~PICTURE() = default;

void PICTURE::updateDisplay(TILE *)
{
    CALL_GUARD guard;
    // No canvas layer exists yet for any picture.
    reportError(ERR_CANVAS_LAYERS_NOT_SET, "canvas layer list not set", "REND_LAYER::updateDisplay( TILE * )");
}
