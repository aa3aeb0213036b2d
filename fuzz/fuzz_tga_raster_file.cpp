// The Targa reader over arbitrary bytes (see fuzz_foreign_reader.h).
#include "formats/tga_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzForeignReader<TGA_RASTER_FILE>("fuzz_tga_raster_file", data, size);
}
