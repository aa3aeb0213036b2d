#include "formats/png_raster_file.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "formats/color_quantizer.h"
#include "formats/export_options.h"
#include "formats/gif_raster_file.h"
#include "formats/store_bands.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/foreign_layouts.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "platform/imaging_library.h"

namespace {

const char W_PNG_VALIDATE[] = "PNG_RASTER_FILE::validateWithOrWithoutFeedBack( )";
const char W_PNG_TILE[] = "PNG_RASTER_FILE::viewTile( char *tile )";
const char W_PNG_WRITER[] = "PNG_WRITER::PNG_WRITER( PIX_STORE *, char *, int, Boolean )";
const char W_PNG_CREATE[] = "PNG_RASTER_FILE::create( RASTER_FILE *, EXPORT_OPTIONS * )";
// The most pixels a PNG may declare for each byte of its file: deflate
// gives at most 1032 bytes for one, and a byte holds at most 8 pixels.
constexpr uint64_t PNG_PIXELS_PER_BYTE = 1032 * 8;

// libpng reports its failures here and jumps back to the setjmp of the
// call; only C frames (libpng's) lie between, and the functions that call
// setjmp hold nothing that needs destroying.
struct PNG_SINK {
    char message[200];
};

void pngFail(png_structp png, png_const_charp text)
{
    auto *sink = static_cast<PNG_SINK *>(png_get_error_ptr(png));
    if (sink != nullptr) {
        std::strncpy(sink->message, text != nullptr ? text : "libpng failed", sizeof sink->message - 1);
        sink->message[sizeof sink->message - 1] = '\0';
    }
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp) {}

// A decoded pixel: red, green, blue, alpha.
constexpr size_t PNG_READ_BYTES = 4;

// A straight colour level under its alpha, as the stores keep it, rounded.
inline uint8_t premultiplied(uint32_t level, uint32_t alpha) { return uint8_t((level * alpha + 127u) / 255u); }

// Reads the header into *w and *h (and, when asked, whether the file has
// an alpha channel or a transparency table into *alpha) and, given rows for
// exactly that size, decodes the whole image into them as red, green, blue
// and alpha (straight, as PNG keeps it): an alpha channel or a transparency
// table gives the alpha, any other file is opaque.  0: done; 1: not a PNG;
// 2: damaged (the reason in the sink).
int pngRead(std::FILE *file, PNG_SINK *sink, uint32_t *w, uint32_t *h, png_bytep *rows, bool *alpha = nullptr)
{
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return 1;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, sink, pngFail, pngIgnoreWarning);
    if (png == nullptr)
        return 2;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        return 2;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_read_info(png, info);
    if (rows == nullptr) {
        *w = png_get_image_width(png, info);
        *h = png_get_image_height(png, info);
        if (alpha != nullptr)
            *alpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                     png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    } else {
        if (png_get_image_width(png, info) != *w || png_get_image_height(png, info) != *h)
            png_error(png, "The file changed while it was read");
        png_set_palette_to_rgb(png);
        png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
            png_set_tRNS_to_alpha(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != png_size_t(*w) * PNG_READ_BYTES)
            png_error(png, "Unexpected row layout");
        png_read_image(png, rows);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
}

// The palette entry of the pixels that have no opacity at all, when a
// picture has any: the quantiser then chooses one colour fewer, so that no
// colour of the picture maps to it.
constexpr int32_t PNG_CLEAR_INDEX = QUANTIZER_MAX_COLORS - 1;

// Whether a pixel of the area has no opacity at all.
bool pngAreaHasClearPixel(PIX_STORE *store, const BBOX &area)
{
    STORE_BANDS bands(store, area);
    for (uint32_t y = 0; y < bands.height(); ++y) {
        const uint8_t *in = bands.row(y);
        if (in == nullptr)
            return false;
        for (uint32_t x = 0; x < bands.width(); ++x, in += 4)
            if (in[0] == 0)
                return true;
    }
    return false;
}

// Writes the rows; 0 on success.  With a palette and a clear index, the
// transparency table makes that entry transparent and every other opaque.
int pngWriteRows(std::FILE *file, PNG_SINK *sink, uint32_t w, uint32_t h, int color_type, const png_color *palette,
                 int32_t clear_index, png_bytep *rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, pngFail, pngIgnoreWarning);
    if (png == nullptr)
        return 2;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return 2;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette != nullptr)
        png_set_PLTE(png, info, palette, QUANTIZER_MAX_COLORS);
    png_byte opacity[QUANTIZER_MAX_COLORS];
    if (palette != nullptr && clear_index >= 0 && clear_index < QUANTIZER_MAX_COLORS) {
        std::memset(opacity, 255, sizeof opacity);
        opacity[clear_index] = 0;
        png_set_tRNS(png, info, opacity, clear_index + 1, nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
}

}  // namespace

// ---- PNG_WRITER -------------------------------------------------------------

PNG_WRITER::PNG_WRITER(PIX_STORE *store, const char *where, int32_t bits, Boolean whole_picture)
    : path(where != nullptr ? where : ""), bitsPerPixel(bits), wholePicture(whole_picture)
{
    CALL_GUARD guard;
    colorType = bits == 32 ? PNG_COLOR_TYPE_RGB_ALPHA : bits == 24 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE;
    buildRows(store);
    if (errorPending())
        ok = FALSE;
    if (ok)
        write();
}

PNG_WRITER::~PNG_WRITER() = default;

void PNG_WRITER::buildRows(PIX_STORE *store)
{
    CALL_GUARD guard;
    const BBOX area = savedArea(store, wholePicture);
    if (errorPending())
        return;
    STORE_BANDS bands(store, area);
    width = bands.width();
    height = bands.height();
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu / 4) {
        reportError(ERR_PNG_WRITE, "A PNG image needs at least one pixel", W_PNG_WRITER);
        return;
    }
    const size_t bytes = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
    try {
        rows.assign(height, std::vector<uint8_t>(size_t(width) * bytes, 0));
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_PNG_WRITER);
        return;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        // The pixels without opacity take an entry of their own that the
        // file marks transparent; the picture's colours share the others,
        // so an opaque black stays opaque, and a picture without such
        // pixels keeps every entry.
        clearPixels = pngAreaHasClearPixel(store, area) ? TRUE : FALSE;
        if (errorPending())
            return;
        COLOR_QUANTIZER *table = nullptr;
        GIF_RASTER_FILE::setIndexColorTable(store, &table, clearPixels ? PNG_CLEAR_INDEX : QUANTIZER_MAX_COLORS,
                                            &area, FALSE);
        colorTable.reset(table);
        if (errorPending())
            return;
    }
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *in = bands.row(y);
        if (in == nullptr)
            return;
        uint8_t *out = rows[y].data();
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            for (uint32_t x = 0; x < width; ++x, in += 4)
                out[x] = clearPixels && in[0] == 0 ? uint8_t(PNG_CLEAR_INDEX)
                                                   : colorTable->indexOf(in[1], in[2], in[3], TRUE);
        } else if (colorType == PNG_COLOR_TYPE_RGB) {
            for (uint32_t x = 0; x < width; ++x, in += 4, out += 3)
                std::memcpy(out, in + 1, 3);
        } else {
            // PNG alpha is straight: the colours are divided out of it.
            for (uint32_t x = 0; x < width; ++x, in += 4, out += 4) {
                for (int c = 0; c < 3; ++c)
                    out[c] = straightLevel(in[c + 1], in[0]);
                out[3] = in[0];
            }
        }
    }
}

void PNG_WRITER::write()
{
    CALL_GUARD guard;
    std::vector<png_bytep> pointers(rows.size());
    for (size_t y = 0; y < rows.size(); ++y)
        pointers[y] = rows[y].data();
    png_color palette[QUANTIZER_MAX_COLORS] = {};
    if (colorTable != nullptr)
        for (int32_t i = 0; i < QUANTIZER_MAX_COLORS; ++i)
            palette[i] = png_color{colorTable->palette[i][1], colorTable->palette[i][2], colorTable->palette[i][3]};
    if (clearPixels)
        palette[PNG_CLEAR_INDEX] = png_color{0, 0, 0};
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        ok = FALSE;
        reportError(ERR_PNG_WRITE, "The PNG file cannot be created", W_PNG_WRITER);
        return;
    }
    PNG_SINK sink = {"libpng could not start"};
    const int answer = pngWriteRows(file, &sink, width, height, colorType, colorTable != nullptr ? palette : nullptr,
                                    clearPixels ? PNG_CLEAR_INDEX : -1, pointers.data());
    const bool disk_failed = std::ferror(file) != 0;
    const bool close_failed = std::fclose(file) != 0;
    if (answer != 0) {
        ok = FALSE;
        reportError(ERR_PNG_WRITE, sink.message, W_PNG_WRITER);
    } else if (disk_failed || close_failed) {
        ok = FALSE;
        reportError(ERR_PNG_WRITE, "The disk failed while the PNG file was written", W_PNG_WRITER);
    }
}

// ---- PNG_RASTER_FILE --------------------------------------------------------

PNG_RASTER_FILE::PNG_RASTER_FILE(const TY_PATH *path) : FOREIGN_RASTER_FILE(path) {}

PNG_RASTER_FILE::~PNG_RASTER_FILE() = default;

int32_t PNG_RASTER_FILE::bitsForDepth(int32_t depth)
{
    if (depth == 24)
        return 24;
    return depth >= 1 && depth <= 8 ? 8 : 32;
}

void PNG_RASTER_FILE::validateWithOrWithoutFeedBack(Boolean *is_valid, Boolean, Boolean *is_frgn_file)
{
    CALL_GUARD guard;
    *is_valid = FALSE;
    width = height = 0;
    fileHasOpacity = FALSE;
    pixels.clear();
    decoded = FALSE;
    OS_FILE *disk = viewDiskFile();
    std::FILE *file = disk != nullptr ? std::fopen(disk->viewPath()->viewString(), "rb") : nullptr;
    if (file != nullptr) {
        PNG_SINK sink = {"libpng could not start"};
        uint32_t w = 0, h = 0;
        bool alpha = false;
        const int answer = pngRead(file, &sink, &w, &h, nullptr, &alpha);
        std::fclose(file);
        if (answer == 2)
            reportError(ERR_FOREIGN_DAMAGED, sink.message, W_PNG_VALIDATE);
        else if (answer == 0 && checkImageSize(w, h, W_PNG_VALIDATE) &&
                 checkCodedSize(w, h, uint64_t(std::max<int64_t>(viewFileSize(), 0)), PNG_PIXELS_PER_BYTE,
                                W_PNG_VALIDATE)) {
            width = w;
            height = h;
            fileKind = FOREIGN_RGB;
            filePixelBytes = 3;
            fileHasOpacity = alpha ? TRUE : FALSE;
            *is_valid = TRUE;
        }
    }
    if (is_frgn_file != nullptr)
        *is_frgn_file = *is_valid;
}

void PNG_RASTER_FILE::decode()
{
    CALL_GUARD guard;
    std::vector<png_bytep> pointers;
    try {
        pixels.assign(size_t(width) * height * PNG_READ_BYTES, 0);
        pointers.resize(height);
    } catch (const std::bad_alloc &) {
        pixels.clear();
        reportOutOfMemory(W_PNG_TILE);
        return;
    }
    for (uint32_t y = 0; y < height; ++y)
        pointers[y] = pixels.data() + size_t(y) * width * PNG_READ_BYTES;
    std::FILE *file = std::fopen(viewDiskFile()->viewPath()->viewString(), "rb");
    if (file == nullptr) {
        pixels.clear();
        reportError(ERR_FOREIGN_DAMAGED, "The PNG file cannot be opened", W_PNG_TILE);
        return;
    }
    PNG_SINK sink = {"libpng could not start"};
    uint32_t w = width, h = height;
    const int answer = pngRead(file, &sink, &w, &h, pointers.data());
    std::fclose(file);
    if (answer != 0) {
        pixels.clear();
        reportError(ERR_FOREIGN_DAMAGED, sink.message, W_PNG_TILE);
        return;
    }
    decoded = TRUE;
}

void PNG_RASTER_FILE::viewTile(char *tile)
{
    CALL_GUARD guard;
    if (width == 0 || currentTile < 1 || currentTile > tileCount || pixelType != OTYPE_RGBA) {
        reportError(ERR_FOREIGN_UNKNOWN_PIXEL_TYPE, "Unknown pixel type", W_PNG_TILE);
        return;
    }
    if (!decoded) {
        decode();
        if (errorPending())
            return;
    }
    uint32_t x0 = 0, y0 = 0, columns = 0, rows = 0;
    viewTileOrigin(&x0, &y0);
    viewTileExtent(&columns, &rows);
    // The part past the picture first (cleared, opaque); the picture's own
    // pixels then bring their opacity.
    finishTile(tile, columns, rows);
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t *in = pixels.data() + (size_t(y0 + r) * width + x0) * PNG_READ_BYTES;
        uint8_t *out = reinterpret_cast<uint8_t *>(tile) + size_t(r) * tileWidth * 4;
        for (uint32_t x = 0; x < columns; ++x, in += PNG_READ_BYTES, out += 4) {
            const uint8_t alpha = in[3];
            out[0] = alpha;
            for (int c = 0; c < 3; ++c)
                out[c + 1] = alpha == 255 ? in[c] : premultiplied(in[c], alpha);
        }
    }
}

void PNG_RASTER_FILE::create(PIX_STORE *store, EXPORT_OPTIONS *options)
{
    CALL_GUARD guard;
    FOREIGN_RASTER_FILE::create(store, options);
    if (errorPending())
        return;
    wholePicture = options != nullptr ? options->whole_picture : TRUE;
    const int32_t bits = bitsForDepth(options != nullptr ? options->format_value : 0);
    OS_FILE *disk = viewDiskFile();
    if (disk == nullptr)
        reportInvalidInvocation(W_PNG_CREATE);
    else
        PNG_WRITER writer(store, disk->viewPath()->viewString(), bits, wholePicture);
    NESTED_LEVEL cleanup;
    store->close(FALSE);
    clearError();
}
