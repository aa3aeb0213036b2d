// The slide metafile reader over arbitrary bytes, as a presentation
// program may write them: the headers are read and, when they are a
// metafile's, the records are played into a small canvas through a
// mapping taken from the first input byte (so that scaled, shifted and
// mirrored targets are tried).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/automation/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t form = data[0];
    std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);
    METAFILE metafile;
    if (!readMetafile(bytes, &metafile))
        return 0;
    std::vector<uint32_t> pixels(32 * 24, 0xFF000000u);
    METAFILE_CANVAS canvas{pixels.data(), 32, 24};
    const int32_t shift = int32_t(form & 0x0F) - 8;
    const int32_t extent = (form & 0x10) != 0 ? -48 : 48;
    if (metafile.kind == METAFILE_ENHANCED)
        (void)playEnhancedMetafile(metafile, {shift, shift, shift + extent, shift + extent / 2}, canvas);
    else
        (void)playWindowsMetafile(metafile, shift, shift, extent, extent / 2, canvas);
    return 0;
}
