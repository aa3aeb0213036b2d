// The Photoshop 3.0 reader over arbitrary bytes (see
// fuzz_foreign_reader.h): the header, colour data, resources with their
// names and the resolution, the RLE table and PackBits rows, raw planes,
// and paths anywhere in the file.  Seeds: fuzz/corpus/fuzz_ps30_raster_file.
#include "formats/ps30_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzForeignReader<PS30_RASTER_FILE>("fuzz_ps30_raster_file", data, size);
}
