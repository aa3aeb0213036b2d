// What the effect-operation tests share: a layout table that makes a
// memory file read its objects as an older program stored them.
#pragma once

#include <array>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"
#include "picture/op_bases/bred_op.h"
#include "foundation/tests/numbered_pers_file.h"
#include "foundation/ty_path.h"
#include "platform/file_system.h"
#include "platform/tests/temp_dir.h"

// Stores the operation (with its parts) and unloads it; its object id.
inline int32_t storedAndUnloaded(MEM_PERS_FILE &file, BRED_OP *op)
{
    op->storeTree(&file);
    const int32_t id = op->viewObjectId();
    file.unloadObjects();
    return id;
}

// A layout table with the built-in sizes but for the listed body bytes
// and reference slots.
inline void useLayout(MEM_PERS_FILE &file, std::initializer_list<std::array<int32_t, 3>> changed)
{
    std::vector<unsigned char> t(984, 0);
    putU16(t.data(), 0, uint16_t(PERS_TYPE_COUNT));
    for (int32_t i = 1; i <= PERS_TYPE_COUNT; ++i) {
        const PERS_TYPE_INFO *info = viewPersTypeInfo(i);
        int32_t body = info->bodyBytes, slots = info->refSlots;
        for (const auto &c : changed)
            if (c[0] == i) {
                body = c[1];
                slots = c[2];
            }
        putU16(t.data(), size_t(2 * i), uint16_t(body));
        t[size_t(2 + 2 * PERS_TYPE_COUNT + i - 1)] = uint8_t(slots);
    }
    putU16(t.data(), 980, PERS_LAYOUT_MAJOR_VERSION);
    putU16(t.data(), 982, PERS_LAYOUT_MINOR_VERSION);
    PERS_OBJECT *table = nullptr;
    file.viewObject(file.putEntity(PERS_OBJECT_TABLE_TYPE, t, {}), &table);
    ASSERT_FALSE(errorPending());
}


// Two key-frame files in the temporary folder, one holding `first` and
// the other `second` (which get the same object id), committed; `use`
// sees both; then both are released and removed.
template <class USE>
void inKeyFrameFiles(TEMP_DIR &temp, PERS_OBJECT *first, PERS_OBJECT *second, USE use)
{
    TY_PATH from_path(temp.path("from.pof").c_str()), to_path(temp.path("to.pof").c_str());
    NUMBERED_PERS_FILE from(&from_path), to(&to_path);
    from.create(0);
    to.create(0);
    from.addObject(first);
    to.addObject(second);
    from.commit();
    to.commit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(first->viewObjectId(), second->viewObjectId());
    use(from, to);
    from.release(FALSE);
    to.release(FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    deleteFile(temp.path("from.pof").c_str());
    deleteFile(temp.path("to.pof").c_str());
}
