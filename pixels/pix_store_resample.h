// Helpers shared by the resampling and geometry files of PIX_STORE: the
// region an operation reads, owned work buffers, band reads and writes
// through flat pixel buffers, and the destination's finishing steps.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/page_buffer_heap.h"

#include "foundation/bbox.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"
#include "pixels/resample_kernels.h"

// The source's valid box, or its whole box when the valid box is
// (0, 0, 0, 0) and so counts as unset.
inline BBOX resampleRegion(PIX_STORE *store)
{
    BBOX valid;
    store->viewValidBBox(valid);
    if (valid == BBOX(0, 0, 0, 0) || valid.isEmpty()) store->viewBBox(valid);
    return valid;
}

inline int32_t regionWidth(const BBOX &b) { return b.isEmpty() ? 0 : b.right - b.left + 1; }
inline int32_t regionHeight(const BBOX &b) { return b.isEmpty() ? 0 : b.bottom - b.top + 1; }

// With a scale s one stored pixel stands for s x s store pixels: an extent
// of n store pixels holds ceil(n / s) stored pixels, so that none of the
// stored pixels it touches is lost.
inline int32_t resampleScale(PIX_STORE *store) { return std::max(store->scaleFactor(), int32_t(1)); }
inline int32_t storedCount(int32_t extent, int32_t s)
{
    return extent <= 0 ? 0 : int32_t((int64_t(extent) + s - 1) / s);
}
// The stored pixels of a store region: from the one under its top left
// corner, storedCount of its extent each way.
inline BBOX storedRegion(const BBOX &region, int32_t s)
{
    if (region.isEmpty()) return BBOX(0, 0, -1, -1);
    const int32_t top = region.top / s, left = region.left / s;
    return BBOX(top, left, left + storedCount(regionWidth(region), s) - 1,
                top + storedCount(regionHeight(region), s) - 1);
}
// The store box whose stored pixels are the stored box b.
inline BBOX storeBoxOf(const BBOX &b, int32_t s)
{
    auto at = [s](int32_t v) { return int32_t(std::clamp<int64_t>(int64_t(v) * s, INT32_MIN, INT32_MAX)); };
    auto end = [s](int32_t v) { return int32_t(std::clamp<int64_t>(int64_t(v) * s + s - 1, INT32_MIN, INT32_MAX)); };
    return BBOX(at(b.top), at(b.left), end(b.right), end(b.bottom));
}

// A work buffer of n elements that reports code 1 with `where` when it
// cannot be had.
template <class T>
std::unique_ptr<T[]> resampleBuffer(size_t n, const char *where)
{
    std::unique_ptr<T[]> p(new (std::nothrow) T[n > 0 ? n : 1]);
    if (!p) reportOutOfMemory(where);
    return p;
}

// A work buffer from the process's page-buffer heap, which keeps the
// memory of buffers given back: an operation run again and again (a
// preview, a replay, a batch) reuses it, where a plain allocation this
// size goes back to the system when freed and comes back as fresh pages,
// faulted in and cleared on every run.  It comes as its last user left
// it (not cleared): the caller writes whatever it reads.
class HEAP_BUFFER {
public:
    HEAP_BUFFER() = default;
    ~HEAP_BUFFER() { PAGE_BUFFER_HEAP::process().give(bytes); }
    HEAP_BUFFER(HEAP_BUFFER &&other) noexcept : bytes(other.bytes) { other.bytes = nullptr; }
    HEAP_BUFFER(const HEAP_BUFFER &) = delete;
    HEAP_BUFFER &operator=(const HEAP_BUFFER &) = delete;
    HEAP_BUFFER &operator=(HEAP_BUFFER &&) = delete;

    // n bytes (64-byte aligned), the buffer held before given back; false
    // when the system has no memory left.
    bool take(size_t n)
    {
        PAGE_BUFFER_HEAP::process().give(bytes);
        bytes = PAGE_BUFFER_HEAP::process().take(n > 0 ? n : 1, false);
        return bytes != nullptr;
    }
    unsigned char *data() const { return bytes; }

private:
    unsigned char *bytes = nullptr;
};

// A plane over a packed buffer of width x height pixels.
inline PIXEL_PLANE packedPlane(void *bytes, int32_t width, int32_t height, int32_t bytesPerPixel)
{
    return PIXEL_PLANE{static_cast<uint8_t *>(bytes), width, height, ptrdiff_t(width) * bytesPerPixel, bytesPerPixel};
}

// The store's pixel type and its bytes per pixel.
Otype resampleType(PIX_STORE *store, int32_t *bytesPerPixel);
// The resolution to give a destination: the given one, or the source's.
float resampleResolution(PIX_STORE *source, float given);
// What a pass reads of its source first: the destination's resolution
// (resampleResolution), the bytes per pixel and the region it resamples.
struct RESAMPLE_SOURCE {
    float resolution = 0.0f;
    int32_t bytesPerPixel = 0;
    BBOX region;
};
// False after a failure was reported.
bool viewResampleSource(PIX_STORE *source, float givenResolution, RESAMPLE_SOURCE *out);
// Creates the destination at width x height over the source's type,
// background (alpha 0) and scale, on the default tile grid (or the given
// one), and hands back one pixel of its background (zeros without one).
void createResampleDestination(PIX_STORE *source, PIX_STORE *destination, int32_t width, int32_t height,
                               float resolution, uint32_t tileWidth, uint32_t tileHeight, uint8_t *background,
                               const char *where);
// Gives the destination its whole box as valid box, commits and closes it.
void finishResampleDestination(PIX_STORE *destination);
// The frame of a pass into a new destination: progress begins, the
// destination is created (createResampleDestination), `bands` fills it
// (handed its background pixel), and it is finished
// (finishResampleDestination); a failure clears a created destination,
// and progress ends also then.
void runIntoNewDestination(PIX_STORE *source, PIX_STORE *destination, int32_t width, int32_t height, float resolution,
                           uint32_t tileWidth, uint32_t tileHeight, const char *where,
                           const std::function<void(const uint8_t *background)> &bands);

// One pass of an operation that moves whole rows or columns: creates the
// destination at width x height store pixels (tile size 0 for the
// default) at the source's scale, reads the source's region in bands of
// `step` stored rows (byRows) or columns, runs the kernel from each band
// into an output band, and writes that at the stored box outBox gives;
// then gives the destination its valid box, commits and closes it.  A
// failure clears the destination.  Bands, kernels, outBox and outLine (the
// longest output line, across a row band or down a column band) are in
// stored pixels: the pass moves stored pixels, so a store at scale s is
// resampled as the picture of its stored pixels.
//
// The bands are read and written on the calling thread, a group at a
// time, and the group's kernels run on the worker pool between, one band
// each: a kernel must depend only on its band, its arguments and its own
// scratch (scratchBytes, 16-byte aligned, one area per band in flight), so
// that the bytes are those of one thread whatever the thread count.
struct RESAMPLE_PASS {
    PIX_STORE *source = nullptr;
    PIX_STORE *destination = nullptr;
    BBOX region;
    int32_t width = 0;
    int32_t height = 0;
    float resolution = 0.0f;
    uint32_t tileWidth = 0;
    uint32_t tileHeight = 0;
    bool byRows = true;
    int32_t step = 16;
    int32_t outLine = 0;
    size_t scratchBytes = 0;
    // The destination box of the band first .. first + count - 1.
    std::function<BBOX(int32_t first, int32_t count)> outBox;
    std::function<void(const PIXEL_PLANE &in, const PIXEL_PLANE &out, int32_t first, const uint8_t *background,
                       uint8_t *scratch)>
        kernel;
    const char *where = "";
};
void runResamplePass(const RESAMPLE_PASS &pass);

// The group of bands of a pass: how many bands are in flight at once for
// bands of the given bytes of work buffers (one a thread, within 32 MB a
// group).
int32_t bandsInFlight(int32_t bands, size_t bytesPerBand);
// Runs `count` bands through read (calling thread), compute (worker pool)
// and write (calling thread), each band in a slot 0 .. 2 x group - 1 of
// the caller's buffers, held from its read to its write.  Bands are read
// and written in order; with more than one thread the calling thread
// reads ahead while up to `group` bands compute at once, writes each band
// as soon as it and those before it are computed, and computes bands
// itself when it has nothing to read or write, so that no thread waits
// for a whole group to finish.  compute is also handed its place, 0 ..
// group - 1 (or places - 1, when places is given and smaller), which no
// other band computing at the same time has: scratch needed only while a
// band computes is kept a place, not a slot.  A caller that sized its
// places by the thread count before the call passes them: the count may
// change meanwhile (the CPUs the process may use are asked again).  On one
// thread each band is read, computed and written in turn.  Stops at the
// first error the caller's steps report.  A band that was read is either
// written or, after a failure, discarded (discard may be empty); discard
// runs in a clean-up level.
struct BAND_STEPS {
    std::function<void(int32_t band, int32_t slot)> read;
    std::function<void(int32_t band, int32_t slot, int32_t place)> compute;
    std::function<void(int32_t band, int32_t slot)> write;
    std::function<void(int32_t band, int32_t slot)> discard;
};

// The tiles of a store under a band's box, held by the calling thread so
// that a worker can copy the band's pixels out of them or into them
// (TILE::copyOwnPixels).  holdTiles views them, edits them, or edits them
// for overwriting (the caller writes every pixel of the box: a page that
// lies wholly inside the box is made without its background fill, one
// only partly inside keeps it), and on a failure gives back those it
// took; releaseTiles gives them all back, also while an error is pending.
// REPLACE goes further for a page wholly inside: it comes without the
// bytes of its earlier version (editTileToOverwrite), so the caller must
// write every pixel of the box even when it stops on a failure, and a
// failure part of the way leaves the tiles taken held for the caller to
// write and give back.
// An OVERWRITE into a new destination may name the box the whole operation
// writes (`written`, the destination's box): a page wholly inside it is
// then made without its fill even when this band writes only part of it,
// since the later bands write the rest and a failed operation clears the
// destination.  The fill is what would touch the fresh memory first, on
// the calling thread, one page after another; unfilled, the workers
// that write the pages touch it, side by side.
struct HELD_TILES {
    std::vector<TILE *> tiles;
};
enum class TILE_HOLD { VIEW, EDIT, OVERWRITE, REPLACE };
void holdTiles(PIX_STORE *store, const BBOX &box, TILE_HOLD how, HELD_TILES *held, const BBOX *written = nullptr);
void releaseTiles(PIX_STORE *store, HELD_TILES *held);
// Worker-safe: whole pixels between the held tiles and a packed buffer
// over box (store coordinates).
void copyHeldTiles(const HELD_TILES &held, const BBOX &box, uint8_t *buffer, bool intoTiles);
void runBandPipeline(int32_t count, int32_t group, const BAND_STEPS &steps, int32_t places = 0);

// The last two shears of a rotation in one pass, with no store between
// them: the shear in Y of the source (with marginY) is made a band of rows
// at a time, and each band goes straight into the shear in X (with
// marginX) that writes the destination.  The bytes and the point are those
// of the two passes run in turn through a store (PIX_STORE::____shearInY,
// then ____shearInX of its result).
void shearYThenX(int32_t ny, int32_t marginY, int32_t nx, int32_t marginX, int32_t den, PIX_STORE *source,
                 PIX_STORE *destination, LONG_POINT *point);
