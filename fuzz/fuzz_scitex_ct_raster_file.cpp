// The Scitex CT reader over arbitrary bytes (see fuzz_foreign_reader.h).
#include "formats/scitex_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzzForeignReader<SCITEX_CT_RASTER_FILE>("fuzz_scitex_ct_raster_file", data, size);
}
