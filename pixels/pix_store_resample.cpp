#include "pixels/pix_store_resample.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <immintrin.h>

#include "foundation/session_services.h"
#include "foundation/error_slots.h"
#include "foundation/worker_pool.h"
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

bool viewResampleSource(PIX_STORE *source, float givenResolution, RESAMPLE_SOURCE *out)
{
    CALL_GUARD guard;
    out->resolution = resampleResolution(source, givenResolution);
    if (errorPending()) return false;
    resampleType(source, &out->bytesPerPixel);
    if (errorPending()) return false;
    out->region = resampleRegion(source);
    return !errorPending();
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
    // A band a thread: fewer leaves threads idle while the group runs.
    const size_t budget = size_t(64) << 20;
    const size_t fit = std::max<size_t>(budget / 2 / std::max<size_t>(bytesPerBand, 1), 1);
    return std::clamp(int32_t(std::min<size_t>(size_t(workerCount()), fit)), int32_t(1), std::max(bands, int32_t(1)));
}

namespace {

// What the calling thread and the pool's threads share while the bands of
// a pipeline stream through it.  Bands are taken and marked computed
// without a lock: with eight threads on one mutex, every band read or
// computed had the waiters queue up for it, the calling thread (which
// reads and writes every band) among them.  The mutex only puts threads
// to sleep and wakes them.
struct BAND_STREAM {
    explicit BAND_STREAM(int32_t count) : computed(size_t(count)) {}

    // A condition with the count of threads asleep on it, so that a change
    // takes the mutex only when someone sleeps.
    struct WAKE {
        std::condition_variable condition;
        std::atomic<int32_t> sleepers{0};
    };
    std::mutex mutex;
    // The pool's threads wait for a band to take, the calling thread for
    // a band to finish: each is woken only for what it waits for.
    WAKE bandRead, bandComputed;
    std::atomic<int32_t> read{0};      // bands read (0 .. read - 1)
    std::atomic<int32_t> claimed{0};   // bands taken for computing
    std::atomic<int32_t> computing{0}; // threads between a look at stop and the end of their band
    std::vector<std::atomic<uint8_t>> computed; // zero until the band is computed
    std::atomic<bool> stop{false};     // a step failed: no band is taken any more
    // Bumped by every change a waiter may wait for.
    std::atomic<uint32_t> changes{0};
    // How long a waiter stays awake for a change before it sleeps: a band
    // is read or computed every few microseconds, while waking a sleeping
    // thread takes tens of them.  Zero when the threads share CPUs.
    std::chrono::microseconds awake{0};

    // Bumps the changes and wakes one sleeper on `wake`, or all of them.
    // A waiter counts itself asleep before its last look at the changes,
    // and this looks for sleepers after the bump (both in one total
    // order): either the waiter sees the bump or this sees the waiter,
    // and takes the mutex, which the waiter holds until it sleeps.
    void changed(WAKE &wake, bool all = false)
    {
        changes.fetch_add(1);
        if (wake.sleepers.load() == 0)
            return;
        { std::lock_guard<std::mutex> sleeping(mutex); }
        if (all)
            wake.condition.notify_all();
        else
            wake.condition.notify_one();
    }

    // Waits until the changes move on from `seen` (taken before the look
    // that found nothing to do) or a wake on `wake`: awake for a while,
    // then asleep.
    void wait(uint32_t seen, WAKE &wake)
    {
        if (awake.count() > 0) {
            const auto until = std::chrono::steady_clock::now() + awake;
            for (uint32_t k = 1; changes.load(std::memory_order_acquire) == seen; ++k) {
                _mm_pause();
                if (k % 64 == 0 && std::chrono::steady_clock::now() > until)
                    break;
            }
            if (changes.load(std::memory_order_acquire) != seen)
                return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        wake.sleepers.fetch_add(1);
        if (changes.load() == seen)
            wake.condition.wait(lock);
        wake.sleepers.fetch_sub(1);
    }
};

constexpr std::chrono::microseconds BAND_WAIT_AWAKE{50};

}  // namespace

void runBandPipeline(int32_t count, int32_t group, const BAND_STEPS &steps, int32_t places)
{
    if (count <= 0) return;
    group = std::clamp(group, int32_t(1), count);
    const int32_t window = 2 * group;
    const int32_t threads = std::min({workerCount(), group, places > 0 ? places : group});
    // The band each slot holds between its read and its write, or -1.
    std::vector<int32_t> held(size_t(window), -1);
    auto read = [&](int32_t band) {
        steps.read(band, band % window);
        if (!errorPending()) held[size_t(band % window)] = band;
    };
    auto write = [&](int32_t band) {
        held[size_t(band % window)] = -1;
        steps.write(band, band % window);
    };
    if (threads <= 1) {
        for (int32_t band = 0; band < count && !errorPending(); ++band) {
            read(band);
            if (errorPending()) break;
            steps.compute(band, band % window, 0);
            write(band);
        }
    } else {
        BAND_STREAM stream(count);
        if (threadsHaveOwnCpus(threads))
            stream.awake = BAND_WAIT_AWAKE;
        // Takes the next band read and computes it at the place; false when
        // there is none to take now.  A thread counts itself computing
        // before it looks at stop, and the calling thread sets stop before
        // it waits for none to be computing: no band is taken after that.
        auto computeNext = [&](int32_t place) {
            stream.computing.fetch_add(1);
            bool took = false;
            int32_t band = stream.claimed.load();
            while (!stream.stop.load() && band < stream.read.load(std::memory_order_acquire)) {
                if (stream.claimed.compare_exchange_weak(band, band + 1)) {
                    took = true;
                    break;
                }
            }
            if (took) {
                steps.compute(band, band % window, place);
                stream.computed[size_t(band)].store(1, std::memory_order_release);
            }
            stream.computing.fetch_sub(1);
            if (took || stream.stop.load())
                stream.changed(stream.bandComputed);
            return took;
        };
        // Each pool thread computes bands until none is left to take.
        auto worker = [&](int32_t job) {
            for (;;) {
                const uint32_t seen = stream.changes.load();
                if (computeNext(job + 1)) continue;
                if (stream.stop.load() || stream.claimed.load() >= count) return;
                stream.wait(seen, stream.bandRead);
            }
        };
        // The calling thread reads, writes and, between, computes: it
        // never waits while a band it could take is there, so the
        // pipeline also finishes where the pool runs no thread beside it.
        auto caller = [&] {
            int32_t written = 0, reads = 0;
            while (written < count) {
                const uint32_t seen = stream.changes.load();
                if (stream.computed[size_t(written)].load(std::memory_order_acquire)) {
                    write(written++);
                } else if (reads < count && reads - written < window) {
                    read(reads);
                    if (!errorPending()) {
                        stream.read.store(++reads, std::memory_order_release);
                        stream.changed(stream.bandRead);
                    }
                } else if (!computeNext(0)) {
                    stream.wait(seen, stream.bandComputed);
                }
                if (errorPending()) break;
            }
            stream.stop.store(true);
            stream.changed(stream.bandRead, true);
            // No band is given back while a thread still copies its pixels.
            for (;;) {
                const uint32_t seen = stream.changes.load();
                if (stream.computing.load() == 0) break;
                stream.wait(seen, stream.bandComputed);
            }
        };
        parallelForBeside(threads - 1, worker, caller);
    }
    if (!errorPending() || !steps.discard) return;
    pixStoreCleanUp([&] {
        for (size_t k = 0; k < held.size(); ++k)
            if (held[k] >= 0) steps.discard(held[k], int32_t(k));
    });
}

void holdTiles(PIX_STORE *store, const BBOX &box, TILE_HOLD how, HELD_TILES *held, const BBOX *written)
{
    CALL_GUARD guard;
    held->tiles.clear();
    int32_t firstRow, firstCol, lastRow, lastCol;
    store->viewTileRange(box, &firstRow, &firstCol, &lastRow, &lastCol);
    for (int32_t r = firstRow; r <= lastRow && !errorPending(); ++r) {
        for (int32_t c = firstCol; c <= lastCol && !errorPending(); ++c) {
            TILE *tile = nullptr;
            if (how == TILE_HOLD::VIEW) {
                store->viewTile(r, c, &tile);
            } else {
                // The whole tile, beyond the store's edge too: a page only
                // partly written keeps its background under the rest.
                BBOX whole;
                store->viewTileBBox(r, c, whole);
                const BBOX &all = how == TILE_HOLD::OVERWRITE && written != nullptr ? *written : box;
                const bool inside = how != TILE_HOLD::EDIT && whole.top >= all.top && whole.left >= all.left &&
                                    whole.right <= all.right && whole.bottom <= all.bottom;
                if (inside) store->setWholePageWrites(TRUE);
                if (inside && how == TILE_HOLD::REPLACE)
                    store->editTileToOverwrite(r, c, &tile);
                else
                    store->editTile(r, c, &tile);
                if (inside) store->setWholePageWrites(FALSE);
            }
            if (!errorPending() && tile != nullptr) held->tiles.push_back(tile);
        }
    }
    // Pages handed out without their earlier bytes must be written before
    // they go back: those stay with the caller.
    if (errorPending() && how != TILE_HOLD::REPLACE) releaseTiles(store, held);
}

void releaseTiles(PIX_STORE *store, HELD_TILES *held)
{
    CALL_GUARD guard;
    for (TILE *tile : held->tiles) pixStoreCleanUp([&] { store->releaseTile(tile); });
    held->tiles.clear();
}

void copyHeldTiles(const HELD_TILES &held, const BBOX &box, uint8_t *buffer, bool intoTiles)
{
    for (TILE *tile : held.tiles) tile->copyOwnPixels(box, buffer, intoTiles ? FALSE : TRUE);
}

namespace {

// Reads, turns and writes the bands of a created destination.
void runBands(const RESAMPLE_PASS &pass, int32_t bpp, const uint8_t *background)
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
    // Two groups of slots hold tiles, read ahead and waiting to be written;
    // a band's pixels live only while it is computed, so its buffers are
    // those of the place it computes at, kept in the page-buffer heap from
    // run to run.
    const size_t slots = 2 * size_t(group);
    HEAP_BUFFER in, out, scratch;
    if (!in.take(inBytes * size_t(group)) || !out.take(outBytes * size_t(group)) ||
        !scratch.take(scratchBytes * size_t(group))) {
        reportOutOfMemory(pass.where);
        return;
    }
    uint8_t *scratchBase = scratch.data();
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
    // Each slot holds the source tiles its band reads and the destination
    // tiles it writes from its read to its write; the workers copy the
    // pixels out and in.
    std::vector<HELD_TILES> from(slots), to(slots);
    BAND_STEPS steps;
    steps.read = [&](int32_t band, int32_t slot) {
        holdTiles(pass.source, storeBoxOf(fromBox(band), s), TILE_HOLD::VIEW, &from[size_t(slot)]);
        if (errorPending()) return;
        holdTiles(pass.destination, storeBoxOf(toBox(band), s), TILE_HOLD::OVERWRITE, &to[size_t(slot)]);
        if (errorPending()) releaseTiles(pass.source, &from[size_t(slot)]);
    };
    steps.compute = [&](int32_t band, int32_t slot, int32_t computing) {
        const BBOX inBox = fromBox(band), outBox = toBox(band);
        const size_t place = size_t(computing);
        uint8_t *inBand = in.data() + inBytes * place, *outBand = out.data() + outBytes * place;
        copyHeldTiles(from[size_t(slot)], storeBoxOf(inBox, s), inBand, false);
        pass.kernel(packedPlane(inBand, regionWidth(inBox), regionHeight(inBox), bpp),
                    packedPlane(outBand, regionWidth(outBox), regionHeight(outBox), bpp), band * pass.step,
                    background, scratchBase + scratchBytes * place);
        copyHeldTiles(to[size_t(slot)], storeBoxOf(outBox, s), outBand, true);
    };
    steps.discard = [&](int32_t, int32_t slot) {
        releaseTiles(pass.source, &from[size_t(slot)]);
        releaseTiles(pass.destination, &to[size_t(slot)]);
    };
    steps.write = [&](int32_t band, int32_t slot) {
        steps.discard(band, slot);
        if (!errorPending()) progressCount(band + 1, bands);
    };
    runBandPipeline(bands, group, steps);
}

}  // namespace

void runIntoNewDestination(PIX_STORE *source, PIX_STORE *destination, int32_t width, int32_t height, float resolution,
                           uint32_t tileWidth, uint32_t tileHeight, const char *where,
                           const std::function<void(const uint8_t *background)> &bands)
{
    CALL_GUARD guard;
    progressBegin();
    if (errorPending()) return;
    bool created = false;
    do {
        uint8_t background[8];
        createResampleDestination(source, destination, width, height, resolution, tileWidth, tileHeight, background,
                                  where);
        if (errorPending()) break;
        created = true;
        destination->readyPagesForWriting();
        bands(background);
        if (errorPending()) break;
        busyIndicator();
        if (errorPending()) break;
        finishResampleDestination(destination);
    } while (false);
    // Inside the clean-up's nested level no error is pending: decide first.
    const bool failed = errorPending();
    pixStoreCleanUp([&] {
        if (failed && created) destination->clear();
        progressEnd();
    });
}

void runResamplePass(const RESAMPLE_PASS &pass)
{
    CALL_GUARD guard;
    int32_t bpp = 0;
    resampleType(pass.source, &bpp);
    if (errorPending()) return;
    runIntoNewDestination(pass.source, pass.destination, pass.width, pass.height, pass.resolution, pass.tileWidth,
                          pass.tileHeight, pass.where,
                          [&](const uint8_t *background) { runBands(pass, bpp, background); });
}
