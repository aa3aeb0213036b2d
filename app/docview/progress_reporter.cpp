/*
 * Carries progress from the working code to the dialog through a thread's message queue. The
 * setters write the state under m_lock and Post queues little more than the reporter's address;
 * OnProgressReport then has ApplyTo turn the newest state into one step of the dialog. A stop
 * travels the other way, when ApplyTo copies the dialog's m_bStopped into the reporter for
 * IsStopped to return. Post also pumps window messages from time to time, so the window can react
 * while the work goes on.
 */
#include "app/docview/progress_reporter.h"

#include "app/afx/afx_pump.h"
#include "app/docview/progress_dialog.h"

#include <map>
#include <set>

namespace {

// Reporters alive: a report still queued when its reporter went is not
// applied.
std::mutex reportersLock;
std::set<CProgressReporter *> liveReporters;

// Finds a thread object by its id. Reporters keep only the id, so they hold no pointer that could
// outlive the thread.
std::map<DWORD, CUserInterfaceThread *> runningProgressThreads;

bool isLive(CProgressReporter *reporter)
{
    std::lock_guard<std::mutex> hold(reportersLock);
    return liveReporters.count(reporter) != 0;
}

// In seconds: however often progress is reported, Post pumps at most about twenty times a second.
constexpr double kPumpInterval = 0.05;

} // namespace

// ---- The reporter (main thread).

CProgressReporter::CProgressReporter()
{
    {
        std::lock_guard<std::mutex> hold(reportersLock);
        liveReporters.insert(this);
    }
    CWinThread *thread = AfxBeginThread(RUNTIME_CLASS(CUserInterfaceThread), THREAD_PRIORITY_ABOVE_NORMAL);
    // An id of 0 marks a thread that could not be started; Post then queues nothing but still
    // pumps.
    m_threadId = thread != nullptr ? thread->m_nThreadID : 0;
}

CProgressReporter::~CProgressReporter()
{
    {
        // Leaving the list comes first: from here on, OnProgressReport and OnIdle ignore this
        // address, even in messages already queued.
        std::lock_guard<std::mutex> hold(reportersLock);
        liveReporters.erase(this);
    }
    // The thread ends now: at the program's end no loop is left to serve a
    // message asking it to, and it would outlive the program's objects.
    if (CUserInterfaceThread *thread = CUserInterfaceThread::Running(m_threadId); thread != nullptr)
        thread->EndNow();
    else if (m_threadId != 0)
        ::PostThreadMessage(m_threadId, WM_PROGRESS_END_THREAD, 0, 0);
}

void CProgressReporter::Post(WPARAM wParam, LPARAM lParam)
{
    // The thread applies the reporter's state as it is when the message
    // arrives, so one queued report stands for every report made before
    // it is served.  A thread that has ended takes nothing: the report is
    // dropped.
    bool queue = wParam == 0 || !m_bQueued.exchange(true);
    // If posting fails, the flag has to be taken back, or no later report would ever be queued.
    // Show commands, with wParam 0, bypass the flag and are each posted.
    if (queue && m_threadId != 0 && !::PostThreadMessage(m_threadId, WM_PROGRESS_REPORT, wParam, lParam) &&
        wParam != 0)
        m_bQueued = false;
    PumpNowAndThen();
}

void CProgressReporter::PumpNowAndThen()
{
    double now = PROGRESS_CLOCK::steady()->seconds();
    if (m_lastPump >= 0.0 && now - m_lastPump < kPumpInterval)
        return;
    m_lastPump = now;
    Pump();
}

void CProgressReporter::Pump()
{
    CUserInterfaceThread *thread = CUserInterfaceThread::Running(m_threadId);
    AfxPumpWindowMessages(thread != nullptr ? thread->Dialog() : nullptr);
}

void CProgressReporter::Begin(BOOL bStopAllowed, const char *title)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bShowRequested = TRUE;
        m_bEndRequested = FALSE;
        m_bStopped = FALSE;
        m_text = title != nullptr ? title : "";
        m_bStopAllowed = bStopAllowed;
    }
    // The 1 here, like the 0 and 2 of the other calls, is not read when wParam names a reporter:
    // the flags set under the lock decide what happens.
    Post(WPARAM(this), 1);
}

void CProgressReporter::SetCount(int32_t done, int32_t total)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_countDone = done;
        m_countTotal = total;
        // A zero total takes the fraction out of play; SetFraction does the same to the count, so
        // the latest call decides the mode.
        m_fractionTotal = 0.0f;
    }
    Post(WPARAM(this), 0);
}

void CProgressReporter::SetFraction(float done, float total)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_fractionDone = done;
        m_fractionTotal = total;
        m_countTotal = 0;
    }
    Post(WPARAM(this), 0);
}

void CProgressReporter::SetText(const char *text)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_text = text != nullptr ? text : "";
    }
    Post(WPARAM(this), 0);
}

BOOL CProgressReporter::IsStopped()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_bStopped;
}

// Posts the unchanged state, so that ApplyTo can move the time left on and notice a stop although
// no new progress was made.
void CProgressReporter::Refresh()
{
    bool open = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        open = m_bOpen != FALSE;
    }
    if (open)
        Post(WPARAM(this), 0);
}

// Reports the work as full, so 30 of 120 becomes 120 of 120, and then asks for the end. If that
// report is still queued, the same message serves the end and the dialog closes without showing
// it. The totals are copied out first because the setters take the same lock, which is not
// recursive.
void CProgressReporter::End()
{
    int32_t countTotal = 0;
    float fractionTotal = 0.0f;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        countTotal = m_countTotal;
        fractionTotal = m_fractionTotal;
    }
    if (countTotal > 0)
        SetCount(countTotal, countTotal);
    else if (fractionTotal > 0.0f)
        SetFraction(fractionTotal, fractionTotal);
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_bShowRequested = FALSE;
        m_bEndRequested = TRUE;
        m_bStopped = FALSE;
    }
    Post(WPARAM(this), 2);
}

void CProgressReporter::PostShowCommand(int nCmdShow) { Post(0, LPARAM(nCmdShow)); }

// ---- The progress thread (its queue is served on the main thread).

void ApplyTo(CProgressReporter *reporter, CProgressDialog *dialog, CWinThread *thread)
{
    // Takes at most one step for each call, trying in this order: open, close, note a stop,
    // update. What the dialog needs is copied and the lock released before the dialog is called,
    // so window work never runs with m_lock held.
    std::unique_lock<std::mutex> hold(reporter->m_lock);
    if (reporter->m_bShowRequested && !reporter->m_bOpen) {
        BOOL stopAllowed = reporter->m_bStopAllowed;
        std::string text = reporter->m_text;
        reporter->m_bShowRequested = FALSE;
        reporter->m_bOpen = TRUE;
        hold.unlock();
        dialog->m_pThread = thread;
        dialog->Open(stopAllowed, text.c_str());
    } else if (reporter->m_bEndRequested && reporter->m_bOpen) {
        reporter->m_bEndRequested = FALSE;
        reporter->m_bOpen = FALSE;
        hold.unlock();
        dialog->m_pThread = thread;
        dialog->Close();
    } else if (dialog->m_bStopped) {
        // m_bOpen stays TRUE, so the End that follows still reaches Close, which clears the
        // dialog's stop flag.
        reporter->m_bShowRequested = FALSE;
        reporter->m_bEndRequested = FALSE;
        reporter->m_bStopped = TRUE;
    } else if (reporter->m_bOpen) {
        std::string text = reporter->m_text;
        int32_t countDone = reporter->m_countDone, countTotal = reporter->m_countTotal;
        float fractionDone = reporter->m_fractionDone, fractionTotal = reporter->m_fractionTotal;
        hold.unlock();
        dialog->SetText(text.c_str());
        // With neither total positive, only the text is passed on, and UpdateDisplay works from
        // the progress the dialog already holds.
        if (countTotal > 0)
            dialog->SetCount(countDone, countTotal);
        else if (fractionTotal > 0.0f)
            dialog->SetFraction(fractionDone, fractionTotal);
        dialog->UpdateDisplay();
    }
}

IMPLEMENT_DYNCREATE(CUserInterfaceThread, CWinThread)

BEGIN_MESSAGE_MAP(CUserInterfaceThread, CWinThread)
    ON_THREAD_MESSAGE(WM_PROGRESS_REPORT, OnProgressReport)
    ON_THREAD_MESSAGE(WM_PROGRESS_END_THREAD, OnEndThread)
END_MESSAGE_MAP()

CUserInterfaceThread::CUserInterfaceThread() : m_pDialog(new CProgressDialog(nullptr)) {}

CUserInterfaceThread::~CUserInterfaceThread()
{
    // OnEndThread or EndNow may have removed the entry already; erasing an absent key does
    // nothing.
    if (m_nThreadID != 0)
        runningProgressThreads.erase(m_nThreadID);
    delete m_pDialog;
}

BOOL CUserInterfaceThread::InitInstance()
{
    runningProgressThreads[m_nThreadID] = this;
    return TRUE;
}

// An entry whose thread no longer runs counts as absent, so callers get a running thread or null.
CUserInterfaceThread *CUserInterfaceThread::Running(DWORD id)
{
    auto it = runningProgressThreads.find(id);
    return it != runningProgressThreads.end() && it->second->IsRunning() ? it->second : nullptr;
}

void CUserInterfaceThread::OnProgressReport(WPARAM wParam, LPARAM lParam)
{
    auto *reporter = reinterpret_cast<CProgressReporter *>(wParam);
    if (reporter == nullptr) {
        m_pDialog->SetVisible(int(LOWORD(uintptr_t(lParam))));
        return;
    }
    if (!isLive(reporter))
        return;
    // Cleared before the state is read: a report made while ApplyTo works then queues a message of
    // its own instead of being lost.
    reporter->m_bQueued = false;
    m_pReporter = reporter;
    ApplyTo(reporter, m_pDialog, this);
}

// Ends the current thread from its own message handler, while EndNow ends the thread of the object
// it is called on. Both first drop the map entry, so that Running no longer finds the thread.
void CUserInterfaceThread::OnEndThread(WPARAM, LPARAM)
{
    m_pReporter = nullptr;
    if (m_nThreadID != 0)
        runningProgressThreads.erase(m_nThreadID);
    AfxEndThread(0, TRUE);
}

void CUserInterfaceThread::EndNow()
{
    m_pReporter = nullptr;
    if (m_nThreadID != 0)
        runningProgressThreads.erase(m_nThreadID);
    EndThread(0);
}

// Keeps a visible dialog going between reports by applying the last reporter's state again, which
// updates the time left and picks up a press of Stop. The FALSE asks for no further idle calls
// until new messages have come.
BOOL CUserInterfaceThread::OnIdle(int32_t)
{
    if (m_pReporter != nullptr && !isLive(m_pReporter))
        m_pReporter = nullptr;
    if (m_pReporter != nullptr && m_pDialog->m_bCreated && m_pDialog->IsWindowVisible()) {
        bool ending = false;
        {
            std::lock_guard<std::mutex> hold(m_pReporter->m_lock);
            ending = m_pReporter->m_bEndRequested != FALSE;
        }
        if (!ending) {
            ApplyTo(m_pReporter, m_pDialog, this);
        } else {
            // Only the window goes away here; Close is left to the queued report, which carries
            // the reporter's address itself.
            m_pDialog->ShowWindow(SW_HIDE);
            m_pReporter = nullptr;
        }
    } else {
        // While the window is hidden, idle calls follow no reporter; the next report sets
        // m_pReporter again.
        m_pReporter = nullptr;
    }
    return FALSE;
}
