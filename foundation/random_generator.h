// Reproducible pseudo-random numbers.
//
// RANDOM_GENERATOR is the minimal standard multiplicative congruential
// generator (16807 modulo 2^31 - 1) with a shuffle table of 32 entries.  Its
// state is process-wide and shared by every object; an object only keeps the
// last seed it was given, which embedding classes store so that a replayed
// effect draws the same numbers.  A seed of 0 or below makes the following
// sequence a pure function of the seed.
//
// runtimeSrand / runtimeRand stand in for the C runtime's srand and rand:
// the classic 15-bit linear congruential sequence (state * 214013 + 2531011,
// bits 16 to 30), owned by the project so that stored seeds replay the same
// on every system.
#pragma once

#include <cstdint>

class RANDOM_GENERATOR {
public:
    static constexpr int32_t TABLE_SIZE = 32;

    RANDOM_GENERATOR() = default;

    // Stores the seed and restarts the shared sequence from it: -n (n >= 1)
    // starts from n, 0 from 1.  A positive seed refills the table only when
    // it was never filled, and otherwise just replaces the current value.
    void setSeed(int32_t s);
    // The next value, 1 to 2147483646; 0 for ever while never seeded.
    int32_t next();
    int32_t viewSeed() const { return seed; }

    // Back to the state at process start (for tests and start-up).
    static void resetSharedState();

private:
    int32_t seed = 0;
};

// The C runtime's generator: seeds the one process-wide sequence.
void runtimeSrand(uint32_t seed);
// The next value of that sequence, 0 to 32767.
int32_t runtimeRand();

// One step of the same sequence on a state of the caller's own.
inline int32_t runtimeRandStep(uint32_t *state)
{
    *state = *state * 214013u + 2531011u;
    return int32_t((*state >> 16) & 0x7FFFu);
}
