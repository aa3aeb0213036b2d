/*
 * Measures a picture for a save in a foreign format: it estimates the written size, or fills the
 * settings and then shows the dialog that the format calls for. Both paths measure the same store,
 * the work store if the picture has one and the current store otherwise. Without a store the size,
 * or the measured fields, keep the values they had.
 */
#include "formats/export_options.h"

#include <cstring>

#include "formats/foreign_raster_file.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"

namespace {

// The picture's pixels as the save reads them.
PIX_STORE *viewExportedStore(PICTURE *picture)
{
    PIX_STORE *store = nullptr;
    picture->viewWorkPixStore(&store);
    if (store == nullptr)
        picture->viewCurrPixStore(&store);
    return store;
}

}  // namespace

void EXPORT_OPTIONS::estimateFileSize(int16_t format, PICTURE *of, int32_t *size)
{
    CALL_GUARD guard;
    if (format == 1 || of == nullptr)
        return;
    PIX_STORE *store = viewExportedStore(of);
    if (store == nullptr)
        return;
    uint32_t w = 0, h = 0;
    store->viewSize(&w, &h);
    Otype type = 0;
    store->viewPixelType(&type);
    // The sum is formed in 64 bits so that the clamp below sees the true size: 100 x 100 pixels of
    // 4 bytes give 3 x 10000 + 1024 = 31024.
    const int64_t bytes = int64_t(pixBytesPerPixel[type] - 1) * int64_t(w) * int64_t(h) + 1024;
    // A picture past 2 GiB is answered as the most the result holds.
    *size = bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}

Boolean EXPORT_OPTIONS::selectOptions(const char *name, PICTURE *of, int16_t format)
{
    CALL_GUARD guard;
    ok = TRUE;
    file_name = name;
    picture = of;
    if (of != nullptr) {
        if (PIX_STORE *store = viewExportedStore(of)) {
            resolution = FOREIGN_RASTER_FILE::viewStoreResolution(store);
            uint32_t w = 0, h = 0;
            store->viewSize(&w, &h);
            width = int32_t(w);
            height = int32_t(h);
            Otype type = 0;
            store->viewPixelType(&type);
            pixel_type = type;
        }
        // A failure while measuring returns before a dialog is shown; ok is still TRUE then, and
        // the pending error carries the failure.
        if (errorPending())
            return ok;
    }
    switch (format) {
    case 1: case 4: case 6: case 7: case 15: case 19: case 20: break;
    case 2: selectTiff(); break;
    case 3: format_value = 8; break;
    case 10: case 14: break;
    case 12: selectTarga(); break;
    case 16: selectRaw(); break;
    default: ok = FALSE; break;
    }
    return ok;
}
