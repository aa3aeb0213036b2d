// FLOAT_ROW: a row of float accumulators with a small fraction-stepping
// state; the mask scaler keeps a rotating window of them in a
// FLOAT_ROW_LIST.  Each row takes its share of one destination row at a
// time: `remaining` is what is left of the destination row, `taken` what it
// holds so far, `pieces` how many whole source rows the last step stood for.
#pragma once

#include <cstdint>

#include "foundation/linked_list.h"

class FLOAT_ROW {
public:
    // `count` values, all 0; error 1 when they cannot be allocated.
    explicit FLOAT_ROW(int32_t count);
    virtual ~FLOAT_ROW();
    FLOAT_ROW(const FLOAT_ROW &) = delete;
    FLOAT_ROW &operator=(const FLOAT_ROW &) = delete;

    // Takes up to `step` of the row: the amount taken comes back in
    // `amount` (0 once the row is full).
    void take(float step, float &amount);

    float *viewValues() const { return values; }
    int32_t viewCount() const { return count; }
    float viewRemaining() const { return remaining; }
    float viewTaken() const { return taken; }
    int16_t viewPieces() const { return pieces; }

private:
    int32_t count = 0;
    float *values = nullptr;
    float remaining = 1.0f;
    float taken = 0.0f;
    int16_t pieces = 0;
};

// The typed list of float rows; its members are not deleted with it.
class FLOAT_ROW_LIST : public LINKED_LIST {
public:
    FLOAT_ROW_LIST() = default;
    ~FLOAT_ROW_LIST() override;
    // The first row goes to the end: the oldest row becomes the newest.
    void rotate();
};
