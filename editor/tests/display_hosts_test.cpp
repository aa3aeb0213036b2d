#include <gtest/gtest.h>

#include <cstring>

#include "editor/bred.h"
#include "editor/display_hosts.h"
#include "editor/display/zoom_ops.h"
#include "editor/session.h"
#include "editor/tests/display_test_picture.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "foundation/ty_path.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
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
        EXPECT_EQ(BRED_OP_HOST::current(), hosts);
        ASSERT_NE(hosts->viewCursorManager(), nullptr);
        // The operations' picture is the session's current one; their
        // names are the application's to give.
        TY_PATH plain_path(dir.path("host.tsy").c_str());
        PICTURE plain(&plain_path);
        createPlainPicture(plain, 40, 30, 1.0f, 1.0f, 1.0f);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        session.setCurrentPicture(&plain);
        EXPECT_EQ(hosts->viewCurrentPicture(), &plain);
        session.setCurrentPicture(nullptr);
        EXPECT_EQ(hosts->viewCurrentPicture(), nullptr);
        EXPECT_EQ(hosts->viewOpName(5), nullptr);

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
    EXPECT_EQ(BRED_OP_HOST::current(), nullptr);
}


TEST_F(DisplayHostsTest, AnEditorWithASurfaceShowsItsPictureFitted)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    TY_PATH path(dir.path("shown.tsy").c_str());
    PICTURE picture(&path);
    createPlainPicture(picture, 200, 100, 1, 0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        OFFSCREEN_SURFACE surface(80, 60);
        BRED editor(&picture, &surface);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(editor.viewCanvas(), nullptr);
        // 2.5 times the window's width: 1:3, centred vertically.
        EXPECT_EQ(editor.viewCanvas()->viewZoomLevel(), -2);
        const BBOX &shown = editor.viewCanvas()->viewShownDisplayBox();
        const BBOX &window = editor.viewCanvas()->viewWindowBox();
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 80; ++x) {
                const uint8_t *p = surface.pixels() + (std::size_t(y) * 80 + x) * 4;
                const int32_t dx = x + window.left, dy = y + window.top;
                const bool on_picture = dx >= shown.left && dx <= shown.right && dy >= shown.top && dy <= shown.bottom;
                const uint8_t want[4] = {255, 255, 0, 0};
                if (on_picture)
                    ASSERT_EQ(std::memcmp(p, want, 4), 0) << x << "," << y;
                else
                    ASSERT_EQ(p[1], CANVAS_OUTSIDE_BYTE) << x << "," << y;
            }
    }
    picture.close(TRUE);
    EXPECT_FALSE(errorPending());
}
} // namespace
