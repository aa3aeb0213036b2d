// An effect performed through the session over a real picture and taken
// back: the effect brings the region mask up to date first, and the picture
// makes the mask then, inside the step being taken back.  The
// undo must still move the whole picture back, the pixels it shows with it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/picture_state_ops.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "picture/objects/picture_root.h"
#include "picture/picture/picture.h"
#include "picture/tests/picture_object_doubles.h"
#include "picture/tests/render_effect_fixture.h"
#include "pixels/pix_store.h"

namespace {

#define ASSERT_NO_UNDO_ERROR() ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel]

// Inverts the colour of the picture inside a rectangle through the
// picture's effect entry, as an effect operation does; its recorded copy
// replays nothing.
class INVERTING_OP : public TEST_OP {
public:
    INVERTING_OP() : TEST_OP(newArgs()) {}
    Boolean isEditing() override { return TRUE; }
    Boolean recordsOnCompletion() override { return TRUE; }
    void replayOn(PICTURE *) override {}
    void performOn(BRED *editor) override
    {
        render_effect_test::RECT_INTERP shape(BBOX(2, 3, 20, 14));
        render_effect_test::INVERT_EFFECT effect;
        editor->viewPicture()->applyEffectToArea(&shape, nullptr, 0, OTYPE_RGBA, &effect, 1.0f, 0, nullptr, nullptr);
    }
    void duplicate(OP_RASTER_MGR *, BRED_OP **copy_ptr, Boolean *is_new_ptr) override
    {
        auto *copy = new INVERTING_OP;
        _copyTo(copy);
        if (is_new_ptr != nullptr)
            *is_new_ptr = TRUE;
        *copy_ptr = copy;
    }
};

class SessionEffectUndo : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        registerPictureTestTypes();
        session = std::make_unique<SESSION>();
        ASSERT_NO_UNDO_ERROR();
    }
    void TearDown() override
    {
        resetErrorState();
        closePicture();
        session.reset();
        SessionFoldersTest::TearDown();
    }
    // A new picture of one colour in an editor, the current one.
    void openPicture(const std::string &name)
    {
        closePicture();
        TY_PATH path(dir.path(name).c_str());
        picture = std::make_unique<PICTURE>(&path);
        createPlainPicture(*picture, 32, 24, 0.2f, 0.4f, 0.8f);
        editor = std::make_unique<BRED>(picture.get());
        session->setCurrentBred(editor.get());
    }
    void closePicture()
    {
        if (picture == nullptr)
            return;
        session->setCurrentBred(nullptr);
        editor.reset();
        picture->flush();
        picture->forceClose();
        picture.reset();
    }
    // Every pixel of a store, RGBA bytes row by row.
    static std::vector<uint8_t> pixelsOf(PIX_STORE *store)
    {
        std::vector<uint8_t> bytes;
        if (store == nullptr)
            return bytes;
        BBOX box;
        store->viewBBox(box);
        char *buffer = nullptr;
        store->viewPixelBuffer(OTYPE_RGBA, box, &buffer, TRUE, FALSE);
        if (buffer == nullptr) {
            ADD_FAILURE() << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
            return bytes;
        }
        const size_t count = size_t(box.right - box.left + 1) * size_t(box.bottom - box.top + 1) * 4;
        bytes.assign(reinterpret_cast<uint8_t *>(buffer), reinterpret_cast<uint8_t *>(buffer) + count);
        PIX_STORE::deletePixelBuffer(buffer);
        return bytes;
    }
    std::vector<uint8_t> shown()
    {
        PIX_STORE *store = nullptr;
        picture->viewDisplayPixStore(&store);
        return pixelsOf(store);
    }
    std::vector<uint8_t> worked()
    {
        PIX_STORE *store = nullptr;
        picture->viewWorkPixStore(&store);
        return pixelsOf(store);
    }

    std::unique_ptr<SESSION> session;
    std::unique_ptr<PICTURE> picture;
    std::unique_ptr<BRED> editor;
};

// Taken back by the picture's own undo and by the undo command performed
// through the session, as the program's Undo does.
TEST_F(SessionEffectUndo, UndoAfterAnEffectGivesTheOriginalPixelsBack)
{
    struct UNDO_CASE {
        const char *name;
        bool throughSession;
        bool maskBeforehand;
    };
    const UNDO_CASE cases[] = {
        {"the picture's undo, mask made by the effect", false, false},
        {"the undo command, mask made by the effect", true, false},
        {"the picture's undo, mask made before", false, true},
    };
    int n = 0;
    for (const UNDO_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        openPicture("effect" + std::to_string(n++) + ".tsy");
        ASSERT_NO_UNDO_ERROR();
        if (c.maskBeforehand) {
            PIX_STORE *mask = nullptr;
            picture->viewRegMaskPixStore(&mask, TRUE);
            picture->softCommit();
            ASSERT_NO_UNDO_ERROR();
        }
        const std::vector<uint8_t> shownBefore = shown();
        const std::vector<uint8_t> workBefore = worked();
        ASSERT_FALSE(shownBefore.empty());
        INVERTING_OP op;
        session->performOp(&op);
        ASSERT_NO_UNDO_ERROR();
        const std::vector<uint8_t> shownAfter = shown();
        ASSERT_NE(shownAfter, shownBefore) << "the effect changed nothing";
        if (c.throughSession) {
            UNDO_OP undo;
            session->performOp(&undo);
        } else {
            Boolean moved = FALSE;
            picture->undo(&moved);
            EXPECT_TRUE(moved);
        }
        ASSERT_NO_UNDO_ERROR();
        EXPECT_EQ(shown(), shownBefore);
        EXPECT_EQ(worked(), workBefore);
        // Redo brings the effect back, and undo takes it away again.
        Boolean redone = FALSE;
        picture->redo(&redone);
        ASSERT_NO_UNDO_ERROR();
        EXPECT_TRUE(redone);
        EXPECT_EQ(shown(), shownAfter);
        picture->undo(nullptr);
        ASSERT_NO_UNDO_ERROR();
        EXPECT_EQ(shown(), shownBefore);
        // The mask comes back for the next effect, which undoes as well.
        session->performOp(&op);
        ASSERT_NO_UNDO_ERROR();
        ASSERT_NE(shown(), shownBefore);
        Boolean moved = FALSE;
        picture->undo(&moved);
        ASSERT_NO_UNDO_ERROR();
        EXPECT_TRUE(moved);
        EXPECT_EQ(shown(), shownBefore);
    }
}

// Between an undo and its redo the user may select: the selection and the
// region layer's bookkeeping are stored in the picture (here the region
// area the layer keeps in the root), yet selecting edits nothing.  The redo
// must still bring the effect back; a change after a soft commit is an edit
// and stays, the redo refused.
TEST_F(SessionEffectUndo, ARedoAfterSelectingBringsTheEffectBackAnEditEndsIt)
{
    struct REDO_CASE {
        const char *name;
        bool editMeanwhile;
        bool redone;
    };
    const REDO_CASE cases[] = {
        {"selection bookkeeping only", false, true},
        {"an edit since the undo", true, false},
    };
    int n = 0;
    for (const REDO_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        openPicture("redo" + std::to_string(n++) + ".tsy");
        ASSERT_NO_UNDO_ERROR();
        picture->softCommit();
        ASSERT_NO_UNDO_ERROR();
        const std::vector<uint8_t> shownBefore = shown();
        INVERTING_OP op;
        session->performOp(&op);
        ASSERT_NO_UNDO_ERROR();
        const std::vector<uint8_t> shownAfter = shown();
        ASSERT_NE(shownAfter, shownBefore);
        UNDO_OP undo;
        session->performOp(&undo);
        ASSERT_NO_UNDO_ERROR();
        ASSERT_EQ(shown(), shownBefore);
        ASSERT_TRUE(picture->viewStore()->canRedo());

        if (c.editMeanwhile)
            picture->softCommit();
        PICTURE_ROOT *root = picture->viewRegionRoot();
        ASSERT_NE(root, nullptr);
        root->setBox(PICTURE_ROOT_ADDED_REGION_AREA, BBOX(2, 3, 20, 14));
        ASSERT_NO_UNDO_ERROR();

        Boolean redone = FALSE;
        picture->redo(&redone);
        ASSERT_NO_UNDO_ERROR();
        EXPECT_EQ(redone != FALSE, c.redone);
        EXPECT_EQ(shown(), c.redone ? shownAfter : shownBefore);
        BBOX area;
        picture->viewRegionRoot()->viewBox(PICTURE_ROOT_ADDED_REGION_AREA, area);
        EXPECT_EQ(area == BBOX(2, 3, 20, 14), c.editMeanwhile) << "the edit is kept, the selection's change is not";
    }
}

} // namespace
