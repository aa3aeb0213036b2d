// What the session passes on to the application's main frame, panels and
// Brushes panel, with and without the application's hosts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editor/bred.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "editor/tests/session_folders_fixture.h"
#include "editor/tests/session_test_doubles.h"
#include "foundation/tests/library_test.h"
#include "kernels/otype.h"
#include "picture/render_layers/region_layer.h"
#include "pixels/color.h"
#include "platform/brush_color_host.h"
#include "platform/display_surface.h"

namespace {

// Each call is kept as text in the order it came, so a test can compare the whole list with what
// it expects. The two window questions leave no trace in the list: they only steer the session.
class MAIN_FRAME : public SESSION_APP_HOST {
public:
    SESSION_DOCUMENT *openDocumentWindow(const char *) override { return nullptr; }
    bool hasMainWindow() override { return mainWindow; }
    bool hasMainClientWindow() override { return clientWindow; }
    void invalidateMainWindow() override { calls.push_back("invalidate"); }
    void updateLocator() override { calls.push_back("locator"); }
    void handleGoingBack(Boolean flag) override { calls.push_back("going back " + std::to_string(int(flag))); }
    void handlePicturePanels(Boolean flag) override { calls.push_back("panels " + std::to_string(int(flag))); }
    // The pointer is compared and never followed, so the test may pass an address that is no real
    // picture.
    void notePicture(PICTURE *picture) override { calls.push_back(picture == noted ? "picture" : "other picture"); }

    // The defaults describe a complete frame; a test clears these flags before it hands the frame
    // to the session.
    bool mainWindow = true;
    bool clientWindow = true;
    PICTURE *noted = nullptr;
    std::vector<std::string> calls;
};

// An application that has no more than the document windows.
class BARE_APP : public SESSION_APP_HOST {
public:
    // Whatever else the session asks runs the base class's own bodies, which have to get by
    // without a main frame.
    SESSION_DOCUMENT *openDocumentWindow(const char *) override { return nullptr; }
};

// These tests need no folders of their own, unlike the ones further down that work with real
// pictures.
class SessionForwarders : public LibraryTest {};

TEST_F(SessionForwarders, MainFrameForwardersReachTheMainFrameOnlyWhenItIsThere)
{
    PICTURE *picture = reinterpret_cast<PICTURE *>(&picture); // passed on, never looked at
    // Each list holds the exact calls expected in one window state, and an empty list means the
    // frame must hear nothing. The call is a function so that one loop can drive forwarders with
    // different arguments.
    struct FORWARDER_CASE {
        const char *name;
        std::function<void(SESSION &)> call;
        std::vector<std::string> withFrame;    // main and client windows exist
        std::vector<std::string> noClient;     // the main window without its client window
        std::vector<std::string> noMainWindow; // neither window
    };
    // Two conversions show in the rows. requestGoBack passes on the logical opposite, so FALSE
    // arrives as 1 while TRUE and 2 both arrive as 0. showPicturePanels passes 1 only for exactly
    // 1, so 2 and -1 arrive as 0. The rows also fix what each call needs: invalidate wants the
    // client window, picture wants the main window, and the rest go through with neither.
    const std::vector<FORWARDER_CASE> cases = {
        {"invalidate", [](SESSION &s) { s.invalidateMainWindow(); }, {"invalidate"}, {}, {}},
        {"locator", [](SESSION &s) { s.updateLocator(); }, {"locator"}, {"locator"}, {"locator"}},
        {"go back false", [](SESSION &s) { s.requestGoBack(FALSE); }, {"going back 1"}, {"going back 1"},
         {"going back 1"}},
        {"go back true", [](SESSION &s) { s.requestGoBack(TRUE); }, {"going back 0"}, {"going back 0"},
         {"going back 0"}},
        {"go back 2", [](SESSION &s) { s.requestGoBack(Boolean(2)); }, {"going back 0"}, {"going back 0"},
         {"going back 0"}},
        {"panels 1", [](SESSION &s) { s.showPicturePanels(1); }, {"panels 1"}, {"panels 1"}, {"panels 1"}},
        {"panels 0", [](SESSION &s) { s.showPicturePanels(0); }, {"panels 0"}, {"panels 0"}, {"panels 0"}},
        {"panels 2", [](SESSION &s) { s.showPicturePanels(2); }, {"panels 0"}, {"panels 0"}, {"panels 0"}},
        {"panels -1", [](SESSION &s) { s.showPicturePanels(-1); }, {"panels 0"}, {"panels 0"}, {"panels 0"}},
        {"picture", [picture](SESSION &s) { s.notePictureToMainFrame(picture); }, {"picture"}, {"picture"}, {}},
    };
    SESSION session;
    for (const FORWARDER_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // This also drops the frame of the previous turn, which went out of scope at the end of
        // the inner loop.
        session.setAppHost(nullptr);
        c.call(session); // no application: nothing to reach, nothing fails
        EXPECT_FALSE(errorPending());

        BARE_APP bare;
        session.setAppHost(&bare);
        c.call(session);
        EXPECT_FALSE(errorPending());

        // The order has to match the state numbers below: 0 is both windows, 1 is the main window
        // alone, 2 is neither.
        const std::vector<std::string> *expected[] = {&c.withFrame, &c.noClient, &c.noMainWindow};
        for (int state = 0; state < 3; ++state) {
            SCOPED_TRACE(state);
            // A new frame for each state starts with an empty list, so calls from one state cannot
            // count for the next.
            MAIN_FRAME frame;
            frame.noted = picture;
            // State 1 gives clientWindow false and mainWindow true, which is the noClient column;
            // state 2 makes both false.
            frame.clientWindow = state == 0;
            frame.mainWindow = state < 2;
            session.setAppHost(&frame);
            c.call(session);
            // Comparing whole lists also catches a call made twice or an extra one that was not
            // asked for.
            EXPECT_EQ(frame.calls, *expected[state]);
            EXPECT_FALSE(errorPending());
        }
    }
    // The session outlives the last frame, so it must not keep its address.
    session.setAppHost(nullptr);
}

// Only the brush and the drawing context matter to the test; the other overrides give fixed
// answers to complete the interface.
class BRUSHES_PANEL : public BRUSH_COLOR_HOST {
public:
    int32_t viewBrushOpacityPercent() override { return 100; }
    int32_t viewBrushSpacingPercent() override { return 0; }
    int32_t viewBrushLevel() override { return 0; }
    int32_t viewChannels() override { return 1; }
    void viewColor(WHICH_COLOR, float rgb[3]) override { rgb[0] = rgb[1] = rgb[2] = 0.0f; }
    void setColor(WHICH_COLOR, const float[3]) override {}
    APP_BRUSH *viewCurrentBrush() override { return brush; }
    APP_GC *viewCurrentGC() override { return gc; }
    APP_BRUSH *brush = nullptr;
    APP_GC *gc = nullptr;
};

// A panel that keeps the library's neutral answers.
class PLAIN_PANEL : public BRUSHES_PANEL {
public:
    // The qualified name steps over the override in BRUSHES_PANEL and runs the base body, which
    // the test expects to answer null.
    APP_BRUSH *viewCurrentBrush() override { return BRUSH_COLOR_HOST::viewCurrentBrush(); }
    APP_GC *viewCurrentGC() override { return BRUSH_COLOR_HOST::viewCurrentGC(); }
};

TEST_F(SessionForwarders, BrushAndDrawingContextAreTheApplicationsOwn)
{
    // Two separate objects give two different addresses, so handing out the brush where the
    // context belongs would show. Neither is ever used as a real brush or context.
    int brushObject = 0, gcObject = 0;
    APP_BRUSH *brush = reinterpret_cast<APP_BRUSH *>(&brushObject);
    APP_GC *gc = reinterpret_cast<APP_GC *>(&gcObject);
    BRUSHES_PANEL panel;
    panel.brush = brush;
    panel.gc = gc;
    PLAIN_PANEL plain;
    struct HOST_CASE {
        const char *name;
        BRUSH_COLOR_HOST *host;
        APP_BRUSH *brush;
        APP_GC *gc;
    };
    const HOST_CASE cases[] = {
        {"no host", nullptr, nullptr, nullptr},
        {"neutral host", &plain, nullptr, nullptr},
        {"application", &panel, brush, gc},
    };
    SESSION session;
    for (const HOST_CASE &c : cases) {
        SCOPED_TRACE(c.name);
        // The host is installed through a free function and not on the session, so the same
        // session meets all three hosts in turn.
        installBrushColorHost(c.host);
        // The results start at an address no case expects. A null answer therefore proves that the
        // session wrote null, and did not just leave the variable alone.
        APP_BRUSH *gotBrush = reinterpret_cast<APP_BRUSH *>(&session);
        APP_GC *gotGC = reinterpret_cast<APP_GC *>(&session);
        session.viewCurrentBrush(&gotBrush);
        session.viewCurrentGC(&gotGC);
        EXPECT_EQ(gotBrush, c.brush);
        EXPECT_EQ(gotGC, c.gc);
    }
    // The panels are local to this test, so the installed pointer has to go before they do.
    installBrushColorHost(nullptr);
}

// Answers the flag from maskedOut and notes which picture was asked about. The session is never
// handed this object; having one alive is enough for the session's question to reach it.
class REGION_FLAG_OPS : public RECORDING_PICTURE_OPS {
public:
    bool viewRegionLayerFlag(PICTURE *picture) override
    {
        asked.push_back(picture);
        return maskedOut;
    }
    bool maskedOut = true;
    std::vector<PICTURE *> asked;
};

TEST_F(SessionForwarders, RegionLayerFlagAndVersionChangeFollowTheCurrentPicture)
{
    REGION_FLAG_OPS ops;
    SESSION session;
    std::vector<std::string> log;
    LOGGING_RECEIVER lensEditor("lens editor", &log);
    session.setChangeReceiver(SESSION::LENS_EDITOR, &lensEditor);
    TY_PATH path("forwarded.pic");
    PICTURE picture(&path);

    // Starting from TRUE shows that the session writes FALSE itself when there is no picture to
    // ask about.
    Boolean flag = TRUE;
    session.viewRegionLayerFlag(&flag);
    EXPECT_FALSE(flag) << "no current picture";
    // Without a current picture the answer comes from the session alone, and the picture
    // operations are not consulted.
    EXPECT_TRUE(ops.asked.empty());

    session.setCurrentPicture(&picture);
    for (bool maskedOut : {true, false}) {
        ops.maskedOut = maskedOut;
        session.viewRegionLayerFlag(&flag);
        EXPECT_EQ(bool(flag), maskedOut);
    }
    // One entry per turn of the loop: the session asks again each time and keeps no earlier
    // answer, so a changed mode is seen at once.
    EXPECT_EQ(ops.asked, (std::vector<PICTURE *>{&picture, &picture}));

    // Without an editor nothing redraws, but the receivers hear the change
    // whether or not the picture is current.
    session.noteVersionChanged(&picture);
    // This picture has the same path but is a different object, and it is never made current.
    PICTURE other(&path);
    session.noteVersionChanged(&other);
    EXPECT_EQ(log, (std::vector<std::string>{"lens editor FRCc", "lens editor FRCc"}));
    EXPECT_FALSE(errorPending());

    // A receiver that fails leaves its error pending for the caller.
    lensEditor.fails = true;
    // The error is checked and cleared before the clean-up, so that it does not carry over into
    // the calls after it.
    session.noteVersionChanged(&picture);
    EXPECT_TRUE(errorPending());
    resetErrorState();
    // The picture and the receiver were declared after the session and are destroyed before it, so
    // both pointers are taken back first.
    session.setCurrentPicture(nullptr);
    session.setChangeReceiver(SESSION::LENS_EDITOR, nullptr);
}

class SessionCurrentPicture : public SessionFoldersTest {};

// The current editor shows the new version of its picture; another
// picture's version leaves the window as it is.
TEST_F(SessionCurrentPicture, OnlyTheCurrentPicturesVersionRedrawsTheEditor)
{
    SESSION session;
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH path(dir.path("versioned.tsy").c_str());
    PICTURE picture(&path);
    RGB_COLOR red(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    red.setRGB(1, 0, 0);
    picture.create(40, 30, OTYPE_RGBA, 72.0f, &red);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    TY_PATH otherPath(dir.path("other.tsy").c_str());
    PICTURE other(&otherPath);
    session.setCurrentPicture(&picture);

    // The surface has the picture's own size of 40 by 30, and the row arithmetic below relies on
    // that width.
    OFFSCREEN_SURFACE surface(40, 30);
    {
        BRED editor(&picture, &surface);
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_NE(editor.viewCanvas(), nullptr);
        // The session redraws through this pointer, so it is cleared again before the block ends
        // and the editor is destroyed.
        session.setCurrentBred(&editor);
        const BBOX &shownBox = editor.viewCanvas()->viewShownDisplayBox();
        const BBOX &window = editor.viewCanvas()->viewWindowBox();
        // The shown box and the window box share one coordinate system, while the surface starts
        // at 0, so the window's corner is subtracted. With a shown box from 0 to 40 by 0 to 30 and
        // a window at 0, the middle is x 20, y 15, and the pixel starts at byte (15 * 40 + 20) * 4
        // = 2480.
        const int32_t x = (shownBox.left + shownBox.right) / 2 - window.left;
        const int32_t y = (shownBox.top + shownBox.bottom) / 2 - window.top;
        uint8_t *pixel = surface.pixels() + (size_t(y) * 40 + size_t(x)) * 4;
        const uint8_t red_pixel[4] = {255, 255, 0, 0};
        const uint8_t scribbled[4] = {7, 7, 7, 7};
        // Building the editor has already painted the picture; without this check the later
        // comparisons would prove nothing.
        ASSERT_EQ(std::memcmp(pixel, red_pixel, 4), 0);

        // Overwriting the surface makes a redraw visible: bytes still at 7 mean nobody painted,
        // and red means the editor did.
        std::memset(surface.pixels(), 7, size_t(40) * 30 * 4);
        session.noteVersionChanged(&other);
        EXPECT_EQ(std::memcmp(pixel, scribbled, 4), 0);
        session.noteVersionChanged(&picture);
        EXPECT_EQ(std::memcmp(pixel, red_pixel, 4), 0);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        session.setCurrentBred(nullptr);
    }
    session.setCurrentPicture(nullptr);
}

// The flag is the current picture's own region layer's Mask In/Out mode.
TEST_F(SessionCurrentPicture, RegionLayerFlagIsThePicturesMaskMode)
{
    SESSION session;
    TY_PATH path(dir.path("masked.tsy").c_str());
    PICTURE picture(&path);
    picture.create(40, 30, OTYPE_RGBA, 72.0f, nullptr);
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    // The layer belongs to this very picture, so changes made through it are what the session
    // should report.
    REGION_LAYER *layer = picture.viewRegionLayer();
    ASSERT_NE(layer, nullptr);
    layer->setMaskOut();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];

    Boolean flag = TRUE;
    session.viewRegionLayerFlag(&flag);
    EXPECT_FALSE(flag) << "no current picture";
    session.setCurrentPicture(&picture);
    session.viewRegionLayerFlag(&flag);
    EXPECT_TRUE(flag);
    // The mode changes while the picture stays current, and the next question must see it without
    // the picture being set again.
    layer->setMaskIn();
    session.viewRegionLayerFlag(&flag);
    EXPECT_FALSE(flag);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    session.setCurrentPicture(nullptr);
}

} // namespace
