// A large picture's window zoomed out in the running engine: it shows at
// once what the picture keeps (other levels' samples, else the empty
// grey), and the program's
// idle time makes the reduced copies a few at a call until the window
// holds the very bytes it showed when its redraw made them; the current
// window's copies come first, a picture closed with copies queued leaves
// the others to finish, and an edit shows without waiting for idle time.
#include "app/docview/tessaly_doc.h"
#include "app/docview/tessaly_view.h"
#include "app/shell/tests/shell_fixture.h"
#include "editor/display/canvas.h"
#include "effects/negative_effect.h"
#include "foundation/error_slots.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store_helpers.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class ZoomedOutIdle : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        folder = ::testing::TempDir() + "lw-zoomed-out-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(folder);
        frame()->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        ProgramFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    // A picture file of w x h whose every pixel differs from its
    // neighbours', opened in a window of its own; the window is active.
    CTessalyView *openLarge(const std::string &name, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb((x * 5 + y) & 0xFF, (y * 7) & 0xFF, (x * 3 + y * 11) & 0xFF));
        const std::string path = folder + name;
        EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP")) << path;
        if (app->OpenDocumentFile(path.c_str()) == nullptr)
            return nullptr;
        settle();
        CMDIChildWnd *child = frame()->MDIGetActive();
        auto *view = child != nullptr ? dynamic_cast<CTessalyView *>(child->GetActiveView()) : nullptr;
        return view != nullptr && view->Canvas() != nullptr ? view : nullptr;
    }
    // At 100 % (a picture read from its file is drawn tile by tile as it
    // comes in, each tile making the few copies it needs), then one Zoom
    // Out: a zoomed-out window whose copies are not made.
    void zoomOutFromActualSize(CTessalyView *view)
    {
        view->Canvas()->zoomTo(0);
        settle();
        view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_OUT);
        settle();
    }
    // What the window shows when its redraw makes every copy, as it did
    // before idle time made them: the picture stops deferring, drops its
    // copies and is redrawn whole; then it defers again.
    static std::vector<uint8_t> madeByTheRedraw(CTessalyView *view)
    {
        PICTURE *picture = view->GetPicture();
        int32_t w = 0, h = 0;
        picture->viewRefSize(&w, &h);
        picture->setReducedCopiesDeferred(FALSE);
        picture->updateDisplay(BBOX(0, 0, w - 1, h - 1), FALSE);
        EXPECT_EQ(view->Canvas()->viewReducedCopiesQueued(), 0);
        std::vector<uint8_t> bytes = windowBytes(view);
        picture->setReducedCopiesDeferred(TRUE);
        return bytes;
    }
    // The program's idle time on the event loop until no window has a copy
    // queued (ten seconds at most).
    void idleUntilMade(const std::vector<CTessalyView *> &views)
    {
        auto queued = [&]() {
            int32_t n = 0;
            for (CTessalyView *view : views)
                n += view->Canvas()->viewReducedCopiesQueued();
            return n;
        };
        app->ResetIdle();
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&]() {
            if (queued() == 0)
                loop.quit();
        });
        check.start(5);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_EQ(queued(), 0) << "idle time left copies queued";
        settle();
    }
    // Idle calls as the loop makes them, until one asks for no more.
    int32_t idleToRest()
    {
        int32_t count = 0;
        while (count < 100000 && app->OnIdle(count) != 0)
            ++count;
        return count;
    }

    std::string folder;
};

TEST_F(ZoomedOutIdle, ZoomingOutShowsAtOnceThenTheExactPixelsAfterIdleTime)
{
    CTessalyView *view = openLarge("large.bmp", 2400, 1800);
    ASSERT_NE(view, nullptr) << errorMessage[errorLevel];
    V787_CANVAS *canvas = view->Canvas();
    zoomOutFromActualSize(view);
    for (int step = 0; step < 2; ++step) {
        SCOPED_TRACE("zoom level " + std::to_string(canvas->viewZoomLevel()));
        // Shown with what other levels keep, the copies queued.
        const int32_t queued = canvas->viewReducedCopiesQueued();
        ASSERT_GT(queued, IDLE_REDUCED_COPY_CELLS);
        const std::vector<uint8_t> first = windowBytes(view);
        // One idle call makes a few copies, not the window's.
        EXPECT_NE(app->OnIdle(0), 0);
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        EXPECT_EQ(canvas->viewReducedCopiesQueued(), queued - IDLE_REDUCED_COPY_CELLS);
        idleUntilMade({view});
        EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
        const std::vector<uint8_t> made = windowBytes(view);
        EXPECT_NE(made, first);
        EXPECT_TRUE(made == madeByTheRedraw(view)) << "not the pixels a redraw making the copies shows";
        EXPECT_LE(idleToRest(), 3);
        view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_OUT);
        settle();
    }
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// Copies of several windows: the current window's are made first, a
// window brought forward takes the next slices, and a picture closed with
// copies queued leaves the others to finish; then idle time stops.
TEST_F(ZoomedOutIdle, TheCurrentWindowComesFirstAndAClosedPictureDropsOut)
{
    CTessalyView *first = openLarge("first.bmp", 2400, 1800);
    ASSERT_NE(first, nullptr) << errorMessage[errorLevel];
    CTessalyView *second = openLarge("second.bmp", 2000, 2000);
    ASSERT_NE(second, nullptr) << errorMessage[errorLevel];
    CTessalyView *third = openLarge("third.bmp", 1800, 2400);
    ASSERT_NE(third, nullptr) << errorMessage[errorLevel];
    for (CTessalyView *view : {first, second, third})
        zoomOutFromActualSize(view);
    frame()->MDIActivate(third->GetParentFrame());
    settle();
    auto queued = [](CTessalyView *view) { return view->Canvas()->viewReducedCopiesQueued(); };
    ASSERT_GT(queued(first), IDLE_REDUCED_COPY_CELLS);
    ASSERT_GT(queued(second), IDLE_REDUCED_COPY_CELLS);
    ASSERT_GT(queued(third), IDLE_REDUCED_COPY_CELLS);
    // The third is current.
    const int32_t firstQueued = queued(first), secondQueued = queued(second), thirdQueued = queued(third);
    EXPECT_NE(app->OnIdle(0), 0);
    EXPECT_EQ(queued(third), thirdQueued - IDLE_REDUCED_COPY_CELLS);
    EXPECT_EQ(queued(first), firstQueued);
    EXPECT_EQ(queued(second), secondQueued);
    // The second brought forward: the next slice is its.
    frame()->MDIActivate(second->GetParentFrame());
    settle();
    EXPECT_NE(app->OnIdle(0), 0);
    EXPECT_EQ(queued(second), secondQueued - IDLE_REDUCED_COPY_CELLS);
    EXPECT_EQ(queued(third), thirdQueued - IDLE_REDUCED_COPY_CELLS);
    EXPECT_EQ(queued(first), firstQueued);
    // Closed with its copies queued.
    ASSERT_GT(queued(second), 0);
    second->GetParentFrame()->SendMessage(WM_CLOSE);
    settle();
    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
    idleUntilMade({first, third});
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
    for (CTessalyView *view : {first, third}) {
        const std::vector<uint8_t> made = windowBytes(view);
        EXPECT_TRUE(made == madeByTheRedraw(view));
    }
    EXPECT_LE(idleToRest(), 3);
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

// Zoomed out with the copies made, an edit of the picture shows in the
// window at once, with no idle time.
TEST_F(ZoomedOutIdle, AnEditShowsAtOnce)
{
    CTessalyView *view = openLarge("edited.bmp", 2400, 1800);
    ASSERT_NE(view, nullptr) << errorMessage[errorLevel];
    zoomOutFromActualSize(view);
    ASSERT_GT(view->Canvas()->viewReducedCopiesQueued(), 0);
    idleUntilMade({view});
    const std::vector<uint8_t> before = windowBytes(view);
    NEGATIVE_OP negative;
    ASSERT_TRUE(view->GetTessalyDoc()->PerformEdit(&negative)) << errorMessage[errorLevel];
    EXPECT_EQ(view->Canvas()->viewReducedCopiesQueued(), 0);
    const std::vector<uint8_t> edited = windowBytes(view);
    EXPECT_NE(edited, before);
    EXPECT_TRUE(edited == madeByTheRedraw(view)) << "the edit is not shown as a redraw shows it";
    EXPECT_FALSE(errorPending()) << errorMessage[errorLevel];
}

} // namespace
