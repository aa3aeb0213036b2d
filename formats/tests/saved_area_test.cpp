// The area a save writes: the whole store without a selection or with the
// whole-picture flag; else the selection's box united with the selected
// items' box, clipped to the store; nothing under the selection refused.
#include <gtest/gtest.h>

#include "formats/store_bands.h"
#include "formats/tests/format_test_support.h"

namespace {

TEST(SavedArea, SelectionAndItemsAreUnitedAndClipped)
{
    const BBOX store(0, 0, 99, 49);  // top, left, right, bottom
    struct CASE {
        const char *name;
        int32_t mode;
        FLOAT_BBOX selection;
        BBOX items;
        BBOX want;
    } cases[] = {
        {"no selection", 0, FLOAT_BBOX(5, 5, 10, 10), BBOX(), store},
        {"selection only, fractions truncated", 2, FLOAT_BBOX(5.7f, 6.2f, 20.9f, 30.5f), BBOX(), BBOX(5, 6, 20, 30)},
        {"items only", 3, FLOAT_BBOX(), BBOX(1, 2, 3, 4), BBOX(1, 2, 3, 4)},
        {"both united", 3, FLOAT_BBOX(10, 10, 20, 20), BBOX(30, 5, 15, 40), BBOX(10, 5, 20, 40)},
        {"clipped to the store", 2, FLOAT_BBOX(-10, -5, 200, 30), BBOX(), BBOX(0, 0, 99, 30)},
        {"outside the store", 2, FLOAT_BBOX(60, 0, 10, 70), BBOX(), BBOX(60, 0, 10, 49)},
    };
    for (const CASE &c : cases) {
        SCOPED_TRACE(c.name);
        const BBOX got = selectionSaveArea(store, c.mode, c.selection, c.items);
        EXPECT_EQ(got, c.want);
    }
    EXPECT_TRUE(selectionSaveArea(store, 2, FLOAT_BBOX(60, 0, 10, 70), BBOX()).isEmpty());
}

class SavedAreaOfStore : public ForeignFileTest {};

// Without a current editor the whole store is saved, flag or not.
TEST_F(SavedAreaOfStore, WithoutAnEditorTheWholeStore)
{
    PIX_STORE *store = memoryStore(30, 20, OTYPE_RGBA, 0, 0);
    for (Boolean whole : {FALSE, TRUE}) EXPECT_EQ(savedArea(store, whole), BBOX(0, 0, 29, 19));
}

}  // namespace
