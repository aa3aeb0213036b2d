// The commands that open Compute, Rasterize to Image Clip, Reveal and the
// Global Source Image List in the running engine: each is enabled by its
// own rule and opens its dialog.
#include "app/docview/tessaly_view.h"
#include "app/panels/palettes/op_list_palette.h"
#include "app/shell/dialog_commands.h"
#include "app/shell/shell_frame_windows.h"
#include "app/shell/shell_palettes.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"

#include <QApplication>

#include <memory>
#include <string>

namespace {

// Asks the frame for the state of four commands while the program's state is changed one condition
// at a time, then sends each command and reads the script's log to see which dialog opened. The
// conditions lie in different places: the selection in the picture, the reveal source in the
// session, the inversion in the Operation List and the open mask in the frame windows. The second
// test opens and cancels a mask window to see one command go off and come back.
class DialogCommands : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    // Goes through the frame's own update routing, with a fresh CCmdUI for each question so that
    // no earlier answer carries over.
    bool enabled(UINT id)
    {
        CCmdUI item;
        item.m_nID = id;
        item.DoUpdate(frame(), FALSE);
        return item.enabled != FALSE;
    }
    // A new picture window with one lens, selected.
    PICTURE *pictureWithSelectedLens()
    {
        newPictureThroughTheDialog(*app);
        QCoreApplication::sendPostedEvents(nullptr, 0);
        PICTURE *picture = nullptr;
        SESSION::current()->viewCurrentPicture(&picture);
        // ASSERT macros need a function that returns void, so a failure is noted here and null
        // returned; callers assert on the result.
        EXPECT_NE(picture, nullptr);
        if (picture == nullptr)
            return nullptr;
        LENS *lens = nullptr;
        picture->addLens(new REGION(new RECTANGLE(LONG_POINT(20, 20), LONG_POINT(60, 50), RECTANGLE::newArgs()),
                                    REGION::newArgs()),
                         &lens);
        SELECTION *selection = nullptr;
        picture->viewSelection(&selection);
        selection->addLens(lens, FALSE);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        return picture;
    }
};

TEST_F(DialogCommands, EachWaitsForItsStateAndOpensItsDialog)
{
    using C = CDialogCommands;
    // Without a picture only the lens commands wait.
    EXPECT_TRUE(enabled(C::ID_IMAGE_COMPUTE)) << "Compute picks its own sources";
    EXPECT_TRUE(enabled(C::ID_GLOBAL_SOURCES));
    EXPECT_FALSE(enabled(C::ID_LENS_RASTERIZE));
    EXPECT_FALSE(enabled(C::ID_EFFECTS_REVEAL));

    PICTURE *picture = pictureWithSelectedLens();
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(enabled(C::ID_LENS_RASTERIZE));
    // A selected lens is enough for Rasterize, but Reveal also needs a source set in the session.
    EXPECT_FALSE(enabled(C::ID_EFFECTS_REVEAL)) << "no reveal source yet";

    SESSION *session = SESSION::current();
    // One picture serves as both source and target, so a second window is not needed.
    REVEAL_RECORD reveal;
    reveal.sourcePicture = picture;
    reveal.targetPicture = picture;
    session->setRevealSourceTarget(reveal);
    session->setRevealDefined(TRUE);
    EXPECT_TRUE(enabled(C::ID_EFFECTS_REVEAL));
    // Effects wait while the Operation List inverts the selection.
    COpListPalette *opList = CShellPalettes::current()->OpListPalette();
    ASSERT_NE(opList, nullptr);
    opList->SetMaskOutState(1);
    EXPECT_FALSE(enabled(C::ID_EFFECTS_REVEAL));
    EXPECT_TRUE(enabled(C::ID_LENS_RASTERIZE));
    // Put back before the commands are sent, since Reveal would otherwise still be disabled in its
    // case below.
    opList->SetMaskOutState(0);

    // The texts are fragments looked for in the log line. Two dialogs share the number 6185, so
    // the title is given for Rasterize; the space after the number in the Reveal entry keeps a
    // longer number from matching.
    const struct {
        UINT id;
        const char *dialog;
    } cases[] = {
        {C::ID_IMAGE_COMPUTE, "dialog 6162"},
        {C::ID_LENS_RASTERIZE, "dialog 6185 \"Rasterize to Image Clip\""},
        {C::ID_EFFECTS_REVEAL, "dialog 6185 "},
        {C::ID_GLOBAL_SOURCES, "dialog 6470 \"Global Source Image List\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dialog);
        // The log is not cleared between cases. Growing by exactly one proves that the command
        // opened one dialog, and that the last line is its own.
        const std::size_t before = AfxScriptAsked().size();
        // Queued before the command, because SendMessage returns only when the command, with its
        // dialog, is done.
        AfxScriptAnswer("dialog", "cancel");
        frame()->SendMessage(WM_COMMAND, c.id, 0);
        QApplication::processEvents();
        ASSERT_EQ(AfxScriptAsked().size(), before + 1);
        EXPECT_NE(AfxScriptAsked().back().find(c.dialog), std::string::npos) << AfxScriptAsked().back();
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    }
    // The record names a picture of this test, so the session stops offering it before the picture
    // goes.
    session->setRevealDefined(FALSE);
}

TEST_F(DialogCommands, TheSourceListWaitsWhileALensMaskIsEdited)
{
    ASSERT_NE(pictureWithSelectedLens(), nullptr);
    CShellFrameWindows *windows = CShellFrameWindows::current();
    ASSERT_NE(windows, nullptr);
    // Opens the mask window for the selected lens; without a lens there would be no mask to edit,
    // hence the picture made above.
    frame()->SendMessage(WM_OPLIST_COMMAND, 2001, 0);
    ASSERT_TRUE(windows->IsMaskWindowOpen()) << errorMessage[errorLevel];
    EXPECT_FALSE(enabled(CDialogCommands::ID_GLOBAL_SOURCES));
    windows->CancelMask(windows->MaskFrame());
    QApplication::processEvents();
    EXPECT_TRUE(enabled(CDialogCommands::ID_GLOBAL_SOURCES));
}

} // namespace
