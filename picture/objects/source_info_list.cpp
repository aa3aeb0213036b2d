/*
 * Builds heap records of old and new source boxes and numbers, and frees those still listed when
 * the list goes.
 */
#include "picture/objects/source_info_list.h"

#include <new>

#include "foundation/error_slots.h"

SOURCE_INFO_LIST::~SOURCE_INFO_LIST()
{
    CALL_GUARD guard;
    NESTED_LEVEL cleanup;
    LL_Member member = nullptr;
    Boolean found = FALSE;
    // Only the records are freed in the walk; removeAll then drops the entries that pointed at
    // them.
    for (LINKED_LIST::viewFirst(&member, &found); found; LINKED_LIST::viewNext(&member, &found))
        delete static_cast<SOURCE_INFO *>(member);
    removeAll();
}

// Right comes before bottom: (0, 5, 20, 10, 3) gives {0, 5, 20, 10} as both boxes and 3 as both
// numbers.
SOURCE_INFO *SOURCE_INFO_LIST::makeRecord(float top, float left, float right, float bottom, int16_t source_number)
{
    SOURCE_INFO *record = new (std::nothrow) SOURCE_INFO;
    if (record == nullptr) {
        reportOutOfMemory("SOURCE_INFO_LIST::makeRecord( )");
        return nullptr;
    }
    *record = SOURCE_INFO{1.0f, 1.0f, 0.0f, 0.0f, {top, left, right, bottom}, {top, left, right, bottom},
                          source_number, source_number, -1, -1};
    return record;
}

void SOURCE_INFO_LIST::addBefore(float top, float left, float right, float bottom, int16_t source_number)
{
    CALL_GUARD guard;
    SOURCE_INFO *record = makeRecord(top, left, right, bottom, source_number);
    if (record != nullptr)
        LINKED_LIST::addBefore(record);
}

void SOURCE_INFO_LIST::addAtEnd(float top, float left, float right, float bottom, int16_t source_number)
{
    CALL_GUARD guard;
    SOURCE_INFO *record = makeRecord(top, left, right, bottom, source_number);
    if (record != nullptr)
        LINKED_LIST::addAtEnd(record);
}

// Must run before destruction when the records belong to a caller's array, since the destructor
// would delete them.
void SOURCE_INFO_LIST::forgetAll() { removeAll(); }
