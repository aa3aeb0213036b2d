// The session's header names a member `slots`, which Qt's keyword macro
// would rewrite: it comes before Qt in every file of a unity batch.
#include "editor/session.h"

// The progress front: what reaches the Progress Dialog's reporter, an
// outside sink or only the cursor, by the main window's state.
#include "app/afx/afx_image.h"
#include "app/afx/afx_wnd.h"
#include "app/docview/progress_dialog.h"
#include "app/docview/progress_front.h"
#include "app/docview/progress_reporter.h"
#include "app/res/resource_ids.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Notes each update it is given and can ask to stop on a chosen one.
class RECORDING_SINK : public PROGRESS_SINK {
public:
    int Update(float done, float total) override
    {
        heard.push_back({done, total});
        // The call is recorded before the count is compared, so stopOn = 4 stops on the fourth
        // call itself. The default of -1 matches no count. A nonzero answer asks the front to
        // stop.
        return stopOn == int(heard.size()) ? 1 : 0;
    }
    struct HEARD {
        float done, total;
    };
    std::vector<HEARD> heard;
    int stopOn = -1;
};

// Gives each test a visible main window and a fresh front, because where progress goes depends on
// the window's state.
class ProgressFront : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog keeps state shared between tests, so it is reset before a front is made.
        CProgressDialog::ResetSharedState();
        app = std::make_unique<CWinApp>();
        main = new CFrameWnd;
        ASSERT_TRUE(main->LoadFrame(IDR_MAINFRAME));
        app->m_pMainWnd = main;
        main->ShowWindow(SW_SHOW);
        front = std::make_unique<CProgressFront>();
        // Clears the cursor, so that a wait cursor seen later was set by the front.
        SetCursor(nullptr);
    }
    void TearDown() override
    {
        // The front goes first, while the application and main window still exist.
        front.reset();
        app->m_pMainWnd = nullptr;
        main->DestroyWindow();
        // The first pass delivers ordinary posted events; deferred deletes are asked for by type,
        // as the first pass may hold them back. Both come before the application goes.
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app.reset();
    }
    CProgressReporter *reporter() { return front->GetReporter(); }
    // The fraction the reporter was last handed, -1 when none since the
    // last call.
    float takeShown()
    {
        std::lock_guard<std::mutex> hold(reporter()->m_lock);
        float shown = reporter()->m_fractionTotal > 0 ? reporter()->m_fractionDone / reporter()->m_fractionTotal : -1;
        reporter()->m_fractionDone = 0;
        reporter()->m_fractionTotal = 0;
        return shown;
    }

    std::unique_ptr<CWinApp> app;
    CFrameWnd *main = nullptr;
    std::unique_ptr<CProgressFront> front;
};

// In the third row 0.5 is remembered, 0.5 and 0.7 are shown, and 0.4 is not. Yet 0.6 is shown
// after it, so the drop to 0.4 became the new mark to compare with.
TEST_F(ProgressFront, TheFirstMeaningfulFractionIsOnlyRememberedAndLowerOnesAreNotShown)
{
    struct CASE {
        std::vector<float> fractions;
        std::vector<float> shown;  // -1: nothing
    };
    const CASE cases[] = {
        {{0.005f, 0.2f, 0.1f, 0.3f}, {-1, -1, -1, 0.3f}},
        {{1.0f}, {-1}},
        {{0.5f, 0.5f, 0.7f, 0.4f, 0.6f}, {-1, 0.5f, 0.7f, -1, 0.6f}},
        {{0.0f, 0.01f, 0.02f, 0.02f}, {-1, -1, -1, 0.02f}},
    };
    for (const CASE &c : cases) {
        front->Begin(TRUE, "Blur");
        for (std::size_t i = 0; i < c.fractions.size(); ++i) {
            EXPECT_TRUE(front->UpdateFraction(c.fractions[i] * 1000.0f, 1000.0f));
            EXPECT_FLOAT_EQ(takeShown(), c.shown[i]) << c.fractions[i] << " step " << i;
        }
        front->End();
        // Ending puts the threshold back to 0, so the next row must again remember its first
        // fraction before showing one.
        EXPECT_EQ(front->Threshold(), 0.0f);
    }
}

// The calls still answer TRUE, so an operation runs on, but nothing reaches the reporter's fields.
TEST_F(ProgressFront, AHiddenMainWindowWithoutASinkOnlyChangesTheCursor)
{
    main->ShowWindow(SW_HIDE);
    front->Begin(TRUE, "Blur");
    EXPECT_EQ(GetCursor(), AfxLoadStandardCursor(IDC_WAIT));
    EXPECT_TRUE(front->UpdateFraction(0.2f, 1.0f));
    EXPECT_TRUE(front->UpdateFraction(0.5f, 1.0f));
    EXPECT_TRUE(front->Poll());
    EXPECT_TRUE(front->SetCount(3, 10));
    EXPECT_TRUE(front->SetText("Sharpen"));
    EXPECT_TRUE(front->SetTextFromOp("Sharpen"));
    front->End();
    std::lock_guard<std::mutex> hold(reporter()->m_lock);
    EXPECT_FALSE(reporter()->m_bShowRequested);
    EXPECT_EQ(reporter()->m_countTotal, 0);
    EXPECT_EQ(reporter()->m_fractionTotal, 0.0f);
    EXPECT_EQ(reporter()->m_text, "");
}

TEST_F(ProgressFront, ASinkThatAsksToStopStopsOnceAndIsDropped)
{
    RECORDING_SINK sink;
    // The four calls are SetSink, Begin, and the updates to 30 and 40; the update to 20 is
    // remembered and not passed on.
    sink.stopOn = 4;
    front->SetSink(&sink);
    ASSERT_EQ(sink.heard.size(), 1u);
    EXPECT_EQ(sink.heard[0].total, 100.0f);
    front->Begin(TRUE, "Blur");
    EXPECT_EQ(sink.heard.size(), 2u);
    {
        std::lock_guard<std::mutex> hold(reporter()->m_lock);
        EXPECT_FALSE(reporter()->m_bShowRequested);
    }
    EXPECT_TRUE(front->UpdateFraction(20, 100));  // remembered only
    EXPECT_TRUE(front->UpdateFraction(30, 100));
    EXPECT_EQ(sink.heard.back().done, 30.0f);
    EXPECT_FALSE(front->UpdateFraction(40, 100));
    EXPECT_EQ(front->Sink(), nullptr);
    // While the sink was in place, the fractions went to it and not to the reporter.
    EXPECT_EQ(takeShown(), -1.0f);
    // From now on the reporter shows the progress again.
    EXPECT_TRUE(front->UpdateFraction(50, 100));
    // Shown at once, because the threshold from the earlier updates still holds and no new first
    // fraction has to be remembered.
    EXPECT_FLOAT_EQ(takeShown(), 0.5f);
    EXPECT_EQ(sink.heard.size(), 4u);
}

// Whichever call comes next after a stop must answer FALSE and ask for the display to end, as an
// operation may use just one of them.
TEST_F(ProgressFront, StopInTheDialogIsAnsweredFalseAndEndsTheDisplay)
{
    struct CASE {
        const char *call;
        std::function<BOOL()> make;
    };
    const CASE cases[] = {
        {"poll", [this] { return front->Poll(); }},
        {"count", [this] { return front->SetCount(2, 10); }},
        {"text", [this] { return front->SetText("Sharpen"); }},
        {"operation", [this] { return front->SetTextFromOp("Sharpen"); }},
        {"fraction", [this] { return front->UpdateFraction(0.4f, 1.0f); }},
    };
    for (const CASE &c : cases) {
        front->Begin(TRUE, "Blur");
        // After the first row this also shows that Begin cleared the stop the row before had set.
        EXPECT_TRUE(front->UpdateFraction(0.2f, 1.0f));
        EXPECT_TRUE(front->SetCount(1, 10));
        {
            std::lock_guard<std::mutex> hold(reporter()->m_lock);
            reporter()->m_bStopped = TRUE;
            // Cleared so that the TRUE expected below comes from the call under test. The lock
            // ends with this block, because std::mutex is not recursive and must be free again
            // before the front is called.
            reporter()->m_bEndRequested = FALSE;
        }
        EXPECT_FALSE(c.make()) << c.call;
        std::lock_guard<std::mutex> hold(reporter()->m_lock);
        EXPECT_TRUE(reporter()->m_bEndRequested) << c.call;
    }
}

// The library's display calls through the installed host.
TEST_F(ProgressFront, TheLibrarysDisplayCallsReachTheFront)
{
    // The host is installed as a plain pointer, so it is removed below before TearDown destroys
    // the front.
    installProgressHost(front.get());
    PROGRESS_HOST *host = currentProgressHost();
    host->begin("Blur", "Pass 1");
    {
        std::lock_guard<std::mutex> hold(reporter()->m_lock);
        EXPECT_TRUE(reporter()->m_bStopAllowed);
        EXPECT_EQ(reporter()->m_text, "Pass 1");
    }
    // A total of 0 must be accepted without stopping the operation.
    EXPECT_TRUE(host->report(0, 0));
    // About 0.1, the first meaningful fraction, so it is remembered and nothing is shown.
    EXPECT_TRUE(host->report(6553, 65535));
    EXPECT_EQ(takeShown(), -1.0f);
    EXPECT_TRUE(host->report(32767, 65535));
    // 32767 / 65535 falls just short of one half, hence the tolerance.
    EXPECT_NEAR(takeShown(), 0.5f, 1e-4);
    EXPECT_TRUE(host->showCount(2, 5));
    EXPECT_TRUE(host->updateBeachBall());
    host->end();
    installProgressHost(nullptr);
    std::lock_guard<std::mutex> hold(reporter()->m_lock);
    EXPECT_TRUE(reporter()->m_bEndRequested);
    // The count stays readable after the end, so ending requests the close without wiping what was
    // reported.
    EXPECT_EQ(reporter()->m_countTotal, 5);
}

} // namespace
