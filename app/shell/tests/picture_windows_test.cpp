// One picture file opened twice in the running engine: the second Open
// gives a second document and window over the very picture the first
// shows, and whatever changes the picture in one window shows in the
// other at once, Undo, Redo and Revert as much as an edit.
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

} // namespace
