/*
 * Draws numbers from one shared congruential sequence whose output is shuffled through a table.
 * setSeed fills the table; next uses the previous output to pick a slot, returns what it holds and
 * puts the fresh value there. runtimeSrand and runtimeRand run on a separate state.
 */
#include "foundation/random_generator.h"

#include <cstring>

#include "foundation/error_slots.h"

namespace {

constexpr int32_t MULTIPLIER = 16807;
constexpr int32_t MODULUS = 2147483647;
constexpr int32_t QUOTIENT = 127773;   // MODULUS / MULTIPLIER
constexpr int32_t REMAINDER = 2836;    // MODULUS % MULTIPLIER
// This is 1 + 67108863 = 67108864, so the largest output, 2147483646, still gives slot 31.
constexpr int32_t TABLE_DIVISOR = 1 + (MODULUS - 1) / RANDOM_GENERATOR::TABLE_SIZE;
constexpr int32_t WARM_UP = 8;

int32_t shuffleTable[RANDOM_GENERATOR::TABLE_SIZE];
int32_t current;
int32_t lastOutput;

uint32_t runtimeState = 1;

// current * 16807 mod (2^31 - 1) without overflow (Schrage's method).
void congruentialStep()
{
    // For current = 127773, q is 1 and the result is 0 - 2836, which the added modulus turns into
    // 2147480811.
    int32_t q = current / QUOTIENT;
    current = MULTIPLIER * (current - q * QUOTIENT) - REMAINDER * q;
    if (current < 0)
        current += MODULUS;
}

} // namespace

void RANDOM_GENERATOR::setSeed(int32_t s)
{
    CALL_GUARD guard;
    seed = s;
    // 2^31 - 1 is 0 modulo the modulus, from which the sequence never moves.
    current = (s == MODULUS) ? 1 : s;
    // A lastOutput of 0 means that the table was never filled.
    if (s > 0 && lastOutput != 0)
        return;
    // -s overflows for the most negative seed; it counts as "below 1".
    current = (s < 0 && s != INT32_MIN && -s >= 1) ? -s : 1;
    // The first 8 values, j = 39 to 32, are dropped.
    for (int32_t j = TABLE_SIZE + WARM_UP - 1; j >= 0; --j) {
        congruentialStep();
        if (j < TABLE_SIZE)
            shuffleTable[j] = current;
    }
    lastOutput = shuffleTable[0];
}

int32_t RANDOM_GENERATOR::next()
{
    CALL_GUARD guard;
    congruentialStep();
    int32_t j = lastOutput / TABLE_DIVISOR;
    lastOutput = shuffleTable[j];
    shuffleTable[j] = current;
    return lastOutput;
}

void RANDOM_GENERATOR::resetSharedState()
{
    std::memset(shuffleTable, 0, sizeof shuffleTable);
    current = 0;
    lastOutput = 0;
}

void runtimeSrand(uint32_t seed) { runtimeState = seed; }

int32_t runtimeRand() { return runtimeRandStep(&runtimeState); }
