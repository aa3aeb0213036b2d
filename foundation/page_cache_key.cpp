/*
 * Keeps a cache's identity as a time, an id and a path copy that the key owns. The filling
 * constructor and copyFrom both go through set, and isSameAs compares path contents, not pointers.
 */
#include "foundation/page_cache_key.h"

#include <new>

#include "foundation/error_slots.h"
#include "foundation/ty_path.h"

PAGE_CACHE_KEY::PAGE_CACHE_KEY() {}

PAGE_CACHE_KEY::PAGE_CACHE_KEY(int32_t time, const TY_PATH *p, int32_t id)
{
    CALL_GUARD guard;
    set(time, p, id);
}

PAGE_CACHE_KEY::~PAGE_CACHE_KEY()
{
    delete path;
}

void PAGE_CACHE_KEY::set(int32_t time, const TY_PATH *p, int32_t id)
{
    CALL_GUARD guard;
    // The copy exists before the old path is deleted, so copyFrom also works on the key itself.
    TY_PATH *copy = nullptr;
    if (p != nullptr) {
        copy = new (std::nothrow) TY_PATH(*p);
        if (copy == nullptr) {
            reportOutOfMemory("PAGE_CACHE_KEY::set( long, TY_PATH *, long )");
            return;
        }
    }
    delete path;
    path = copy;
    creationTime = time;
    fileId = id;
}

void PAGE_CACHE_KEY::copyFrom(const PAGE_CACHE_KEY *other)
{
    CALL_GUARD guard;
    set(other->creationTime, other->path, other->fileId);
}

Boolean PAGE_CACHE_KEY::isSameAs(const PAGE_CACHE_KEY *other) const
{
    if (other == nullptr || creationTime != other->creationTime || fileId != other->fileId)
        return FALSE;
    // Two keys without a path can still match; one missing path means different.
    if (path == nullptr || other->path == nullptr)
        return path == other->path ? TRUE : FALSE;
    return path->equals(other->path) ? TRUE : FALSE;
}
