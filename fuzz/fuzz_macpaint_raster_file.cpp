// The MacPaint reader over arbitrary bytes (see fuzz_foreign_reader.h): the
// PackBits data after the 512-byte header.  Seeds:
// fuzz/corpus/fuzz_macpaint_raster_file.
#include "formats/macpaint_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzForeignReader<MACPAINT_RASTER_FILE>("fuzz_macpaint_raster_file", data, size);
}
