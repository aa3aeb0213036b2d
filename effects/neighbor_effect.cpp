/*
 * Binds a window size to a store, then drives a subclass's arithmetic over tiles or over runs of
 * pixels. `initEffect` turns the stored size into a window in store pixels and allocates the
 * buffers, so it has to succeed before `loadPixelData` runs; `endEffect` gives the buffers back.
 * The tile walk hands the subclass pointers into the neighbourhood and leaves the row lengths in
 * thread-local fields, while the run walk copies each window into `window` and reads the answer
 * from `pixelOut`. The remaining methods copy, compare and interpolate the one stored setting.
 */
#include "effects/neighbor_effect.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"

namespace {

const char W_NEIGHBOR_SETUP[] = "NEIGHBOR_EFFECT::__initNeighborEffectSetup( )";
const char W_NEIGHBOR_DUPLICATE[] = "NEIGHBOR_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )";
const char W_NEIGHBOR_CONSTRUCT[] = "NEIGHBOR_EFFECT::NEIGHBOR_EFFECT( ImplConstr )";
const char W_NEIGHBOR_LOAD[] = "NEIGHBOR_EFFECT::loadPixelData( PIX_VEC_LIST *pix_vec_list_ptr )";
const char W_NEIGHBOR_PERFORM[] = "NEIGHBOR_EFFECT::_perform( )";

} // namespace

// One pair per thread: tiles walked side by side can differ in width, and a shared value would
// give one tile another tile's row step.
thread_local int32_t NEIGHBOR_EFFECT::extendedStepBytes = 0;
thread_local int32_t NEIGHBOR_EFFECT::outputRowBytes = 0;

// Only a record that came from a file has its window size checked here. The setter stores what it
// is given, and `initEffect` clamps it again before use.
NEIGHBOR_EFFECT::NEIGHBOR_EFFECT(const ImplConstr &args) : AREA_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(NEIGHBOR_EFFECT_LEVEL_TYPE, NEIGHBOR_EFFECT_BODY_END, 0);
    overlayMode = TRUE;
    if (!errorPending() && file != nullptr)
        checkNeighborRecord(W_NEIGHBOR_CONSTRUCT);
}

NEIGHBOR_EFFECT::~NEIGHBOR_EFFECT() = default;

bool NEIGHBOR_EFFECT::checkNeighborRecord(const char *where)
{
    const int32_t size = viewWindowSize();
    if (size >= 0 && size <= NEIGHBOR_WINDOW_LIMIT)
        return true;
    reportError(ERR_DAMAGED_OBJECT, "A neighbourhood effect's window size is out of range", where);
    return false;
}

int32_t NEIGHBOR_EFFECT::viewWindowSize() const { return getInt32(body, NEIGHBOR_WINDOW_SIZE); }
void NEIGHBOR_EFFECT::setWindowSize(int32_t size) { putInt32(body, NEIGHBOR_WINDOW_SIZE, size); }

// The order matters: the base binding supplies the scale, the scale fixes the window, and the
// window has to be set before the area binding and the buffer sizes that follow it.
void NEIGHBOR_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    // The side needs the store's scale, which the base reads.
    EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    int32_t n = std::clamp(viewWindowSize(), 0, NEIGHBOR_WINDOW_LIMIT);
    // Rounded to the nearest whole pixel: a window of 5 at scale 2 gives 2.5 + 0.5, so 3. A window
    // of 1 at scale 1 is raised to 2.
    if (scaleWindow) {
        n = int32_t(double(n) / double(std::max(scaleFactor, 1)) + 0.5);
        n = std::max(n, 2);
    }
    // The hotspot is the middle cell, rounded down: cell 1 of 3, but cell 2 of 4, so an even
    // window reaches one pixel further up and left than down and right.
    setPixelMatrix(LONG_POINT(n / 2, n / 2), n, n);
    AREA_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    try {
        pixelOut.assign(size_t(bytesPerPixel), 0);
        window.assign(size_t(windowCount) * size_t(bytesPerPixel), 0);
        enteringColumn.assign(size_t(windowHeight) * size_t(bytesPerPixel), 0);
    } catch (const std::bad_alloc &) {
        // The qualified call runs this class's own cleanup, not a subclass's override. It leaves
        // `pixelOut` empty, so a later `loadPixelData` is refused.
        NEIGHBOR_EFFECT::endEffect();
        reportOutOfMemory(W_NEIGHBOR_SETUP);
        return;
    }
    // A tile's neighbourhood is wider than its output by the window less one: 64 output columns
    // under a window of 5 need 68.
    const int32_t ext_width = tileWidth + windowWidth - 1;
    bandBytes = bytesPerPixel * windowHeight * ext_width;
    hotspotOffset = bytesPerPixel * (hotspot.y * ext_width + hotspot.x);
}

// Swapping with a temporary releases the memory, which `clear` would not do. The empty `pixelOut`
// also marks the effect as unbound.
void NEIGHBOR_EFFECT::endEffect()
{
    std::vector<int32_t>().swap(pixelOut);
    std::vector<int32_t>().swap(window);
    std::vector<int32_t>().swap(enteringColumn);
    AREA_EFFECT::endEffect();
}

void NEIGHBOR_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    CALL_GUARD guard;
    auto *copy = new (std::nothrow) NEIGHBOR_EFFECT(newPersArgs(0, NEIGHBOR_EFFECT_BODY_END, 4));
    if (copy == nullptr) {
        reportOutOfMemory(W_NEIGHBOR_DUPLICATE);
        return;
    }
    _copyTo(copy);
    *dup_effect_ptr_ptr = copy;
}

Boolean NEIGHBOR_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const NEIGHBOR_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->viewWindowSize() == viewWindowSize() ? TRUE : FALSE;
}

void NEIGHBOR_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    if (auto *other = dynamic_cast<NEIGHBOR_EFFECT *>(other_effect_ptr))
        other->setWindowSize(viewWindowSize());
    AREA_EFFECT::_copyTo(other_effect_ptr);
}

// The size moves linearly and loses its fraction: from 3 to 10 at 0.5 is 6.5, stored as 6. The
// clamp keeps a fraction outside 0 to 1 from storing a size that loading would reject.
Boolean NEIGHBOR_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    const int32_t wa = static_cast<NEIGHBOR_EFFECT *>(a)->viewWindowSize();
    const int32_t wb = static_cast<NEIGHBOR_EFFECT *>(b)->viewWindowSize();
    const double v = double(wb - wa) * double(fraction) + double(wa);
    setWindowSize(int32_t(std::clamp(v, 0.0, double(NEIGHBOR_WINDOW_LIMIT))));
    return TRUE;
}

void NEIGHBOR_EFFECT::_advanceWindow(const unsigned char *, unsigned char *) {}
void NEIGHBOR_EFFECT::_startColumn(const unsigned char *, unsigned char *) {}
void NEIGHBOR_EFFECT::_applyToBlock(const unsigned char *, unsigned char *, const BBOX &) {}

// ---- The block road

void NEIGHBOR_EFFECT::_perform()
{
    CALL_GUARD guard;
    // A subclass that keeps its running window in the effect has its tiles
    // walked one after another; one that computes a tile from its buffers
    // alone lets them run side by side.
    walkAreaTiles(separateTiles != FALSE,
                  [this](unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box) {
                      return walkTile(ext, ext_row_bytes, out, out_box);
                  },
                  W_NEIGHBOR_PERFORM);
}

// Works on one tile and returns false once an error is pending. The neighbourhood is straightened
// in place, so the source pixels copied to the output are straight too, and the whole output is
// multiplied by alpha at the end.
bool NEIGHBOR_EFFECT::walkTile(unsigned char *ext, int32_t ext_row_bytes, unsigned char *out, const BBOX &out_box)
{
    const int32_t bpp = bytesPerPixel;
    const int32_t rows = out_box.bottom - out_box.top + 1;
    const int32_t cols = out_box.right - out_box.left + 1;
    const int32_t ext_rows = rows + windowHeight - 1;
    if (overlayMode)
        straightenPixels(ext, size_t(ext_row_bytes / bpp) * size_t(ext_rows), bpp);
    // Byte offset from a window's top-left pixel to the pixel it computes. With hotspot (1, 1),
    // rows of 40 bytes and 4 bytes a pixel it is 44.
    const int32_t hot = hotspot.y * ext_row_bytes + hotspot.x * bpp;
    // The row steps of this tile, for this thread's calls.
    extendedStepBytes = ext_row_bytes;
    outputRowBytes = cols * bpp;
    if (blockAtOnce) {
        _applyToBlock(ext, out, out_box);
    } else {
        // Columns are the outer loop because a running window moves down: each column starts
        // afresh and then takes in one row at a time.
        for (int32_t i = 0; i < cols && !errorPending(); ++i) {
            unsigned char *o = out + ptrdiff_t(i) * bpp;
            std::memcpy(o, ext + hot + ptrdiff_t(i) * bpp, size_t(bpp));
            _startColumn(ext + ptrdiff_t(i) * bpp, o);
            for (int32_t r = 1; r < rows && !errorPending(); ++r) {
                o = out + ptrdiff_t(r) * outputRowBytes + ptrdiff_t(i) * bpp;
                std::memcpy(o, ext + ptrdiff_t(r) * ext_row_bytes + hot + ptrdiff_t(i) * bpp, size_t(bpp));
                // The row that has just entered: at output row 1, a window 3 high covers
                // neighbourhood rows 1 to 3, so row 3 is passed.
                _advanceWindow(ext + ptrdiff_t(r + windowHeight - 1) * ext_row_bytes + ptrdiff_t(i) * bpp, o);
            }
        }
    }
    if (errorPending())
        return false;
    if (overlayMode)
        premultiplyPixels(out, size_t(rows) * size_t(cols), bpp);
    return true;
}

// ---- The vector road

void NEIGHBOR_EFFECT::gatherWindow(const unsigned char *top_left, int32_t ext_row_bytes)
{
    const int32_t bpp = bytesPerPixel;
    int32_t *w = window.data();
    for (int32_t col = 0; col < windowWidth; ++col)
        for (int32_t row = 0; row < windowHeight; ++row) {
            const unsigned char *p = top_left + ptrdiff_t(row) * ext_row_bytes + ptrdiff_t(col) * bpp;
            const int32_t a = p[0];
            *w++ = a;
            // Undoes the multiplication by alpha, rounding down: colour 64 under alpha 128 becomes
            // 127. With alpha 0 the colour is taken as it stands, which avoids a division by zero.
            for (int32_t c = 1; c < bpp; ++c)
                *w++ = overlayMode && a != 0 ? int32_t(p[c]) * 255 / a : int32_t(p[c]);
        }
}

void NEIGHBOR_EFFECT::loadPixelData(PIX_VEC_LIST *list)
{
    CALL_GUARD guard;
    if (pixelOut.empty()) {
        reportInvalidInvocation(W_NEIGHBOR_LOAD);
        return;
    }
    walkRuns(list,
             [this](const unsigned char *top_left, int32_t ext_row_bytes, unsigned char *out) {
                 gatherWindow(top_left, ext_row_bytes);
                 _computePixel();
                 // `_computePixel` may leave values outside a byte, so they are held to 0 to 255
                 // rather than wrapped.
                 for (int32_t c = 0; c < bytesPerPixel; ++c)
                     out[c] = uint8_t(std::clamp(pixelOut[size_t(c)], 0, 255));
             },
             W_NEIGHBOR_LOAD);
}
