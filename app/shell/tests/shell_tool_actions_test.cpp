// The tools' further actions that reach the views: the grabber tool's
// double-click (its code plus 1000, as the Tools palette sends it) fits
// the zoom of the view showing the current editor, as the view's own fit
// does.
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "editor/tool_switcher.h"

#include <QCoreApplication>

namespace {

using ShellToolActions = ShellFixture;

TEST_F(ShellToolActions, TheGrabbersDoubleClickFitsTheCurrentViewsZoom)
{
    frame()->ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    CFrameWnd *active = frame()->GetActiveFrame();
    auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr);
    CTessalyDoc *doc = view->GetTessalyDoc();
    ASSERT_NE(doc, nullptr);
    int32_t exponent = 0;
    // What the view's own fit gives from 16x.
    view->SetZoom(16);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    view->FitZoomToWindow();
    const int32_t fitted = doc->GetZoomFactor(&exponent);
    ASSERT_NE(fitted, 16);

    view->SetZoom(16);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    ASSERT_EQ(doc->GetZoomFactor(&exponent), 16);
    TOOL_SWITCHER *switcher = SESSION::current()->viewToolSwitcher();
    switcher->setTool(159 + 1000);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    EXPECT_EQ(doc->GetZoomFactor(&exponent), fitted);
    // A plain change to the grabber leaves the zoom alone.
    view->SetZoom(16);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    switcher->setTool(171);
    switcher->setTool(159);
    EXPECT_EQ(doc->GetZoomFactor(&exponent), 16);
}

} // namespace
