// The effect random generator: the 32-bit linear congruential sequence the
// stylising effects draw from, on the effect's `randomState`.  One step
// replaces the state by state x 1664525 + 1013904223 (mod 2^32) and yields
// the new state; users reduce it with an unsigned remainder.
//
// Every run of an effect starts the sequence again from 0, the state a
// loaded or duplicated effect has, so that performing an operation and
// replaying it (also after reading its file again) give the same pixels.
#pragma once

#include <cstdint>

constexpr uint32_t EFFECT_RANDOM_MULTIPLIER = 1664525u;
constexpr uint32_t EFFECT_RANDOM_INCREMENT = 1013904223u;

inline uint32_t nextEffectRandom(uint32_t &state)
{
    state = state * EFFECT_RANDOM_MULTIPLIER + EFFECT_RANDOM_INCREMENT;
    return state;
}

// A state of its own for one position (diffuse draws one per block): a
// mix of the two coordinates, so that neither the order in which blocks
// are visited nor the tiling changes a block's draws.
inline uint32_t effectRandomSeed(int32_t x, int32_t y)
{
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ (uint32_t(y) + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}
