// Compositing 128 x 128 RGBA tiles through the block routines: over, over
// with opacity and mask-in, each as one block call per tile.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kernels/routine_matrices.h"

namespace {

constexpr int TILE = 128;
constexpr int ROW_BYTES = TILE * 4;

// A tile of premultiplied pixels (alpha, red, green, blue).
std::vector<uint8_t> makeTile(uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> t(size_t(TILE) * ROW_BYTES);
    for (size_t i = 0; i < t.size(); i += 4) {
        const uint8_t a = uint8_t(gen() % 256);
        t[i] = a;
        for (int k = 1; k < 4; ++k) t[i + k] = a ? uint8_t(gen() % (a + 1u)) : 0;
    }
    return t;
}

void compositeTile(benchmark::State &state, int op, int32_t opacity)
{
    const std::vector<uint8_t> src = makeTile(1);
    std::vector<uint8_t> dst = makeTile(2);
    const BlockRoutine routine = blockRoutines[OTYPE_RGBA][OTYPE_RGBA][op];
    for (auto _ : state) {
        routine(src.data(), dst.data(), opacity, src.data(), TILE, TILE, ROW_BYTES, 4, ROW_BYTES, 4, 4, 0);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * TILE * TILE);
}

void BM_Over(benchmark::State &state) { compositeTile(state, OP_COMPOSITE, 255); }
void BM_OverWithOpacity(benchmark::State &state) { compositeTile(state, OP_COMPOSITE_WITH_OPACITY, 128); }
void BM_MaskIn(benchmark::State &state) { compositeTile(state, OP_MASK_IN, 255); }

BENCHMARK(BM_Over);
BENCHMARK(BM_OverWithOpacity);
BENCHMARK(BM_MaskIn);

}  // namespace
