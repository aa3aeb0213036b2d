#include "editor/session.h"

#include "foundation/error_slots.h"

SESSION *SESSION::theSession = nullptr;
int32_t SESSION::undoLevelCount = 1;

SESSION::SESSION()
{
    CALL_GUARD guard;
    theSession = this;
}

SESSION::~SESSION()
{
    CALL_GUARD guard;
    if (theSession == this)
        theSession = nullptr;
}

// Progress display is not wired to a host yet: the calls are quiet no-ops.
void SESSION::beginProgressStep() {}
void SESSION::reportProgressCount(int32_t, int32_t) {}
void SESSION::reportProgress(float) {}
void SESSION::endProgressStep() {}
void SESSION::updateBeachBall() {}
