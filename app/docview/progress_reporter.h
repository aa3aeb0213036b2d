// CProgressReporter and CUserInterfaceThread: how a long operation on the
// main thread keeps a progress display.  The reporter keeps the display's
// request state under its lock and posts thread message 1191 (show, update
// or end) to the progress thread, whose queue is served on the main thread:
// between two reports the reporter lets the loop run for the dialog (at
// most every 50 ms), so that it repaints and its Stop button works, and the
// thread applies the reporter's state to its dialog.  Destroying the
// reporter posts 1192, which ends the thread and its dialog.
//
// A post that the thread refuses (it has ended) is dropped: nothing waits
// for a thread that is gone.
#pragma once

#include "app/afx/afx_thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class CProgressDialog;
class PROGRESS_CLOCK;

enum : UINT { WM_PROGRESS_REPORT = 1191, WM_PROGRESS_END_THREAD = 1192 };

class CProgressReporter {
public:
    CProgressReporter();
    virtual ~CProgressReporter();
    CProgressReporter(const CProgressReporter &) = delete;
    CProgressReporter &operator=(const CProgressReporter &) = delete;

    void Begin(BOOL bStopAllowed, const char *title);
    void SetCount(int32_t done, int32_t total);
    void SetFraction(float done, float total);
    void SetText(const char *text);
    BOOL IsStopped();
    void Refresh();
    void End();
    virtual void PostShowCommand(int nCmdShow);

    // The progress thread's id (0 when it did not start).
    DWORD ThreadId() const { return m_threadId; }
    // Lets the loop serve the progress thread now (tests; the reports do
    // it themselves at most every 50 ms).
    void Pump();

    // The state the progress thread reads, under the lock.
    std::mutex m_lock;
    std::string m_text;
    BOOL m_bStopAllowed = FALSE;
    int32_t m_countTotal = 0;
    int32_t m_countDone = 0;
    float m_fractionTotal = 0.0f;
    float m_fractionDone = 0.0f;
    BOOL m_bStopped = FALSE;
    BOOL m_bOpen = FALSE;
    BOOL m_bShowRequested = FALSE;
    BOOL m_bEndRequested = FALSE;
    // A report is queued for the thread and not yet served.
    std::atomic<bool> m_bQueued{false};

private:
    void Post(WPARAM wParam, LPARAM lParam);
    void PumpNowAndThen();

    DWORD m_threadId = 0;
    double m_lastPump = -1.0;
};

class CUserInterfaceThread : public CWinThread {
    DECLARE_DYNCREATE(CUserInterfaceThread)
public:
    CUserInterfaceThread();
    ~CUserInterfaceThread() override;

    BOOL InitInstance() override;
    BOOL OnIdle(int32_t lCount) override;
    void OnProgressReport(WPARAM wParam, LPARAM lParam);
    void OnEndThread(WPARAM wParam, LPARAM lParam);
    // Ends the thread from the main thread at once (its reporter going).
    void EndNow();
    CProgressDialog *Dialog() const { return m_pDialog; }
    // The thread of the id while it runs, else null.
    static CUserInterfaceThread *Running(DWORD id);

    DECLARE_MESSAGE_MAP()

private:
    CProgressDialog *m_pDialog = nullptr;
    CProgressReporter *m_pReporter = nullptr;
};

// One step of the progress thread's work on its dialog.
void ApplyTo(CProgressReporter *reporter, CProgressDialog *dialog, CWinThread *thread);
