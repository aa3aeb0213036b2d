// PICTURE: what the picture hands to the display.  Canvas layers pull the
// pixels of the area they show through supplyPixels, tile by tile from the
// display store; a store that changed tells the picture, which passes the
// tile on to every canvas layer.
#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"
#include "picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"

void PICTURE::updateDisplay(TILE *tile)
{
    // A picture that no window shows has nothing to update.
    REND_LAYER::updateDisplay(tile, nullptr);
}

void PICTURE::supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box)
{
    CALL_GUARD guard;
    static const char where[] = "PICTURE::supplyPixels( CANVAS_LAYER *cv_layer_ptr, const BBOX& roi_bbox )";
    if (layer == nullptr) {
        reportInvalidInvocation(where);
        return;
    }
    PIX_STORE *display = nullptr;
    viewDisplayPixStore(&display);
    if (display == nullptr)
        return;  // an unopened picture shows nothing
    int32_t firstRow = 0, firstCol = 0, lastRow = -1, lastCol = -1;
    display->viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    if (lastRow < firstRow || lastCol < firstCol)
        return;
    SESSION_SERVICES *session = SESSION_SERVICES::current();
    if (session != nullptr)
        session->beginProgressStep();
    for (int32_t row = firstRow; row <= lastRow && !errorPending(); ++row) {
        if (session != nullptr)
            session->reportProgressCount(row - firstRow + 1, lastRow - firstRow + 1);
        for (int32_t col = firstCol; col <= lastCol && !errorPending(); ++col) {
            if (session != nullptr)
                session->updateBeachBall();
            TILE *tile = nullptr;
            display->viewTile(row, col, &tile);
            if (errorPending())
                break;
            layer->updateFromTile(tile, nullptr);
            if (!errorPending()) {
                display->releaseTile(tile);
            } else {
                // The tile goes back; the canvas layer's error stays.
                NESTED_LEVEL release;
                display->releaseTile(tile);
            }
        }
    }
    if (session != nullptr) {
        NESTED_LEVEL cleanup;
        session->endProgressStep();
    }
}

void PICTURE::viewDisplayColorArray(const unsigned char **array_ptr)
{
    *array_ptr = isAcquired() ? reinterpret_cast<const unsigned char *>(display_color_array) : nullptr;
}
