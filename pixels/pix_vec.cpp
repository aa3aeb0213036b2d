/*
 * Holds a run of pixels of one type, either in a buffer of its own or over memory the caller
 * supplies, and reads, writes, fills and converts them. The kind that each derived constructor
 * hands to the base settles the ownership, and the pixel type picks the byte size, the channel
 * count and the entries in the routine tables. Fills and conversions look up a routine pair for
 * the source type, this type and an operation, then run it over the pixels at pixelStep bytes
 * apart. Borrowed memory must stay valid for as long as the vector uses it.
 */
#include "pixels/pix_vec.h"

#include <cstring>
#include <new>

#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/routine_run.h"

namespace {

const char WHERE_CONSTRUCT[] =
    "PIX_VEC::PIX_VEC( Otype pix_vec_type_code, Otype pixel_type_code, long count, void *data_ptr )";
const char WHERE_SET_COUNT[] = "PIX_VEC::setPixCount( long new_count )";

constexpr int32_t ERR_COUNT_TOO_BIG = -4100;
constexpr int32_t ERR_COPY_VEC_COUNT = -4101;

// Bytes of an owned buffer of n pixels: rounded up to a multiple of 4.
size_t ownedBufferBytes(int32_t bytes_per_pixel, int32_t n)
{
    // For example, 5 pixels of 3 bytes need 15 bytes, and (15 + 3) / 4 * 4 gives 16.
    return (size_t(bytes_per_pixel) * size_t(n) + 3) / 4 * 4;
}

} // namespace

PIX_VEC::PIX_VEC(Otype pix_vec_type_code, Otype pixel_type_code, int32_t count_in, void *data_ptr)
{
    CALL_GUARD guard;
    // A kind outside 0 to 7 is reduced to its lowest bit, so 9 becomes 1. A pixel type outside 0
    // to 13 becomes 0, which keeps it usable as a table index.
    kind = (pix_vec_type_code >= 0 && pix_vec_type_code <= 7) ? pix_vec_type_code : (pix_vec_type_code & 1);
    pixelType = (pixel_type_code >= 0 && pixel_type_code <= 13) ? pixel_type_code : 0;
    pixelStep = pixBytesPerPixel[pixelType];
    count = count_in;
    if (ownsData()) {
        data = nullptr;
        // An owning vector ignores data_ptr. Without pixels to hold it starts with null data and a
        // count of 0, and setPixCount can give it a buffer later.
        if (pixelStep != 0 && count > 0) {
            data = new (std::nothrow) unsigned char[ownedBufferBytes(pixelStep, count)];
            if (!data) {
                count = 0;
                reportOutOfMemory(WHERE_CONSTRUCT);
                return;
            }
        } else {
            count = 0;
        }
    } else {
        data = static_cast<unsigned char *>(data_ptr);
    }
    channelCount = pixChannelCount[pixelType];
}

PIX_VEC::~PIX_VEC()
{
    CALL_GUARD guard;
    if (ownsData())
        delete[] data;
}

// The base class only reports the call as invalid; PIXEL and PIX_ROW supply versions that change
// the alpha bytes.
void PIX_VEC::invertAlpha()
{
    CALL_GUARD guard;
    reportInvalidInvocation("PIX_VEC::invertAlpha( )");
}

void PIX_VEC::initAlpha(int32_t)
{
    CALL_GUARD guard;
    reportInvalidInvocation("PIX_VEC::initAlpha( long alpha )");
}

// Only the pointer changes. The count and step stay as they were, so the new memory must suit
// both.
void PIX_VEC::setData(void *data_ptr)
{
    CALL_GUARD guard;
    data = static_cast<unsigned char *>(data_ptr);
}

// A borrowing vector just takes the new count, while an owning one allocates its buffer here, and
// can do so only while it has none.
void PIX_VEC::setPixCount(int32_t new_count)
{
    CALL_GUARD guard;
    if ((kind == SINGLE_PIXEL || kind == OWNED_PIXEL) && new_count > 1) {
        reportError(ERR_COUNT_TOO_BIG, "Count too big for pixel type", WHERE_SET_COUNT);
        return;
    }
    if (ownsData()) {
        // Once a buffer exists its count is fixed; even a request for the same count is refused.
        if (data) {
            reportError(ERR_COPY_VEC_COUNT, "Cannot reset count on copy_vec", WHERE_SET_COUNT);
            return;
        }
        if (new_count > 0 && pixBytesPerPixel[pixelType] > 0) {
            unsigned char *buffer =
                new (std::nothrow) unsigned char[ownedBufferBytes(pixBytesPerPixel[pixelType], new_count)];
            if (!buffer) {
                reportOutOfMemory(WHERE_SET_COUNT);
                return;
            }
            data = buffer;
        } else if (new_count != 0) {
            // An owning vector without pixels to hold keeps no buffer and
            // so no count.
            return;
        }
    }
    count = new_count;
}

void PIX_VEC::setPixelStep(int32_t step)
{
    CALL_GUARD guard;
    pixelStep = step;
}

void PIX_VEC::viewPixelAt(void **pixel_ptr_ptr, int32_t i) const
{
    CALL_GUARD guard;
    *pixel_ptr_ptr = pixelAt(i);
}

// Tests only the address of the first pixel, with both ends included. The pointers are compared as
// integers because C++ leaves the ordering of unrelated pointers unspecified.
Boolean PIX_VEC::isDataWithin(const void *low, const void *high) const
{
    CALL_GUARD guard;
    uintptr_t d = reinterpret_cast<uintptr_t>(data);
    return d >= reinterpret_cast<uintptr_t>(low) && d <= reinterpret_cast<uintptr_t>(high);
}

void PIX_VEC::getChan(int32_t i, int chan_index, int32_t *chan_val) const
{
    CALL_GUARD guard;
    *chan_val = getChanTable[pixelType](pixelAt(i), chan_index);
}

void PIX_VEC::setChan(int32_t i, int chan_index, int32_t chan_val)
{
    CALL_GUARD guard;
    // The table routine takes the value before the channel index, the reverse of this method's own
    // order.
    setChanTable[pixelType](pixelAt(i), chan_val, chan_index);
}

void PIX_VEC::getAlpha(int32_t i, int32_t *alpha) const
{
    CALL_GUARD guard;
    *alpha = pixelAt(i)[0];
}

void PIX_VEC::setAlpha(int32_t i, int32_t alpha)
{
    CALL_GUARD guard;
    // Alpha is the first byte of the pixel, and only the low 8 bits are kept: 300 is stored as 44.
    pixelAt(i)[0] = uint8_t(alpha);
}

void PIX_VEC::multiplyAlpha(int32_t i, int32_t a)
{
    CALL_GUARD guard;
    multiplyAlphaTable[pixelType](pixelAt(i), a);
}

// Uses the block routine for masks when there is one, and otherwise copies each mask byte into a
// pixel's first byte. mask_count is not compared with count, so the caller must keep start +
// mask_count within the vector.
void PIX_VEC::setAlphasFromMask(int32_t start, int32_t mask_count, const unsigned char *mask)
{
    CALL_GUARD guard;
    if (mask_count <= 0)
        return;
    ROUTINE_PAIR pair = lookupRoutines(OTYPE_MASK, pixelType, OP_REPLACE);
    if (pair.block) {
        runBlockRoutine(pair.block, mask, pixelAt(start), 0, nullptr, 1, mask_count, 0, pixelStep, 0, 1, 0);
        return;
    }
    for (int32_t n = 0; n < mask_count; ++n)
        pixelAt(start + n)[0] = mask[n];
}

// Writes count x pixelStep bytes as one run, so bytes lying between pixels are set as well.
void PIX_VEC::fillBytes(int value)
{
    CALL_GUARD guard;
    if (data && count > 0 && pixelStep > 0)
        std::memset(data, value & 0xFF, size_t(count) * size_t(pixelStep));
}

void PIX_VEC::convertFrom(Otype src_type, const void *src, int32_t src_step, int32_t start)
{
    CALL_GUARD guard;
    // Pixels start to count - 1 take the source run; a start outside the
    // vector converts nothing.
    if (start < 0 || start >= count || !data)
        return;
    // The source must supply count - start pixels, src_step bytes apart: a count of 10 and a start
    // of 4 read 6.
    ROUTINE_PAIR pair = lookupRoutines(src_type, pixelType, OP_CONVERT);
    runRoutines(pair, static_cast<const unsigned char *>(src), pixelAt(start), 0, nullptr, 1, count - start, 0,
                pixelStep, 0, src_step, 0);
}

// When no single-pixel routine exists for the two types, the pixel is left unchanged.
void PIX_VEC::convertPixelFrom(int32_t i, Otype src_type, const void *src_pixel)
{
    CALL_GUARD guard;
    ROUTINE_PAIR pair = lookupRoutines(src_type, pixelType, OP_CONVERT);
    if (pair.pixel)
        pair.pixel(static_cast<const unsigned char *>(src_pixel), pixelAt(i), 0, nullptr);
}

void PIX_VEC::fillWithColor(Otype src_type, const void *color_pixel)
{
    CALL_GUARD guard;
    if (!data || count <= 0)
        return;
    ROUTINE_PAIR pair = lookupRoutines(src_type, pixelType, OP_REPLACE_COLOR);
    // The source step is 0, so each pixel is made from the same colour.
    runRoutines(pair, static_cast<const unsigned char *>(color_pixel), data, 0, nullptr, 1, count, 0, pixelStep,
                0, 0, 0);
}

// ---- PIXEL and SCAN_PIXEL ----

PIXEL::PIXEL(Otype pix_vec_type_code, Otype pixel_type_code, int32_t count_in, void *data_ptr)
    : PIX_VEC(pix_vec_type_code, pixel_type_code, count_in, data_ptr)
{
}

PIXEL::~PIXEL() = default;

void PIXEL::invertAlpha()
{
    CALL_GUARD guard;
    if (data)
        data[0] = uint8_t(255 - data[0]);
}

void PIXEL::initAlpha(int32_t alpha)
{
    CALL_GUARD guard;
    if (data)
        setAlpha(0, alpha);
}

// The count becomes 1 only if a pointer is given. After a null one it stays 0, and a later setData
// does not raise it.
SCAN_PIXEL::SCAN_PIXEL(Otype pixel_type_code, void *data_ptr) : PIXEL(SINGLE_PIXEL, pixel_type_code, 0, data_ptr)
{
    if (data_ptr)
        count = 1;
}

SCAN_PIXEL::~SCAN_PIXEL() = default;

// ---- PIX_ROW and SCAN_PIX_ROW ----

PIX_ROW::PIX_ROW(Otype pix_vec_type_code, Otype pixel_type_code, int32_t count_in, void *data_ptr)
    : PIX_VEC(pix_vec_type_code, pixel_type_code, count_in, data_ptr)
{
}

PIX_ROW::~PIX_ROW() = default;

// Walks by the type's byte size, not by pixelStep, so pixels of 3 bytes have bytes 0, 3, 6 and so
// on inverted.
void PIX_ROW::invertAlpha()
{
    CALL_GUARD guard;
    int32_t step = pixBytesPerPixel[pixelType];
    if (!data || step == 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        data[size_t(i) * step] = uint8_t(255 - data[size_t(i) * step]);
}

void PIX_ROW::initAlpha(int32_t alpha)
{
    CALL_GUARD guard;
    int32_t step = pixBytesPerPixel[pixelType];
    if (!data || step == 0)
        return;
    for (int32_t i = 0; i < count; ++i)
        data[size_t(i) * step] = uint8_t(alpha);
}

SCAN_PIX_ROW::SCAN_PIX_ROW(Otype pixel_type_code, int32_t count_in, void *data_ptr)
    : PIX_ROW(ROW, pixel_type_code, count_in, data_ptr)
{
}

SCAN_PIX_ROW::~SCAN_PIX_ROW() = default;

// ---- PIX_COLUMN and SCAN_PIX_COLUMN ----

PIX_COLUMN::PIX_COLUMN(Otype pix_vec_type_code, Otype pixel_type_code, int32_t count_in, void *data_ptr,
                       int32_t step)
    : PIX_VEC(pix_vec_type_code, pixel_type_code, count_in, data_ptr)
{
    // The base constructor set the step to one pixel's size, which a step of 0 keeps. A column
    // through rows of 400 bytes passes 400.
    if (step != 0)
        pixelStep = step;
}

PIX_COLUMN::~PIX_COLUMN() = default;

SCAN_PIX_COLUMN::SCAN_PIX_COLUMN(Otype pixel_type_code, int32_t count_in, void *data_ptr, int32_t step)
    : PIX_COLUMN(COLUMN, pixel_type_code, count_in, data_ptr, step)
{
}

SCAN_PIX_COLUMN::~SCAN_PIX_COLUMN() = default;

// ---- SESSION_PIX_VEC ----

SESSION_PIX_VEC::SESSION_PIX_VEC(Otype pixel_type_code) : PIXEL(OWNED_PIXEL, pixel_type_code, 1, nullptr) {}

SESSION_PIX_VEC::~SESSION_PIX_VEC() = default;
