// The redo operation: one level back after an undo, nothing (and no error)
// without a level to redo, never recorded, performed by browse-only
// editors too.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/bred.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/pers_linked_list.h"
#include "foundation/sm_file.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/rtop.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "pixels/color.h"
#include "tools/redo_op.h"

namespace {

// Drives undo and redo on a small picture and checks the effect by counting. Each test gets its
// own session, picture and editor; edits go straight to the picture, while undo and redo mostly
// run through the session, which works on the editor set as current. The graphic count shows which
// levels are in force, and the root's operation count shows whether a redo was itself recorded.
class RedoOp : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        registerPictureTestTypes();
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending());
        TY_PATH path(dir.path("redo.tsy").c_str());
        picture = std::make_unique<PICTURE>(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1, 1, 1);
        picture->create(32, 24, OTYPE_RGBA, 72.0f, &white);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        // Cleared first, so an error a test left pending does not carry into the closing calls
        // below.
        resetErrorState();
        // The session was given a plain pointer, so it must let go before the editor is destroyed;
        // the editor in turn goes before the picture it was built on.
        session->setCurrentBred(nullptr);
        editor.reset();
        picture->flush();
        picture->forceClose();
        picture.reset();
        session.reset();
        SessionFoldersTest::TearDown();
    }
    // One edit as the editor makes it: a soft commit opens its level.
    void edit()
    {
        // Committing before the addition gives each call its own level, so two calls can be undone
        // one at a time.
        picture->softCommit();
        RTOP *rtop = nullptr;
        picture->addRtop(&rtop);
    }
    int32_t graphicCount()
    {
        GRAPHIC_LIST *graphics = nullptr;
        picture->_viewGraphicList(&graphics);
        return graphics->viewCount();
    }
    int32_t rootOpCount()
    {
        PICTURE_ROOT *root = nullptr;
        picture->viewPictureRoot(&root);
        PERS_LINKED_LIST *ops = nullptr;
        root->viewOpList(&ops);
        // A missing list gives -1, which keeps it apart from an empty list's 0.
        return ops != nullptr ? ops->viewCount() : -1;
    }

    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
};

TEST_F(RedoOp, TransientAndNeverRecorded)
{
    REDO_OP redo;
    EXPECT_EQ(redo.viewObjectId(), -1);
    EXPECT_EQ(redo.viewKind(), 0);
    EXPECT_FALSE(redo.isEditing());
    EXPECT_FALSE(redo.recordsOnCompletion());
    EXPECT_FALSE(redo.isPictureOp());
}

TEST_F(RedoOp, NothingToRedoChangesNothing)
{
    SM_FILE *store = picture->viewStore();
    ASSERT_NE(store, nullptr);
    ASSERT_FALSE(store->canRedo());
    const int32_t graphics = graphicCount();
    REDO_OP redo;
    session->performOp(&redo);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_EQ(graphicCount(), graphics);
    // Called directly, past the session, to show that a null editor raises no error either.
    redo.performOn(nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(RedoOp, AfterAnUndoRedoesOneLevelAndRecordsNothing)
{
    SM_FILE *store = picture->viewStore();
    edit();
    edit();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    const int32_t two = graphicCount();
    UNDO_OP undo;
    session->performOp(&undo);
    session->performOp(&undo);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    const int32_t none = graphicCount();
    ASSERT_LT(none, two);
    ASSERT_TRUE(store->canRedo());
    // Counted after the undos, so the comparison in the loop covers the redos alone.
    const int32_t ops = rootOpCount();

    // Each redo brings back exactly one level, recording nothing.
    REDO_OP redo;
    int32_t expected = none;
    // The guard caps the loop at four passes should canRedo() stay true. If none is 0 and two is
    // 2, expected runs 1, 2 and the loop ends.
    for (int guard = 0; guard < 4 && store->canRedo(); ++guard) {
        session->performOp(&redo);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
        EXPECT_EQ(graphicCount(), ++expected);
        EXPECT_EQ(rootOpCount(), ops);
    }
    EXPECT_EQ(graphicCount(), two);
    // Every level is back by now, so this extra redo must leave both the count and the error state
    // alone.
    session->performOp(&redo);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(graphicCount(), two);

    // A browse-only editor redoes as well.
    session->performOp(&undo);
    ASSERT_TRUE(store->canRedo());
    // Set only after the undo, so the redo is the one operation performed in browse-only mode.
    editor->setBrowseOnly(TRUE);
    session->performOp(&redo);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel] << " " << errorWhere[errorLevel];
    EXPECT_EQ(graphicCount(), two);
}

} // namespace
