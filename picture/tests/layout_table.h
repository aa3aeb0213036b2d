// Gives an in-memory object file a layout table that records one type with
// a shorter body or fewer slots, as an older program wrote it, and loads
// the table so that the file's objects are upgraded through it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/byte_fields.h"
#include "foundation/pers_object_table.h"
#include "foundation/tests/mem_pers_file.h"

inline void giveOlderLayout(MEM_PERS_FILE &file, int32_t type, int32_t body_bytes, int32_t slots)
{
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    putU16(table->viewBody(), size_t(6 + 2 * (type - 1)), uint16_t(body_bytes));
    table->viewBody()[658 + type - 1] = uint8_t(slots);
    file.storeObject(table);
    const int32_t id = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    ASSERT_NE(file.viewLayoutTable(), nullptr);
}
