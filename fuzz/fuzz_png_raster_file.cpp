// The PNG reader over arbitrary bytes (see fuzz_foreign_reader.h): the
// header through libpng, then the whole image.  Seeds: fuzz/corpus/fuzz_png_raster_file.
#include "formats/png_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzForeignReader<PNG_RASTER_FILE>("fuzz_png_raster_file", data, size);
}
