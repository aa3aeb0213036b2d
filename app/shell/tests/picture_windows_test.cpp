// One picture file opened twice in the running engine: the second Open
// gives a second document and window over the very picture the first
// shows, and whatever changes the picture in one window shows in the
// other at once, Undo, Redo and Revert as much as an edit; a save from
// one window counts for the picture in every window on it.
#include "app/shell/tests/picture_windows_fixture.h"
#include "app/shell/view_display_commands.h"

namespace {

using PictureWindows = PictureWindowsFixture;

// The lens is moved in the left window; Undo, Redo and then Revert, chosen
// in the right one, show in the left one too.
TEST_F(PictureWindows, UndoRedoAndRevertInOneWindowShowInTheOtherWindowOfThePicture)
{
    ASSERT_NO_FATAL_FAILURE(openTwice());
    ASSERT_NO_FATAL_FAILURE(moveTheLens());

    // Before each step the left window is looked at (and so brought up
    // to date) and the right one chosen again.
    struct STEP {
        const char *what;
        UINT id;
        const char *answer;  // to the command's question, if it asks one
        const std::vector<uint8_t> &shows;
    } steps[] = {
        {"undo", ID_DOC_EDIT_UNDO, nullptr, original},
        {"redo", ID_DOC_EDIT_UNDO, nullptr, moved},
        {"revert", CViewDisplayCommands::ID_REVERT, "ok", original},
    };
    for (const STEP &step : steps) {
        SCOPED_TRACE(step.what);
        lookAtBoth();
        if (step.answer != nullptr)
            AfxScriptAnswer("msgbox", step.answer);
        command(step.id);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_TRUE(windowBytes(right) == step.shows);
        EXPECT_TRUE(windowBytes(left) == step.shows);
    }
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

// The modified flag belongs to the picture both windows show: a save from
// the right window leaves neither marked, and a native Save As gives both
// windows the new name.  Before each save both are marked, as a change
// made in either would mark its own.
TEST_F(PictureWindows, ASaveInOneWindowCountsForTheOtherWindowOfThePicture)
{
    ASSERT_NO_FATAL_FAILURE(openTwice());
    ASSERT_NO_FATAL_FAILURE(moveTheLens());
    const std::string exported = folder + "copy.png";
    const std::string renamed = folder + "renamed.tsy";
    struct SAVE {
        const char *what;
        UINT id;
        std::vector<std::pair<const char *, std::string>> answers;
        const char *title;  // of both windows afterwards
    } saves[] = {
        {"save", ID_FILE_SAVE, {}, "lensed.tsy"},
        {"save as another format", ID_FILE_SAVE_AS, {{"file", exported}, {"dialog", "ok"}}, "lensed.tsy"},
        {"save as another picture file", ID_FILE_SAVE_AS, {{"file", renamed}}, "renamed.tsy"},
    };
    for (const SAVE &save : saves) {
        SCOPED_TRACE(save.what);
        lookAtBoth();
        for (CTessalyView *view : {left, right})
            view->GetDocument()->SetModifiedFlag(TRUE);
        for (const auto &[kind, answer] : save.answers)
            AfxScriptAnswer(kind, answer.c_str());
        command(save.id);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        for (CTessalyView *view : {left, right}) {
            SCOPED_TRACE(view == left ? "left" : "right");
            EXPECT_FALSE(view->GetDocument()->IsModified());
            EXPECT_EQ(view->GetParentFrame()->GetWindowText(), save.title);
        }
    }
    EXPECT_TRUE(std::filesystem::exists(exported));
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

} // namespace
