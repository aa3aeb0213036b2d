// Loads in-memory rasters from a damaged object file and reads every page:
// the stored record, the pixel block and the pages read from the block.
//
// Every input is a list of byte patches (three bytes of offset, one of
// value) applied to a valid file that holds a saved raster, so that the
// fuzzer reaches the raster's checks from an empty corpus.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/pers_object_file.h"
#include "foundation/ty_path.h"
#include "foundation/tests/numbered_pers_file.h"
#include "fuzz/fuzz_files.h"
#include "kernels/otype.h"
#include "pixels/raster.h"

namespace {

const std::string &filePath()
{
    static const std::string path = processFilePath("fuzz_raster");
    return path;
}

// A file whose root is a saved 40 x 30 RGBA raster in tiles of 16 x 16.
std::vector<uint8_t> buildTemplate()
{
    return savedObjectFileBytes(filePath(), [] {
        RASTER *raster = new RASTER(RASTER::newArgs());
        raster->createDefault(40, 30, OTYPE_RGBA, 16, 16);
        for (int32_t n = 0; n < 6 && !errorPending(); ++n) {
            PAGE *page = nullptr;
            raster->editPage(n, &page);
            if (page == nullptr)
                break;
            for (int32_t i = 0; i < 1024; ++i)
                page->data[i] = static_cast<uint8_t>(i + n);
            raster->freePage(page);
        }
        return raster;
    });
}

void readPages(RASTER *raster)
{
    uint32_t down = 0, across = 0;
    raster->viewTileCounts(&down, &across);
    for (uint32_t n = 0; n < down * across && n < 64; ++n) {
        PAGE *page = nullptr;
        raster->viewPage(int32_t(n), &page);
        if (errorPending()) {
            resetErrorState();
            continue;
        }
        raster->freePage(page);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static SESSION *session = [] {
        useProcessUserFolders("fuzz_raster");
        return new SESSION();
    }();
    static const std::vector<uint8_t> base = buildTemplate();
    (void)session;
    resetErrorState();
    if (base.empty())
        return 0;
    std::vector<uint8_t> bytes = base;
    applyBytePatches(bytes, data, size, 0);
    if (!writeFileBytes(filePath(), bytes.data(), bytes.size()))
        return 0;

    TY_PATH file_path(filePath().c_str());
    {
        NUMBERED_PERS_FILE file(&file_path);
        file.acquire(TRUE);
        if (!errorPending()) {
            for (int32_t id = 1; id <= 16; ++id) {
                PERS_OBJECT *object = nullptr;
                file.viewObject(id, &object);
                resetErrorState();
                if (RASTER *raster = dynamic_cast<RASTER *>(object))
                    readPages(raster);
            }
            file.release(TRUE);
        }
        resetErrorState();
    }
    resetErrorState();
    return 0;
}
