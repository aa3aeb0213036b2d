// The native picture file over arbitrary bytes.  The input's first 272
// bytes go to the picture header check on their own; and every four input
// bytes patch one byte of a sound picture file (a 20 x 10 RGBA picture
// with its working store in the file).  The damaged file is opened
// for reading, its root, frame, thumbnail and every tile of both stores are
// read, and it is closed; a file refused on open must be left released.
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
#include "foundation/ty_path.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_session.h"
#include "geometry/geom_comp.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "picture/picture/picture_header.h"
#include "pixels/pix_store.h"
#include "pixels/tile.h"

namespace {

const std::string &folder()
{
    return processFolder("fuzz_picture_file");
}

void startSession()
{
    startProcessSession("fuzz_picture_file");
}

const std::vector<unsigned char> &soundFile()
{
    static const std::vector<unsigned char> bytes = [] {
        std::string path = folder() + "sound.tsy";
        std::remove(path.c_str());
        {
            TY_PATH ty(path.c_str());
            PICTURE picture(&ty);
            picture.create(20, 10, OTYPE_RGBA, 72.0f, nullptr);
            picture.setOfflineLink("copy.tsy", 2);
            picture.commit();
            picture.close(TRUE);
        }
        std::vector<unsigned char> out = readFileBytes(path);
        std::remove(path.c_str());
        resetErrorState();
        return out;
    }();
    return bytes;
}

void readEveryTile(PIX_STORE *store)
{
    if (store == nullptr)
        return;
    uint32_t down = 0, across = 0;
    store->viewTileCounts(&down, &across);
    for (uint32_t row = 0; row < down && !errorPending(); ++row) {
        for (uint32_t col = 0; col < across && !errorPending(); ++col) {
            TILE *tile = nullptr;
            store->viewTile(int32_t(row), int32_t(col), &tile);
            if (!errorPending())
                store->releaseTile(tile);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    startSession();
    resetErrorState();

    unsigned char header[PICTURE_HEADER_BYTES] = {};
    std::memcpy(header, data, size < sizeof header ? size : sizeof header);
    checkPictureHeader(header, "fuzz");
    resetErrorState();

    std::vector<unsigned char> bytes = soundFile();
    if (bytes.empty())
        std::abort();
    applyBytePatches(bytes, data, size, 0);
    std::string path = folder() + "input.tsy";
    writeFileBytes(path, bytes.data(), bytes.size());
    {
        TY_PATH ty(path.c_str());
        PICTURE picture(&ty);
        picture.open(FALSE, FALSE);
        if (!errorPending()) {
            GEOM_COMP *frame = nullptr;
            picture.viewFrameShape(&frame);
            resetErrorState();
            PIX_STORE *store = nullptr;
            picture._viewThumbNail(&store);
            resetErrorState();
            picture.viewSrcPixStore(&store);
            readEveryTile(store);
            resetErrorState();
            picture.viewCurrPixStore(&store);
            readEveryTile(store);
            resetErrorState();
            unsigned char block[PICTURE_HEADER_BLOCK_BYTES];
            picture.readHeaderBlock(block);
            resetErrorState();
            picture.close(FALSE);
        } else if (picture.isAcquired()) {
            std::abort();
        }
    }
    resetErrorState();
    std::remove(path.c_str());
    return 0;
}
