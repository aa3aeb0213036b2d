// The packed-DIB reader over arbitrary bytes, as another program may leave
// them on the clipboard: the block's header, table and rows are read into
// an output sized from the header (capped), and every size query runs too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/docview/packed_dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)dibColorCount(data, size);
    (void)dibPaletteSize(data, size);
    (void)dibBitsPointer(data, size);
    // An output of a few sizes: too small, and as large as a small picture.
    for (size_t out_size : {size_t(0), size_t(16), size_t(1) << 16}) {
        std::vector<uint8_t> out(out_size);
        (void)dibToArgbPixels(data, size, out.data(), out.size());
    }
    return 0;
}
