// The native raster file over arbitrary bytes.  The input is laid over a
// sound file (a 16 x 8 RGBA store with 8 x 8 tiles): its bytes are XORed
// into the file's, which grows with a longer input.  The damaged file is
// opened for reading and every page viewed; the header check alone also
// runs on the input's first 100 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/ty_path.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "pixels/raster_record.h"
#include "pixels/ty_raster_file.h"

namespace {

const std::string &folder()
{
    return processFolder("fuzz_ty_raster_file");
}

void startSession()
{
    startProcessSession("fuzz_ty_raster_file");
}

const std::vector<unsigned char> &soundFile()
{
    static const std::vector<unsigned char> bytes = [] {
        std::string path = folder() + "sound.ras";
        {
            TY_PATH ty(path.c_str());
            TY_RASTER_FILE store(&ty);
            store.createDefault(16, 8, 1, 8, 8);
            store.close(FALSE);
        }
        std::vector<unsigned char> out = readFileBytes(path);
        std::remove(path.c_str());
        resetErrorState();
        return out;
    }();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    startSession();
    resetErrorState();

    unsigned char header[NATIVE_RASTER_HEADER_BYTES] = {};
    std::memcpy(header, data, size < sizeof header ? size : sizeof header);
    if (checkNativeRasterHeader(header) == 0) {
        RASTER_RECORD record;
        record.read(header, NATIVE_RASTER_RECORD_BASE);
        if (int64_t(record.tileRowBytes) * record.tileHeight > RASTER_MAX_PAGE_BYTES || record.pageCount() <= 0)
            std::abort();
    }

    std::vector<unsigned char> bytes = soundFile();
    if (size > bytes.size())
        bytes.resize(size, 0);
    for (size_t i = 0; i < size; ++i)
        bytes[i] ^= data[i];
    std::string path = folder() + "input.ras";
    writeFileBytes(path, bytes.data(), bytes.size());
    {
        TY_PATH ty(path.c_str());
        TY_RASTER_FILE store(&ty);
        store.open(TRUE);
        if (!errorPending()) {
            uint32_t down = 0, across = 0;
            store.viewTileCounts(&down, &across);
            for (uint32_t n = 0; n < down * across && !errorPending(); ++n) {
                PAGE *page = nullptr;
                store.viewPage(int32_t(n), &page);
                if (!errorPending())
                    store.freePage(page);
            }
            resetErrorState();
            store.close(TRUE);
        } else if (store.isAcquired()) {
            // A file refused on open must be closed again.
            std::abort();
        }
    }
    resetErrorState();
    std::remove(path.c_str());
    return 0;
}
