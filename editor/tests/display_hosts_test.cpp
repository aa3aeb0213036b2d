/*
 * Checks that a live session supplies the single host object through which zoom, shape and editor
 * operations find the main window's size, the current picture and the current editor, and that
 * clicks reach the zoom tools through it. Each test creates a SESSION first, then pictures,
 * offscreen surfaces and editors that lean on it, so these are destroyed before it. Anything
 * shorter-lived that was handed to the session is taken back before it goes out of scope. Results
 * are read from the canvas's zoom level or from the surface's pixels.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "editor/bred.h"
#include "editor/display_hosts.h"
#include "editor/display/zoom_ops.h"
#include "editor/session.h"
#include "editor/tests/display_test_picture.h"
#include "editor/tests/plain_picture.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/op_prototypes.h"
#include "editor/tool_switcher.h"
#include "foundation/ty_path.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "platform/display_surface.h"

namespace {

class DisplayHostsTest : public SessionFoldersTest {};

// An application whose main window, while it has one, has a client area
// of the given size.
class MAIN_WINDOW_APP : public SESSION_APP_HOST {
public:
    SESSION_DOCUMENT *openDocumentWindow(const char *) override { return nullptr; }
    bool hasMainWindow() override { return shown; }
    bool viewMainClientSize(int32_t *w, int32_t *h) override
    {
        *w = width;
        *h = height;
        // Succeeds even while shown is false, so a refusal by the host after shown is cleared has
        // to come from its asking hasMainWindow.
        return true;
    }
    bool shown = true;
    int32_t width = 0, height = 0;
};

// The zoom operations learn the main window's client size from the
// session's application, and nothing without an application or while it
// has no main window.
TEST_F(DisplayHostsTest, TheMainWindowsClientSizeComesFromTheApplication)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    ZOOM_OP_HOST *host = ZOOM_OP_HOST::current();
    ASSERT_EQ(host, session.viewDisplayHosts());
    // The -1 values cannot be mistaken for a size. They are put back before the last call, where w
    // staying -1 shows that a refused request leaves the caller's variable alone.
    int32_t w = -1, h = -1;
    EXPECT_FALSE(host->viewMainClientSize(&w, &h));
    MAIN_WINDOW_APP app;
    app.width = 796;
    app.height = 720;
    session.setAppHost(&app);
    EXPECT_TRUE(host->viewMainClientSize(&w, &h));
    EXPECT_EQ(w, 796);
    EXPECT_EQ(h, 720);
    app.shown = false;
    w = h = -1;
    EXPECT_FALSE(host->viewMainClientSize(&w, &h));
    EXPECT_EQ(w, -1);
    // The application is declared after the session and is destroyed first, so the session must
    // let go of the pointer here.
    session.setAppHost(nullptr);
}

TEST_F(DisplayHostsTest, TheSessionAnswersTheZoomAndShapeOperations)
{
    {
        // The inner block ends the session's life before the test does, which lets the checks
        // after it see the host pointers go back to null.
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
        // The session holds a plain pointer to a picture that dies before it, so the current
        // picture is cleared as well as tested here.
        session.setCurrentPicture(nullptr);
        EXPECT_EQ(hosts->viewCurrentPicture(), nullptr);
        // No application was set on this session, so operation 5 has nobody to name it.
        EXPECT_EQ(hosts->viewOpName(5), nullptr);

        // The editor shown is the window a zoom click acts on, and the
        // current editor the one zoomToActual resets.
        TestPicture picture(400, 300);
        OFFSCREEN_SURFACE surface(400, 300);
        // The editor gets no PICTURE, just a render layer as its base. That is why
        // viewEditorPicture is expected to answer null further down although the editor has
        // something to show.
        BRED editor(nullptr, &surface);
        editor.setBaseRendLayer(&picture, TRUE, 16.0f, 16.0f);
        ASSERT_FALSE(errorPending());
        // Constructing this editor does not make it the session's current window; setCurrentBred
        // does.
        EXPECT_EQ(hosts->viewCurrentWindow(), nullptr);
        session.setCurrentBred(&editor);
        EXPECT_EQ(hosts->viewCurrentWindow(), &editor);
        EXPECT_EQ(hosts->viewEditorPicture(&editor), nullptr);
        ZOOM_IN_OP in;
        Boolean done = FALSE;
        DOWN_EVENT click(FLOAT_POINT(100.0f, 80.0f));
        in.handleEvent(click, &editor, &done);
        // Releasing at the point of the press makes this a click and not a dragged rectangle, so
        // the level goes up by one step, from 0 to 1. The release is not given the editor: the
        // operation keeps it from the press.
        UP_EVENT release(FLOAT_POINT(100.0f, 80.0f));
        in.handleEvent(release, &done);
        EXPECT_TRUE(done);
        EXPECT_EQ(editor.viewCanvas()->viewZoomLevel(), 1);
        // This operation has received no event, so it can find the editor to reset, now at level
        // 1, only through the host.
        ZOOM_OUT_OP out;
        out.zoomToActual();
        EXPECT_EQ(editor.viewCanvas()->viewZoomLevel(), 0);
        // Resetting the cursors puts the default back as current.
        hosts->resetAllCursors();
        EXPECT_EQ(hosts->viewCursorManager()->viewCurrentCursor(), hosts->viewCursorManager()->viewDefaultCursor());
        hosts->setEventInProgress(TRUE);
        EXPECT_TRUE(hosts->isEventInProgress());
        // The editor is destroyed before the session, which must not be left pointing at it.
        session.setCurrentBred(nullptr);
        EXPECT_FALSE(errorPending());
    }
    // A session gone leaves no host behind.
    EXPECT_EQ(GEOM_OP_HOST::current(), nullptr);
    EXPECT_EQ(ZOOM_OP_HOST::current(), nullptr);
    EXPECT_EQ(BRED_OP_HOST::current(), nullptr);
}


// The constructor alone has to fit and draw the picture: the test asks for no zoom and no redraw
// before it reads the surface.
TEST_F(DisplayHostsTest, AnEditorWithASurfaceShowsItsPictureFitted)
{
    SESSION session;
    ASSERT_FALSE(errorPending());
    TY_PATH path(dir.path("shown.tsy").c_str());
    PICTURE picture(&path);
    createPlainPicture(picture, 200, 100, 1, 0, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        // Width decides the fit: 200 / 80 is 2.5 while 100 / 60 is about 1.7. At 1:2 the picture
        // would still be 100 pixels wide, too wide for 80, so 1:3 is the first whole step that
        // fits, about 67 by 33. Level -2 stands for 1:3.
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
                // The surface counts pixels from its own top left corner, while both boxes are in
                // display coordinates. Adding the window's corner brings x and y into the boxes'
                // system.
                const int32_t dx = x + window.left, dy = y + window.top;
                // Box edges are inclusive, so right and bottom still belong to the picture.
                const bool on_picture = dx >= shown.left && dx <= shown.right && dy >= shown.top && dy <= shown.bottom;
                // Bytes are in the order alpha, red, green, blue: opaque red, as the picture was
                // created.
                const uint8_t want[4] = {255, 255, 0, 0};
                if (on_picture)
                    ASSERT_EQ(std::memcmp(p, want, 4), 0) << x << "," << y;
                else
                    ASSERT_EQ(p[1], CANVAS_OUTSIDE_BYTE) << x << "," << y;
            }
    }
    // Closed after the editor and surface are gone but while the session still exists.
    picture.close(TRUE);
    EXPECT_FALSE(errorPending());
}
// Each zoom tool's alternate, taken with Alt, is the session's other zoom
// tool: an Alt-click with the zoom-in tool zooms out and one with the
// zoom-out tool zooms in, the tool itself staying current.
TEST_F(DisplayHostsTest, AltClicksWithAZoomToolZoomTheOtherWay)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    BRED_OP *zoomIn = OP_PROTOTYPES::viewOp(PROTO_ZOOM_IN);
    BRED_OP *zoomOut = OP_PROTOTYPES::viewOp(PROTO_ZOOM_OUT);
    ASSERT_NE(zoomIn, nullptr);
    ASSERT_NE(zoomOut, nullptr);
    EXPECT_EQ(zoomIn->viewAltOp(), zoomOut);
    EXPECT_EQ(zoomOut->viewAltOp(), zoomIn);
    TY_PATH path(dir.path("zoomed.tsy").c_str());
    PICTURE picture(&path);
    createPlainPicture(picture, 200, 150, 0, 1, 0);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    {
        OFFSCREEN_SURFACE surface(400, 300);
        BRED editor(&picture, &surface);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(editor.viewCanvas(), nullptr);
        TOOL_SWITCHER *switcher = session.viewToolSwitcher();
        ASSERT_NE(switcher, nullptr);
        constexpr int16_t KEY_ALT = 18;
        // The step is the zoom level expected after one click that starts at level 0.
        struct Case {
            const char *tool;
            BRED_OP *op;
            bool alt;
            int32_t step;
        };
        const Case cases[] = {
            {"zoom in", zoomIn, false, 1},
            {"zoom in with Alt", zoomIn, true, -1},
            {"zoom out", zoomOut, false, -1},
            {"zoom out with Alt", zoomOut, true, 1},
        };
        for (const Case &c : cases) {
            // Undoes the fitting or the previous case's zoom, so the level read afterwards equals
            // the step: zoom in gives 0 to 1, the same tool with Alt 0 to -1.
            editor.zoomTo(0);
            // The events below go to the editor, not straight to the operation, so the switcher's
            // current tool decides what the click does.
            switcher->setCurrentOp(c.op);
            const FLOAT_POINT at(100.0f, 75.0f);
            DOWN_EVENT press(at, c.alt ? KEY_ALT : 0);
            editor.handleEvent(press);
            // Alt is reported on the release as well as on the press, as if held through the whole
            // click.
            UP_EVENT release(at, c.alt ? KEY_ALT : 0);
            editor.handleEvent(release);
            ASSERT_FALSE(errorPending()) << c.tool << ": " << errorMessage[errorLevel];
            EXPECT_EQ(editor.viewCanvas()->viewZoomLevel(), c.step) << c.tool;
            // The alternate serves for this click alone; had it replaced the tool, the next plain
            // click would zoom the wrong way.
            EXPECT_EQ(switcher->viewCurrentOp(), c.op) << c.tool;
        }
        // The tool and the current editor are dropped while the editor still exists, since the
        // session outlives it.
        switcher->setCurrentOp(nullptr);
        session.setCurrentBred(nullptr);
    }
    picture.close(TRUE);
    EXPECT_FALSE(errorPending());
}
} // namespace
