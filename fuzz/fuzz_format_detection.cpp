// Format detection over arbitrary bytes: the first four are the type code,
// the next up to a zero byte the file name, the rest the file's first bytes.
// The answer must be a format index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "formats/custom_file_select.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint32_t code = 0;
    if (size >= 4)
        std::memcpy(&code, data, 4);
    const size_t start = size >= 4 ? 4 : size;
    size_t end = start;
    while (end < size && data[end] != 0)
        ++end;
    const std::string name(reinterpret_cast<const char *>(data) + start, end - start);
    const size_t header = end < size ? end + 1 : size;
    const size_t length = size - header < size_t(FORMAT_HEADER_BYTES) ? size - header : size_t(FORMAT_HEADER_BYTES);
    const int16_t format = CUSTOM_FILE_SELECT::detectFormat(code, name.c_str(), data + header, length);
    if (format < 0 || format >= FORMAT_COUNT)
        std::abort();
    return 0;
}
