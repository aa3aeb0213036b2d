// What the format comparisons share: timing one job, the median of the
// per-round ratios, stopping on a pending error, and reading a foreign file
// whole in 128 x 128 tiles of pixel type 1 (as a store made from it reads
// them).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "formats/foreign_raster_file.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"

inline double benchSeconds(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

inline double benchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

inline void benchFail(const char *step)
{
    if (!errorPending()) return;
    std::fprintf(stderr, "%s: %s\n", step, errorMessage[errorLevel]);
    std::exit(1);
}

inline void benchReadTiles(FOREIGN_RASTER_FILE &file)
{
    Boolean valid = FALSE;
    file.validate(&valid);
    file.setPixelType(OTYPE_RGBA);
    int32_t columns = 0, rows = 0;
    file.setTileSize(128, 128, &columns, &rows);
    std::vector<char> tile(128 * 128 * 4);
    Boolean last = FALSE;
    file.viewFirst(tile.data(), &last);
    while (!errorPending() && !last) file.viewNext(tile.data(), &last);
    benchFail("read tiles");
    file.close();
}

// The comparisons' source picture: a smooth gradient with fine detail, as
// RGB bytes and as a type-1 store of the same pixels.
inline std::unique_ptr<PIX_STORE> benchSource(uint32_t w, uint32_t h, std::vector<uint8_t> *rgb)
{
    rgb->assign(size_t(w) * h * 3, 0);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t *p = rgb->data() + (size_t(y) * w + x) * 3;
            p[0] = uint8_t(x * 255 / w);
            p[1] = uint8_t(y * 255 / h);
            p[2] = uint8_t((x ^ y) & 0xFF);
        }
    std::unique_ptr<PIX_STORE> store(new SIMPLE_RASTER(nullptr));
    store->createWithBackground(w, h, OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 0);
    std::vector<char> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        pixels[4 * i] = char(255);
        for (int c = 0; c < 3; ++c) pixels[4 * i + 1 + size_t(c)] = char((*rgb)[3 * i + size_t(c)]);
    }
    store->setPixelBuffer(pixels.data(), BBOX(0, 0, int32_t(w) - 1, int32_t(h) - 1), PIX_STORE_REPLACE_PIXELS);
    benchFail("make the source");
    return store;
}
