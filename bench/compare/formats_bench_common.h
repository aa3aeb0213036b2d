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
#include <vector>

#include "formats/foreign_raster_file.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"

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
