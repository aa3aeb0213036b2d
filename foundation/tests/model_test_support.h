// Shared by the model-based random tests: their seeds and sizes from the
// environment, the pick of a weighted operation, and the report of a
// failing run.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <string>

#include "foundation/tests/sanitized_share.h"

// The suite's short runs take a share of their length in sanitized builds,
// to keep the same few seconds there.
constexpr int64_t MODEL_RUN_SHARE = SANITIZED_SHARE;

// A number from the environment, or the fallback when it is not set.
inline int64_t modelEnvNumber(const std::string &name, int64_t fallback)
{
    const char *text = std::getenv(name.c_str());
    return text != nullptr && *text != '\0' ? std::strtoll(text, nullptr, 10) : fallback;
}

// The entry of a table of operations with weights that a draw in
// [0, total weight) falls on.
template <class OP, size_t N> int modelTotalWeight(const OP (&ops)[N])
{
    int total = 0;
    for (const OP &op : ops)
        total += op.weight;
    return total;
}

template <class OP, size_t N> const OP *modelPick(const OP (&ops)[N], int draw)
{
    const OP *op = ops;
    while (draw >= op->weight)
        draw -= (op++)->weight;
    return op;
}

// Runs a test's random runs: one seed given by <PREFIX>_SEED, or
// <PREFIX>_RUNS ones, each <PREFIX>_STEPS operations long, from
// `firstSeed` on (a fixed default seed when it is 0, so a run repeats).  `run` returns false with
// `failure` set; the test then fails with the seed to replay and the last
// operations.  `finish` ends each run that passed.
constexpr uint64_t MODEL_DEFAULT_SEED = uint64_t(20261213) << 20;

inline void runModelSeeds(const std::string &prefix, int64_t defaultRuns, int32_t defaultSteps,
                          const std::function<bool(uint64_t, int32_t)> &run, const std::string &failure,
                          const std::deque<std::string> &recent, const std::function<void()> &finish,
                          uint64_t firstSeed = 0)
{
    int64_t fixed = modelEnvNumber(prefix + "_SEED", -1);
    uint64_t first = fixed >= 0     ? uint64_t(fixed)
                     : firstSeed != 0 ? firstSeed
                                      : MODEL_DEFAULT_SEED;
    int64_t runs = fixed >= 0 ? 1 : modelEnvNumber(prefix + "_RUNS", (defaultRuns + MODEL_RUN_SHARE - 1) / MODEL_RUN_SHARE);
    int32_t steps = int32_t(modelEnvNumber(prefix + "_STEPS", defaultSteps));
    for (int64_t r = 0; r < runs; ++r) {
        uint64_t seed = first + uint64_t(r);
        if (!run(seed, steps)) {
            std::string trail;
            for (const std::string &op : recent)
                trail += "\n  " + op;
            FAIL() << prefix << "_SEED=" << seed << " " << prefix << "_STEPS=" << steps << ": " << failure
                   << "\nlast operations:" << trail;
        }
        finish();
    }
}
