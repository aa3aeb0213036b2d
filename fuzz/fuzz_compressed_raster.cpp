// A stored compressed raster over arbitrary bytes.  The input is laid over
// a sound stored raster (a small committed thumbnail): its first 64 bytes
// are XORed into the stored body, the rest into the bytes of the data
// array, which grows with a longer input.  The raster is loaded through the
// object factory and its page viewed, which decodes the stored stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/page.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "fuzz/fuzz_files.h"
#include "pixels/compressed_raster.h"

namespace {

SESSION *fuzzSession()
{
    static SESSION *session = [] {
        static std::string folder = processFolder("fuzz_compressed_raster") + "scratch/";
        SESSION::setScratchFolder(folder.c_str());
        useProcessUserFolders("fuzz_compressed_raster");
        return new SESSION();
    }();
    return session;
}

// The stored body (after the leading word) and the array bytes of a sound
// 24 x 16 RGBA thumbnail.
struct SOUND_RASTER {
    std::vector<unsigned char> body;
    std::vector<unsigned char> stream;
};

const SOUND_RASTER &soundRaster()
{
    static SOUND_RASTER sound = [] {
        SOUND_RASTER out;
        COMPRESSED_RASTER raster(COMPRESSED_RASTER::newArgs());
        raster.createDefault(24, 16, 1, 24, 16);
        PAGE *page = nullptr;
        raster.editPage(0, &page);
        if (page != nullptr) {
            for (int32_t i = 0; i < 24 * 16 * 4; ++i)
                page->data[i] = static_cast<unsigned char>(i % 4 == 0 ? 255 : (i * 5) % 251);
            raster.freePage(page);
        }
        raster.commit();
        out.body.assign(raster.viewBody() + 4, raster.viewBody() + 68);
        if (PERSD_ARRAY *array = raster.viewDataArray())
            out.stream.assign(array->viewData(), array->viewData() + array->viewElementCount());
        resetErrorState();
        return out;
    }();
    return sound;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzSession();
    resetErrorState();
    const SOUND_RASTER &sound = soundRaster();
    std::vector<unsigned char> body = sound.body;
    for (size_t i = 0; i < 64 && i < size; ++i)
        body[i] ^= data[i];
    std::vector<unsigned char> stream = sound.stream;
    if (size > 64) {
        if (size - 64 > stream.size())
            stream.resize(size - 64, 0);
        for (size_t i = 64; i < size; ++i)
            stream[i - 64] ^= data[i];
    }

    {
        MEM_PERS_FILE file;
        // The array's stored body: its bytes, then its trailing word.
        std::vector<unsigned char> array_body = stream;
        array_body.resize(stream.size() + 4, 0);
        int32_t array_id = file.putEntity(PERSD_ARRAY_TYPE, array_body, {}, int32_t(stream.size()), 1);
        int32_t id = file.putEntity(COMPRESSED_RASTER_TYPE, body, {array_id});
        PERS_OBJECT *object = nullptr;
        file.viewObject(id, &object);
        if (!errorPending()) {
            COMPRESSED_RASTER *raster = dynamic_cast<COMPRESSED_RASTER *>(object);
            if (raster == nullptr)
                std::abort();
            PAGE *page = nullptr;
            raster->viewPage(0, &page);
            if (!errorPending()) {
                if (page == nullptr || page->holdCount != 1)
                    std::abort();
                raster->freePage(page);
            } else if (raster->isAcquired()) {
                // A page that failed to fill must not stay.
                std::abort();
            }
        }
        resetErrorState();
        file.unloadObjects();
    }
    resetErrorState();
    return 0;
}
