// What the format tests share: bitmaps built byte by byte, reading a
// foreign file whole into a memory store, and the outside references
// (ImageMagick, Pillow) when they are installed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "formats/foreign_raster_file.h"
#include "foundation/ty_path.h"
#include "pixels/tests/pix_store_fixtures.h"

using BYTES = std::vector<uint8_t>;

inline void putLe(BYTES &b, size_t at, uint32_t v, int n)
{
    if (b.size() < at + size_t(n)) b.resize(at + size_t(n), 0);
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// A Windows bitmap: the 54-byte headers, `colors` map entries (blue, green,
// red, 0) and then `data` at the pixel offset.
inline BYTES windowsBitmap(int32_t w, int32_t h, int bits, const BYTES &map_bgr, const BYTES &data,
                           uint32_t compression = 0, uint32_t colors_used = 0)
{
    BYTES b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    const uint32_t entries = uint32_t(map_bgr.size() / 3);
    const uint32_t offset = 54 + 4 * entries;
    putLe(b, 10, offset, 4);
    putLe(b, 14, 40, 4);
    putLe(b, 18, uint32_t(w), 4);
    putLe(b, 22, uint32_t(h), 4);
    putLe(b, 26, 1, 2);
    putLe(b, 28, uint32_t(bits), 2);
    putLe(b, 30, compression, 4);
    putLe(b, 46, colors_used, 4);
    for (uint32_t i = 0; i < entries; ++i) {
        b.push_back(map_bgr[3 * i]);
        b.push_back(map_bgr[3 * i + 1]);
        b.push_back(map_bgr[3 * i + 2]);
        b.push_back(0);
    }
    b.insert(b.end(), data.begin(), data.end());
    putLe(b, 2, uint32_t(b.size()), 4);
    return b;
}

// The pixel-store fixture with a file read whole into a new store.
class ForeignFileTest : public PixStoreTest {
protected:
    // Validates the file (expecting the file kind) and reads it into a new
    // RGBA memory store; null when the file is not valid (with the reason
    // pending, if any).
    template <class FILE_CLASS>
    PIX_STORE *readThrough(const std::string &path, Boolean *valid, uint32_t kind)
    {
        TY_PATH where(path.c_str());
        FILE_CLASS file(&where);
        Boolean ok = FALSE;
        file.validate(&ok);
        if (valid != nullptr) *valid = ok;
        if (!ok || errorPending()) return nullptr;
        EXPECT_EQ(file.viewFileKind(), kind);
        MEMORY_TEST_STORE *store = unsetStore();
        store->create(&file, OTYPE_RGBA, 255, nullptr, nullptr);
        return errorPending() ? nullptr : store;
    }
    // Validates the file and reads it into a new memory store of the pixel
    // type; null when it is not valid (with the reason pending, if any).
    template <class FILE_CLASS>
    PIX_STORE *readInto(const std::string &path, Otype type, Boolean *valid = nullptr)
    {
        TY_PATH where(path.c_str());
        FILE_CLASS file(&where);
        Boolean ok = FALSE;
        file.validate(&ok);
        if (valid != nullptr) *valid = ok;
        if (!ok || errorPending()) return nullptr;
        MEMORY_TEST_STORE *store = unsetStore();
        store->create(&file, type, 255, nullptr, nullptr);
        return errorPending() ? nullptr : store;
    }
    // The store's pixels without opacity, rows top first.
    static BYTES samplesOf(PIX_STORE *store, uint32_t w, uint32_t h)
    {
        BYTES out;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const auto p = pixelAt(store, int32_t(x), int32_t(y));
                out.insert(out.end(), p.begin() + 1, p.end());
            }
        return out;
    }
};

// The regions (with their names) a validated file of the class carries;
// none when it is not valid.
template <class FILE_CLASS>
std::vector<FOREIGN_REGION> regionsOf(const std::string &path)
{
    TY_PATH where(path.c_str());
    FILE_CLASS file(&where);
    Boolean valid = FALSE;
    file.validate(&valid);
    std::vector<FOREIGN_REGION> regions;
    if (valid) file.takeRegions(&regions);
    return regions;
}

inline std::string writeBytes(const TEMP_DIR &dir, const std::string &name, const BYTES &bytes)
{
    return dir.write(name, std::string(bytes.begin(), bytes.end()));
}

inline BYTES readBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return BYTES(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether a program of the system is there (the references are installed
// for tests only, so a machine without them skips those cases).
inline bool haveProgram(const char *command) { return std::system((std::string(command) + " >/dev/null 2>&1").c_str()) == 0; }
inline bool haveImageMagick() { return haveProgram("/usr/bin/compare -version"); }
inline bool havePillow() { return haveProgram("/usr/bin/python3 -c 'import PIL'"); }
