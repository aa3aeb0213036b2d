#include "formats/store_bands.h"

#include <algorithm>
#include <new>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {
const char W_SB_ROW[] = "STORE_BANDS::row( u_int y )";
}

STORE_BANDS::STORE_BANDS(PIX_STORE *store, const BBOX &area) : store(store), area(area)
{
    if (area.right >= area.left && area.bottom >= area.top) {
        areaWidth = uint32_t(area.right - area.left) + 1;
        areaHeight = uint32_t(area.bottom - area.top) + 1;
    }
    uint32_t tile_width = 0;
    store->viewTileSize(&tile_width, &band);
    if (band == 0 || band > areaHeight)
        band = std::max<uint32_t>(1, std::min<uint32_t>(areaHeight, 64));
}

BBOX STORE_BANDS::wholeBox(PIX_STORE *store)
{
    uint32_t w = 0, h = 0;
    store->viewSize(&w, &h);
    return BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1);
}

const uint8_t *STORE_BANDS::row(uint32_t y)
{
    CALL_GUARD guard;
    if (y >= areaHeight) {
        reportInvalidInvocation(W_SB_ROW);
        return nullptr;
    }
    if (y < bandTop || y >= bandTop + bandRows) {
        if (pixels.empty()) {
            try {
                pixels.assign(size_t(band) * areaWidth * 4, 0);
            } catch (const std::bad_alloc &) {
                reportOutOfMemory(W_SB_ROW);
                return nullptr;
            }
        }
        bandTop = y - y % band;
        bandRows = std::min(band, areaHeight - bandTop);
        store->fillPixelBuffer(OTYPE_RGBA,
                               BBOX(area.top + int32_t(bandTop), area.left, area.right,
                                    area.top + int32_t(bandTop + bandRows) - 1),
                               pixels.data(), TRUE);
        if (errorPending()) {
            bandRows = 0;
            return nullptr;
        }
    }
    return reinterpret_cast<const uint8_t *>(pixels.data()) + size_t(y - bandTop) * areaWidth * 4;
}
