#include "pixels/pix_store_resample.h"

#include <algorithm>
#include <cstring>

#include "foundation/session_services.h"
#include "foundation/error_slots.h"
#include "pixels/scratch_manager.h"
#include "kernels/otype.h"
#include "pixels/pix_store_helpers.h"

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
    if (store->isAcquired()) store->close(TRUE);
    store->freeStorage();
    // Off whichever list of the scratch manager holds it first, so that it
    // is not deleted twice; a store of an object file is never listed.
    SCRATCH_MANAGER *manager = SCRATCH_MANAGER::ofSession();
    if (manager != nullptr && store->viewFile() == nullptr) {
        manager->removeTmpStore(store);
        manager->removeSimpleStore(store);
    }
    delete store;
}

void runResamplePass(const RESAMPLE_PASS &pass)
{
    CALL_GUARD guard;
    int32_t bpp = 0;
    const Otype type = resampleType(pass.source, &bpp);
    if (errorPending()) return;
    progressBegin();
    if (errorPending()) return;
    bool created = false;
    do {
        uint8_t background[8];
        createResampleDestination(pass.source, pass.destination, pass.width, pass.height, pass.resolution,
                                  pass.tileWidth, pass.tileHeight, background, pass.where);
        if (errorPending()) break;
        created = true;
        const int32_t s = resampleScale(pass.source);
        const BBOX region = storedRegion(pass.region, s);
        const int32_t across = pass.byRows ? regionHeight(region) : regionWidth(region);
        const int32_t lineIn = pass.byRows ? regionWidth(region) : regionHeight(region);
        auto in = resampleBuffer<uint8_t>(size_t(pass.step) * size_t(lineIn) * size_t(bpp), pass.where);
        if (errorPending()) break;
        auto out = resampleBuffer<uint8_t>(size_t(pass.step) * size_t(pass.outLine) * size_t(bpp), pass.where);
        if (errorPending()) break;
        const int32_t bands = (across + pass.step - 1) / pass.step;
        for (int32_t band = 0; band < bands && !errorPending(); ++band) {
            progressCount(band + 1, bands);
            const int32_t first = band * pass.step;
            const int32_t count = std::min(pass.step, across - first);
            const BBOX from = pass.byRows
                                  ? BBOX(region.top + first, region.left, region.right, region.top + first + count - 1)
                                  : BBOX(region.top, region.left + first, region.left + first + count - 1, region.bottom);
            pass.source->fillPixelBuffer(type, storeBoxOf(from, s), reinterpret_cast<char *>(in.get()), TRUE);
            if (errorPending()) break;
            const BBOX to = pass.outBox(first, count);
            pass.kernel(packedPlane(in.get(), regionWidth(from), regionHeight(from), bpp),
                        packedPlane(out.get(), regionWidth(to), regionHeight(to), bpp), first, background);
            pass.destination->storePixelBuffer(type, storeBoxOf(to, s), reinterpret_cast<char *>(out.get()), FALSE);
        }
        if (errorPending()) break;
        busyIndicator();
        if (errorPending()) break;
        finishResampleDestination(pass.destination);
    } while (false);
    // Inside the clean-up's nested level no error is pending: decide first.
    const bool failed = errorPending();
    pixStoreCleanUp([&] {
        if (failed && created) pass.destination->clear();
        progressEnd();
    });
}
