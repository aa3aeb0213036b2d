// The TIFF reader over arbitrary bytes (see fuzz_foreign_reader.h): byte
// orders, directory entries of every type, strip tables inline and at
// offsets, LZW strips and the predictor, palettes and 1-bit rows.  Seeds:
// fuzz/corpus/fuzz_tiff_raster_file (ImageMagick's and libtiff's files).
#include "formats/tiff_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzForeignReader<TIFF_RASTER_FILE>("fuzz_tiff_raster_file", data, size);
}
