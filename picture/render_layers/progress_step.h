// PROGRESS_STEP: one step of the session's progress display for the span of
// a scope.  The step opens when made and closes when the scope ends, even
// with an error pending; reports while an error is pending are dropped so
// that they cannot raise another one over it.  Without a session nothing is
// shown.
#pragma once

#include <cstdint>

#include "foundation/error_slots.h"
#include "foundation/session_services.h"

struct PROGRESS_STEP {
    PROGRESS_STEP()
    {
        if (SESSION_SERVICES *session = SESSION_SERVICES::current())
            session->beginProgressStep();
    }
    ~PROGRESS_STEP()
    {
        NESTED_LEVEL cleanup;
        if (SESSION_SERVICES *session = SESSION_SERVICES::current())
            session->endProgressStep();
    }
    PROGRESS_STEP(const PROGRESS_STEP &) = delete;
    PROGRESS_STEP &operator=(const PROGRESS_STEP &) = delete;

    static void report(float fraction)
    {
        if (errorPending())
            return;
        if (SESSION_SERVICES *session = SESSION_SERVICES::current())
            session->reportProgress(fraction);
    }
    static void reportCount(int32_t done, int32_t total)
    {
        if (errorPending())
            return;
        if (SESSION_SERVICES *session = SESSION_SERVICES::current())
            session->reportProgressCount(done, total);
    }
};
