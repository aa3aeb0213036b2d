// A layout table for tests of older stored layouts: the built-in sizes of
// every type but for the listed types' body bytes (and, with
// useLayoutSizes, reference slots), loaded into the file as its layout
// table.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_object_table.h"
#include "foundation/pers_types.h"
#include "foundation/tests/mem_pers_file.h"

// A type's sizes in such a table: body bytes and reference slots.
struct LAYOUT_SIZES {
    int32_t type;
    int32_t bodyBytes;
    int32_t refSlots;
};

inline void useLayoutSizes(MEM_PERS_FILE &file, const std::vector<LAYOUT_SIZES> &sizes)
{
    std::vector<unsigned char> t(984, 0);
    putU16(t.data(), 0, uint16_t(PERS_TYPE_COUNT));
    for (int32_t i = 1; i <= PERS_TYPE_COUNT; ++i) {
        const PERS_TYPE_INFO *info = viewPersTypeInfo(i);
        int32_t body = info->bodyBytes;
        int32_t slots = info->refSlots;
        for (const auto &s : sizes)
            if (s.type == i) {
                body = s.bodyBytes;
                slots = s.refSlots;
            }
        putU16(t.data(), size_t(2 * i), uint16_t(body));
        t[size_t(2 + 2 * PERS_TYPE_COUNT + i - 1)] = uint8_t(slots);
    }
    putU16(t.data(), 980, PERS_LAYOUT_MAJOR_VERSION);
    putU16(t.data(), 982, PERS_LAYOUT_MINOR_VERSION);
    PERS_OBJECT *table = nullptr;
    file.viewObject(file.putEntity(PERS_OBJECT_TABLE_TYPE, t, {}), &table);
    ASSERT_FALSE(errorPending());
    ASSERT_NE(file.viewLayoutTable(), nullptr);
}

inline void useLayoutBodies(MEM_PERS_FILE &file, std::initializer_list<std::pair<int32_t, int32_t>> bodies)
{
    std::vector<LAYOUT_SIZES> sizes;
    for (const auto &b : bodies)
        sizes.push_back({b.first, b.second, viewPersTypeInfo(b.first)->refSlots});
    useLayoutSizes(file, sizes);
}
