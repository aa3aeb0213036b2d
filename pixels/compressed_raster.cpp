/*
 * Holds an image as one uncompressed page in memory and, through reference 1, as a byte array
 * containing a JPEG stream or the raw pixels. Viewing a page builds it on demand and fills it from
 * the array; __create and editPage mark it modified, and commit then compresses it back into the
 * array. The body records the geometry, the method and the array size that decompress depends on,
 * so it is checked when a stored object is loaded. All page calls share the one page and count its
 * holders.
 */
#include "pixels/compressed_raster.h"

#include <cstring>
#include <new>

#include "foundation/byte_fields.h"
#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/persd_array.h"
#include "foundation/pers_types.h"
#include "kernels/otype.h"
#include "pixels/jpeg_compressor.h"
#include "pixels/raster_record.h"

namespace {

PERS_TYPE_REGISTRAR compressedRasterRegistrar(COMPRESSED_RASTER_TYPE, buildPersObject<COMPRESSED_RASTER>);

// Body offsets, the leading word included.
constexpr int32_t B_SCALE = 4;
constexpr int32_t B_X_RESOLUTION = 8;
constexpr int32_t B_Y_RESOLUTION = 12;
constexpr int32_t B_WIDTH_BYTES = 16;
constexpr int32_t B_HEIGHT = 20;
constexpr int32_t B_TILE_WIDTH_BYTES = 24;
constexpr int32_t B_TILE_HEIGHT = 28;
constexpr int32_t B_BYTES_PER_PIXEL = 32;
constexpr int32_t B_PIX_TYPE = 36;
// Four integers in the order top, left, right, bottom, at 40, 44, 48 and 52.
constexpr int32_t B_BOX = 40;
constexpr int32_t B_STORE_FLAG = 56;
constexpr int32_t B_METHOD = 60;
// The last field; its four bytes end at 68, the body size the constructor requests.
constexpr int32_t B_SIZE = 64;

constexpr int32_t METHOD_RAW = 0;
constexpr int32_t METHOD_JPEG = 1;
constexpr int16_t JPEG_QUALITY = 64;

const char W_CONSTRUCTOR[] = "COMPRESSED_RASTER::COMPRESSED_RASTER( ImplConstr )";
const char W_COMPRESS[] = "COMPRESSED_RASTER::compress( )";
const char W_DECOMPRESS[] = "COMPRESSED_RASTER::decompress( )";
const char W_VIEW_PAGE[] = "COMPRESSED_RASTER::viewPage( long, PAGE** )";

// A resolution as the whole number of dots per inch the stream records.
int32_t wholeResolution(float value)
{
    // The self-comparison rejects NaN. The fraction is dropped, so 72.9 becomes 72, and anything
    // outside the range becomes 0.
    return value == value && value > 0.0f && value < 65536.0f ? int32_t(value) : 0;
}

} // namespace

COMPRESSED_RASTER::COMPRESSED_RASTER(const ImplConstr &args) : PIX_STORE(args)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    upgradeLevel(COMPRESSED_RASTER_TYPE, 68, 1);
    if (errorPending())
        return;
    if (file != nullptr && objectId >= 0) {
        // The record comes from a file, so it is checked before its type and sizes reach
        // setGeometry.
        if (!isStoredBodySound()) {
            reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", W_CONSTRUCTOR);
            return;
        }
        // A width of zero marks a raster saved before it was created; its geometry stays unset.
        if (getInt32(body, B_WIDTH_BYTES) > 0) {
            BBOX effective(getInt32(body, B_BOX), getInt32(body, B_BOX + 4), getInt32(body, B_BOX + 8),
                           getInt32(body, B_BOX + 12));
            setGeometry(uint32_t(getInt32(body, B_WIDTH_BYTES)), uint32_t(getInt32(body, B_HEIGHT)), &effective,
                        getInt32(body, B_PIX_TYPE), uint32_t(getInt32(body, B_TILE_WIDTH_BYTES)),
                        uint32_t(getInt32(body, B_TILE_HEIGHT)), getInt32(body, B_SCALE));
        }
        // Leaving here keeps the defaults below from overwriting the stored record.
        return;
    }
    putInt32(body, B_SCALE, 1);
    putFloat(body, B_X_RESOLUTION, 72.0f);
    putFloat(body, B_Y_RESOLUTION, 72.0f);
    putInt32(body, B_BOX, 0);
    putInt32(body, B_BOX + 4, 0);
    // Right and bottom of -1 with top and left of 0 describe an empty box, as both edges are
    // inclusive.
    putInt32(body, B_BOX + 8, -1);
    putInt32(body, B_BOX + 12, -1);
    // New rasters start with JPEG; compress changes this to raw if the codec yields no stream.
    putInt32(body, B_METHOD, METHOD_JPEG);
    putInt32(body, B_SIZE, 0);
    setRef(1, nullptr);
}

COMPRESSED_RASTER::~COMPRESSED_RASTER()
{
    CALL_GUARD guard;
    delete page;
    page = nullptr;
    // Without a file nothing else owns the data array.
    PERS_OBJECT *array = refCount >= 1 ? viewRef(1) : nullptr;
    // An array that belongs to a file is left alone. The reference is cleared before the deletion
    // so that it does not dangle while the base class is torn down.
    if (file == nullptr && isPersObjectRef(array) && array->viewFile() == nullptr) {
        setRef(1, nullptr);
        delete array;
    }
}

Boolean COMPRESSED_RASTER::isStoredBodySound() const
{
    int32_t width_bytes = getInt32(body, B_WIDTH_BYTES);
    int32_t height = getInt32(body, B_HEIGHT);
    int32_t type = getInt32(body, B_PIX_TYPE);
    int32_t method = getInt32(body, B_METHOD);
    if (method != METHOD_RAW && method != METHOD_JPEG)
        return FALSE;
    if (getInt32(body, B_SIZE) < 0)
        return FALSE;
    if (width_bytes == 0 && height == 0 && type == 0)
        return TRUE; // never created
    // The range test must come before the table lookup that uses the type as an index.
    if (type < OTYPE_RGBA || type >= OTYPE_COUNT || width_bytes <= 0 || height <= 0)
        return FALSE;
    int32_t bpp = pixBytesPerPixel[type];
    // A row has to hold whole pixels: with 4 bytes per pixel, 400 bytes pass and 402 do not.
    if (getInt32(body, B_BYTES_PER_PIXEL) != bpp || width_bytes % bpp != 0 || getInt32(body, B_SCALE) < 1)
        return FALSE;
    // The one page is the one tile.
    if (getInt32(body, B_TILE_WIDTH_BYTES) != width_bytes || getInt32(body, B_TILE_HEIGHT) != height)
        return FALSE;
    // The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and pass.
    // Later code multiplies the two in 32 bits, relying on this limit.
    return int64_t(width_bytes) * height <= RASTER_MAX_PAGE_BYTES ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Creation

void COMPRESSED_RASTER::__create(uint32_t widthBytes, uint32_t height, Otype type, uint32_t tileWidthBytes,
                                 uint32_t tileHeight, uint32_t bytesPerPixel, BBOX box, float resolution,
                                 char *backgroundPixel, int32_t scaleIn, Boolean)
{
    CALL_GUARD guard;
    static const char where[] = "COMPRESSED_RASTER::__create( u_int, u_int, Otype, u_int, u_int, u_int, BBOX, "
                                "float, char *, int, Boolean )";
    // The page holds the image row after row: it can be a tile only when
    // the tile is the whole image.
    if (tileWidthBytes != widthBytes || tileHeight != height ||
        int64_t(widthBytes) * height > RASTER_MAX_PAGE_BYTES) {
        reportInvalidInvocation(where);
        return;
    }
    putInt32(body, B_SCALE, scaleIn);
    putFloat(body, B_X_RESOLUTION, resolution);
    putFloat(body, B_Y_RESOLUTION, resolution);
    putInt32(body, B_WIDTH_BYTES, int32_t(widthBytes));
    putInt32(body, B_HEIGHT, int32_t(height));
    putInt32(body, B_TILE_WIDTH_BYTES, int32_t(tileWidthBytes));
    putInt32(body, B_TILE_HEIGHT, int32_t(tileHeight));
    putInt32(body, B_BYTES_PER_PIXEL, int32_t(bytesPerPixel & 0xFF));
    putInt32(body, B_PIX_TYPE, type);
    putInt32(body, B_BOX, box.top);
    putInt32(body, B_BOX + 4, box.left);
    putInt32(body, B_BOX + 8, box.right);
    putInt32(body, B_BOX + 12, box.bottom);

    // Fits because the product was checked against the page limit above.
    int32_t size = int32_t(widthBytes * height);
    // A page of the right size is reused; another size cannot hold the new image.
    if (page != nullptr && page->viewPageSize() != size) {
        delete page;
        page = nullptr;
    }
    if (page == nullptr) {
        page = checkedNew<PAGE>(where, size, PAGE::newArgs());
        if (page == nullptr)
            return;
    }
    page->notLoaded = FALSE;
    // The background is repeated over whole pixels, and the bound keeps the last copy inside the
    // page. A null background leaves the page's bytes as they are.
    if (backgroundPixel != nullptr && bytesPerPixel > 0)
        for (int32_t at = 0; at + int32_t(bytesPerPixel) <= size; at += int32_t(bytesPerPixel))
            std::memcpy(page->data + at, backgroundPixel, bytesPerPixel);
    // Creation counts as an open, so the next open is not taken for a first one and does not reset
    // the modified flag.
    openCount = 1;
    // The new pixels exist only in memory until the next commit writes them.
    modified = TRUE;
}

// ---------------------------------------------------------------------------
// The page

void COMPRESSED_RASTER::ensurePage(const char *where)
{
    CALL_GUARD guard;
    // An existing page is newer than or equal to the stored array, so it is not filled again; that
    // would discard edits.
    if (page != nullptr)
        return;
    int32_t width_bytes = getInt32(body, B_WIDTH_BYTES);
    int32_t height = getInt32(body, B_HEIGHT);
    // Without a geometry there is no page size to allocate.
    if (width_bytes <= 0 || height <= 0) {
        reportError(ERR_PIX_STORE_NOT_SET, "store not set", where);
        return;
    }
    page = new (std::nothrow) PAGE(width_bytes * height, PAGE::newArgs());
    if (page == nullptr) {
        reportOutOfMemory(where);
        return;
    }
    if (!errorPending()) {
        page->notLoaded = FALSE;
        // A raster that has not been compressed yet has no array, and its page is used as
        // allocated.
        PERS_OBJECT *array = viewRef(1);
        if (isPersObjectRef(array))
            decompress();
    }
    if (errorPending()) {
        // A page that could not be filled is not kept as if it held the
        // image.
        NESTED_LEVEL cleanup;
        delete page;
        page = nullptr;
    }
}

void COMPRESSED_RASTER::handOut(PAGE **out, const char *where)
{
    CALL_GUARD guard;
    ensurePage(where);
    if (errorPending())
        return;
    // Each page handed out must be given back through freePage. On failure neither the count nor
    // `out` changes.
    ++page->holdCount;
    *out = page;
}

// The page number is ignored because there is a single page. The variants below give the same one,
// so no separate earlier state can be seen through them.
void COMPRESSED_RASTER::viewPage(int32_t, PAGE **out) { handOut(out, W_VIEW_PAGE); }
void COMPRESSED_RASTER::viewUnmodPage(int32_t, PAGE **out) { handOut(out, W_VIEW_PAGE); }
void COMPRESSED_RASTER::viewPreviousPage(int32_t, PAGE **out) { handOut(out, W_VIEW_PAGE); }
void COMPRESSED_RASTER::viewMarkedPage(int32_t, PAGE **out) { handOut(out, W_VIEW_PAGE); }
void COMPRESSED_RASTER::viewBuiltPage(int32_t, PAGE **out) { handOut(out, W_VIEW_PAGE); }

void COMPRESSED_RASTER::editPage(int32_t, PAGE **out)
{
    CALL_GUARD guard;
    handOut(out, W_VIEW_PAGE);
    // Set after a successful hand-out, so a failed edit does not cause a needless compression at
    // commit.
    if (!errorPending())
        modified = TRUE;
}

void COMPRESSED_RASTER::freePage(PAGE *given)
{
    // Null and pages of other stores are ignored.
    if (given == nullptr || given != page)
        return;
    if (page->holdCount <= 0) {
        printWarning("COMPRESSED_RASTER::freePage( PAGE* )", "Inconsitency in reference count");
        return;
    }
    // Reaching zero does not delete the page; it stays in memory until clear, a new size or the
    // destructor removes it.
    --page->holdCount;
}

// ---------------------------------------------------------------------------
// Compression

int16_t COMPRESSED_RASTER::colorType()
{
    switch (getInt32(body, B_PIX_TYPE)) {
    case OTYPE_RGBA: return JPEG_PIX_RGB;
    case OTYPE_CMYKA: return JPEG_PIX_CMYK;
    case OTYPE_GRAYA: return JPEG_PIX_GRAY;
    default:
        // The 0 returned with this error is no codec type, so callers test errorPending before
        // using it. Rasters stored raw do not come through here.
        reportError(ERR_COMPRESS_PIXEL_TYPE, "pixel type", "COMPRESSED_RASTER::colorType( )");
        return 0;
    }
}

PERSD_ARRAY *COMPRESSED_RASTER::viewDataArray() const
{
    PERS_OBJECT *array = viewRef(1);
    return isPersObjectRef(array) ? dynamic_cast<PERSD_ARRAY *>(array) : nullptr;
}

int32_t COMPRESSED_RASTER::viewCompressMethod() const { return getInt32(body, B_METHOD); }
int32_t COMPRESSED_RASTER::viewCompressedSize() const { return getInt32(body, B_SIZE); }

void COMPRESSED_RASTER::replaceDataArray(int32_t size, const char *where)
{
    CALL_GUARD guard;
    PERSD_ARRAY *old = viewDataArray();
    if (old != nullptr) {
        // Unlinked first, so that a failed allocation below does not leave a reference to freed
        // memory.
        setRef(1, nullptr);
        delete old;
    }
    // One-byte elements, which decompress insists on.
    PERSD_ARRAY *array = checkedNew<PERSD_ARRAY>(where, 1, size, PERSD_ARRAY::newArgs());
    if (array == nullptr)
        return;
    setRef(1, array);
    putInt32(body, B_SIZE, size);
}

void COMPRESSED_RASTER::compress()
{
    CALL_GUARD guard;
    // With no page in memory the stored array is already the current image.
    if (page == nullptr)
        return;
    int32_t method = getInt32(body, B_METHOD);
    if (method != METHOD_RAW && method != METHOD_JPEG) {
        reportError(ERR_COMPRESS_METHOD, "compress method", W_COMPRESS);
        return;
    }
    // The edges are inclusive: left 0 and right 99 make 100 pixels.
    int32_t width = bbox.isEmpty() ? 0 : bbox.right - bbox.left + 1;
    int32_t height = bbox.isEmpty() ? 0 : bbox.bottom - bbox.top + 1;
    int32_t bpp = getInt32(body, B_BYTES_PER_PIXEL);
    int64_t raw = int64_t(width) * bpp * height;
    // The box may have changed since the page was made; a larger area would be read past the
    // page's end.
    if (raw > page->viewPageSize()) {
        reportError(ERR_COMPRESS_LIBRARY, "Lib Error", W_COMPRESS);
        return;
    }
    int32_t n = int32_t(raw);
    // Raw storage is the starting assumption: the stream is the page itself, until a JPEG stream
    // takes its place.
    const unsigned char *stream = page->data;
    int32_t length = n;
    int32_t array_size = n;
    unsigned char *out = nullptr;

    if (method == METHOD_JPEG) {
        int16_t codec_type = colorType();
        if (errorPending())
            return;
        // The codec gets as much room as the raw pixels take, and at least one byte for an empty
        // image.
        out = new (std::nothrow) unsigned char[n > 0 ? size_t(n) : 1];
        if (out == nullptr) {
            reportOutOfMemory(W_COMPRESS);
            return;
        }
        JPEG_COMPRESSOR codec;
        JPEG_COMPRESSOR::setCompressInfo(width, height, wholeResolution(getFloat(body, B_X_RESOLUTION)),
                                         wholeResolution(getFloat(body, B_Y_RESOLUTION)), page->data, out, n,
                                         codec_type, TRUE);
        int32_t stream_length = -1;
        if (!codec.compressBuffer(JPEG_QUALITY, &stream_length)) {
            delete[] out;
            reportError(ERR_COMPRESS_LIBRARY, "Lib Error", W_COMPRESS);
            return;
        }
        if (stream_length > 0) {
            stream = out;
            length = stream_length;
            // Sized to the next full 1024 bytes above the stream, so small growth can reuse the
            // array: 3000 gives 3072, and exactly 2048 also gives 3072.
            array_size = (stream_length / 1024) * 1024 + 1024;
        } else {
            // No stream: the raster keeps its pages raw from now on.
            method = METHOD_RAW;
        }
    }

    PERSD_ARRAY *array = viewDataArray();
    int32_t stored_size = getInt32(body, B_SIZE);
    // A JPEG stream may go into a larger array than it needs, while raw pixels need an exact
    // match. The element count is checked too, so that the recorded size cannot exceed the real
    // array.
    Boolean keep = array != nullptr && (method == METHOD_JPEG ? stored_size >= array_size : stored_size == array_size) &&
                   array->viewElementCount() >= stored_size;
    if (!keep) {
        replaceDataArray(array_size, W_COMPRESS);
        if (errorPending()) {
            delete[] out;
            return;
        }
        array = viewDataArray();
        stored_size = array_size;
    }
    std::memcpy(array->viewData(), stream, size_t(length));
    // Clears what a longer, earlier stream left behind. The difference is not negative, because a
    // kept or new array is at least array_size long.
    std::memset(array->viewData() + length, 0, size_t(stored_size - length));
    // Freed after the copy, as `stream` may point into it; for raw storage it is null, which
    // delete[] accepts.
    delete[] out;
    // Recording the method makes a switch to raw last, since the next compress starts from this
    // field.
    putInt32(body, B_METHOD, method);
    putInt32(body, B_WIDTH_BYTES, width * bpp);
    putInt32(body, B_HEIGHT, height);
}

void COMPRESSED_RASTER::decompress()
{
    CALL_GUARD guard;
    if (page == nullptr)
        return;
    int32_t method = getInt32(body, B_METHOD);
    if (method != METHOD_RAW && method != METHOD_JPEG) {
        reportError(ERR_COMPRESS_METHOD, "compress method", W_DECOMPRESS);
        return;
    }
    PERSD_ARRAY *array = viewDataArray();
    int32_t size = getInt32(body, B_SIZE);
    int32_t width_bytes = getInt32(body, B_WIDTH_BYTES);
    int32_t height = getInt32(body, B_HEIGHT);
    int32_t bpp = getInt32(body, B_BYTES_PER_PIXEL);
    int32_t raw = width_bytes * height;
    // The stored array must hold what the record says it holds.
    if (array == nullptr || array->viewElementSize() != 1 || size < 0 || array->viewElementCount() < size ||
        raw > page->viewPageSize() || bpp <= 0 || (method == METHOD_RAW && size < raw)) {
        reportError(ERR_DAMAGED_OBJECT, "The stored object is damaged", W_DECOMPRESS);
        return;
    }
    // Raw pixels are copied as they are, alpha included.
    if (method == METHOD_RAW) {
        std::memcpy(page->data, array->viewData(), size_t(raw));
        return;
    }
    int16_t codec_type = colorType();
    if (errorPending())
        return;
    if (codec_type == JPEG_PIX_GRAY) {
        // A grey stream carries no alpha: the pixels come back opaque, as
        // colour pixels do.
        for (int32_t at = 0; at < raw; at += bpp)
            page->data[at] = 255;
    }
    JPEG_COMPRESSOR codec;
    // The codec counts pixels, so 400 bytes at 4 per pixel become a width of 100. `raw` tells it
    // the room in the page.
    JPEG_COMPRESSOR::setCompressInfo(width_bytes / bpp, height, 0, 0, nullptr, page->data, raw, codec_type, TRUE);
    // `size` is the whole array, zero padding included, because the exact stream length is not
    // recorded.
    if (!codec.decompressBuffer(array->viewData(), page->data, size, TRUE))
        reportError(ERR_COMPRESS_LIBRARY, "Lib Error", W_DECOMPRESS);
}

// ---------------------------------------------------------------------------
// Transactions and fields

void COMPRESSED_RASTER::commit()
{
    CALL_GUARD guard;
    if (!modified)
        return;
    // If this fails the modified flag stays set, so the next commit tries again.
    compress();
    if (!errorPending())
        modified = FALSE;
}

void COMPRESSED_RASTER::open(Boolean)
{
    // A first open starts clean; edits already made to a page in memory are
    // kept for the next commit.
    if (openCount == 0 && page == nullptr)
        modified = FALSE;
    ++openCount;
}

void COMPRESSED_RASTER::close(Boolean)
{
    // A surplus close is ignored, which keeps the count from going negative.
    if (openCount > 0)
        --openCount;
}

void COMPRESSED_RASTER::acquire() { open(FALSE); }

void COMPRESSED_RASTER::clear()
{
    CALL_GUARD guard;
    // The page goes without being compressed, so edits not yet committed are lost with it.
    delete page;
    page = nullptr;
    PIX_STORE::clear();
}

// The horizontal value stands for both, as __create and setResolution write the same number to
// each axis.
void COMPRESSED_RASTER::viewResolution(float *resolution) { *resolution = getFloat(body, B_X_RESOLUTION); }

void COMPRESSED_RASTER::setResolution(float newResolution)
{
    putFloat(body, B_X_RESOLUTION, newResolution);
    putFloat(body, B_Y_RESOLUTION, newResolution);
}

int32_t COMPRESSED_RASTER::scaleFactor() { return getInt32(body, B_SCALE); }
Boolean COMPRESSED_RASTER::viewStoreFlag() { return body[B_STORE_FLAG] != 0 ? TRUE : FALSE; }
void COMPRESSED_RASTER::setStoreFlag() { body[B_STORE_FLAG] = 1; }
void COMPRESSED_RASTER::clearStoreFlag() { body[B_STORE_FLAG] = 0; }

void COMPRESSED_RASTER::__updateEffectiveBBox(const BBOX &box)
{
    // Changes the stored record, in the order the constructor reads back; the bbox member that
    // compress measures is not touched here.
    putInt32(body, B_BOX, box.top);
    putInt32(body, B_BOX + 4, box.left);
    putInt32(body, B_BOX + 8, box.right);
    putInt32(body, B_BOX + 12, box.bottom);
}

void COMPRESSED_RASTER::duplicate(PIX_STORE **copy)
{
    duplicateIntoScratch(copy, FALSE, "COMPRESSED_RASTER::duplicate( PIX_STORE ** )");
}

void COMPRESSED_RASTER::duplicate(OP_RASTER_MGR *mgr, PIX_STORE **copy)
{
    CALL_GUARD guard;
    static const char where[] = "COMPRESSED_RASTER::duplicate( OP_COMPRESSED_RASTER_MGR *, PIX_STORE ** )";
    // The manager merely selects the kind of copy: without one the scratch copy is made, with one
    // a new COMPRESSED_RASTER.
    if (mgr == nullptr) {
        duplicate(copy);
        return;
    }
    PIX_STORE *made = fillNewCopy(new (std::nothrow) COMPRESSED_RASTER(newArgs()), where);
    if (errorPending())
        return;
    *copy = made;
}

void COMPRESSED_RASTER::duplicate(OP_RASTER_MGR *, PIX_STORE *copy)
{
    CALL_GUARD guard;
    int32_t bpp = getInt32(body, B_BYTES_PER_PIXEL);
    // Zero bytes per pixel means the raster was not created, and the divisions below would fail.
    if (bpp <= 0) {
        reportError(ERR_PIX_STORE_NOT_SET, "store not set", "COMPRESSED_RASTER::duplicate( OP_RASTER_MGR *, PIX_STORE * )");
        return;
    }
    // Widths are stored in bytes but passed on in pixels, the tile's included. The copy is set up
    // with this raster's geometry and no background; no pixels are copied here.
    copy->createWithBackground(uint32_t(getInt32(body, B_WIDTH_BYTES) / bpp), uint32_t(getInt32(body, B_HEIGHT)),
                               getInt32(body, B_PIX_TYPE), getFloat(body, B_X_RESOLUTION), nullptr,
                               uint32_t(getInt32(body, B_TILE_WIDTH_BYTES) / bpp),
                               uint32_t(getInt32(body, B_TILE_HEIGHT)), 1, 0);
}
