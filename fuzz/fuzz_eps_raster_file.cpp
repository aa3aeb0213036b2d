// The EPS ("%ImageData:") reader over arbitrary bytes (see fuzz_foreign_reader.h).
#include "formats/eps_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzForeignReader<ENCAP_POSTSCRIPT_FILE>("fuzz_eps_raster_file", data, size);
}
