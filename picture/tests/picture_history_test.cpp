// A picture's undo, redo, soft commit and soft rollback move its object
// file, work store and region-mask store together; a container failing
// part-way leaves the others where they were, or the picture reports
// itself out of step.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "picture/op_bases/bred_op.h"
#include "picture/tests/history_picture.h"

namespace {

class PictureHistory : public HistoryPictureTest {
protected:
    struct STATE {
        uint64_t work;
        uint64_t mask;
        std::vector<int32_t> values;
        bool operator==(const STATE &o) const { return work == o.work && mask == o.mask && values == o.values; }
    };
    STATE state() { return STATE{checksum(*work), checksum(*mask), values()}; }

    // One editing operation as the editor runs it: a soft commit opens its
    // step, then it edits pixels and objects.
    void edit(int32_t value)
    {
        picture->softCommit();
        paint(*work, value % 4, (value * 7) % 4096, uint8_t(value));
        paint(*mask, (value + 1) % 4, (value * 3) % 4096, uint8_t(value + 1));
        addValue(value);
    }
};

TEST_F(PictureHistory, UndoRedoAndSoftRollbackRestoreEveryContainer)
{
    const STATE start = state();
    edit(11);
    const STATE one = state();
    edit(22);
    const STATE two = state();
    ASSERT_NO_PICTURE_ERROR();
    ASSERT_FALSE(one == two);

    Boolean moved = FALSE;
    picture->undo(&moved);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(moved);
    EXPECT_TRUE(state() == one);
    EXPECT_GT(picture->tilesShown, 0);
    picture->undo();
    EXPECT_TRUE(state() == start);
    picture->redo(nullptr);
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(state() == one);
    picture->redo(&moved);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(state() == two);

    // A cancelled tool: edits after the last soft commit go, all of them.
    picture->softCommit();
    paint(*work, 0, 0, 99);
    paint(*mask, 0, 0, 98);
    changeLastValue(-5);
    addValue(77);
    picture->softRollback();
    ASSERT_NO_PICTURE_ERROR();
    EXPECT_TRUE(state() == two);
}

TEST_F(PictureHistory, SelectedOperationsAreDroppedByUndoAndKeptOnceOnRequest)
{
    registerPictureTestTypes();
    TEST_OP a(TEST_OP::newArgs()), b(TEST_OP::newArgs());
    picture->selectOp(&a);
    picture->selectOp(&b);
    EXPECT_EQ(picture->viewSelectedOpCount(), 2);
    EXPECT_EQ(a.viewSelectionMark(), 1);
    picture->setKeepOpSelection(TRUE);
    picture->softCommit();
    EXPECT_EQ(picture->viewSelectedOpCount(), 2);
    picture->softCommit();
    EXPECT_EQ(picture->viewSelectedOpCount(), 0);
    EXPECT_EQ(b.viewSelectionMark(), 0);
    picture->selectOp(&a);
    picture->deselectOp(&a);
    picture->deselectOp(&a);
    EXPECT_EQ(picture->viewSelectedOpCount(), 0);
    ASSERT_NO_PICTURE_ERROR();
}

// A container failing in the middle of an undo or redo: the containers
// already moved are moved back, or the picture says it is out of step.
TEST_F(PictureHistory, AFailurePartWayLeavesTheContainersInStep)
{
    using FAIL = FAILING_RASTER::FAIL;
    struct CASE {
        const char *name;
        bool undoing;
        FAIL work_fails, mask_fails;
        int32_t code;
        bool at_two; // else out of step: nothing is promised
    };
    const CASE cases[] = {
        {"work store refuses undo: nothing moves", true, FAIL::UNDO, FAIL::NONE, -1, true},
        {"mask refuses undo: work store and objects come back", true, FAIL::NONE, FAIL::UNDO, -1, true},
        {"mask refuses redo: work store and objects come back", false, FAIL::NONE, FAIL::REDO, -2, true},
        {"mask refuses undo, work store its way back", true, FAIL::REDO, FAIL::UNDO, PICTURE::ERR_OUT_OF_STEP, false},
    };
    edit(1);
    edit(2);
    ASSERT_NO_PICTURE_ERROR();
    for (const CASE &k : cases) {
        SCOPED_TRACE(k.name);
        if (!k.undoing)
            picture->undo();
        ASSERT_NO_PICTURE_ERROR();
        const STATE before = state();
        work->fail = k.work_fails;
        mask->fail = k.mask_fails;
        if (k.undoing)
            picture->undo();
        else
            picture->redo();
        EXPECT_EQ(errorCode[errorLevel], k.code);
        resetErrorState();
        work->fail = FAIL::NONE;
        mask->fail = FAIL::NONE;
        if (k.at_two) {
            EXPECT_TRUE(state() == before);
            if (!k.undoing)
                picture->redo();
        }
        ASSERT_NO_PICTURE_ERROR();
    }
}

} // namespace
