// The colour seeds of the grow-by-colour and bucket tools: a list of seed
// records kept in order without duplicates.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"

// A seed: a low and a high value for each of three channels.
struct SEED_RANGE {
    int16_t low;
    int16_t high;
};

struct SEED_RECORD {
    SEED_RANGE channel[3];
};

// Members are SEED_RECORD pointers owned by the caller, ordered by the low
// value of channel 1, then of channel 2, then of channel 3; no two members
// have the same three low values.  The high values play no part.
class SEED_LIST : public LINKED_LIST {
public:
    SEED_LIST() = default;
    ~SEED_LIST() override = default;

    // Inserts the record at its place, or not at all when a member with the
    // same three low values exists (the first one inserted wins); the flag
    // tells which.  Errors of the list pass through.
    void addInOrder(SEED_RECORD *seed, Boolean *is_added);
};
