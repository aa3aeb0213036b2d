/*
 * Compresses interleaved pixels into a JPEG stream in memory and decodes such streams back, using
 * libjpeg. setCompressInfo stores the image size, pixel type and buffers in the shared params
 * block and must run before either codec call, since both read it. Each codec call clears the
 * message, sets a jump point, then moves the image through a one-row buffer that leaves out the
 * alpha byte. Fatal library errors and the codec's own refusals longjmp back to that point, where
 * the library object is destroyed.
 */
#include "pixels/jpeg_compressor.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace {

struct CODEC_PARAMS {
    int32_t expandedWidth = 0;
    int32_t expandedHeight = 0;
    int32_t xResolution = 0;
    int32_t yResolution = 0;
    const unsigned char *srcBuf = nullptr;
    unsigned char *desBuf = nullptr;
    int32_t desSize = 0;
    int16_t pixType = 0;
    Boolean hasAlpha = FALSE;
    // The row being copied; its byte offset in the caller's buffer is worked out from it.
    int32_t currentRow = -1;
    Boolean colorMap = FALSE;
    char message[JMSG_LENGTH_MAX + 64] = "";
};

CODEC_PARAMS params;

void setMessage(const char *first, const char *second = "")
{
    // snprintf keeps to the buffer's size, so a longer text is cut and still ends in a zero byte.
    std::snprintf(params.message, sizeof params.message, "%s%s", first, second);
}

// The error manager: a fatal error of the library records its text and
// jumps back to the codec call that set the jump point.
struct CODEC_ERROR {
    // Must stay the first member: the library holds only a pointer to pub, and the handlers cast
    // it back to the whole struct to reach jump.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void onFatalError(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    // A failure of the codec's own modules has written its text already.
    if (params.message[0] == '\0')
        setMessage(text);
    // The library does not expect error_exit to return, so control goes back to the setjmp of the
    // running codec call, which then yields 1.
    std::longjmp(reinterpret_cast<CODEC_ERROR *>(cinfo->err)->jump, 1);
}

// Warnings are counted by the library; nothing is printed.
void silentMessage(j_common_ptr) {}

void installErrorManager(CODEC_ERROR &err, jpeg_error_mgr **slot)
{
    *slot = jpeg_std_error(&err.pub);
    // Set after jpeg_std_error, which fills in the defaults; the default error_exit would end the
    // process.
    err.pub.error_exit = onFatalError;
    err.pub.output_message = silentMessage;
}

// Fails inside the library with the codec's own text.
[[noreturn]] void failInside(j_common_ptr cinfo, const char *text)
{
    setMessage(text);
    std::longjmp(reinterpret_cast<CODEC_ERROR *>(cinfo->err)->jump, 1);
}

// The destination: the caller's buffer and no more.  A stream that does not
// fit ends the compression with the overflow mark set.
struct BOUNDED_DESTINATION {
    // First member, so that emptyDestination can cast cinfo->dest back and reach overflow.
    jpeg_destination_mgr pub;
    Boolean overflow;
};

void initDestination(j_compress_ptr cinfo)
{
    // The library advances both fields as it writes, which is how compressBuffer later gets the
    // stream's length.
    cinfo->dest->next_output_byte = params.desBuf;
    cinfo->dest->free_in_buffer = size_t(params.desSize);
}

// Called as soon as free_in_buffer reaches 0, so a stream that exactly fills the buffer also
// counts as overflow: 1000 bytes of room hold a stream of at most 999.
boolean emptyDestination(j_compress_ptr cinfo)
{
    reinterpret_cast<BOUNDED_DESTINATION *>(cinfo->dest)->overflow = TRUE;
    failInside(reinterpret_cast<j_common_ptr>(cinfo), "the stream does not fit its buffer");
}

void termDestination(j_compress_ptr) {}

// The source: the given bytes; past their end the stream reads as an end
// marker, and the library notes a warning.
struct MEMORY_SOURCE {
    jpeg_source_mgr pub;
};

const JOCTET END_MARKER[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr cinfo)
{
    // Counted as a warning: a stream cut short is damaged.
    cinfo->err->num_warnings++;
    // Every refill offers the same two bytes, so a reader wanting more data meets the end marker
    // again instead of running past the source.
    cinfo->src->next_input_byte = END_MARKER;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void skipSource(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    // Skipping 10 bytes with 4 left uses those 4, then refills three times, going from 6 to 4 to
    // 2, and consumes the last 2 below. Each refill adds a warning, so such a stream is refused at
    // the end.
    while (size_t(count) > cinfo->src->bytes_in_buffer) {
        count -= long(cinfo->src->bytes_in_buffer);
        fillSource(cinfo);
    }
    cinfo->src->next_input_byte += count;
    cinfo->src->bytes_in_buffer -= size_t(count);
}

void termSource(j_decompress_ptr) {}

// 0 marks a type the codec does not handle: 3 and 4 pass the range test in checkCompressInfo, yet
// get 0 here and are refused by both codec calls.
int componentsOf(int16_t pix_type)
{
    switch (pix_type) {
    case JPEG_PIX_GRAY: return 1;
    case JPEG_PIX_RGB: return 3;
    case JPEG_PIX_CMYK: return 4;
    default: return 0;
    }
}

// Bytes of one pixel of the caller's buffer.
int pixelBytes(int16_t pix_type, Boolean has_alpha) { return componentsOf(pix_type) + (has_alpha ? 1 : 0); }

// JFIF densities are 16-bit fields, so values are clamped rather than wrapped: -5 gives 0 and
// 70000 gives 65535.
uint16_t densityOf(int32_t resolution)
{
    return resolution < 0 ? 0 : resolution > 65535 ? 65535 : uint16_t(resolution);
}

} // namespace

// Only the pointers are kept, so both buffers must outlive the codec call. Nothing is checked
// here; the codec calls do that.
void JPEG_COMPRESSOR::setCompressInfo(int32_t width, int32_t height, int32_t x_resolution, int32_t y_resolution,
                                      const unsigned char *source, unsigned char *destination,
                                      int32_t destination_size, int16_t pix_type, Boolean has_alpha)
{
    params.expandedWidth = width;
    params.expandedHeight = height;
    params.xResolution = x_resolution;
    params.yResolution = y_resolution;
    params.srcBuf = source;
    params.desBuf = destination;
    params.desSize = destination_size;
    params.pixType = pix_type;
    params.hasAlpha = has_alpha;
}

const char *JPEG_COMPRESSOR::viewMessage() { return params.message; }

// The first test that fails sets the message, so only one reason is reported even when several
// values are bad.
Boolean JPEG_COMPRESSOR::checkCompressInfo()
{
    if (params.expandedWidth <= 0 || params.expandedWidth > JPEG_MAX_DIMENSION)
        setMessage("JPEG_COMPRESSOR::expanded_width", "'s value is incorect.");
    else if (params.expandedHeight <= 0 || params.expandedHeight > JPEG_MAX_DIMENSION)
        setMessage("JPEG_COMPRESSOR::expanded_height", "'s value is incorect.");
    else if (params.srcBuf == nullptr)
        setMessage("JPEG_COMPRESSOR::src_buf_ptr", " is invalid pointer.");
    else if (params.desBuf == nullptr)
        setMessage("JPEG_COMPRESSOR::des_buf_ptr", " is invalid pointer.");
    else if (params.pixType < 1 || params.pixType > 5)
        setMessage("JPEG_COMPRESSOR::pix_type", "'s value is incorect.");
    else
        return TRUE;
    return FALSE;
}

Boolean JPEG_COMPRESSOR::compressBuffer(int16_t quality, int32_t *compressed_size)
{
    // An empty message is what tells onFatalError that the codec has not written its own text, so
    // an old one must go first.
    params.message[0] = '\0';
    if (quality < 2 || quality > 128) {
        setMessage("quality", "'s value is incor" "ect.");
        return FALSE;
    }
    if (compressed_size == nullptr) {
        setMessage("compressed_size_ptr", " is invalid pointer.");
        return FALSE;
    }
    params.colorMap = FALSE;
    *compressed_size = 0;
    if (!checkCompressInfo())
        return FALSE;
    int components = componentsOf(params.pixType);
    if (components == 0) {
        setMessage("JPEG_COMPRESSOR::pix_type's value is incorrect");
        return FALSE;
    }

    jpeg_compress_struct cinfo;
    // Zeroed before the jump point is set, so that destroying the object is harmless even if its
    // creation fails.
    std::memset(&cinfo, 0, sizeof cinfo);
    CODEC_ERROR err;
    BOUNDED_DESTINATION destination;
    std::memset(&destination, 0, sizeof destination);
    // Comes before jpeg_create_compress, because creation can already raise an error.
    installErrorManager(err, &cinfo.err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        // Overflow is an answer, not a failure: the caller gets TRUE with size 0, although the
        // message then holds the overflow text.
        if (destination.overflow) {
            // No stream: the caller keeps the pixels as they are.
            *compressed_size = 0;
            return TRUE;
        }
        return FALSE;
    }
    jpeg_create_compress(&cinfo);
    destination.pub.init_destination = initDestination;
    destination.pub.empty_output_buffer = emptyDestination;
    destination.pub.term_destination = termDestination;
    cinfo.dest = &destination.pub;

    cinfo.image_width = JDIMENSION(params.expandedWidth);
    cinfo.image_height = JDIMENSION(params.expandedHeight);
    cinfo.input_components = components;
    cinfo.in_color_space = params.pixType == JPEG_PIX_GRAY ? JCS_GRAYSCALE
                           : params.pixType == JPEG_PIX_RGB ? JCS_RGB
                                                             : JCS_CMYK;
    // Needs in_color_space to be set already, since the defaults depend on it.
    jpeg_set_defaults(&cinfo);
    // FALSE leaves quantization steps above 255 uncut: quality 2 scales the tables by 5000 / 2 =
    // 2500 percent, turning a step of 16 into 400.
    jpeg_set_quality(&cinfo, quality, FALSE);
    // Unit 1 means dots per inch. The densities follow jpeg_set_defaults, which would otherwise
    // reset them.
    cinfo.density_unit = 1;
    cinfo.X_density = densityOf(params.xResolution);
    cinfo.Y_density = densityOf(params.yResolution);
    // TRUE writes all tables into the stream, which decompressBuffer needs because it starts with
    // a new library object each time.
    jpeg_start_compress(&cinfo, TRUE);

    // For RGB with alpha, step is 4 and skip is 1: a row 100 pixels wide takes 400 bytes in the
    // caller's buffer and 300 in the library's.
    const int step = pixelBytes(params.pixType, params.hasAlpha);
    const int skip = params.hasAlpha ? 1 : 0;
    const size_t row_bytes = size_t(params.expandedWidth) * size_t(step);
    // Allocated from the library's image pool, so the destroy call frees it, also after a jump.
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                JDIMENSION(params.expandedWidth * components), 1);
    for (params.currentRow = 0; params.currentRow < params.expandedHeight; ++params.currentRow) {
        const unsigned char *in = params.srcBuf + size_t(params.currentRow) * row_bytes;
        JSAMPLE *out = row[0];
        for (int32_t x = 0; x < params.expandedWidth; ++x, in += step)
            for (int c = 0; c < components; ++c)
                *out++ = in[skip + c];
        jpeg_write_scanlines(&cinfo, row, 1);
    }
    // Finishing flushes pending data and can still overflow, so the length is taken only
    // afterwards: a size of 1000 with 400 free gives 600.
    jpeg_finish_compress(&cinfo);
    *compressed_size = params.desSize - int32_t(destination.pub.free_in_buffer);
    jpeg_destroy_compress(&cinfo);
    return TRUE;
}

// Buffers and alpha flag come from the arguments, but the expected width, height and pixel type
// are those left by the last setCompressInfo.
Boolean JPEG_COMPRESSOR::decompressBuffer(const unsigned char *source, unsigned char *destination,
                                          int32_t source_size, Boolean has_alpha)
{
    params.message[0] = '\0';
    if (source == nullptr) {
        setMessage("src_buff_ptr", " is invalid pointer.");
        return FALSE;
    }
    if (destination == nullptr) {
        setMessage("des_buff_ptr", " is invalid pointer.");
        return FALSE;
    }
    if (source_size <= 20) {
        setMessage("src_buf_size", "'s value is incor" "ect.");
        return FALSE;
    }
    params.desBuf = destination;
    params.srcBuf = source;
    params.hasAlpha = has_alpha;
    params.colorMap = FALSE;
    const int components = componentsOf(params.pixType);
    if (components == 0 || params.expandedWidth <= 0 || params.expandedHeight <= 0) {
        setMessage("dinfo_ptr->out_color_space's value is incorrect");
        return FALSE;
    }

    jpeg_decompress_struct dinfo;
    std::memset(&dinfo, 0, sizeof dinfo);
    CODEC_ERROR err;
    MEMORY_SOURCE src;
    std::memset(&src, 0, sizeof src);
    installErrorManager(err, &dinfo.err);
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&dinfo);
        return FALSE;
    }
    jpeg_create_decompress(&dinfo);
    src.pub.init_source = initSource;
    src.pub.fill_input_buffer = fillSource;
    src.pub.skip_input_data = skipSource;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = termSource;
    src.pub.next_input_byte = source;
    src.pub.bytes_in_buffer = size_t(source_size);
    dinfo.src = &src.pub;

    // TRUE makes a stream that holds only tables, without an image, a fatal error.
    jpeg_read_header(&dinfo, TRUE);
    // Checked before any row is decoded, because the row offsets below are computed from the
    // expected size.
    if (dinfo.image_width != JDIMENSION(params.expandedWidth) ||
        dinfo.image_height != JDIMENSION(params.expandedHeight))
        failInside(reinterpret_cast<j_common_ptr>(&dinfo), "the stream's image size disagrees with the raster");
    // Grey and CMYK streams decode as they are, everything else as RGB.
    int16_t stream_type;
    // Must be settled before jpeg_start_decompress, which fixes the output format. A grey stream
    // is not widened to RGB; when RGB is expected it is refused.
    if (dinfo.jpeg_color_space == JCS_GRAYSCALE) {
        dinfo.out_color_space = JCS_GRAYSCALE;
        stream_type = JPEG_PIX_GRAY;
    } else if (dinfo.jpeg_color_space == JCS_CMYK || dinfo.jpeg_color_space == JCS_YCCK) {
        dinfo.out_color_space = JCS_CMYK;
        stream_type = JPEG_PIX_CMYK;
    } else {
        dinfo.out_color_space = JCS_RGB;
        stream_type = JPEG_PIX_RGB;
    }
    if (stream_type != params.pixType)
        failInside(reinterpret_cast<j_common_ptr>(&dinfo), "dinfo_ptr->out_color_space's value is incorrect");
    // Quantized output would be one colormap index per pixel instead of the colour components.
    dinfo.quantize_colors = FALSE;
    jpeg_start_decompress(&dinfo);
    // The output size and component count are final only after the start call; they must match the
    // one-row buffer and the caller's layout.
    if (dinfo.output_components != components || dinfo.output_width != JDIMENSION(params.expandedWidth) ||
        dinfo.output_height != JDIMENSION(params.expandedHeight))
        failInside(reinterpret_cast<j_common_ptr>(&dinfo), "dinfo_ptr->out_color_space's value is incorrect");

    const int step = pixelBytes(params.pixType, has_alpha);
    const int skip = has_alpha ? 1 : 0;
    const size_t row_bytes = size_t(params.expandedWidth) * size_t(step);
    JSAMPARRAY row = (*dinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&dinfo), JPOOL_IMAGE,
                                                JDIMENSION(params.expandedWidth * components), 1);
    params.currentRow = 0;
    while (dinfo.output_scanline < dinfo.output_height) {
        // Read before jpeg_read_scanlines, which advances output_scanline; afterwards it would
        // name the next row.
        params.currentRow = int32_t(dinfo.output_scanline);
        if (jpeg_read_scanlines(&dinfo, row, 1) != 1)
            failInside(reinterpret_cast<j_common_ptr>(&dinfo), "the stream ends early");
        unsigned char *out = destination + size_t(params.currentRow) * row_bytes;
        const JSAMPLE *in = row[0];
        for (int32_t x = 0; x < params.expandedWidth; ++x, out += step) {
            // A grey pixel keeps its alpha; a colour pixel becomes opaque.
            if (has_alpha && components != 1)
                out[0] = 255;
            // With alpha the colour bytes start at offset 1; for grey, byte 0 is left as the
            // caller had it.
            for (int c = 0; c < components; ++c)
                out[skip + c] = *in++;
        }
    }
    // Reads on to the end marker and may add warnings, so they are collected after it.
    jpeg_finish_decompress(&dinfo);
    // A stream the library had to patch up (cut short, corrupt data) is
    // damaged: its pixels are not trusted.
    long warnings = dinfo.err->num_warnings;
    jpeg_destroy_decompress(&dinfo);
    // All rows have been written by now, so a caller must go by the answer and not by the buffer's
    // contents.
    if (warnings != 0) {
        setMessage("the stream is damaged");
        return FALSE;
    }
    return TRUE;
}
