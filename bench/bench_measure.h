// What the benchmarks share around their measurements: a timed call, the
// median of rounds, the load average printed with every figure, the end on
// a pending library error, and a photograph-like picture to work on.
#pragma once

#include "foundation/error_slots.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

inline double secondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Ends the benchmark with the library's error, naming the step.
inline void failIfPending(const char *step)
{
    if (errorPending()) {
        std::fprintf(stderr, "%s: %s: %s\n", step, errorWhere[errorLevel], errorMessage[errorLevel]);
        std::exit(2);
    }
}

// The load average as the system reports it.
inline std::string load()
{
    std::ifstream in("/proc/loadavg");
    std::string text;
    std::getline(in, text);
    return text;
}

// A side × side photograph-like picture: smooth gradients with noise,
// 8-bit ARGB, opacity first.
inline std::vector<uint8_t> photographLike(uint32_t side)
{
    std::vector<uint8_t> argb(std::size_t(side) * side * 4);
    uint32_t seed = 12345;
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = int((seed >> 24) & 15) - 8;
            uint8_t *p = argb.data() + (std::size_t(y) * side + x) * 4;
            p[0] = 255;
            p[1] = uint8_t(std::clamp(int(x * 255 / side) + noise, 0, 255));
            p[2] = uint8_t(std::clamp(int(y * 255 / side) - noise, 0, 255));
            p[3] = uint8_t(std::clamp(int(128 + 100 * std::sin(double(x + y) / 300.0)) + noise, 0, 255));
        }
    return argb;
}
