// Helpers of the stored-shape tests: a layout table that knew older sizes
// of some levels, and stored point and word arrays to refer to.
#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/pers_object_table.h"
#include "foundation/persd_array.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/float_point_array.h"

// Installs a layout table giving each (type, body bytes, reference slots).
inline bool installLayoutTable(MEM_PERS_FILE &file, const std::vector<std::tuple<int32_t, int32_t, int32_t>> &levels)
{
    PERS_OBJECT_TABLE *table = new PERS_OBJECT_TABLE(PERS_OBJECT_TABLE::newArgs());
    for (const auto &[type, bytes, refs] : levels) {
        putU16(table->viewBody(), 6 + 2 * size_t(type - 1), uint16_t(bytes));
        table->viewBody()[658 + type - 1] = uint8_t(refs);
    }
    file.storeObject(table);
    const int32_t id = table->viewObjectId();
    file.unloadObjects();
    PERS_OBJECT *object = nullptr;
    file.viewObject(id, &object);
    return file.viewLayoutTable() != nullptr;
}

inline int32_t storePointArray(MEM_PERS_FILE &file, const std::vector<FLOAT_POINT> &points)
{
    FLOAT_POINT_ARRAY *array = new FLOAT_POINT_ARRAY(points.data(), int32_t(points.size()), FLOAT_POINT_ARRAY::newArgs());
    file.storeObject(array);
    return array->viewObjectId();
}

inline int32_t storeWordArray(MEM_PERS_FILE &file, const std::vector<uint32_t> &words)
{
    PERSD_ARRAY *array = new PERSD_ARRAY(4, int32_t(words.size()), PERSD_ARRAY::newArgs());
    for (size_t i = 0; i < words.size(); ++i) putU32(array->viewData(), 4 * i, words[i]);
    file.storeObject(array);
    return array->viewObjectId();
}
