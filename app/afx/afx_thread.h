// Threads of the class-library stand-in.  Widgets live on the main thread,
// so a user-interface thread (a CWinThread made from its runtime class) is
// a message queue served there: its thread messages are dispatched through
// its message map on the main thread, and its idle work runs after each
// batch of them.  A thread id names the queue; a message posted to an id
// whose thread has ended (or never was) is refused and dropped, and the
// messages still queued when a thread ends are dropped with it.
//
// A worker thread (AfxBeginThread with a function) is a real thread: it
// computes and posts messages to windows, and touches no widget.
#pragma once

#include "app/afx/afx_core.h"

#include <atomic>
#include <memory>

using LPVOID = void *;
using AFX_THREADPROC = UINT (*)(LPVOID);

enum : int {
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1,
    THREAD_PRIORITY_HIGHEST = 2,
};
enum : DWORD { CREATE_SUSPENDED = 0x4 };
enum : UINT { WM_MOUSEMOVE = 0x0200, WM_QUIT = 0x0012 };

// A thread message's handler: void (WPARAM, LPARAM), as the class library
// has it.
constexpr AFX_SIG AfxSig_vwl = AFX_SIG(64);
#define ON_THREAD_MESSAGE(message, fn)                                                             \
    {UINT(message), 0, 0, 0, AfxSig_vwl,                                                           \
     AFX_PMSG_OF(void (CCmdTarget::*)(WPARAM, LPARAM), &ThisClass::fn)},

class CWnd;

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread();
    // A worker thread running pfn(param) once created.
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    ~CWinThread() override;

    // Starts the thread: a user-interface thread gets its id and runs
    // InitInstance (unless suspended); a worker thread starts its
    // function.  FALSE when InitInstance refuses (the thread has ended).
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0);
    // A suspended thread starts; answers the suspend count before.
    DWORD ResumeThread();
    int GetThreadPriority() const { return m_nPriority; }
    BOOL SetThreadPriority(int nPriority);

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    // Idle work after the thread's messages: called with 0, 1, ... while
    // it answers non-zero.
    virtual BOOL OnIdle(int32_t lCount);
    // Dispatches one thread message through the map; FALSE when no entry
    // takes it.
    virtual BOOL DispatchThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // Queues the message for this thread; FALSE (and dropped) when the
    // thread has ended or not started.
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // The thread's run is over: ExitInstance, queue gone, and the object
    // deleted when it deletes itself.  Inside one of the thread's own
    // handlers the deletion waits until the handler returns.
    void EndThread(int exitCode);
    BOOL IsRunning() const { return m_running.load(); }

    CWnd *m_pMainWnd = nullptr;
    BOOL m_bAutoDelete = TRUE;
    DWORD m_nThreadID = 0;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
    int m_nExitCode = 0;

    struct QUEUE;
    // Served by the queue (app/afx/qt/thread_qt.cpp).
    void ServeMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void ServeIdle();

protected:
    // The application object is the main thread: its queue lives as long
    // as the loop does, with no InitInstance run here.
    void AttachMainThread();

private:
    friend BOOL PostThreadMessage(DWORD, UINT, WPARAM, LPARAM);
    void Start();
    void FinishEnd();
    std::unique_ptr<QUEUE> m_queue;
    int m_nPriority = THREAD_PRIORITY_NORMAL;
    std::atomic<bool> m_running = false;
    bool m_suspended = false;
    std::atomic<bool> m_ended = false;
    int m_dispatchDepth = 0;
    bool m_deleteAfterDispatch = false;
};

// Starts a user-interface thread of the runtime class (a CWinThread) or a
// worker thread running pfn(param); null when it does not start.
CWinThread *AfxBeginThread(const CRuntimeClass *pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, void *security = nullptr);
CWinThread *AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, void *security = nullptr);
// Ends the thread whose handler or function is running: a user-interface
// thread once its current handler returns, a worker thread at once.
void AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);
// The thread whose work runs now: the user-interface thread whose handler
// or idle work is running, else the worker, else the application.
CWinThread *AfxGetThread();
// Queues a thread message by id; FALSE when no running thread has it.
BOOL PostThreadMessage(DWORD idThread, UINT message, WPARAM wParam, LPARAM lParam);
// The id of the thread whose work runs now (see AfxGetThread).
DWORD GetCurrentThreadId();
