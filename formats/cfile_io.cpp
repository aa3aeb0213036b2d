#include "formats/cfile_io.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/export_options.h"
#include "foundation/error_slots.h"
#include "formats/foreign_raster_file.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"

namespace {

const char W_CFILEIO_CTOR[] = "CFileIO::CFileIO( )";
const char W_CFILEIO_READ[] = "CFileIO::ReadPixels( )";
const char W_CFILEIO_SAVE[] = "SaveWithImagingLibrary( )";
const char W_CFILEIO_FILL[] = "FillLibraryBitmap( )";

// The bytes every filler pixel is made of.
constexpr char CFILEIO_FILLER = 0x0F;

}  // namespace

CFileIO::CFileIO(const char *file_name, uint32_t *width, uint32_t *height) : fileName(file_name != nullptr ? file_name : "")
{
    CALL_GUARD guard;
    *width = *height = 0;
    std::string message;
    const int32_t answer = IMAGING_LIBRARY::fileInfo(fileName.c_str(), &info, &message);
    if (answer == IMAGING_OK) {
        *width = info.width;
        *height = info.height;
    } else if (answer != IMAGING_NOT_READ) {
        // A file the library takes for one of its own but cannot read: the
        // reason goes with the error, and the size stays 0.
        info = IMAGING_FILE_INFO();
        reportError(ERR_FOREIGN_IMAGING, message.c_str(), W_CFILEIO_CTOR);
    }
}

void CFileIO::ReadPixels(char *buffer, int32_t first_col, int32_t last_col, int32_t first_row, int32_t last_row,
                         int32_t filler)
{
    CALL_GUARD guard;
    if (!loaded) {
        std::string message;
        if (IMAGING_LIBRARY::loadBitmap(fileName.c_str(), &bitmap, &message) != IMAGING_OK) {
            reportError(ERR_FOREIGN_IMAGING, message.c_str(), W_CFILEIO_READ);
            return;
        }
        // The file changed since its header was read.
        if (bitmap.width != info.width || bitmap.height != info.height) {
            bitmap = IMAGING_BITMAP();
            reportError(ERR_FOREIGN_IMAGING, "The file changed while it was read", W_CFILEIO_READ);
            return;
        }
        loaded = TRUE;
    }
    if (first_col < 0 || first_row < 0 || last_col < first_col || last_row < first_row || filler < 0 ||
        uint32_t(last_col) >= bitmap.width || uint32_t(last_row) >= bitmap.height) {
        reportInvalidInvocation(W_CFILEIO_READ);
        return;
    }
    const int32_t components = bitmap.components;
    uint8_t *out = reinterpret_cast<uint8_t *>(buffer);
    for (int32_t r = first_row; r <= last_row; ++r) {
        const uint8_t *in = bitmap.pixels.data() + (size_t(r) * bitmap.width + size_t(first_col)) * size_t(components);
        for (int32_t c = first_col; c <= last_col; ++c, in += components, out += 4) {
            out[0] = 255;
            if (components == 1) {
                out[1] = out[2] = out[3] = in[0];
            } else {
                out[1] = in[0];
                out[2] = in[1];
                out[3] = in[2];
            }
        }
        std::memset(out, CFILEIO_FILLER, size_t(filler) * 4);
        out += size_t(filler) * 4;
    }
}

void FillLibraryBitmap(PIX_STORE *store, IMAGING_BITMAP *bitmap, int32_t bits, Boolean)
{
    CALL_GUARD guard;
    uint32_t width = 0, height = 0;
    store->viewSize(&width, &height);
    Otype type = 0;
    store->viewPixelType(&type);
    const int32_t components = bits == 8 ? 1 : 3;
    const Otype read_type = components == 1 ? OTYPE_GRAYA : OTYPE_RGBA;
    if (type != OTYPE_RGBA && type != OTYPE_GRAYA && type != OTYPE_CMYKA) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_CFILEIO_FILL);
        return;
    }
    try {
        bitmap->pixels.assign(size_t(width) * height * size_t(components), 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_CFILEIO_FILL);
        return;
    }
    bitmap->width = width;
    bitmap->height = height;
    bitmap->components = components;
    uint32_t tile_width = 0, tile_height = 0;
    store->viewTileSize(&tile_width, &tile_height);
    const uint32_t band = tile_height == 0 ? 64 : tile_height;
    const int32_t in_bytes = pixBytesPerPixel[read_type];
    store->open(FALSE);
    if (errorPending())
        return;
    for (uint32_t top = 0; top < height && !errorPending(); top += band) {
        const uint32_t rows = std::min(band, height - top);
        char *pixels = nullptr;
        store->viewPixelBuffer(read_type, BBOX(int32_t(top), 0, int32_t(width) - 1, int32_t(top + rows) - 1),
                               &pixels, TRUE, FALSE);
        if (!errorPending() && pixels != nullptr) {
            const uint8_t *in = reinterpret_cast<const uint8_t *>(pixels);
            uint8_t *out = bitmap->pixels.data() + size_t(top) * width * size_t(components);
            for (size_t p = 0; p < size_t(rows) * width; ++p, in += in_bytes)
                for (int32_t c = 0; c < components; ++c)
                    *out++ = in[1 + c];
        }
        PIX_STORE::deletePixelBuffer(pixels);
    }
    NESTED_LEVEL cleanup;
    store->close(FALSE);
    clearError();
}

void SaveWithImagingLibrary(PIX_STORE *store, const char *file_name, int32_t format, int32_t bits,
                            int32_t quality, Boolean whole_picture, EXPORT_OPTIONS *)
{
    CALL_GUARD guard;
    if (store == nullptr || file_name == nullptr) {
        reportInvalidInvocation(W_CFILEIO_SAVE);
        return;
    }
    if (format != IMAGING_FORMAT_JPEG) {
        reportError(ERR_FOREIGN_IMAGING, "The imaging library writes JPEG files only", W_CFILEIO_SAVE);
        return;
    }
    Otype type = 0;
    store->viewPixelType(&type);
    // A grey store is always written grey; a colour store as asked, grey
    // (8) or colour (anything else).
    const int32_t depth = pixBytesPerPixel[type] == 2 || bits == 8 ? 8 : 24;
    IMAGING_BITMAP bitmap;
    FillLibraryBitmap(store, &bitmap, depth, whole_picture);
    if (errorPending())
        return;
    std::string message;
    if (IMAGING_LIBRARY::saveBitmap(file_name, bitmap, format, quality,
                                    FOREIGN_RASTER_FILE::viewStoreResolution(store), &message) != IMAGING_OK)
        reportError(ERR_FOREIGN_IMAGING, message.c_str(), W_CFILEIO_SAVE);
}
