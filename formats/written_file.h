// What the simple writers and readers (Targa, raw, Scitex CT, EPS) share:
// the end of a write (a failed write removes the file it began, so that a
// file cut short is never left behind to be taken for a picture; the
// pending error stays pending), a store's rows read band by band, and the
// decimal fields of text headers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "formats/foreign_raster_file.h"
#include "foundation/bbox.h"
#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "pixels/pix_store.h"

inline void discardWrittenFile(OS_FILE *file)
{
    if (file == nullptr)
        return;
    NESTED_LEVEL cleanup;
    // Each close gives back one open; a stream that will not close is
    // removed all the same.
    for (int i = 0; i < 8 && file->isOpen(); ++i)
        file->close();
    file->removeDiskFile();
    clearError();
}

// Closes the writer's file; removes it when an error is pending.
inline void endWrittenFile(FOREIGN_RASTER_FILE *file)
{
    const bool failed = errorPending();
    {
        NESTED_LEVEL cleanup;
        file->close();
        clearError();
    }
    if (failed)
        discardWrittenFile(file->viewDiskFile());
}

// Closes the source store without touching the pending error.
inline void closeStoreQuietly(PIX_STORE *store)
{
    NESTED_LEVEL cleanup;
    store->close(FALSE);
    clearError();
}

// Hands `each` the store's rows of the pixel type, `band_rows` at a time
// from the top (the last band shorter): each(pixels, top, rows).  Stops at
// the first pending error.
template <class EACH>
void forEachStoreBand(PIX_STORE *store, Otype type, uint32_t width, uint32_t height, uint32_t band_rows, EACH each)
{
    band_rows = std::max<uint32_t>(band_rows, 1);
    for (uint32_t top = 0; top < height && !errorPending(); top += band_rows) {
        const uint32_t rows = std::min(band_rows, height - top);
        char *pixels = nullptr;
        store->viewPixelBuffer(type, BBOX(int32_t(top), 0, int32_t(width) - 1, int32_t(top + rows) - 1), &pixels,
                               TRUE, FALSE);
        if (!errorPending() && pixels != nullptr)
            each(reinterpret_cast<const uint8_t *>(pixels), top, rows);
        const bool stop = pixels == nullptr;
        PIX_STORE::deletePixelBuffer(pixels);
        if (stop)
            break;
    }
}

// A decimal number of a text header at *at, blanks before it skipped, an
// optional sign; FALSE when there are no digits or the value needs more
// than 32 bits.  *at moves past the digits.
inline bool readHeaderDecimal(const char *text, size_t size, size_t *at, int64_t *value)
{
    size_t i = *at;
    while (i < size && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t v = 0;
    size_t digits = 0;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        v = v * 10 + (text[i] - '0');
        if (v > 0xFFFFFFFFll)
            return false;
    }
    if (digits == 0)
        return false;
    *value = negative ? -v : v;
    *at = i;
    return true;
}
