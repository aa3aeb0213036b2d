#include "pixels/pix_store_resample.h"

#include <algorithm>
#include <cstring>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/scratch_manager.h"
#include "foundation/worker_pool.h"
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

namespace {

// The bands of a pass in flight at once: enough to keep every worker busy
// between the caller's reads and writes, few enough that the work buffers
// stay a handful of bands.
int32_t bandsInFlight(int32_t bands)
{
    return std::clamp(workerCount() * 2, int32_t(1), std::max(bands, int32_t(1)));
}

// Reads, turns and writes the bands of a created destination, a group at
// a time.
void runBands(const RESAMPLE_PASS &pass, Otype type, int32_t bpp, const uint8_t *background)
{
    const int32_t s = resampleScale(pass.source);
    const BBOX region = storedRegion(pass.region, s);
    const int32_t across = pass.byRows ? regionHeight(region) : regionWidth(region);
    const int32_t lineIn = pass.byRows ? regionWidth(region) : regionHeight(region);
    const int32_t bands = (across + pass.step - 1) / pass.step;
    const int32_t group = bandsInFlight(bands);
    const size_t inBytes = size_t(pass.step) * size_t(lineIn) * size_t(bpp);
    const size_t outBytes = size_t(pass.step) * size_t(pass.outLine) * size_t(bpp);
    // Each band's scratch on a 16-byte boundary.
    const size_t scratchBytes = (pass.scratchBytes + 15) / 16 * 16;
    auto in = resampleBuffer<uint8_t>(inBytes * size_t(group), pass.where);
    if (errorPending()) return;
    auto out = resampleBuffer<uint8_t>(outBytes * size_t(group), pass.where);
    if (errorPending()) return;
    auto scratch = resampleBuffer<uint64_t>((scratchBytes * size_t(group) + 16) / 8, pass.where);
    if (errorPending()) return;
    uint8_t *scratchBase = reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(scratch.get()) + 15) & ~uintptr_t(15));
    auto fromBox = [&](int32_t band) {
        const int32_t first = band * pass.step;
        const int32_t count = std::min(pass.step, across - first);
        return pass.byRows ? BBOX(region.top + first, region.left, region.right, region.top + first + count - 1)
                           : BBOX(region.top, region.left + first, region.left + first + count - 1, region.bottom);
    };
    auto toBox = [&](int32_t band) {
        const int32_t first = band * pass.step;
        return pass.outBox(first, std::min(pass.step, across - first));
    };
    for (int32_t start = 0; start < bands && !errorPending(); start += group) {
        const int32_t n = std::min(group, bands - start);
        for (int32_t i = 0; i < n && !errorPending(); ++i) {
            pass.source->fillPixelBuffer(type, storeBoxOf(fromBox(start + i), s),
                                         reinterpret_cast<char *>(in.get() + inBytes * size_t(i)), TRUE);
        }
        if (errorPending()) break;
        parallelFor(n, [&](int32_t i) {
            const BBOX from = fromBox(start + i), to = toBox(start + i);
            pass.kernel(packedPlane(in.get() + inBytes * size_t(i), regionWidth(from), regionHeight(from), bpp),
                        packedPlane(out.get() + outBytes * size_t(i), regionWidth(to), regionHeight(to), bpp),
                        (start + i) * pass.step, background, scratchBase + scratchBytes * size_t(i));
        });
        for (int32_t i = 0; i < n && !errorPending(); ++i) {
            progressCount(start + i + 1, bands);
            if (errorPending()) break;
            pass.destination->storePixelBuffer(type, storeBoxOf(toBox(start + i), s),
                                               reinterpret_cast<char *>(out.get() + outBytes * size_t(i)), FALSE);
        }
    }
}

}  // namespace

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
        runBands(pass, type, bpp, background);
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
