// Thread queues on the Qt loop: each user-interface thread has a receiver
// object on the main thread; a thread message is an event posted to it, so
// the messages of every thread keep their order on the one loop.  The ids
// of running threads are kept in a table under a lock, as any thread may
// post.
#include "app/afx/afx_thread.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <map>
#include <mutex>
#include <thread>

namespace {

// Posted messages reach the thread through this object while it runs; an
// ended thread's receiver has no owner, and what still arrives is dropped.
class THREAD_RECEIVER : public QObject {
public:
    // The application object is the parent, so a receiver still standing when it goes is deleted
    // with it, and the QPointer in QUEUE then reads null.
    explicit THREAD_RECEIVER(CWinThread *owner) : QObject(QCoreApplication::instance()), owner(owner) {}
    CWinThread *owner;

protected:
    // Other events must go on to QObject: deleteLater, which ~QUEUE relies on, arrives here as an
    // event too.
    bool event(QEvent *e) override
    {
        if (e->type() != POSTED_MESSAGE_EVENT::type())
            return QObject::event(e);
        if (owner != nullptr) {
            auto *posted = static_cast<POSTED_MESSAGE_EVENT *>(e);
            owner->ServeMessage(posted->message, posted->wParam, posted->lParam);
        }
        return true;
    }
};

// Guards the table and the id counter alike. It is not recursive, so it must be free before a
// thread object is deleted.
std::mutex runningLock;
// A worker is given an id but no entry here, so posting to its id answers FALSE.
std::map<DWORD, CWinThread *> runningThreads;
// Raised before use, so the first id is 0x1001; 0 is left to mean that no id was given yet.
DWORD lastThreadId = 0x1000;

// The user-interface thread whose handler or idle work runs now.
CWinThread *servingThread = nullptr;
// The worker thread this code runs on, if any.
thread_local CWinThread *workerThread = nullptr;

// Thrown by AfxEndThread to unwind a worker's stack, so that its locals are destroyed, and caught
// in Start.
struct WORKER_END {
    UINT code;
};

// Saves and restores rather than clears, since handlers nest: when a handler of thread A starts
// thread B, the serving thread goes A, B, and A again.
class SERVING_SCOPE {
public:
    explicit SERVING_SCOPE(CWinThread *thread) : saved(servingThread) { servingThread = thread; }
    ~SERVING_SCOPE() { servingThread = saved; }
    SERVING_SCOPE(const SERVING_SCOPE &) = delete;
    SERVING_SCOPE &operator=(const SERVING_SCOPE &) = delete;

private:
    CWinThread *saved;
};

} // namespace

// Made for threads served on the loop; a worker's m_queue stays null, which is how other code
// tells that it takes no messages.
struct CWinThread::QUEUE {
    QPointer<THREAD_RECEIVER> receiver;
    // Idle work: armed by each message, run from a zero timer when the
    // loop is about to wait, again while OnIdle answers non-zero.
    bool main = false;
    bool idleActive = false;
    // The argument of OnIdle: 0 for the first call after a message, then 1, 2 and so on until a
    // message sets it back.
    int32_t idleCount = 0;
    QTimer idleTimer;
    QMetaObject::Connection aboutToBlock;

    // The dispatcher link has no context object and captures the thread, so it must be cut by
    // hand. The owner is cleared before deleteLater because events can still arrive until the loop
    // deletes the receiver.
    ~QUEUE()
    {
        QObject::disconnect(aboutToBlock);
        if (!receiver.isNull()) {
            receiver->owner = nullptr;
            receiver->deleteLater();
        }
    }
};

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    if (m_nThreadID != 0) {
        std::lock_guard<std::mutex> hold(runningLock);
        runningThreads.erase(m_nThreadID);
    }
    // The function test comes first so that a worker's thread does not read servingThread, which
    // belongs to the main loop.
    if (m_pfnThreadProc == nullptr && servingThread == this)
        servingThread = nullptr;
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    m_nPriority = nPriority;
    return TRUE;
}

BOOL CWinThread::OnIdle(int32_t) { return FALSE; }

// Gives the main thread a receiver without calling InitInstance. The idle timer stays unconnected,
// and the main flag makes WM_QUIT leave the loop instead of ending a thread object.
void CWinThread::AttachMainThread()
{
    m_bAutoDelete = FALSE;
    m_queue = std::make_unique<QUEUE>();
    m_queue->main = true;
    m_queue->receiver = new THREAD_RECEIVER(this);
    m_running = true;
    std::lock_guard<std::mutex> hold(runningLock);
    m_nThreadID = ++lastThreadId;
    runningThreads[m_nThreadID] = this;
}

// An object runs once: a second call answers FALSE, also after the thread has ended. For a thread
// without a function the answer tells whether InitInstance let it live.
BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT)
{
    if (m_running || m_ended)
        return FALSE;
    m_running = true;
    {
        std::lock_guard<std::mutex> hold(runningLock);
        m_nThreadID = ++lastThreadId;
    }
    if (m_pfnThreadProc == nullptr) {
        m_queue = std::make_unique<QUEUE>();
        m_queue->receiver = new THREAD_RECEIVER(this);
        m_queue->idleTimer.setSingleShot(true);
        m_queue->idleTimer.setInterval(0);
        QObject::connect(&m_queue->idleTimer, &QTimer::timeout, m_queue->receiver.data(), [this]() { ServeIdle(); });
        // When the loop is about to wait with idle work due, the zero timer wakes it again. The
        // isActive test leaves a timer already pending alone.
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(); dispatcher != nullptr)
            m_queue->aboutToBlock = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this]() {
                if (m_queue->idleActive && !m_queue->idleTimer.isActive())
                    m_queue->idleTimer.start();
            });
        // Entered when the queue is complete, since a poster on another thread may use it as soon
        // as the lock is free.
        std::lock_guard<std::mutex> hold(runningLock);
        runningThreads[m_nThreadID] = this;
    }
    m_suspended = (dwCreateFlags & CREATE_SUSPENDED) != 0;
    if (m_pfnThreadProc != nullptr) {
        // A worker may be over (and deleted) by the time Start returns.
        if (!m_suspended)
            Start();
        return TRUE;
    }
    if (!m_suspended)
        Start();
    return !m_ended;
}

// Answers the earlier suspend count, 1 or 0. The flag is cleared before Start because a worker may
// delete the object at once.
DWORD CWinThread::ResumeThread()
{
    if (!m_suspended)
        return 0;
    m_suspended = false;
    Start();
    return 1;
}

// A worker gets a detached system thread. A user-interface thread runs InitInstance right here on
// the caller's stack and afterwards lives on its posted messages.
void CWinThread::Start()
{
    if (m_pfnThreadProc != nullptr) {
        std::thread([this]() {
            workerThread = this;
            UINT code = 0;
            try {
                code = m_pfnThreadProc(m_pThreadParams);
            } catch (const WORKER_END &end) {
                code = end.code;
            }
            workerThread = nullptr;
            m_nExitCode = int(code);
            m_running = false;
            m_ended = true;
            if (m_bAutoDelete)
                delete this;
        }).detach();
        return;
    }
    // While the depth is above 0, EndThread marks the object for deletion instead of deleting it
    // under the running InitInstance.
    ++m_dispatchDepth;
    {
        SERVING_SCOPE scope(this);
        // Refused: ExitInstance gives the exit code. Ended from inside InitInstance: nothing more
        // to do. Otherwise idle work is armed, so OnIdle comes even before a first message.
        if (!InitInstance() && !m_ended)
            EndThread(ExitInstance());
        else if (m_running)
            m_queue->idleActive = true;
    }
    --m_dispatchDepth;
    FinishEnd();
}

// A handler that ended its own thread returns first; the object goes after.
void CWinThread::FinishEnd()
{
    // With nested handlers the depth falls from 2 to 1 first and the object stays; the outermost
    // one, reaching 0, deletes it.
    if (m_dispatchDepth == 0 && m_deleteAfterDispatch) {
        m_deleteAfterDispatch = false;
        delete this;
    }
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessage(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::DispatchThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const AFX_MSGMAP_ENTRY *entry = FindEntry(message, 0, 0);
    if (entry == nullptr || message == WM_COMMAND)
        return FALSE;
    // This signature takes both raw parameters and returns nothing, so it is called directly
    // instead of through CallEntry.
    if (entry->nSig == AfxSig_vwl)
        (this->*afxHandlerAs<void (CCmdTarget::*)(WPARAM, LPARAM)>(entry->pfn))(wParam, lParam);
    else
        CallEntry(entry, wParam, lParam);
    return TRUE;
}

void CWinThread::ServeMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_running || m_ended)
        return;
    if (message == WM_QUIT) {
        // For the main thread wParam is the loop's exit code; any other thread takes its code from
        // ExitInstance.
        if (m_queue->main) {
            afxQuitMainLoop(int(wParam));
            return;
        }
        ++m_dispatchDepth;
        {
            SERVING_SCOPE scope(this);
            EndThread(ExitInstance());
        }
        --m_dispatchDepth;
        FinishEnd();
        return;
    }
    ++m_dispatchDepth;
    {
        SERVING_SCOPE scope(this);
        DispatchThreadMessage(message, wParam, lParam);
    }
    --m_dispatchDepth;
    // The handler may have ended the thread, in which case idle work must not be armed again. The
    // queue still stands, as the depth held back the deletion.
    if (m_running && !m_queue->main) {
        m_queue->idleActive = true;
        m_queue->idleCount = 0;
    }
    FinishEnd();
}

void CWinThread::ServeIdle()
{
    if (!m_running || m_queue == nullptr)
        return;
    ++m_dispatchDepth;
    BOOL more;
    {
        SERVING_SCOPE scope(this);
        more = OnIdle(m_queue->idleCount++);
    }
    --m_dispatchDepth;
    // A non-zero answer leaves idleActive set, so the next aboutToBlock starts the timer for
    // another round.
    if (!more && m_queue != nullptr)
        m_queue->idleActive = false;
    FinishEnd();
}

void CWinThread::EndThread(int exitCode)
{
    if (m_ended)
        return;
    m_ended = true;
    m_running = false;
    m_nExitCode = exitCode;
    {
        // The block frees the lock before the delete below, whose destructor takes the same lock.
        std::lock_guard<std::mutex> hold(runningLock);
        runningThreads.erase(m_nThreadID);
    }
    if (m_queue != nullptr) {
        m_queue->idleActive = false;
        m_queue->idleTimer.stop();
        QObject::disconnect(m_queue->aboutToBlock);
        if (!m_queue->receiver.isNull())
            m_queue->receiver->owner = nullptr;
    }
    if (m_bAutoDelete) {
        if (m_dispatchDepth > 0)
            m_deleteAfterDispatch = true;
        else
            delete this;
    }
}

CWinThread *AfxBeginThread(const CRuntimeClass *pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           void *)
{
    if (pThreadClass == nullptr || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread)))
        return nullptr;
    CObject *object = pThreadClass->CreateObject();
    if (object == nullptr)
        return nullptr;
    auto *thread = static_cast<CWinThread *>(object);
    thread->SetThreadPriority(nPriority);
    // InitInstance may refuse and end (and delete) the thread: keep it from
    // going until the answer is known.
    BOOL autoDelete = thread->m_bAutoDelete;
    // With the flag off, a refusal leaves the object standing for CreateThread to read m_ended and
    // for this function to delete.
    thread->m_bAutoDelete = FALSE;
    BOOL started = thread->CreateThread(dwCreateFlags, nStackSize);
    thread->m_bAutoDelete = autoDelete;
    if (!started) {
        delete thread;
        return nullptr;
    }
    return thread;
}

CWinThread *AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, void *)
{
    if (pfnThreadProc == nullptr)
        return nullptr;
    auto *thread = new CWinThread(pfnThreadProc, pParam);
    thread->SetThreadPriority(nPriority);
    thread->CreateThread(dwCreateFlags, nStackSize);
    return thread;
}

void AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    if (workerThread != nullptr) {
        if (!bDelete)
            workerThread->m_bAutoDelete = FALSE;
        // Does not return to the caller: the worker's function is left at once and Start stores
        // the code.
        throw WORKER_END{nExitCode};
    }
    CWinThread *thread = AfxGetThread();
    if (thread == nullptr)
        return;
    if (thread == AfxGetApp()) {
        afxQuitMainLoop(int(nExitCode));
        return;
    }
    if (!bDelete)
        thread->m_bAutoDelete = FALSE;
    // This call does return, and the handler that made it runs to its end before the object goes.
    thread->EndThread(int(nExitCode));
}

// The worker is asked first because its mark is per system thread, while servingThread belongs to
// the main loop.
CWinThread *AfxGetThread()
{
    if (workerThread != nullptr)
        return workerThread;
    if (servingThread != nullptr)
        return servingThread;
    return AfxGetApp();
}

DWORD GetCurrentThreadId()
{
    CWinThread *thread = AfxGetThread();
    return thread != nullptr ? thread->m_nThreadID : 0;
}

BOOL PostThreadMessage(DWORD idThread, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Held until the event is posted: a dying thread must take this lock to leave the table before
    // its queue is destroyed, so the receiver cannot go in between.
    std::lock_guard<std::mutex> hold(runningLock);
    auto it = runningThreads.find(idThread);
    if (it == runningThreads.end() || it->second->m_queue == nullptr)
        return FALSE;
    THREAD_RECEIVER *receiver = it->second->m_queue->receiver.data();
    if (receiver == nullptr)
        return FALSE;
    QCoreApplication::postEvent(receiver, new POSTED_MESSAGE_EVENT(message, wParam, lParam));
    return TRUE;
}
