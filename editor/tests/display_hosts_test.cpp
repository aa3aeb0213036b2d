#include <gtest/gtest.h>

#include "editor/bred.h"
#include "editor/display/display_hosts.h"
#include "editor/display/zoom_ops.h"
#include "editor/session.h"
#include "editor/tests/display_test_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "platform/display_surface.h"

namespace {

class DisplayHostsTest : public SessionFoldersTest {};

TEST_F(DisplayHostsTest, TheSessionAnswersTheZoomAndShapeOperations)
{
    {
        SESSION session;
        ASSERT_FALSE(errorPending());
        SESSION_DISPLAY_HOSTS *hosts = session.viewDisplayHosts();
        ASSERT_NE(hosts, nullptr);
        EXPECT_EQ(GEOM_OP_HOST::current(), hosts);
        EXPECT_EQ(ZOOM_OP_HOST::current(), hosts);
        ASSERT_NE(hosts->viewCursorManager(), nullptr);

        // The editor shown is the window a zoom click acts on, and the
        // current editor the one zoomToActual resets.
        TestPicture picture(400, 300);
        OFFSCREEN_SURFACE surface(400, 300);
        BRED editor(nullptr, &surface);
        editor.setBaseRendLayer(&picture, TRUE, 16.0f, 16.0f);
        ASSERT_FALSE(errorPending());
        EXPECT_EQ(hosts->viewCurrentWindow(), nullptr);
        session.setCurrentBred(&editor);
        EXPECT_EQ(hosts->viewCurrentWindow(), &editor);
        EXPECT_EQ(hosts->viewEditorPicture(&editor), nullptr);
        ZOOM_IN_OP in;
        Boolean done = FALSE;
        DOWN_EVENT click(FLOAT_POINT(100.0f, 80.0f));
        in.handleEvent(click, &editor, &done);
        UP_EVENT release(FLOAT_POINT(100.0f, 80.0f));
        in.handleEvent(release, &done);
        EXPECT_TRUE(done);
        EXPECT_EQ(editor.viewCanvas()->viewZoomLevel(), 1);
        ZOOM_OUT_OP out;
        out.zoomToActual();
        EXPECT_EQ(editor.viewCanvas()->viewZoomLevel(), 0);
        // Resetting the cursors puts the default back as current.
        hosts->resetAllCursors();
        EXPECT_EQ(hosts->viewCursorManager()->viewCurrentCursor(), hosts->viewCursorManager()->viewDefaultCursor());
        hosts->setEventInProgress(TRUE);
        EXPECT_TRUE(hosts->isEventInProgress());
        session.setCurrentBred(nullptr);
        EXPECT_FALSE(errorPending());
    }
    // A session gone leaves no host behind.
    EXPECT_EQ(GEOM_OP_HOST::current(), nullptr);
    EXPECT_EQ(ZOOM_OP_HOST::current(), nullptr);
}

} // namespace
