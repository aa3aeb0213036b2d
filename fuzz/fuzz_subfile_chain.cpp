// The sub-file chain walk of a container file over arbitrary bytes: the
// first two bytes choose the sub-file id looked for, the rest is the file
// (padded with zeros to one header).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "foundation/error_slots.h"
#include "foundation/os_file.h"
#include "foundation/ty_path.h"
#include "fuzz/fuzz_files.h"

namespace {

const std::string &scratchFile()
{
    static const std::string path = processFilePath("fuzz_subfile_chain");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t id = int16_t(data[0] | (data[1] << 8));
    FILE *out = std::fopen(scratchFile().c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(data + 2, 1, size - 2, out);
    // At least one whole header, so that short inputs reach the header
    // checks instead of all failing the first read.
    for (size_t n = size - 2; n < 66; ++n)
        std::fputc(0, out);
    std::fclose(out);

    resetErrorState();
    {
        TY_PATH path(scratchFile().c_str());
        OS_FILE file(&path);
        file.openRead();
        if (!errorPending()) {
            int32_t offset = file.fileOffsetWithOrWithoutFeedBack(id, FALSE);
            if (offset < -1)
                std::abort();
            if (errorPending()) {
                NESTED_LEVEL cleanup;
                file.close();
            } else {
                file.close();
            }
        }
    }
    resetErrorState();
    return 0;
}
