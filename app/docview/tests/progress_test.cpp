// The session's header names a member `slots`, which Qt's keyword macro
// would rewrite: it comes before Qt in every file of a unity batch.
#include "editor/session.h"

// The progress display: the dialog's show rule and texts on a clock the
// test turns, and the reporter driving the progress thread.
#include "app/afx/afx_script.h"
#include "app/docview/progress_dialog.h"
#include "app/docview/progress_reporter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <memory>

namespace {

// Time moves only when a test adds to `now`, so the elapsed seconds a dialog sees are exact and no
// test has to sleep.
class FAKE_CLOCK : public PROGRESS_CLOCK {
public:
    double seconds() override { return now; }
    double now = 1000.0;
};

class ProgressDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared state outlives a single dialog, so it is reset before the new one is made.
        // Otherwise the outcome could depend on which test ran before.
        CProgressDialog::ResetSharedState();
        dialog = std::make_unique<CProgressDialog>();
        dialog->SetClock(&clock);
    }
    // No event loop runs between tests, so deferred deletions are delivered by hand. The dialog
    // goes first, while the clock it was given still exists.
    void TearDown() override
    {
        dialog.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A display opened now, reporting done of total after `elapsed`
    // seconds.
    void countAfter(int32_t done, int32_t total, double elapsed)
    {
        dialog->Open(TRUE, "Blur");
        clock.now += elapsed;
        dialog->SetCount(done, total);
        dialog->UpdateDisplay();
    }

    FAKE_CLOCK clock;
    std::unique_ptr<CProgressDialog> dialog;
};

// Neighbouring rows sit on both sides of a limit. The seconds needed fall as the ratio rises: 16
// at 0.01, 11 at 0.06, 10 at 0.12, 8 at 0.26 and 7 at 0.36. Ratios of 0.009 and 0.50 are refused
// even with 1000 seconds left.
TEST_F(ProgressDisplay, ShowRuleByRatioAndSecondsLeft)
{
    struct CASE {
        double ratio;
        int32_t remaining;
        BOOL shows;
    } cases[] = {
        {0.12, 10, TRUE}, {0.12, 9, FALSE}, {0.10, 11, TRUE}, {0.10, 10, FALSE}, {0.60, 7, TRUE},
        {0.50, 1000, FALSE}, {0.36, 7, TRUE}, {0.26, 8, TRUE}, {0.26, 7, FALSE}, {0.01, 16, TRUE},
        {0.01, 15, FALSE}, {0.009, 1000, FALSE}, {0.06, 11, TRUE}, {0.06, 10, FALSE},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(CProgressDialog::ShowsAt(c.ratio, c.remaining), c.shows) << c.ratio << " with " << c.remaining;
}

TEST_F(ProgressDisplay, TheDialogShowsOnlyForLongEnoughOperations)
{
    struct CASE {
        int32_t done, total;
        double elapsed;
        bool shown;
    } cases[] = {
        {12, 100, 2.0, true},    // 14 s left at 12 %
        {1, 100, 1.0, false},    // not past the first second
        {90, 100, 5.0, false},   // an estimate of 1 s
        {50, 100, 20.0, false},  // exactly half: never by the ratio
        {60, 100, 12.0, true},   // 9 s left at 60 %
        {0, 100, 30.0, false},   // no progress yet
    };
    for (const CASE &c : cases) {
        // One dialog serves all the rows, so it is closed first. A row that expects a hidden
        // window would otherwise start with the one the row before had shown.
        dialog->Close();
        countAfter(c.done, c.total, c.elapsed);
        // The flag and the window are checked separately because they have to agree. 50 of 100
        // after 20 s leaves another 20 s and still stays hidden.
        EXPECT_EQ(bool(dialog->m_bShown), c.shown) << c.done << " of " << c.total << " after " << c.elapsed;
        EXPECT_EQ(bool(dialog->IsWindowVisible()), c.shown);
    }
}

TEST_F(ProgressDisplay, TextsOfTheShownDialog)
{
    countAfter(12, 100, 2.0);
    ASSERT_TRUE(dialog->m_bShown);
    EXPECT_EQ(dialog->GetDlgItemText(IDC_PROGRESS_PROCESSED), "12 of 100");
    EXPECT_EQ(dialog->GetDlgItemText(IDC_PROGRESS_OPERATION), "Blur");
    // 12 of 100 took 2 s, so the other 88 need 2 * 88 / 12 = 14.67 s, shown as 14. The uneven
    // spaces around the colons belong to the expected text.
    EXPECT_EQ(dialog->GetDlgItemText(IDC_PROGRESS_REMAINING), "00 : 00: 14");
    EXPECT_EQ(dialog->GetDlgItemText(IDCANCEL), "Stop");
    clock.now += 20.0;
    // A finished count is shown one short of its total: 100 of 100 reads 99, and 10 of 10 reads 9.
    dialog->SetCount(100, 100);
    dialog->UpdateDisplay();
    EXPECT_EQ(dialog->GetDlgItemText(IDC_PROGRESS_PROCESSED), "99 of 100");
    dialog->SetCount(10, 10);
    dialog->UpdateDisplay();
    EXPECT_EQ(dialog->GetDlgItemText(IDC_PROGRESS_PROCESSED), "9 of 10");
}

TEST_F(ProgressDisplay, SecondsLeftAreCoarsened)
{
    // Coarsening is not plain rounding down: 125 gives 120 and 119 gives 115, but 7 gives 8 and 0
    // gives 1. It does not keep order either, since 10 gives 11 and 11 gives 10.
    const std::pair<int32_t, int32_t> cases[] = {{125, 120}, {33, 30}, {17, 16}, {7, 8}, {10, 11}, {11, 10},
                                                 {119, 115}, {3600, 3600}, {0, 1}};
    for (const auto &[raw, shown] : cases)
        EXPECT_EQ(CProgressDialog::CoarsenRemaining(raw), shown) << raw;
    EXPECT_EQ(CProgressDialog::FormatRemaining(120), "00 : 02: 00");
    // 3725 is 3600 + 2 * 60 + 5, so all three fields are filled with different numbers.
    EXPECT_EQ(CProgressDialog::FormatRemaining(3725), "01 : 02: 05");
}

TEST_F(ProgressDisplay, StopEmptiesTheDisplayAndAStopNotAllowedChangesNothing)
{
    countAfter(12, 100, 2.0);
    ASSERT_TRUE(dialog->IsWindowVisible());
    dialog->m_bStopAllowed = FALSE;
    // The same call is made twice and only the permission differs, so the changes after the second
    // call can come only from the allowed stop.
    dialog->OnCancel();
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_FALSE(dialog->m_bStopped);
    dialog->m_bStopAllowed = TRUE;
    dialog->OnCancel();
    EXPECT_TRUE(dialog->m_bStopped);
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->GetDlgItemText(IDC_PROGRESS_OPERATION), "Empty");
    EXPECT_EQ(dialog->GetDlgItemText(IDCANCEL), "OK");
}

TEST_F(ProgressDisplay, TheClockIsSteady)
{
    PROGRESS_CLOCK *steady = PROGRESS_CLOCK::steady();
    double last = steady->seconds();
    for (int i = 0; i < 1000; ++i) {
        double now = steady->seconds();
        // Two readings may be equal when they fall within one tick of the clock, so only a step
        // backwards fails.
        ASSERT_GE(now, last);
        last = now;
    }
}

// ---- The reporter and its thread.

class ProgressReporter : public ::testing::Test {
protected:
    void SetUp() override
    {
        CProgressDialog::ResetSharedState();
        reporter = std::make_unique<CProgressReporter>();
        // The thread is looked up by its id and not owned here. The pointer is good only while the
        // reporter keeps the thread running, so nothing may use it after the reporter is reset.
        thread = CUserInterfaceThread::Running(reporter->ThreadId());
        ASSERT_NE(thread, nullptr);
        thread->Dialog()->SetClock(&clock);
    }
    // The reporter goes first, while the test's clock still exists. The general pass delivers what
    // it posted, and the second pass is needed because Qt holds deferred deletions back from a
    // general pass made outside an event loop.
    void TearDown() override
    {
        reporter.reset();
        QCoreApplication::sendPostedEvents(nullptr, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CProgressDialog *dialog() { return thread->Dialog(); }

    FAKE_CLOCK clock;
    std::unique_ptr<CProgressReporter> reporter;
    CUserInterfaceThread *thread = nullptr;
};

TEST_F(ProgressReporter, ADisplayOpensShowsAndEndsThroughTheThread)
{
    reporter->Begin(TRUE, "Sharpen");
    reporter->Pump();
    EXPECT_TRUE(reporter->m_bOpen);
    EXPECT_TRUE(dialog()->m_bCreated);
    // Opening creates the dialog but does not show it: with no count reported there is nothing to
    // estimate from.
    EXPECT_FALSE(dialog()->IsWindowVisible());
    clock.now += 2.0;
    reporter->SetCount(12, 100);
    reporter->Pump();
    EXPECT_TRUE(dialog()->IsWindowVisible());
    EXPECT_EQ(dialog()->GetDlgItemText(IDC_PROGRESS_OPERATION), "Sharpen");
    reporter->End();
    reporter->Pump();
    EXPECT_FALSE(reporter->m_bOpen);
    EXPECT_FALSE(dialog()->IsWindowVisible());
    EXPECT_EQ(dialog()->GetDlgItemText(IDC_PROGRESS_OPERATION), "Empty");
}

TEST_F(ProgressReporter, StopReachesTheOperationOnTheNextReport)
{
    reporter->Begin(TRUE, "Sharpen");
    // No Pump falls between Begin and this step, yet the dialog is expected to show. The elapsed
    // time therefore has to run from Begin and not from the first Pump.
    clock.now += 2.0;
    reporter->SetCount(12, 100);
    reporter->Pump();
    ASSERT_TRUE(dialog()->IsWindowVisible());
    // The dialog handles the command within this call, so its texts change at once. The reporter
    // learns of the stop only with its next report, which is why IsStopped is still false below.
    dialog()->SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_EQ(dialog()->GetDlgItemText(IDC_PROGRESS_OPERATION), "Empty");
    EXPECT_EQ(dialog()->GetDlgItemText(IDCANCEL), "OK");
    EXPECT_FALSE(reporter->IsStopped());
    reporter->SetCount(13, 100);
    reporter->Pump();
    EXPECT_TRUE(reporter->IsStopped());
}

TEST_F(ProgressReporter, DestroyingTheReporterMidDisplayEndsTheThread)
{
    reporter->Begin(TRUE, "Sharpen");
    clock.now += 2.0;
    reporter->SetCount(12, 100);
    reporter->Pump();
    ASSERT_TRUE(dialog()->IsWindowVisible());
    // The id is copied while the reporter exists, because the checks below need it after the
    // reporter is gone.
    DWORD id = reporter->ThreadId();
    reporter.reset();
    // At once, with no event delivered: at the program's end no loop is
    // left to deliver one, and the thread would be left behind.
    EXPECT_EQ(CUserInterfaceThread::Running(id), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CUserInterfaceThread::Running(id), nullptr);
    EXPECT_FALSE(::PostThreadMessage(id, WM_PROGRESS_REPORT, 0, 0));
}

// A report for a thread that has ended is dropped at once: nothing waits
// for the thread to take it.
TEST_F(ProgressReporter, ReportsToAnEndedThreadAreDropped)
{
    ::PostThreadMessage(reporter->ThreadId(), WM_PROGRESS_END_THREAD, 0, 0);
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rest means something only if the thread is really gone while the reporter still holds
    // its id.
    ASSERT_EQ(CUserInterfaceThread::Running(reporter->ThreadId()), nullptr);
    reporter->Begin(TRUE, "Sharpen");
    reporter->SetCount(50, 100);
    reporter->End();
    // A dropped report must not look like a stop by the user, or an operation would break off
    // merely because its display had ended.
    EXPECT_FALSE(reporter->IsStopped());
    EXPECT_FALSE(reporter->m_bOpen);
}

} // namespace
