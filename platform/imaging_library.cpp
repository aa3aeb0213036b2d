#include "platform/imaging_library.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include <jpeglib.h>

// libjpeg reports fatal errors by calling error_exit, which must not
// return.  Ours jumps back to the setjmp of the one function that drives
// the codec (decodeStream, encodeStream); between that point and the jump
// run only libjpeg's C frames and our C-style callbacks, so no destructor
// is skipped.  Allocations of C++ storage happen in helpers that catch
// their own failure and answer false.

namespace {

uint64_t pixelLimit = uint64_t(1) << 28;

// Bytes of the buffer of a file the codec reads or writes.
constexpr size_t IMAGING_FILE_BUFFER = 65536;

struct IMAGING_ERROR {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX + 64];
};

void imagingFatal(j_common_ptr cinfo)
{
    IMAGING_ERROR *err = reinterpret_cast<IMAGING_ERROR *>(cinfo->err);
    if (err->text[0] == '\0')
        (*cinfo->err->format_message)(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

// Warnings (a stream cut short, corrupt entropy data) are counted by the
// library and judged by the caller; nothing is printed.
void imagingQuiet(j_common_ptr) {}

void installImagingErrors(IMAGING_ERROR *err, jpeg_error_mgr **slot)
{
    err->text[0] = '\0';
    *slot = jpeg_std_error(&err->pub);
    err->pub.error_exit = imagingFatal;
    err->pub.output_message = imagingQuiet;
}

[[noreturn]] void failWith(j_common_ptr cinfo, const char *text)
{
    IMAGING_ERROR *err = reinterpret_cast<IMAGING_ERROR *>(cinfo->err);
    std::snprintf(err->text, sizeof err->text, "%s", text);
    std::longjmp(err->jump, 1);
}

// Where the compressed bytes come from: an open file or memory.
struct IMAGING_SOURCE {
    std::FILE *file = nullptr;
    const uint8_t *data = nullptr;
    size_t size = 0;
};

// The whole image is reserved at once (address space only, within the
// pixel limit) and the pixels grow into it row by row as the stream
// delivers them, so that a header claiming a large image behind a short,
// damaged stream costs no more memory than the rows it really holds.
// False when the memory cannot be had.
bool sizePixels(IMAGING_BITMAP *bitmap, size_t bytes, bool reserve_only)
{
    try {
        if (reserve_only)
            bitmap->pixels.reserve(bytes);
        else
            bitmap->pixels.resize(bytes);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    } catch (const std::length_error &) {
        return false;
    }
}

// A CMYK (or YCCK) stream's pixel as red, green, blue; streams written
// with an Adobe marker store the inks inverted.
void inksToRgb(const JSAMPLE *in, uint8_t *out, bool inverted)
{
    const unsigned c = inverted ? in[0] : 255u - in[0], m = inverted ? in[1] : 255u - in[1],
                   y = inverted ? in[2] : 255u - in[2], k = inverted ? in[3] : 255u - in[3];
    out[0] = uint8_t((c * k + 127) / 255);
    out[1] = uint8_t((m * k + 127) / 255);
    out[2] = uint8_t((y * k + 127) / 255);
}

struct DECODE_JOB {
    jpeg_decompress_struct dinfo;
    IMAGING_ERROR err;
    const IMAGING_SOURCE *source;
    IMAGING_FILE_INFO *info;
    IMAGING_BITMAP *bitmap;  // null: the header only
    bool opacityFirst;       // the bitmap's pixels as opacity, red, green, blue
    int32_t answer;
};

// The codec's own output layout for the job: libjpeg-turbo writes
// opacity-first pixels itself (the same colour arithmetic as its plain
// colour output), so that no pass of ours touches the pixels again.
#ifdef JCS_ALPHA_EXTENSIONS
constexpr bool IMAGING_CODEC_OPACITY_FIRST = true;
constexpr J_COLOR_SPACE IMAGING_OPACITY_FIRST_SPACE = JCS_EXT_ARGB;
#else
constexpr bool IMAGING_CODEC_OPACITY_FIRST = false;
constexpr J_COLOR_SPACE IMAGING_OPACITY_FIRST_SPACE = JCS_RGB;
#endif

// A row decoded as grey or colour, widened to opacity-first pixels.
void widenToOpacityFirst(const JSAMPLE *in, uint8_t *out, JDIMENSION width, int components)
{
    for (JDIMENSION x = 0; x < width; ++x, in += components, out += 4) {
        out[0] = 255;
        out[1] = in[0];
        out[2] = in[components == 1 ? 0 : 1];
        out[3] = in[components == 1 ? 0 : 2];
    }
}

float densityOf(const jpeg_decompress_struct &dinfo)
{
    if (!dinfo.saw_JFIF_marker || dinfo.X_density == 0)
        return 0.0f;
    if (dinfo.density_unit == 1)
        return float(dinfo.X_density);
    if (dinfo.density_unit == 2)
        return float(dinfo.X_density) * 2.54f;
    return 0.0f;
}

// The next row of the started stream into out, grey or colour as the
// stream gives them or opacity-first (`direct_wide`: the codec writes them
// so itself).  Ink rows and rows to widen go through `row`, a row of the
// codec's output.  May leave through the codec's fatal error.
void decodeRow(jpeg_decompress_struct *dinfo, JSAMPROW row, uint8_t *out, bool opacity_first, bool direct_wide,
               bool inverted)
{
    const bool inks = dinfo->out_color_space == JCS_CMYK;
    const bool in_place = direct_wide || (!inks && !opacity_first);
    JSAMPROW target = in_place ? out : row;
    if (jpeg_read_scanlines(dinfo, &target, 1) != 1)
        failWith(reinterpret_cast<j_common_ptr>(dinfo), "The JPEG stream ends early");
    if (inks) {
        for (JDIMENSION x = 0; x < dinfo->output_width; ++x) {
            uint8_t *pixel = out + (opacity_first ? 4 : 3) * size_t(x);
            if (opacity_first)
                *pixel++ = 255;
            inksToRgb(row + 4 * x, pixel, inverted);
        }
    } else if (!in_place) {
        widenToOpacityFirst(row, out, dinfo->output_width, dinfo->output_components);
    }
    // A stream cut short reads on as an end marker and grey rows: its
    // pixels are not the file's, so the first warning ends the read.
    if (dinfo->err->num_warnings != 0)
        failWith(reinterpret_cast<j_common_ptr>(dinfo), "The JPEG stream is damaged or truncated");
}

// The stream's header into *info, refusing an image past the pixel limit
// (*answer IMAGING_TOO_LARGE).  May leave through the codec's fatal error.
void readJpegHeader(jpeg_decompress_struct *dinfo, IMAGING_FILE_INFO *info, int32_t *answer)
{
    if (jpeg_read_header(dinfo, TRUE) != JPEG_HEADER_OK)
        failWith(reinterpret_cast<j_common_ptr>(dinfo), "The JPEG stream holds no image");
    const bool grey = dinfo->jpeg_color_space == JCS_GRAYSCALE;
    info->format = IMAGING_FORMAT_JPEG;
    info->width = dinfo->image_width;
    info->height = dinfo->image_height;
    info->components = grey ? 1 : 3;
    info->resolution = densityOf(*dinfo);
    if (!imagingWithinLimit(dinfo->image_width, dinfo->image_height)) {
        *answer = IMAGING_TOO_LARGE;
        failWith(reinterpret_cast<j_common_ptr>(dinfo), "The image is larger than the reader's pixel limit");
    }
}

// Starts the decode of the pixels after the header; answers whether the
// codec writes opacity-first pixels itself.  May leave through the codec's
// fatal error.
bool startJpegPixels(jpeg_decompress_struct *dinfo, const IMAGING_FILE_INFO &info, bool opacity_first)
{
    const bool grey = dinfo->jpeg_color_space == JCS_GRAYSCALE;
    const bool inks = dinfo->jpeg_color_space == JCS_CMYK || dinfo->jpeg_color_space == JCS_YCCK;
    // Opacity-first output comes straight from the codec where it can make
    // it, else through a row buffer.
    const bool direct_wide = opacity_first && !inks && IMAGING_CODEC_OPACITY_FIRST;
    dinfo->out_color_space = direct_wide ? IMAGING_OPACITY_FIRST_SPACE : grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
    // A progressive stream keeps every coefficient of the image; without a
    // backing store the codec refuses more than this instead of taking it.
    dinfo->mem->max_memory_to_use = long(std::min<uint64_t>(pixelLimit * 8, uint64_t(1) << 31));
    jpeg_start_decompress(dinfo);
    if (dinfo->output_width != dinfo->image_width || dinfo->output_height != dinfo->image_height ||
        dinfo->output_components != (inks || direct_wide ? 4 : info.components))
        failWith(reinterpret_cast<j_common_ptr>(dinfo), "The JPEG stream's colour layout is not one the reader knows");
    return direct_wide;
}

// Every read of a JPEG stream: the header into job->info, then, when a
// bitmap is asked for, the pixels.  Answers through job->answer.
void decodeStream(DECODE_JOB *job)
{
    jpeg_decompress_struct *dinfo = &job->dinfo;
    installImagingErrors(&job->err, &dinfo->err);
    job->answer = IMAGING_DAMAGED;
    if (setjmp(job->err.jump)) {
        jpeg_destroy_decompress(dinfo);
        if (job->bitmap != nullptr)
            job->bitmap->pixels.clear();
        return;
    }
    jpeg_create_decompress(dinfo);
    if (job->source->file != nullptr)
        jpeg_stdio_src(dinfo, job->source->file);
    else
        jpeg_mem_src(dinfo, job->source->data, static_cast<unsigned long>(job->source->size));
    readJpegHeader(dinfo, job->info, &job->answer);
    if (job->bitmap == nullptr) {
        jpeg_destroy_decompress(dinfo);
        job->answer = IMAGING_OK;
        return;
    }
    const bool direct_wide = startJpegPixels(dinfo, *job->info, job->opacityFirst);
    const int components = job->opacityFirst ? 4 : job->info->components;
    const int stream_components = dinfo->output_components;
    const size_t row_bytes = size_t(dinfo->output_width) * size_t(components);
    if (!sizePixels(job->bitmap, row_bytes * dinfo->output_height, true)) {
        job->answer = IMAGING_TOO_LARGE;
        failWith(reinterpret_cast<j_common_ptr>(dinfo), "The process has run out of virtual memory");
    }
    job->bitmap->width = dinfo->output_width;
    job->bitmap->height = dinfo->output_height;
    job->bitmap->components = components;
    JSAMPARRAY row = (*dinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(dinfo), JPOOL_IMAGE,
                                                 JDIMENSION(dinfo->output_width * unsigned(stream_components)), 1);
    const bool inverted = dinfo->saw_Adobe_marker != 0;
    while (dinfo->output_scanline < dinfo->output_height) {
        const size_t at = size_t(dinfo->output_scanline) * row_bytes;
        if (!sizePixels(job->bitmap, at + row_bytes, false)) {
            job->answer = IMAGING_TOO_LARGE;
            failWith(reinterpret_cast<j_common_ptr>(dinfo), "The process has run out of virtual memory");
        }
        decodeRow(dinfo, row[0], job->bitmap->pixels.data() + at, job->opacityFirst, direct_wide, inverted);
    }
    jpeg_finish_decompress(dinfo);
    const long warnings = dinfo->err->num_warnings;
    jpeg_destroy_decompress(dinfo);
    if (warnings != 0) {
        std::snprintf(job->err.text, sizeof job->err.text, "The JPEG stream is damaged or truncated");
        job->bitmap->pixels.clear();
        return;
    }
    job->answer = IMAGING_OK;
}

bool startsAsJpeg(const uint8_t *head, size_t size) { return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF; }

int32_t decode(const IMAGING_SOURCE &source, IMAGING_FILE_INFO *info, IMAGING_BITMAP *bitmap, std::string *message,
               bool opacity_first = false)
{
    DECODE_JOB *job = new (std::nothrow) DECODE_JOB();
    if (job == nullptr) {
        *message = "The process has run out of virtual memory";
        return IMAGING_TOO_LARGE;
    }
    job->source = &source;
    job->info = info;
    job->bitmap = bitmap;
    job->opacityFirst = opacity_first;
    decodeStream(job);
    const int32_t answer = job->answer;
    if (answer != IMAGING_OK)
        *message = job->err.text;
    delete job;
    return answer;
}

// Opens the file and tells whether it starts as a JPEG stream; the file is
// left at its start.  A buffer given (IMAGING_FILE_BUFFER bytes, kept until
// the file is closed) is the file's own, so that the codec's small reads do
// not each become a read of the system.
int32_t openJpegFile(const char *path, std::FILE **file, std::string *message, char *buffer = nullptr)
{
    *file = std::fopen(path, "rb");
    if (*file == nullptr) {
        *message = "The file could not be opened";
        return IMAGING_NO_FILE;
    }
    if (buffer != nullptr)
        std::setvbuf(*file, buffer, _IOFBF, IMAGING_FILE_BUFFER);
    uint8_t head[3] = {0, 0, 0};
    const size_t got = std::fread(head, 1, sizeof head, *file);
    if (!startsAsJpeg(head, got)) {
        std::fclose(*file);
        *file = nullptr;
        return IMAGING_NOT_READ;
    }
    std::rewind(*file);
    return IMAGING_OK;
}

int32_t decodeFile(const char *path, IMAGING_FILE_INFO *info, IMAGING_BITMAP *bitmap, std::string *message,
                   bool opacity_first = false)
{
    IMAGING_SOURCE source;
    const int32_t opened = openJpegFile(path, &source.file, message);
    if (opened != IMAGING_OK)
        return opened;
    const int32_t answer = decode(source, info, bitmap, message, opacity_first);
    std::fclose(source.file);
    return answer;
}

int32_t decodeMemory(const uint8_t *data, size_t size, IMAGING_FILE_INFO *info, IMAGING_BITMAP *bitmap,
                     std::string *message)
{
    if (data == nullptr || !startsAsJpeg(data, size))
        return IMAGING_NOT_READ;
    IMAGING_SOURCE source;
    source.data = data;
    source.size = size;
    return decode(source, info, bitmap, message);
}

}  // namespace

// The codec's state of one row reader.  Its two steps drive the codec
// behind their own return point, as decodeStream does.
struct IMAGING_ROW_READER::STREAM {
    jpeg_decompress_struct dinfo;
    IMAGING_ERROR err;
    std::FILE *file = nullptr;
    char fileBuffer[IMAGING_FILE_BUFFER];
    JSAMPARRAY row = nullptr;
    bool directWide = false;
    bool inverted = false;
    // The codec's state exists.
    bool live = false;
    int32_t answer = IMAGING_DAMAGED;

    // The header into *info and the start of the pixels; false (the
    // codec's state gone, the reason in err.text) on failure.
    bool start(IMAGING_FILE_INFO *info)
    {
        installImagingErrors(&err, &dinfo.err);
        answer = IMAGING_DAMAGED;
        if (setjmp(err.jump)) {
            jpeg_destroy_decompress(&dinfo);
            live = false;
            return false;
        }
        jpeg_create_decompress(&dinfo);
        live = true;
        jpeg_stdio_src(&dinfo, file);
        readJpegHeader(&dinfo, info, &answer);
        directWide = startJpegPixels(&dinfo, *info, true);
        row = (*dinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&dinfo), JPOOL_IMAGE,
                                         JDIMENSION(dinfo.output_width * unsigned(dinfo.output_components)), 1);
        inverted = dinfo.saw_Adobe_marker != 0;
        return true;
    }
    // The next `count` rows; after the last row the stream's end is read
    // and judged.  False as start.
    bool read(uint8_t *out, uint32_t count)
    {
        answer = IMAGING_DAMAGED;
        if (setjmp(err.jump)) {
            jpeg_destroy_decompress(&dinfo);
            live = false;
            return false;
        }
        for (uint32_t i = 0; i < count; ++i) {
            if (dinfo.output_scanline >= dinfo.output_height)
                failWith(reinterpret_cast<j_common_ptr>(&dinfo), "The rows asked for lie past the image");
            decodeRow(&dinfo, row[0], out + size_t(i) * dinfo.output_width * 4, true, directWide, inverted);
        }
        if (count > 0 && dinfo.output_scanline == dinfo.output_height) {
            jpeg_finish_decompress(&dinfo);
            if (dinfo.err->num_warnings != 0)
                failWith(reinterpret_cast<j_common_ptr>(&dinfo), "The JPEG stream is damaged or truncated");
        }
        return true;
    }
};

IMAGING_ROW_READER::~IMAGING_ROW_READER() { close(); }

int32_t IMAGING_ROW_READER::open(const char *path, IMAGING_FILE_INFO *info, std::string *message)
{
    close();
    *info = IMAGING_FILE_INFO();
    STREAM *opened = new (std::nothrow) STREAM();
    if (opened == nullptr) {
        *message = "The process has run out of virtual memory";
        return IMAGING_TOO_LARGE;
    }
    const int32_t answer = openJpegFile(path, &opened->file, message, opened->fileBuffer);
    if (answer != IMAGING_OK) {
        delete opened;
        return answer;
    }
    if (!opened->start(info)) {
        *message = opened->err.text;
        const int32_t failed = opened->answer;
        std::fclose(opened->file);
        delete opened;
        return failed;
    }
    stream = opened;
    return IMAGING_OK;
}

int32_t IMAGING_ROW_READER::readRows(uint8_t *out, uint32_t count, std::string *message)
{
    if (stream == nullptr) {
        *message = "The JPEG reader is not open";
        return IMAGING_BAD_REQUEST;
    }
    if (stream->read(out, count))
        return IMAGING_OK;
    *message = stream->err.text;
    const int32_t answer = stream->answer;
    close();
    return answer;
}

uint32_t IMAGING_ROW_READER::nextRow() const { return stream != nullptr ? stream->dinfo.output_scanline : 0; }

void IMAGING_ROW_READER::close()
{
    if (stream == nullptr)
        return;
    if (stream->live)
        jpeg_destroy_decompress(&stream->dinfo);
    std::fclose(stream->file);
    delete stream;
    stream = nullptr;
}

namespace {

// A growing buffer that the codec writes into.  It lives in the job, not
// in the codec, so that whatever stops the codec the buffer is freed once
// (by the job's owner) and never while the codec still points into it.
struct MEMORY_DESTINATION {
    jpeg_destination_mgr manager;
    unsigned char *bytes;
    size_t capacity;
    size_t used;
};

constexpr size_t IMAGING_MEMORY_STEP = 65536;

void memoryStart(j_compress_ptr cinfo)
{
    MEMORY_DESTINATION *d = reinterpret_cast<MEMORY_DESTINATION *>(cinfo->dest);
    d->manager.next_output_byte = d->bytes;
    d->manager.free_in_buffer = d->capacity;
}

boolean memoryGrow(j_compress_ptr cinfo)
{
    MEMORY_DESTINATION *d = reinterpret_cast<MEMORY_DESTINATION *>(cinfo->dest);
    // The codec calls this with the whole buffer full.
    const size_t full = d->capacity;
    unsigned char *grown = static_cast<unsigned char *>(std::realloc(d->bytes, full * 2));
    if (grown == nullptr)
        failWith(reinterpret_cast<j_common_ptr>(cinfo), "The process has run out of virtual memory");
    d->bytes = grown;
    d->capacity = full * 2;
    d->manager.next_output_byte = grown + full;
    d->manager.free_in_buffer = d->capacity - full;
    return TRUE;
}

void memoryEnd(j_compress_ptr cinfo)
{
    MEMORY_DESTINATION *d = reinterpret_cast<MEMORY_DESTINATION *>(cinfo->dest);
    d->used = d->capacity - d->manager.free_in_buffer;
}

struct ENCODE_JOB {
    jpeg_compress_struct cinfo;
    IMAGING_ERROR err;
    std::FILE *file;
    // The file's buffer: the codec hands over 4 KiB at a time.
    char fileBuffer[IMAGING_FILE_BUFFER];
    // Without a file the codec writes into memory.
    MEMORY_DESTINATION memory;
    uint32_t width;
    uint32_t height;
    int32_t components;
    IMAGING_ROW_SOURCE *rows;
    int quality;
    float resolution;
    int32_t answer;
};

void encodeStream(ENCODE_JOB *job)
{
    jpeg_compress_struct *cinfo = &job->cinfo;
    installImagingErrors(&job->err, &cinfo->err);
    job->answer = IMAGING_NO_FILE;
    if (setjmp(job->err.jump)) {
        jpeg_destroy_compress(cinfo);
        return;
    }
    jpeg_create_compress(cinfo);
    if (job->file != nullptr) {
        jpeg_stdio_dest(cinfo, job->file);
    } else {
        job->memory.bytes = static_cast<unsigned char *>(std::malloc(IMAGING_MEMORY_STEP));
        if (job->memory.bytes == nullptr)
            failWith(reinterpret_cast<j_common_ptr>(cinfo), "The process has run out of virtual memory");
        job->memory.capacity = IMAGING_MEMORY_STEP;
        job->memory.manager.init_destination = memoryStart;
        job->memory.manager.empty_output_buffer = memoryGrow;
        job->memory.manager.term_destination = memoryEnd;
        cinfo->dest = &job->memory.manager;
    }
    cinfo->image_width = job->width;
    cinfo->image_height = job->height;
    // Opacity-first rows go to the codec as they are where it reads them
    // (the opacity skipped), else their colours through the row buffer.
    const bool wide = job->components == 4;
    const bool direct_wide = wide && IMAGING_CODEC_OPACITY_FIRST;
    cinfo->input_components = direct_wide ? 4 : wide ? 3 : job->components;
    cinfo->in_color_space = job->components == 1 ? JCS_GRAYSCALE : direct_wide ? IMAGING_OPACITY_FIRST_SPACE : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, job->quality, TRUE);
    if (job->resolution > 0.0f && job->resolution < 65535.0f) {
        cinfo->density_unit = 1;
        cinfo->X_density = cinfo->Y_density = UINT16(job->resolution + 0.5f);
    }
    jpeg_start_compress(cinfo, TRUE);
    JSAMPARRAY row = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                 JDIMENSION(job->width * unsigned(job->components)), 1);
    // The source runs and returns before the codec is called again, so a
    // fatal error of the codec never passes through it.  A row the source
    // holds in the codec's layout is handed over without a copy.
    while (cinfo->next_scanline < cinfo->image_height) {
        const uint8_t *held = wide && !direct_wide ? nullptr : job->rows->heldRow(cinfo->next_scanline);
        JSAMPROW target = const_cast<JSAMPROW>(held);
        if (target == nullptr) {
            if (!job->rows->fillRow(cinfo->next_scanline, row[0]))
                failWith(reinterpret_cast<j_common_ptr>(cinfo), "The pixels to write could not be read");
            if (wide && !direct_wide)
                for (uint32_t x = 0; x < job->width; ++x)
                    std::memmove(row[0] + 3 * x, row[0] + 4 * x + 1, 3);
            target = row[0];
        }
        jpeg_write_scanlines(cinfo, &target, 1);
    }
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    job->answer = IMAGING_OK;
}

// The rows of a bitmap in memory.
class BITMAP_ROWS : public IMAGING_ROW_SOURCE {
public:
    explicit BITMAP_ROWS(const IMAGING_BITMAP &bitmap) : bitmap(bitmap) {}
    bool fillRow(uint32_t y, uint8_t *row) override
    {
        const size_t row_bytes = size_t(bitmap.width) * size_t(bitmap.components);
        std::memcpy(row, bitmap.pixels.data() + size_t(y) * row_bytes, row_bytes);
        return true;
    }

private:
    const IMAGING_BITMAP &bitmap;
};

}  // namespace

uint64_t imagingPixelLimit() { return pixelLimit; }

void setImagingPixelLimit(uint64_t pixels) { pixelLimit = pixels; }

bool imagingWithinLimit(uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0)
        return true;
    return width <= pixelLimit && height <= pixelLimit / width;
}

int32_t IMAGING_LIBRARY::fileInfo(const char *path, IMAGING_FILE_INFO *info, std::string *message)
{
    *info = IMAGING_FILE_INFO();
    return decodeFile(path, info, nullptr, message);
}

int32_t IMAGING_LIBRARY::loadBitmap(const char *path, IMAGING_BITMAP *bitmap, std::string *message, bool opacity_first)
{
    IMAGING_FILE_INFO info;
    *bitmap = IMAGING_BITMAP();
    return decodeFile(path, &info, bitmap, message, opacity_first);
}

int32_t IMAGING_LIBRARY::memoryInfo(const uint8_t *data, size_t size, IMAGING_FILE_INFO *info, std::string *message)
{
    *info = IMAGING_FILE_INFO();
    return decodeMemory(data, size, info, nullptr, message);
}

int32_t IMAGING_LIBRARY::loadMemory(const uint8_t *data, size_t size, IMAGING_BITMAP *bitmap, std::string *message)
{
    IMAGING_FILE_INFO info;
    *bitmap = IMAGING_BITMAP();
    return decodeMemory(data, size, &info, bitmap, message);
}

int32_t IMAGING_LIBRARY::jpegQualityOf(int32_t quality_factor)
{
    // Factor 2 is the best the library writes and 255 the smallest file;
    // the scale between is linear: 2 → 100, 10 → 97, 64 → 78, 128 → 55.
    const int32_t factor = quality_factor < 2 ? 2 : quality_factor > 255 ? 255 : quality_factor;
    return 100 - (factor - 2) * 90 / 253;
}

int32_t IMAGING_LIBRARY::saveBitmap(const char *path, const IMAGING_BITMAP &bitmap, int32_t format,
                                    int32_t quality_factor, float resolution, std::string *message)
{
    if (bitmap.pixels.size() != size_t(bitmap.width) * bitmap.height * size_t(bitmap.components)) {
        *message = "The bitmap's pixels do not match its size";
        return IMAGING_BAD_REQUEST;
    }
    BITMAP_ROWS rows(bitmap);
    return saveRows(path, bitmap.width, bitmap.height, bitmap.components, &rows, format, quality_factor, resolution,
                    message);
}

int32_t IMAGING_LIBRARY::saveRows(const char *path, uint32_t width, uint32_t height, int32_t components,
                                  IMAGING_ROW_SOURCE *rows, int32_t format, int32_t quality_factor, float resolution,
                                  std::string *message)
{
    if (format != IMAGING_FORMAT_JPEG) {
        *message = "The imaging library writes JPEG files only";
        return IMAGING_BAD_REQUEST;
    }
    if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
        (components != 1 && components != 3 && components != 4) || rows == nullptr) {
        *message = "A JPEG file cannot hold an image of this size or layout";
        return IMAGING_BAD_REQUEST;
    }
    ENCODE_JOB *job = new (std::nothrow) ENCODE_JOB();
    if (job == nullptr) {
        *message = "The process has run out of virtual memory";
        return IMAGING_TOO_LARGE;
    }
    job->file = std::fopen(path, "wb");
    if (job->file == nullptr) {
        delete job;
        *message = "The file could not be created";
        return IMAGING_NO_FILE;
    }
    std::setvbuf(job->file, job->fileBuffer, _IOFBF, IMAGING_FILE_BUFFER);
    job->width = width;
    job->height = height;
    job->components = components;
    job->rows = rows;
    job->quality = jpegQualityOf(quality_factor);
    job->resolution = resolution;
    encodeStream(job);
    int32_t answer = job->answer;
    if (answer != IMAGING_OK)
        *message = job->err.text;
    if (std::fclose(job->file) != 0 && answer == IMAGING_OK) {
        *message = "The file could not be written";
        answer = IMAGING_NO_FILE;
    }
    delete job;
    // A file cut short is not left behind as if it were an image.
    if (answer != IMAGING_OK)
        std::remove(path);
    return answer;
}

int32_t IMAGING_LIBRARY::encodeMemory(const IMAGING_BITMAP &bitmap, int32_t quality_factor,
                                      std::vector<uint8_t> *out, std::string *message)
{
    out->clear();
    if (bitmap.pixels.size() != size_t(bitmap.width) * bitmap.height * size_t(bitmap.components)) {
        *message = "A JPEG file cannot hold an image of this size or layout";
        return IMAGING_BAD_REQUEST;
    }
    BITMAP_ROWS rows(bitmap);
    return encodeRows(bitmap.width, bitmap.height, bitmap.components, &rows, jpegQualityOf(quality_factor), out,
                      message);
}

int32_t IMAGING_LIBRARY::encodeRows(uint32_t width, uint32_t height, int32_t components, IMAGING_ROW_SOURCE *rows,
                                    int32_t jpeg_quality, std::vector<uint8_t> *out, std::string *message)
{
    if (width == 0 || height == 0 || width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION ||
        (components != 1 && components != 3) || rows == nullptr) {
        *message = "A JPEG file cannot hold an image of this size or layout";
        return IMAGING_BAD_REQUEST;
    }
    ENCODE_JOB *job = new (std::nothrow) ENCODE_JOB();
    if (job == nullptr) {
        *message = "The process has run out of virtual memory";
        return IMAGING_TOO_LARGE;
    }
    job->width = width;
    job->height = height;
    job->components = components;
    job->rows = rows;
    job->quality = jpeg_quality < 1 ? 1 : jpeg_quality > 100 ? 100 : jpeg_quality;
    encodeStream(job);
    int32_t answer = job->answer;
    const size_t kept = out->size();
    if (answer != IMAGING_OK) {
        *message = job->err.text;
    } else {
        try {
            out->insert(out->end(), job->memory.bytes, job->memory.bytes + job->memory.used);
        } catch (const std::bad_alloc &) {
            out->resize(kept);
            *message = "The process has run out of virtual memory";
            answer = IMAGING_TOO_LARGE;
        }
    }
    std::free(job->memory.bytes);
    delete job;
    return answer;
}
