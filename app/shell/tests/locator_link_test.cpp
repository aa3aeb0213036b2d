// The Locator panel in the running engine follows the picture view: the
// view's picture, its zoom and what it shows reach the panel as they
// change, and the panel's drag scrolls the view.
#include "app/docview/tessaly_view.h"
#include "app/panels/panel_shell.h"
#include "app/panels/setup/locator_panel.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/display/canvas.h"

#include <QApplication>

namespace {

using LocatorLink = ShellFixture;

TEST_F(LocatorLink, ThePanelFollowsTheViewsZoomAndScrollsIt)
{
    frame()->ShowWindow(SW_SHOW);
    CLocatorPanel panel;
    ASSERT_TRUE(panel.Create(frame()));
    panel.ShowWindow(SW_SHOW);
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    CFrameWnd *active = frame()->GetActiveFrame();
    auto *view = active != nullptr ? dynamic_cast<CTessalyView *>(active->GetActiveView()) : nullptr;
    ASSERT_NE(view, nullptr);
    LOCATOR_VIEW_LINK *link = currentLocatorViewLink();
    ASSERT_NE(link, nullptr);
    int32_t w = 0, h = 0;
    ASSERT_EQ(link->ViewPicture(view, &w, &h), view->GetPicture());
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);

    // Each zoom step reaches the panel: the picture's extent at the zoom.
    struct CASE {
        BOOL in;
        int32_t level;
        double scale;
    } cases[] = {{TRUE, 1, 2.0}, {TRUE, 3, 4.0}, {FALSE, 1, 2.0}, {FALSE, 0, 1.0}, {FALSE, -1, 0.5}};
    for (const CASE &c : cases) {
        view->ZoomStep(c.in);
        ASSERT_EQ(view->Canvas()->viewZoomLevel(), c.level);
        EXPECT_EQ(link->ViewZoomLevel(view), c.level);
        EXPECT_EQ(panel.Extent(), (CSize{int32_t(w * c.scale), int32_t(h * c.scale)})) << "level " << c.level;
    }
    // At 400 % the view shows a part; the panel's scroll moves it there.
    view->ZoomStep(TRUE);
    view->ZoomStep(TRUE);
    view->ZoomStep(TRUE);
    ASSERT_EQ(view->Canvas()->viewZoomLevel(), 3);
    const CRect before = link->ViewVisibleRect(view);
    link->ScrollViewToCentre(view, CPoint{2 * w, 2 * h});
    const CRect after = link->ViewVisibleRect(view);
    EXPECT_NE(after, before);
    EXPECT_NEAR((after.left + after.right) / 2, 2 * w, 2);
    EXPECT_NEAR((after.top + after.bottom) / 2, 2 * h, 2);
}

} // namespace
