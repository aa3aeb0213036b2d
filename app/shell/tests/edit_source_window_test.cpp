// The Edit Source Image window in the running engine: while it is open
// only the Edit, Lens and Help menus open, and the area being fetched is
// outlined on the source picture; afterwards both are as they were.
#include "app/docview/tessaly_view.h"
#include "app/shell/shell_frame_windows.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/session.h"
#include "geometry/rectangle.h"
#include "picture/objects/lens.h"
#include "picture/objects/region.h"
#include "picture/objects/selection.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rband_layer.h"

#include <QApplication>

#include <map>
#include <string>

namespace {

// Runs one edit-source session from start to end against two new pictures. The test selects a lens
// on the current picture, records the menu bar through menus(), begins the session, checks menus
// and outline, then ends it and compares again. The frame is shown in SetUp, and the record must
// be taken before BeginEditSource or the last comparison proves nothing.
class EditSourceWindow : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        frame()->ShowWindow(SW_SHOW);
    }
    // Keyed by menu text, ampersand included, so two menus with the same text would share one
    // entry.
    std::map<std::string, bool> menus()
    {
        std::map<std::string, bool> shown;
        for (int pos = 0; pos < frame()->GetMenuBarItemCount(); ++pos)
            shown[frame()->GetMenuBarItemText(pos)] = frame()->IsMenuBarItemEnabled(pos) != FALSE;
        return shown;
    }
};

TEST_F(EditSourceWindow, OnlyEditLensAndHelpOpenAndTheFetchedAreaIsOutlined)
{
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    newPictureThroughTheDialog(*app);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    PICTURE *source = nullptr;
    SESSION::current()->viewCurrentPicture(&source);
    ASSERT_NE(source, nullptr);
    LENS *area = nullptr;
    source->addLens(new REGION(new RECTANGLE(LONG_POINT(5, 5), LONG_POINT(40, 30), RECTANGLE::newArgs()),
                               REGION::newArgs()),
                    &area);
    SELECTION *selection = nullptr;
    source->viewSelection(&selection);
    // BeginEditSource below gets the picture but not this lens, so the selection is what singles
    // the area out.
    selection->addLens(area, FALSE);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // Taken from the lens itself, since the band layer is asked about this very shape before,
    // during and after.
    GEOM_COMP *outline = area->viewRegion()->viewShape();
    RBAND_REND_LAYER *band = source->viewRbandLayer();
    ASSERT_NE(band, nullptr);
    const bool outlinedBefore = band->isInOrdinal(outline, 1) != FALSE;
    const std::map<std::string, bool> before = menus();
    ASSERT_GE(before.size(), 5u);

    CShellFrameWindows *windows = CShellFrameWindows::current();
    windows->FetchFrame()->BeginEditSource(nullptr, source, 1);
    ASSERT_TRUE(windows->IsEditSourceActive());
    // Checked both ways: "&Edit" must be enabled, while a text such as "&File" must be disabled.
    for (const auto &[text, enabled] : menus())
        EXPECT_EQ(enabled, text == "&Edit" || text == "&Lens" || text == "&Help") << text;
    EXPECT_TRUE(band->isInOrdinal(outline, 1)) << "the area being fetched is outlined";

    windows->EndEditSource(2126);
    // Lets pending events run before the final state is read.
    QApplication::processEvents();
    EXPECT_FALSE(windows->IsEditSourceActive());
    EXPECT_EQ(menus(), before);
    EXPECT_EQ(band->isInOrdinal(outline, 1) != FALSE, false) << "outlined before: " << outlinedBefore;
}

} // namespace
