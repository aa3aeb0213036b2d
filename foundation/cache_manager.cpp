#include "foundation/cache_manager.h"

#include <new>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/page_pool.h"

namespace {
const char WHERE_CONSTRUCTOR[] = "CACHE_MANAGER::CACHE_MANAGER()";
constexpr int32_t POOL_BUDGET = 5000000;
constexpr int32_t MIN_UNDO_LEVELS = 1;
constexpr int32_t MAX_UNDO_LEVELS = 25;
}

CACHE_MANAGER::CACHE_MANAGER()
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    if (SESSION::current() == nullptr) {
        reportError(-19800, "session is not initialized", WHERE_CONSTRUCTOR);
        return;
    }
    // The session keeps 1 to 25 undo steps; a count outside that would
    // give caches too few level lists to open a step.
    defaultLevels = SESSION::undoLevelCount;
    if (defaultLevels < MIN_UNDO_LEVELS)
        defaultLevels = MIN_UNDO_LEVELS;
    if (defaultLevels > MAX_UNDO_LEVELS)
        defaultLevels = MAX_UNDO_LEVELS;
    pool = new (std::nothrow) PAGE_POOL(this, POOL_BUDGET);
    if (pool == nullptr)
        reportOutOfMemory(WHERE_CONSTRUCTOR);
}

CACHE_MANAGER::~CACHE_MANAGER()
{
    CALL_GUARD guard;
    delete pool;
}
