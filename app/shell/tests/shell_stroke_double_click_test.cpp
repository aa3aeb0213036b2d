// A double-click with a tool that draws by dragging (the lasso, the magic
// wand, brush trace, the paint and water brushes) is two short strokes in
// the running engine: no message, no error left, nothing left half drawn.
#include "app/afx/qt/peer.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"
#include "foundation/error_slots.h"

#include <QApplication>
#include <QTest>

namespace {

using ShellStrokeDoubleClick = ShownProgramFixture;

TEST_F(ShellStrokeDoubleClick, ADoubleClickDrawsTwoStrokesWithoutAnError)
{
    newPictureThroughTheDialog(*app);
    auto *view = dynamic_cast<CTessalyView *>(frame()->MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    QWidget *client = view->Peer()->client();
    const CPoint offset = view->GetCentringOffsets();
    const QPoint at(offset.x + 40, offset.y + 30);
    const struct {
        const char *name;
        int32_t tool;
    } cases[] = {{"lasso", 153}, {"magic wand", 155}, {"brush trace", 135}, {"paint", 160}, {"water", 131}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SESSION::current()->viewToolSwitcher()->setTool(c.tool);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        messages.shown.clear();
        QTest::mouseMove(client, at);
        QTest::mouseDClick(client, Qt::LeftButton, {}, at);
        settle();
        EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
        clearError();
        EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
        EXPECT_FALSE(view->IsTrackingPress());
    }
    view->GetDocument()->OnCmdMsg(ID_FILE_CLOSE, CN_COMMAND, nullptr, nullptr);
    settle();
}

} // namespace
