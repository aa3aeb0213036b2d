/*
 * Inserts seeds into a sorted list by walking it from the front until a member is equal or larger.
 * An equal one ends the call with the flag FALSE.
 */
#include "foundation/seed_list.h"

#include "foundation/error_slots.h"

namespace {

// Negative when a orders before b, 0 when the three low values are equal.
int32_t compareLows(const SEED_RECORD *a, const SEED_RECORD *b)
{
    for (int i = 0; i < 3; ++i) {
        // Widened before subtracting: 32767 - (-32768) = 65535 does not fit 16 bits.
        if (a->channel[i].low != b->channel[i].low)
            return int32_t(a->channel[i].low) - int32_t(b->channel[i].low);
    }
    return 0;
}

} // namespace

void SEED_LIST::addInOrder(SEED_RECORD *seed, Boolean *is_added)
{
    CALL_GUARD guard;
    *is_added = FALSE;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    for (viewFirst(&member, &found); found; viewNext(&member, &found)) {
        int32_t order = compareLows(seed, static_cast<SEED_RECORD *>(member));
        if (order == 0)
            return;
        // The walk has stopped at the first larger member, and addBefore relies on that position.
        if (order < 0) {
            addBefore(seed);
            if (errorPending())
                return;
            *is_added = TRUE;
            return;
        }
    }
    addAtEnd(seed);
    if (errorPending())
        return;
    *is_added = TRUE;
}
