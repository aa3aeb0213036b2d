// What a click of the text tool leaves in the editor.  The click performs
// the confirmed text through the session from inside the press; the editor
// must end the press then as it ends any completed stroke: idle, nothing
// recorded beside the new lens, and the next press, the pointer leaving, a
// switch of tool and the editor's closing all finding no operation held.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "editor/bred.h"
#include "editor/display/cursor_manager.h"
#include "editor/op_prototypes.h"
#include "editor/progress_bar.h"
#include "editor/tool_switcher.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/pers_linked_list.h"
#include "foundation/ty_path.h"
#include "geometry/shape_events.h"
#include "geometry/tests/text_font_fixture.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/picture_lists.h"
#include "picture/objects/picture_root.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "platform/tests/dejavu_fixture.h"
#include "text/define_text_op.h"
#include "text/text_rows.h"

namespace {

// The text dialog, confirming a short text in the test font each time.
class CLICK_STATE_TEXT_DIALOG : public TEXT_EDIT_COMMAND {
public:
    Boolean editTextOp(TEXT_OP *op) override
    {
        ++calls;
        const TY_FONT font = dejaVuTestFont(16);
        op->setParams("Ok", 2, 0, 0, 0, FALSE, &font, 0);
        return TRUE;
    }
    int calls = 0;
};

class DefineTextClickState : public SessionFoldersTest {
protected:
    void SetUp() override
    {
        SessionFoldersTest::SetUp();
        if (!dejaVuInstalled())
            GTEST_SKIP() << DEJAVU_MISSING;
        SESSION::setScratchFolder(dir.path("scratch").c_str());
        session = std::make_unique<SESSION>();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        installTextRows();
        OP_PROTOTYPES::constructAll();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        define = OP_PROTOTYPES::viewOp(PROTO_DEFINE_TEXT);
        modify = OP_PROTOTYPES::viewOp(PROTO_MODIFY_TEXT);
        ASSERT_NE(define, nullptr);
        ASSERT_NE(modify, nullptr);
        path = std::make_unique<TY_PATH>(dir.path("click_state.tsy").c_str());
        picture = new PICTURE(path.get());
        RGB_COLOR grey(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        grey.setRGB(0.4f, 0.4f, 0.4f);
        picture->create(64, 48, OTYPE_RGBA, 72.0f, &grey);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        session->setCurrentPicture(picture);
        editor = std::make_unique<BRED>(picture);
        editor->activate();
        session->setCurrentBred(editor.get());
        switcher = session->viewToolSwitcher();
        switcher->setTextVariant(0);
        switcher->setTool(178);
        ASSERT_EQ(switcher->viewCurrentOp(), define);
        previousCommand = TEXT_EDIT_COMMAND::install(&dialog);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    void TearDown() override
    {
        if (picture != nullptr) {
            resetErrorState();
            TEXT_EDIT_COMMAND::install(previousCommand);
            switcher->setTextVariant(0);
            session->setCurrentBred(nullptr);
            editor.reset();
            session->setCurrentPicture(nullptr);
            picture->close(FALSE);
            delete picture;
        }
        resetErrorState();
        session.reset();
        SessionFoldersTest::TearDown();
    }

    template <class EVENT>
    void send(float x, float y)
    {
        EVENT event(FLOAT_POINT(x, y));
        editor->handleEvent(event);
    }
    SELECTION *selection()
    {
        SELECTION *s = nullptr;
        picture->viewSelection(&s);
        return s;
    }
    int32_t lensCount()
    {
        LENS_LIST *list = nullptr;
        picture->_viewLensList(&list);
        return list != nullptr ? list->viewCount() : -1;
    }
    LENS *lastLens()
    {
        LENS_LIST *list = nullptr;
        picture->_viewLensList(&list);
        LENS *lens = nullptr;
        Boolean found = FALSE;
        list->viewLast(&lens, &found);
        return found ? lens : nullptr;
    }
    LENS *onlySelectedLens()
    {
        if (selection()->viewLensList().viewCount() != 1)
            return nullptr;
        LENS *lens = nullptr;
        Boolean found = FALSE;
        selection()->viewLensList().viewFirst(&lens, &found);
        return found ? lens : nullptr;
    }
    // Operations recorded by performing: RTOPs (the graphics that are not
    // lenses) and picture-level entries.
    int32_t recordedCount()
    {
        int32_t graphics = -1;
        picture->viewBaseGraphicCount(&graphics);
        graphics -= lensCount();
        PICTURE_ROOT *root = nullptr;
        picture->viewPictureRoot(&root);
        PERS_LINKED_LIST *ops = nullptr;
        if (root != nullptr)
            root->viewOpList(&ops);
        return graphics + (ops != nullptr ? ops->viewCount() : 0);
    }
    void expectIdle(const char *when)
    {
        EXPECT_FALSE(editor->isInProgress()) << when;
        EXPECT_EQ(editor->viewCurrentOp(), nullptr) << when;
        EXPECT_FALSE(editor->isBusy()) << when;
        EXPECT_EQ(session->viewSlot(12), nullptr) << when;
        EXPECT_EQ(session->viewProgressBar()->viewOpenLevels(), 0) << when;
        TY_CURSOR_MANAGER *cursors = session->viewCursorManager();
        ASSERT_NE(cursors, nullptr);
        EXPECT_EQ(cursors->viewCurrentCursor(), cursors->viewDefaultCursor()) << when;
    }

    std::unique_ptr<SESSION> session;
    BRED_OP *define = nullptr;
    BRED_OP *modify = nullptr;
    TOOL_SWITCHER *switcher = nullptr;
    std::unique_ptr<TY_PATH> path;
    PICTURE *picture = nullptr;
    std::unique_ptr<BRED> editor;
    CLICK_STATE_TEXT_DIALOG dialog;
    TEXT_EDIT_COMMAND *previousCommand = nullptr;
};

// Each click makes its text lens, selected alone, records nothing else, and
// leaves the editor idle with the cursors reset, as a completed stroke does.
TEST_F(DefineTextClickState, EachClickEndsWithTheEditorIdle)
{
    send<CURSOR_EVENT>(20.0f, 20.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(editor->viewCurrentOp(), define) << "the tool is shown for the pointer";
    const int32_t recorded = recordedCount();
    for (int click = 1; click <= 2; ++click) {
        SCOPED_TRACE(click);
        // The second click lies below the first text, off its box.
        const float y = 20.0f + 24.0f * float(click - 1);
        send<DOWN_EVENT>(10.0f, y);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(dialog.calls, click);
        EXPECT_EQ(lensCount(), click);
        EXPECT_EQ(onlySelectedLens(), lastLens());
        EXPECT_EQ(recordedCount(), recorded);
        EXPECT_TRUE(editor->isCompleted());
        expectIdle("after the click");
        // The release of the click reaches nothing.
        send<UP_EVENT>(10.0f, y);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(dialog.calls, click);
    }
    send<EXIT_EVENT>(50.0f, 20.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    expectIdle("after the pointer left");
    EXPECT_EQ(lensCount(), 2);
}

// After a click, a press with the tool switched to modifying text (no
// pointer update between) goes to that tool, which opens no dialog and
// goes on until the release.
TEST_F(DefineTextClickState, APressAfterAClickStartsTheToolChosenSince)
{
    send<DOWN_EVENT>(20.0f, 20.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(dialog.calls, 1);
    switcher->setTool(179);
    switcher->setTextVariant(1);
    switcher->setTool(178);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ASSERT_EQ(switcher->viewCurrentOp(), modify);

    send<DOWN_EVENT>(50.0f, 40.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(dialog.calls, 1) << "the text tool got the press";
    EXPECT_EQ(lensCount(), 1);
    EXPECT_EQ(editor->viewCurrentOp(), modify);
    EXPECT_TRUE(editor->isInProgress());
    send<UP_EVENT>(50.0f, 40.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    expectIdle("after the release");
}

// Closing the editor after a click: nothing is pending and the picture
// keeps its text lens.
TEST_F(DefineTextClickState, ClosingTheEditorAfterAClick)
{
    send<DOWN_EVENT>(20.0f, 20.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    session->closeBred(editor.get());
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    editor.reset();
    EXPECT_EQ(lensCount(), 1);
    // The tool performs on the next editor made over the picture.
    editor = std::make_unique<BRED>(picture);
    editor->activate();
    session->setCurrentPicture(picture);
    session->setCurrentBred(editor.get());
    send<DOWN_EVENT>(30.0f, 30.0f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(lensCount(), 2);
    expectIdle("after a click on the new editor");
}

} // namespace
