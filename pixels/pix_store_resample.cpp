#include "pixels/pix_store_resample.h"

#include <cstring>

#include "foundation/error_slots.h"
#include "kernels/otype.h"

Otype resampleType(PIX_STORE *store, int32_t *bytesPerPixel)
{
    Otype type = 0;
    store->viewPixelType(&type);
    *bytesPerPixel = type > 0 && type < OTYPE_COUNT ? pixBytesPerPixel[type] : 0;
    return type;
}

float resampleResolution(PIX_STORE *source, float given)
{
    if (given != 0.0f) return given;
    float resolution = 0.0f;
    source->viewResolution(&resolution);
    return resolution;
}

void createResampleDestination(PIX_STORE *source, PIX_STORE *destination, int32_t width, int32_t height,
                               float resolution, uint32_t tileWidth, uint32_t tileHeight, uint8_t *background,
                               const char *where)
{
    CALL_GUARD guard;
    int32_t bpp = 0;
    const Otype type = resampleType(source, &bpp);
    if (width <= 0 || height <= 0 || bpp == 0) {
        reportError(ERR_PIX_STORE_GEOMETRY, "store geometry not valid", where);
        return;
    }
    destination->createWithBackground(uint32_t(width), uint32_t(height), type, resolution,
                                      source->viewBackgroundColor(), tileWidth, tileHeight, source->scaleFactor(), 0);
    if (errorPending()) return;
    // A new store holds its background (or zeros) everywhere: its first
    // pixel is the one the uncovered parts get.
    destination->fillPixelBuffer(type, BBOX(0, 0, 0, 0), reinterpret_cast<char *>(background), TRUE);
}

void finishResampleDestination(PIX_STORE *destination)
{
    CALL_GUARD guard;
    uint32_t width = 0, height = 0;
    destination->viewSize(&width, &height);
    destination->setValidBBox(BBOX(0, 0, int32_t(width) - 1, int32_t(height) - 1));
    if (errorPending()) return;
    destination->commit();
    if (errorPending()) return;
    destination->close(FALSE);
}

void PIX_STORE::releaseScratchStore(PIX_STORE *store)
{
    CALL_GUARD guard;
    if (store == nullptr) return;
    store->freeStorage();
    delete store;
}
