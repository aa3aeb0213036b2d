// The raw reader over arbitrary bytes: the first 8 bytes are its import
// settings (channels, interleaving, header size, width and height, each
// 16 bits little-endian where it has two bytes), the rest is the file (see
// fuzz_foreign_reader.h for the reading).
#include <cstring>

#include "formats/raw_raster_file.h"
#include "fuzz/fuzz_foreign_reader.h"

namespace {

RAW_IMPORT_SETTINGS fuzzRawSettings;

class FUZZ_RAW_FILE : public RAW_RASTER_FILE {
public:
    explicit FUZZ_RAW_FILE(const TY_PATH *path) : RAW_RASTER_FILE(path) { setImportSettings(fuzzRawSettings); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    fuzzRawSettings.channels = data[0] % 6;
    fuzzRawSettings.interleaved = (data[1] & 1) != 0 ? TRUE : FALSE;
    fuzzRawSettings.header = data[2] | uint32_t(data[3] & 3) << 8;
    fuzzRawSettings.width = data[4] | uint32_t(data[5]) << 8;
    fuzzRawSettings.height = data[6] | uint32_t(data[7]) << 8;
    return fuzzForeignReader<FUZZ_RAW_FILE>("fuzz_raw_raster_file", data + 8, size - 8);
}
