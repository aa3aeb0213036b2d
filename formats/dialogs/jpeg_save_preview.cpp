/*
 * Builds the two panes of a JPEG save in memory. The source area is scaled to the pane size and
 * kept as 4-byte pixels; these are encoded to a JPEG stream and decoded again for the second pane.
 * Both panes share one width and height, so another factor needs only the kept pixels, not the
 * source. An empty original means there is nothing to compress.
 */
#include "formats/dialogs/jpeg_save_preview.h"

#include <algorithm>
#include <string>

#include "formats/foreign_raster_file.h"
#include "formats/store_bands.h"
#include "foundation/error_slots.h"
#include "platform/imaging_library.h"

namespace {

const char W_JPGPV_SETUP[] = "CJpegSavePreview::setup( )";
const char W_JPGPV_FACTOR[] = "CJpegSavePreview::setQualityFactor( )";

}  // namespace

CJpegSavePreview::CJpegSavePreview(uint32_t control_width, uint32_t control_height)
    : controlWidth(std::max<uint32_t>(1, control_width)), controlHeight(std::max<uint32_t>(1, control_height))
{
}

void CJpegSavePreview::setup(PIX_STORE *picture, PIX_STORE *frame, int32_t quality_factor)
{
    CALL_GUARD guard;
    // Cleared before the first check, so that an early return cannot leave an older picture in the
    // panes.
    original.clear();
    compressed.clear();
    width = height = 0;
    streamBytes = 0;
    PIX_STORE *source = frame != nullptr ? frame : picture;
    if (source == nullptr) {
        reportInvalidInvocation(W_JPGPV_SETUP);
        return;
    }
    const BBOX area = frame != nullptr ? STORE_BANDS::wholeBox(frame) : savedArea(picture, FALSE);
    if (errorPending())
        return;
    SCALED_AREA scaled;
    scaleAreaToFit(source, area, nullptr, controlWidth, controlHeight, &scaled);
    if (errorPending() || scaled.pixels.empty())
        return;
    width = scaled.width;
    height = scaled.height;
    // The move must come before setQualityFactor, which reads original and gives up when it is
    // empty.
    original = std::move(scaled.pixels);
    setQualityFactor(quality_factor);
}

void CJpegSavePreview::setQualityFactor(int32_t quality_factor)
{
    CALL_GUARD guard;
    factor = quality_factor;
    compressed.clear();
    streamBytes = 0;
    if (original.empty())
        return;
    IMAGING_BITMAP bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.components = 3;
    bitmap.pixels.resize(size_t(width) * height * 3);
    // Drops the opacity byte: pixel 2 has its colour in bytes 9 to 11 and lands in bytes 6 to 8.
    for (size_t p = 0, n = size_t(width) * height; p < n; ++p)
        std::copy_n(original.begin() + std::ptrdiff_t(p * 4 + 1), 3, bitmap.pixels.begin() + std::ptrdiff_t(p * 3));
    std::vector<uint8_t> stream;
    std::string message;
    IMAGING_BITMAP back;
    // A failed encode skips the decode. Either failure leaves the compression pane empty with a
    // byte count of 0, as both were reset above.
    if (IMAGING_LIBRARY::encodeMemory(bitmap, quality_factor, &stream, &message) != IMAGING_OK ||
        IMAGING_LIBRARY::loadMemory(stream.data(), stream.size(), &back, &message) != IMAGING_OK) {
        reportError(ERR_FOREIGN_IMAGING, message.c_str(), W_JPGPV_FACTOR);
        return;
    }
    streamBytes = stream.size();
    // The fill of 255 supplies the opacity; the loop overwrites only the three colour bytes.
    compressed.assign(size_t(width) * height * 4, 255);
    for (size_t p = 0, n = size_t(width) * height; p < n; ++p)
        std::copy_n(back.pixels.begin() + std::ptrdiff_t(p * 3), 3, compressed.begin() + std::ptrdiff_t(p * 4 + 1));
}
