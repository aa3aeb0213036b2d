// A foreign-file reader over arbitrary bytes: the input is written as a
// file, opened without feedback and, when valid, read whole in 64 x 64
// tiles of pixel type 1.  Images are capped at 64 million pixels, so a
// header claiming more is refused before anything is allocated; a valid
// file must deliver exactly its tile count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "fuzz/fuzz_files.h"
#include "kernels/otype.h"
#include "platform/imaging_library.h"

template <class FILE_CLASS>
int fuzzForeignReader(const char *name, const uint8_t *data, size_t size)
{
    setImagingPixelLimit(uint64_t(1) << 26);
    resetErrorState();
    static const std::string path = processFilePath(name);
    if (!writeFileBytes(path, data, size))
        std::abort();
    TY_PATH where(path.c_str());
    FILE_CLASS file(&where);
    Boolean valid = FALSE;
    file.open(FALSE, &valid);
    if (valid && !errorPending()) {
        file.setPixelType(OTYPE_RGBA);
        int32_t columns = 0, rows = 0;
        file.setTileSize(64, 64, &columns, &rows);
        std::vector<char> tile(64 * 64 * 4);
        Boolean last = FALSE;
        int32_t read = 0;
        file.viewFirst(tile.data(), &last);
        for (read = 1; !errorPending() && !last; ++read)
            file.viewNext(tile.data(), &last);
        if (!errorPending() && read != file.viewTileCount())
            std::abort();
    }
    resetErrorState();
    file.close();
    resetErrorState();
    return 0;
}
