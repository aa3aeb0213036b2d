// The imaging library's JPEG reader over arbitrary bytes: the header alone,
// then the whole image.  Images are capped at 64 million pixels; a decoded
// image must hold exactly the pixels its header announced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/imaging_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    setImagingPixelLimit(uint64_t(1) << 26);
    std::string message;
    IMAGING_FILE_INFO info;
    const int32_t header = IMAGING_LIBRARY::memoryInfo(data, size, &info, &message);
    IMAGING_BITMAP bitmap;
    const int32_t loaded = IMAGING_LIBRARY::loadMemory(data, size, &bitmap, &message);
    if (loaded == IMAGING_OK) {
        if (header != IMAGING_OK || bitmap.width != info.width || bitmap.height != info.height ||
            bitmap.pixels.size() != size_t(bitmap.width) * bitmap.height * size_t(bitmap.components))
            std::abort();
    } else if (!bitmap.pixels.empty()) {
        std::abort();
    }
    return 0;
}
