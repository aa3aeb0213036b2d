// Failure injection over the memory test store: an operation is run with
// the store failing its first, second, ... page operation until it gets
// through, and every attempt must give back each page it took.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/error_slots.h"
#include "pixels/tests/memory_test_store.h"

// Runs `attempt` with `store` failing its n-th page operation, n = 0, 1, ...
// until the attempt succeeds.  After each attempt the store holds no page;
// after a failure the error must be the first one (level 0), and
// `afterFailure` runs while it is still pending.  Answers the number of
// failed attempts.
inline int32_t failEachPageOperation(MEMORY_TEST_STORE *store, const std::function<void()> &attempt,
                                     const std::function<void()> &afterFailure = {}, int32_t most = 400)
{
    for (int32_t failAt = 0; failAt < most; ++failAt) {
        SCOPED_TRACE("failing at page operation " + std::to_string(failAt));
        store->failPageOpAfter = failAt;
        attempt();
        store->failPageOpAfter = -1;
        EXPECT_EQ(store->heldPages(), 0);
        if (!errorPending()) return failAt;
        EXPECT_EQ(errorLevel, 0);
        if (afterFailure) afterFailure();
        resetErrorState();
    }
    ADD_FAILURE() << "still failing after " << most << " page operations";
    return most;
}
