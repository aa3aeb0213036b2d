/*
 * Splits a destination row into fractional shares and rolls a window of rows. take() draws each
 * share from what remains until the row is full; rotate() moves the first row to the end.
 */
#include "pixels/float_row.h"

#include <cstddef>
#include <new>

#include "foundation/error_slots.h"

FLOAT_ROW::FLOAT_ROW(int32_t count_in)
{
    CALL_GUARD guard;
    int32_t wanted = count_in < 0 ? 0 : count_in;
    // A count of 0 or less still allocates one float, so a null pointer here means only that
    // allocation failed.
    values = new (std::nothrow) float[wanted == 0 ? 1 : size_t(wanted)]();
    if (values == nullptr) {
        reportOutOfMemory("FLOAT_ROW::FLOAT_ROW( long no_of_bits )");
        return;
    }
    count = wanted;
}

FLOAT_ROW::~FLOAT_ROW() { delete[] values; }

void FLOAT_ROW::take(float step, float &amount)
{
    amount = 0.0f;
    if (remaining < 0.002f)
        return;
    pieces = 1;
    // True only while remaining is still 1.0: step 2.7 gives pieces 2 and amount 2, step 0.4
    // leaves 0.6.
    if (int32_t(remaining) == 1) {
        // A fresh row: a step of one or more whole source rows fills it at
        // once and says how many rows it stood for.
        float whole = step >= 32767.0f ? 32767.0f : (step > 0.0f ? float(int32_t(step)) : 0.0f);
        if (whole != 0.0f) {
            pieces = int16_t(whole);
            amount = whole;
            taken = 1.0f;
            remaining = 0.0f;
        } else {
            amount = step;
            taken = step;
            remaining = 1.0f - step;
        }
    } else if (step <= remaining) {
        amount = step;
        taken += step;
        remaining -= step;
    } else {
        amount = remaining;
        taken = 1.0f;
        remaining = 0.0f;
    }
}

FLOAT_ROW_LIST::~FLOAT_ROW_LIST() { removeAll(); }

void FLOAT_ROW_LIST::rotate()
{
    CALL_GUARD guard;
    LL_Member member;
    Boolean found;
    viewFirst(&member, &found);
    if (!found)
        return;
    remove();
    // After a failed removal the row is not added again.
    if (errorPending())
        return;
    addAtEnd(member);
}
