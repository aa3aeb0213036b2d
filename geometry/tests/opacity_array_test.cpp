// The stroke opacities: the list a stroke grows, the fixed array made from
// it, and the stored array refused when its counts do not hold together.
#include <gtest/gtest.h>

#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/tests/mem_pers_file.h"
#include "geometry/float_point.h"
#include "geometry/opacity_array.h"

namespace {

class OpacityArray : public ::testing::Test {
protected:
    void SetUp() override { resetErrorState(); }
    void TearDown() override { resetErrorState(); }
};

TEST_F(OpacityArray, ArrayFromListAndCopyStartWithNothingAppended)
{
    OPACITY_LIST list;
    for (int i = 0; i < 3; ++i) {
        FLOAT_POINT sample(float(i), 2.0f);
        sample.tag = 255;
        list._addAtEnd(sample);
    }
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(list.viewCount(), 3u);
    OPACITY_ARRAY array(&list, OPACITY_ARRAY::newArgs());
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(array.viewCapacity(), 3);
    EXPECT_EQ(array.viewUsedCount(), 0);
    for (int32_t i = 0; i < 3; ++i) {
        int16_t v = 0;
        array.viewValue(v, i);
        EXPECT_EQ(v, 255) << i;
    }
    // A copy of an array with appended values starts at 0 again.
    Boolean appended = FALSE;
    array.appendValue(7, appended);
    array.setValue(-3, 2);
    OPACITY_ARRAY copy(&array, OPACITY_ARRAY::newArgs());
    EXPECT_EQ(copy.viewCapacity(), 3);
    EXPECT_EQ(copy.viewUsedCount(), 0);
    int16_t *address = nullptr;
    copy.viewValueAddress(&address, 2);
    EXPECT_EQ(*address, -3);
    copy.viewValueAddress(&address, 0);
    EXPECT_EQ(*address, 7);
}

TEST_F(OpacityArray, AppendStopsAtTheCapacity)
{
    OPACITY_ARRAY array(2, OPACITY_ARRAY::newArgs());
    Boolean appended = FALSE;
    array.appendValue(10, appended);
    EXPECT_TRUE(appended);
    array.appendValue(20, appended);
    EXPECT_TRUE(appended);
    array.appendValue(30, appended);
    EXPECT_FALSE(appended);
    EXPECT_EQ(array.viewUsedCount(), 2);
    int16_t a = 0, b = 0;
    array.viewValue(a, 0);
    array.viewValue(b, 1);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 20);
}

// Stored arrays: what was written reads back; counts that disagree with
// the record (a capacity beyond its values, a used count outside it) are
// refused rather than read past the values.
TEST_F(OpacityArray, StoredArraysAreCheckedBeforeUse)
{
    const struct {
        const char *name;
        size_t offset; // buffer offset of the field changed
        int32_t value;
        bool refused;
    } cases[] = {
        {"as written", 0, 0, false},
        {"capacity beyond its values", 8, 9, true},
        {"capacity below its values", 8, 1, true},
        {"negative used count", 4, -1, true},
        {"used count past the capacity", 4, 4, true},
        {"used count at the capacity", 4, 3, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        resetErrorState();
        MEM_PERS_FILE file;
        OPACITY_ARRAY *array = new OPACITY_ARRAY(3, OPACITY_ARRAY::newArgs());
        array->setValue(100, 0);
        array->setValue(200, 2);
        file.storeObject(array);
        const int32_t id = array->viewObjectId();
        file.unloadObjects();
        if (c.offset != 0)
            putInt32(file.entities[id].data.data(), c.offset - 4, c.value);
        PERS_OBJECT *loaded = nullptr;
        file.viewObject(id, &loaded);
        if (c.refused) {
            EXPECT_TRUE(errorPending());
            EXPECT_EQ(errorCode[errorLevel], ERR_DAMAGED_OBJECT);
            continue;
        }
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        OPACITY_ARRAY *back = dynamic_cast<OPACITY_ARRAY *>(loaded);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->viewCapacity(), 3);
        int16_t v = 0;
        back->viewValue(v, 2);
        EXPECT_EQ(v, 200);
    }
}

} // namespace
