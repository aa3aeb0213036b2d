// The GIF reader over arbitrary bytes (see fuzz_foreign_reader.h): screen
// and image sizes, colour tables, extensions and the LZW stream.  Seeds:
// fuzz/corpus/fuzz_gif_raster_file.
#include "formats/gif_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzForeignReader<GIF_RASTER_FILE>("fuzz_gif_raster_file", data, size);
}
