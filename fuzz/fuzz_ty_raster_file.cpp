// The native raster file's header check over arbitrary bytes: the first 100
// bytes are the header (padded with zeros), and a header the check accepts
// must describe a geometry whose pages can be addressed without overflow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pixels/raster_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    unsigned char header[NATIVE_RASTER_HEADER_BYTES] = {};
    std::memcpy(header, data, size < sizeof header ? size : sizeof header);
    if (checkNativeRasterHeader(header) != 0)
        return 0;
    RASTER_RECORD record;
    record.read(header, NATIVE_RASTER_RECORD_BASE);
    int64_t pages = int64_t(record.tilesAcross) * record.tilesDown;
    int64_t page = int64_t(record.tileRowBytes) * record.tileHeight;
    if (pages <= 0 || page <= 0 || page > RASTER_MAX_PAGE_BYTES || pages > INT32_MAX)
        std::abort();
    // The last page's tile lies inside the grid the counts give.
    int64_t last = pages - 1;
    if (last / record.tilesAcross >= record.tilesDown)
        std::abort();
    return 0;
}
