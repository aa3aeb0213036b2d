// What a shape built in an editor asks of the session, answered from a
// real editor and canvas: the editor and its canvas, the canvas's zoom, and
// a zoom tool that, current in the tool switcher, takes a Bezier path's
// press (performed) or its press, drag and release (handed over).
#include <gtest/gtest.h>

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/display/zoom_ops.h"
#include "editor/session.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tool_switcher.h"
#include "foundation/ty_path.h"
#include "geometry/controlled_bezier_cur.h"
#include "geometry/shape_events.h"
#include "geometry/shape_services.h"
#include "picture/picture/picture.h"
#include "platform/display_surface.h"

namespace {

class SessionShapeViewTools : public SessionFoldersTest {};

TEST_F(SessionShapeViewTools, APathUnderAZoomToolZoomsItsEditorInstead)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH path(dir.path("view-tools.tsy").c_str());
    PICTURE picture(&path);
    createPlainPicture(picture, 200, 150, 0.2f, 0.6f, 0.4f);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        OFFSCREEN_SURFACE surface(200, 150);
        BRED editor(&picture, &surface);
        session.setCurrentBred(&editor);
        SHAPE_HOST *host = currentShapeHost();
        ASSERT_NE(host, nullptr);
        BRED *bred = nullptr;
        V787_CANVAS *canvas = nullptr;
        host->viewCurrentEditor(&bred, &canvas);
        EXPECT_EQ(bred, &editor);
        EXPECT_EQ(canvas, editor.viewCanvas());
        EXPECT_FLOAT_EQ(host->viewCanvasZoomRatio(canvas), 1.0f);
        EXPECT_EQ(host->viewCurrentViewToolKind(), 0) << "no view tool current";

        // A press on a path under the zoom-in tool zooms the path's editor
        // in a step and builds nothing; the path then reads the new zoom.
        ZOOM_IN_OP zoom;
        TOOL_SWITCHER *tools = session.viewToolSwitcher();
        ASSERT_NE(tools, nullptr);
        tools->setCurrentOp(&zoom);
        EXPECT_EQ(host->viewCurrentViewToolKind(), VIEW_TOOL_ZOOM_IN);
        CONTROLLED_BEZIER_CUR curve(TRUE);
        EXPECT_EQ(curve.viewBred(), &editor);
        Boolean done = FALSE;
        DOWN_EVENT down(FLOAT_POINT(100, 75));
        curve.handleEvent(down, &done);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(editor.viewCanvas()->viewZoomLevel(), 1);
        EXPECT_FALSE(curve.isUnderConstruction());
        EXPECT_FLOAT_EQ(host->viewCanvasZoomRatio(canvas), 0.5f);

        tools->setCurrentOp(nullptr);
        curve.handleEvent(down, &done);
        EXPECT_TRUE(curve.isUnderConstruction()) << "without a view tool the press builds";
        EXPECT_FLOAT_EQ(curve.viewInvZoom(), 2.0f);
        curve.finishConstruction();
        session.setCurrentBred(nullptr);
    }
    picture.close(TRUE);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
