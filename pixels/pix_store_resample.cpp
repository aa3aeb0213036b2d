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

int32_t bandsInFlight(int32_t bands, size_t bytesPerBand)
{
    // Two groups are in memory at once (one computed, one read or written).
    const size_t budget = size_t(16) << 20;
    const size_t fit = std::max<size_t>(budget / 2 / std::max<size_t>(bytesPerBand, 1), 1);
    return std::clamp(int32_t(std::min<size_t>(size_t(workerCount()), fit)), int32_t(1), std::max(bands, int32_t(1)));
}

void runBandPipeline(int32_t count, int32_t group, const BAND_STEPS &steps)
{
    if (count <= 0) return;
    group = std::clamp(group, int32_t(1), count);
    const int32_t groups = (count + group - 1) / group;
    auto size = [&](int32_t g) { return std::min(group, count - g * group); };
    auto slot = [&](int32_t g, int32_t i) { return (g % 2) * group + i; };
    auto each = [&](int32_t g, const std::function<void(int32_t, int32_t)> &step) {
        for (int32_t i = 0; i < size(g) && !errorPending(); ++i) step(g * group + i, slot(g, i));
    };
    auto compute = [&](int32_t g) {
        return [&, g](int32_t i) { steps.compute(g * group + i, slot(g, i)); };
    };
    if (workerCount() <= 1) {
        for (int32_t g = 0; g < groups && !errorPending(); ++g) {
            for (int32_t i = 0; i < size(g) && !errorPending(); ++i) {
                const int32_t band = g * group + i;
                steps.read(band, slot(g, i));
                if (errorPending()) break;
                steps.compute(band, slot(g, i));
                steps.write(band, slot(g, i));
            }
        }
        return;
    }
    each(0, steps.read);
    for (int32_t g = 0; g < groups && !errorPending(); ++g) {
        parallelForBeside(size(g), compute(g), [&] {
            if (g > 0) each(g - 1, steps.write);
            if (g + 1 < groups && !errorPending()) each(g + 1, steps.read);
        });
    }
    if (!errorPending()) each(groups - 1, steps.write);
}

namespace {

// Reads, turns and writes the bands of a created destination.
void runBands(const RESAMPLE_PASS &pass, Otype type, int32_t bpp, const uint8_t *background)
{
    const int32_t s = resampleScale(pass.source);
    const BBOX region = storedRegion(pass.region, s);
    const int32_t across = pass.byRows ? regionHeight(region) : regionWidth(region);
    const int32_t lineIn = pass.byRows ? regionWidth(region) : regionHeight(region);
    const int32_t bands = (across + pass.step - 1) / pass.step;
    const size_t inBytes = size_t(pass.step) * size_t(lineIn) * size_t(bpp);
    const size_t outBytes = size_t(pass.step) * size_t(pass.outLine) * size_t(bpp);
    // Each band's scratch on a 16-byte boundary.
    const size_t scratchBytes = (pass.scratchBytes + 15) / 16 * 16;
    const int32_t group = bandsInFlight(bands, inBytes + outBytes + scratchBytes);
    const size_t slots = 2 * size_t(group);
    auto in = resampleBuffer<uint8_t>(inBytes * slots, pass.where);
    if (errorPending()) return;
    auto out = resampleBuffer<uint8_t>(outBytes * slots, pass.where);
    if (errorPending()) return;
    auto scratch = resampleBuffer<uint64_t>((scratchBytes * slots + 16) / 8, pass.where);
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
    BAND_STEPS steps;
    steps.read = [&](int32_t band, int32_t slot) {
        pass.source->fillPixelBuffer(type, storeBoxOf(fromBox(band), s),
                                     reinterpret_cast<char *>(in.get() + inBytes * size_t(slot)), TRUE);
    };
    steps.compute = [&](int32_t band, int32_t slot) {
        const BBOX from = fromBox(band), to = toBox(band);
        pass.kernel(packedPlane(in.get() + inBytes * size_t(slot), regionWidth(from), regionHeight(from), bpp),
                    packedPlane(out.get() + outBytes * size_t(slot), regionWidth(to), regionHeight(to), bpp),
                    band * pass.step, background, scratchBase + scratchBytes * size_t(slot));
    };
    steps.write = [&](int32_t band, int32_t slot) {
        progressCount(band + 1, bands);
        if (errorPending()) return;
        pass.destination->storePixelBuffer(type, storeBoxOf(toBox(band), s),
                                           reinterpret_cast<char *>(out.get() + outBytes * size_t(slot)), FALSE);
    };
    runBandPipeline(bands, group, steps);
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
