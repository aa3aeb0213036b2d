// The display after a render: the canvases follow each rendered chunk or
// box unless a display hold is on.
#include "picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

void PICTURE::_updateAreaDisplay(const BBOX &box)
{
    if (display_hold[0] || display_hold[1])
        return;
    REND_LAYER::updateDisplay(box, FALSE);
}

void PICTURE::_updateTileDisplay(TILE *tile, PIX_VEC_LIST *list)
{
    if (display_hold[0] || display_hold[1])
        return;
    REND_LAYER::updateDisplay(tile, list);
}
