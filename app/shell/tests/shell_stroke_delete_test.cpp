// A painted stroke deleted in the running engine, and the deletion undone
// and redone: the window shows the picture without it, then with it, then
// without it again, no error is left and nothing is written to the console
// (the stroke's release reaches deep into its brush's pixel store and the
// store's pages, and every step of it cleans up on a level of its own).
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"
#include "platform/console.h"

#include <QApplication>
#include <QTest>

#include <string>
#include <vector>

namespace {

class ShellStrokeDelete : public ShownProgramFixture {
protected:
    void TearDown() override
    {
        setConsoleCapture(nullptr);
        ShownProgramFixture::TearDown();
    }
    // A stroke of the paint brush dragged across the picture.
    void paintStroke(CTessalyView *view)
    {
        SESSION::current()->viewToolSwitcher()->setTool(160);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        QWidget *client = view->Peer()->client();
        const CPoint offset = view->GetCentringOffsets();
        const QPoint from(offset.x + 10, offset.y + 10), to(offset.x + 50, offset.y + 35);
        QTest::mouseMove(client, from);
        QTest::mousePress(client, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(client, from + (to - from) * step / 10);
        QTest::mouseRelease(client, Qt::LeftButton, {}, to);
        settle();
        ASSERT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    }
    void command(CTessalyView *view, UINT id)
    {
        view->GetDocument()->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
        settle();
    }
};

TEST_F(ShellStrokeDelete, DeletingAStrokeUndoingAndRedoingItPrintsNothing)
{
    newPictureThroughTheDialog(*app);
    auto *view = dynamic_cast<CTessalyView *>(frame()->MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    settle();
    const std::vector<uint8_t> bare = windowBytes(view);
    paintStroke(view);
    if (HasFatalFailure())
        return;
    const std::vector<uint8_t> painted = windowBytes(view);
    ASSERT_NE(painted, bare) << "the stroke shows";

    std::string console;
    setConsoleCapture(&console);
    const struct {
        const char *name;
        UINT command;
        int answer;  // the button of the Delete All question
        bool strokeShows;
    } steps[] = {
        {"delete all", ID_DOC_EDIT_DELETE, 0, false},
        {"undo", ID_DOC_EDIT_UNDO, -1, true},
        {"redo", ID_DOC_EDIT_UNDO, -1, false},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        messages.shown.clear();
        if (s.answer >= 0)
            messages.answers = {s.answer};
        command(view, s.command);
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        clearError();
        EXPECT_EQ(console, "");
        console.clear();
        EXPECT_EQ(messages.shown.size(), s.answer >= 0 ? 1u : 0u);
        EXPECT_EQ(windowBytes(view), s.strokeShows ? painted : bare);
        EXPECT_EQ(callDepth, 0);
        EXPECT_EQ(errorLevel, 0);
    }
    setConsoleCapture(nullptr);
    messages.answers = {IDNO};
    command(view, ID_FILE_CLOSE);
}

} // namespace
