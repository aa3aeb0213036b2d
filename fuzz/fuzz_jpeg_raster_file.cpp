// JPEG_RASTER_FILE's own path over arbitrary bytes (see
// fuzz_foreign_reader.h): the header read on open, then every tile of the
// image decoded through the imaging library.  Seeds:
// fuzz/corpus/fuzz_jpeg_raster_file.
#include "formats/jpeg_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzForeignReader<JPEG_RASTER_FILE>("fuzz_jpeg_raster_file", data, size);
}
