#include "formats/cfile_io.h"
#include "formats/frame_list_avi.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "formats/export_options.h"
#include "foundation/error_slots.h"
#include "formats/foreign_raster_file.h"
#include "formats/store_bands.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_resample.h"
#include "pixels/tile.h"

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

bool CFileIO::decodeBand(int32_t first_row, int32_t last_row)
{
    std::string message;
    IMAGING_FILE_INFO opened;
    bandRows = 0;
    // The decoder runs forwards only: rows above it start the file afresh.
    if (!reader.isOpen() || reader.nextRow() > uint32_t(first_row)) {
        if (reader.open(fileName.c_str(), &opened, &message) != IMAGING_OK) {
            reportError(ERR_FOREIGN_IMAGING, message.c_str(), W_CFILEIO_READ);
            return false;
        }
        if (opened.width != info.width || opened.height != info.height) {
            reader.close();
            reportError(ERR_FOREIGN_IMAGING, "The file changed while it was read", W_CFILEIO_READ);
            return false;
        }
    }
    const uint32_t rows = uint32_t(last_row - first_row) + 1;
    try {
        if (band.size() < size_t(rows) * info.width * 4)
            band.resize(size_t(rows) * info.width * 4);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_CFILEIO_READ);
        return false;
    }
    // Rows between are decoded into the band and passed over.
    while (reader.nextRow() < uint32_t(first_row)) {
        const uint32_t skip = std::min(rows, uint32_t(first_row) - reader.nextRow());
        if (reader.readRows(band.data(), skip, &message) != IMAGING_OK) {
            reportError(ERR_FOREIGN_IMAGING, message.c_str(), W_CFILEIO_READ);
            return false;
        }
    }
    if (reader.readRows(band.data(), rows, &message) != IMAGING_OK) {
        reportError(ERR_FOREIGN_IMAGING, message.c_str(), W_CFILEIO_READ);
        return false;
    }
    bandTop = uint32_t(first_row);
    bandRows = rows;
    return true;
}

void CFileIO::ReadPixels(char *buffer, int32_t first_col, int32_t last_col, int32_t first_row, int32_t last_row,
                         int32_t filler)
{
    CALL_GUARD guard;
    if (first_col < 0 || first_row < 0 || last_col < first_col || last_row < first_row || filler < 0 ||
        uint32_t(last_col) >= info.width || uint32_t(last_row) >= info.height) {
        reportInvalidInvocation(W_CFILEIO_READ);
        return;
    }
    if ((uint32_t(first_row) < bandTop || uint32_t(last_row) >= bandTop + bandRows) &&
        !decodeBand(first_row, last_row))
        return;
    uint8_t *out = reinterpret_cast<uint8_t *>(buffer);
    const size_t block_bytes = size_t(last_col - first_col + 1) * 4;
    for (int32_t r = first_row; r <= last_row; ++r) {
        const uint8_t *in = band.data() + (size_t(uint32_t(r) - bandTop) * info.width + size_t(first_col)) * 4;
        std::memcpy(out, in, block_bytes);
        out += block_bytes;
        std::memset(out, CFILEIO_FILLER, size_t(filler) * 4);
        out += size_t(filler) * 4;
    }
}

namespace {

// The rows of an area of a pixel store as the library takes them, read a
// band of tile-height rows at a time: grey (one byte), red, green, blue,
// or (components 4) the band's own opacity-first pixels, handed over as
// they lie in the band.  Opacity-first rows of a store of that type are
// gathered instead straight from the tiles of their tile row into one row
// that stays in the cache while the codec reads it; a tile row whose tiles
// do not lie plainly side by side (a tile missing, scaled or of another
// type) is read through the band.  The tiles held must be given back
// (release) before the store is closed.
class STORE_ROWS : public IMAGING_ROW_SOURCE {
public:
    STORE_ROWS(PIX_STORE *store, const BBOX &area, int32_t components)
        : bands(store, area, components == 1 ? OTYPE_GRAYA : OTYPE_RGBA), store(store), area(area),
          components(components), width(bands.width()), height(bands.height())
    {
        Otype type = 0;
        store->viewPixelType(&type);
        gather = components == 4 && type == OTYPE_RGBA;
    }
    ~STORE_ROWS() override { release(); }
    STORE_ROWS(const STORE_ROWS &) = delete;
    STORE_ROWS &operator=(const STORE_ROWS &) = delete;
    bool fillRow(uint32_t y, uint8_t *row) override
    {
        const uint8_t *in = bands.row(y);
        if (in == nullptr)
            return false;
        if (components == 4) {
            std::memcpy(row, in, size_t(width) * 4);
            return true;
        }
        for (uint32_t x = 0; x < width; ++x, in += bands.pixelBytes())
            for (int32_t c = 0; c < components; ++c)
                *row++ = in[1 + c];
        return true;
    }
    const uint8_t *heldRow(uint32_t y) override
    {
        if (components != 4)
            return nullptr;
        if (gather && y < height && !errorPending()) {
            if (const uint8_t *row = gatherRow(area.top + int32_t(y)))
                return row;
        }
        return errorPending() ? nullptr : bands.row(y);
    }
    void release()
    {
        releaseTiles(store, &held);
        layouts.clear();
        heldTileRow = -1;
    }

private:
    // Picture row y from the tiles of its tile row (fetched when the row
    // enters a new one); null when they cannot give it.
    const uint8_t *gatherRow(int32_t y)
    {
        int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
        store->viewTileRange(BBOX(y, area.left, area.right, y), &first_row, &first_col, &last_row, &last_col);
        if (errorPending() || first_row != last_row || first_col > last_col)
            return nullptr;
        if (first_row == refusedTileRow)
            return nullptr;
        if (first_row != heldTileRow && !holdTileRow(first_row, first_col, last_col)) {
            refusedTileRow = first_row;
            return nullptr;
        }
        if (gathered.size() < size_t(width) * 4)
            gathered.resize(size_t(width) * 4);
        for (const TILE_LAYOUT &lay : layouts) {
            if (y < lay.bbox.top || y > lay.bbox.bottom)
                return nullptr;
            const int32_t left = std::max(lay.bbox.left, area.left), right = std::min(lay.bbox.right, area.right);
            std::memcpy(gathered.data() + size_t(left - area.left) * 4,
                        lay.data + ptrdiff_t(y - lay.bbox.top) * lay.row_bytes + ptrdiff_t(left - lay.bbox.left) * 4,
                        size_t(right - left + 1) * 4);
        }
        return gathered.data();
    }
    bool holdTileRow(int32_t row, int32_t first_col, int32_t last_col)
    {
        release();
        int32_t next_x = area.left;
        for (int32_t c = first_col; c <= last_col; ++c) {
            TILE *tile = nullptr;
            store->viewTile(row, c, &tile);
            if (tile == nullptr || errorPending())
                break;
            held.tiles.push_back(tile);
            TILE_LAYOUT lay;
            tile->viewLayout(&lay);
            if (tile->viewScale() != 1 || lay.data == nullptr || lay.pixel_type != OTYPE_RGBA ||
                lay.bytes_per_pixel != 4 || lay.bbox.left > next_x || lay.bbox.right < next_x)
                break;
            layouts.push_back(lay);
            next_x = lay.bbox.right + 1;
        }
        if (errorPending() || next_x <= area.right) {
            release();
            return false;
        }
        heldTileRow = row;
        return true;
    }

    STORE_BANDS bands;
    PIX_STORE *store;
    BBOX area;
    int32_t components;
    bool gather = false;
    HELD_TILES held;
    std::vector<TILE_LAYOUT> layouts;
    int32_t heldTileRow = -1;
    int32_t refusedTileRow = -1;
    std::vector<uint8_t> gathered;

public:
    uint32_t width = 0, height = 0;
};

// The store opened for reading for one save or fill, closed on every way
// out.
Boolean openForSave(PIX_STORE *store)
{
    Otype type = 0;
    store->viewPixelType(&type);
    if (type != OTYPE_RGBA && type != OTYPE_GRAYA && type != OTYPE_CMYKA) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_CFILEIO_FILL);
        return FALSE;
    }
    store->open(FALSE);
    return errorPending() ? FALSE : TRUE;
}

void closeAfterSave(PIX_STORE *store)
{
    NESTED_LEVEL cleanup;
    store->close(FALSE);
    clearError();
}

}  // namespace

void FillLibraryBitmap(PIX_STORE *store, IMAGING_BITMAP *bitmap, int32_t bits, Boolean whole_picture)
{
    CALL_GUARD guard;
    const BBOX area = savedArea(store, whole_picture);
    if (errorPending() || !openForSave(store))
        return;
    STORE_ROWS rows(store, area, bits == 8 ? 1 : 3);
    const size_t row_bytes = size_t(rows.width) * size_t(bits == 8 ? 1 : 3);
    try {
        bitmap->pixels.assign(row_bytes * rows.height, 0);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_CFILEIO_FILL);
    }
    if (!errorPending()) {
        bitmap->width = rows.width;
        bitmap->height = rows.height;
        bitmap->components = bits == 8 ? 1 : 3;
        for (uint32_t y = 0; y < rows.height && rows.fillRow(y, bitmap->pixels.data() + y * row_bytes); ++y) {
        }
    }
    closeAfterSave(store);
}

void SaveWithImagingLibrary(PIX_STORE *store, const char *file_name, int32_t format, int32_t bits,
                            int32_t quality, Boolean whole_picture, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    // A movie is the options' frames, not the store.
    if (format == IMAGING_FORMAT_AVI) {
        if (options == nullptr || options->movie_frames == nullptr || options->movie_options == nullptr ||
            file_name == nullptr)
            reportInvalidInvocation(W_CFILEIO_SAVE);
        else if (!writeFrameListAvi(options->movie_frames, file_name, options->movie_options) && !errorPending())
            reportError(ERR_SILENT_ABORT, "", W_CFILEIO_SAVE);
        return;
    }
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
    // The rows go from the store to the encoder a band at a time; no copy
    // of the whole picture is made.
    const BBOX area = savedArea(store, whole_picture);
    if (errorPending() || !openForSave(store))
        return;
    STORE_ROWS rows(store, area, depth == 8 ? 1 : 4);
    {
        std::string message;
        const int32_t answer = IMAGING_LIBRARY::saveRows(file_name, rows.width, rows.height, depth == 8 ? 1 : 4, &rows,
                                                         format, quality, FOREIGN_RASTER_FILE::viewStoreResolution(store),
                                                         &message);
        if (answer != IMAGING_OK && !errorPending())
            reportError(ERR_FOREIGN_IMAGING, message.c_str(), W_CFILEIO_SAVE);
    }
    rows.release();
    closeAfterSave(store);
}
