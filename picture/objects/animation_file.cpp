/*
 * Keeps an animation as a persistent object file and answers questions about the timing of its key
 * frames. The constructor sets up the id pool and the raster manager, and acquire picks the
 * container's subfile before the base class takes over. Both queries read the same snapshot list,
 * whose last member is a closing record and not a key frame, so their results differ by one once
 * there are two key frames.
 */
#include "picture/objects/animation_file.h"

#include <memory>
#include <new>

#include "foundation/error_slots.h"
#include "foundation/op_raster_mgr.h"
#include "foundation/pers_linked_list.h"
#include "foundation/sm_file.h"
#include "foundation/v787_file.h"
#include "picture/objects/snapshot.h"
#include "picture/objects/picture_root.h"

namespace {

const char W_ANIMATION_FILE[] = "ANIMATION_FILE::ANIMATION_FILE( TY_PATH * )";

} // namespace

ANIMATION_FILE::ANIMATION_FILE(const TY_PATH *path) : PERS_OBJECT_FILE(path)
{
    CALL_GUARD guard;
    if (errorPending())
        return;
    // Slot i holds id i + 1, so the ids start at 1 and 0 is never in the pool.
    for (int32_t i = 0; i < ANIMATION_FILE_ID_POOL; ++i)
        idPoolEntries[i] = i + 1;
    setIdPool(ANIMATION_FILE_ID_POOL, idPoolEntries);
    opRasterMgr = new (std::nothrow) OP_RASTER_MGR(nullptr, this);
    if (opRasterMgr == nullptr)
        reportOutOfMemory(W_ANIMATION_FILE);
}

ANIMATION_FILE::~ANIMATION_FILE()
{
    // The objects go before the manager they may name.
    unloadObjects();
    delete opRasterMgr;
}

void ANIMATION_FILE::acquire(Boolean read_only)
{
    CALL_GUARD guard;
    if (SM_FILE *entities = viewStore())
        if (V787_FILE *container = entities->viewContainer())
            container->setFileId(PICTURE_STORE_SUBFILE);
    PERS_OBJECT_FILE::acquire(read_only);
}

int32_t ANIMATION_FILE::viewKeyFrameCount()
{
    CALL_GUARD guard;
    PERS_LINKED_LIST *list = nullptr;
    viewSnapshotList(&list);
    if (errorPending() || list == nullptr)
        return 0;
    const int32_t members = list->viewCount();
    // An empty list gives 0 rather than -1.
    return members > 0 ? members - 1 : 0;
}

void ANIMATION_FILE::viewInterFrameNums(int32_t **values_ptr, int32_t *count_ptr)
{
    CALL_GUARD guard;
    PERS_LINKED_LIST *list = nullptr;
    viewSnapshotList(&list);
    if (errorPending())
        return;
    const int32_t members = list != nullptr ? list->viewCount() : 0;
    // Values belong to the gaps between key frames: 5 members are 4 key frames plus the closing
    // record, which gives 3 values.
    const int32_t count = members > 2 ? members - 2 : 0;
    // At least one element is allocated, so success hands back a real array even when the count is
    // 0.
    std::unique_ptr<int32_t[]> values(new (std::nothrow) int32_t[size_t(count > 0 ? count : 1)]);
    if (values == nullptr) {
        reportOutOfMemory("ANIMATION_FILE::viewInterFrameNums( long **, long * )");
        return;
    }
    // The walk stops before the last key frame and the closing record.
    PERS_OBJECT *member = nullptr;
    Boolean found = FALSE;
    int32_t read = 0;
    for (list != nullptr && count > 0 ? list->viewFirst(&member, &found) : void(); found && read < count;
         list->viewNext(&member, &found)) {
        if (errorPending())
            return;
        auto *record = dynamic_cast<SNAPSHOT_REC *>(member);
        if (record == nullptr) {
            reportInvalidInvocation("ANIMATION_FILE::viewInterFrameNums( long **, long * )");
            return;
        }
        char name[SNAPSHOT_NAME_SIZE];
        record->viewName(name);
        int32_t value = 0;
        viewStore()->viewCkptValue(name, &value);
        if (errorPending())
            return;
        // The stored marker for an unset count is replaced here, so callers get the default
        // instead.
        values[read++] = value == ANIMATION_UNSET_FRAME_COUNT ? ANIMATION_DEFAULT_FRAME_COUNT : value;
    }
    // The outputs are written only on success; the caller then owns the array and must free it
    // with delete[].
    if (errorPending())
        return;
    *values_ptr = values.release();
    *count_ptr = count;
}
