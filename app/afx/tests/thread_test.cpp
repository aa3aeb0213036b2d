/*
 * Tests thread objects whose message handlers run on the main thread, and a worker function that
 * posts to a window. Messages sent to a thread id are queued until the test delivers Qt's posted
 * events or runs a loop, so a test can look at the log before and after delivery. The probe thread
 * logs its start, work, idle calls, end and deletion, and the tests compare that log with the
 * expected order. A probe that has started must be ended by a message, or it would still be there
 * when the next test begins.
 */
#include "app/afx/afx_thread.h"
#include "app/afx/afx_wnd.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <string>
#include <vector>

namespace {

enum : UINT { WM_THR_WORK = WM_USER + 91, WM_THR_END = WM_USER + 92, WM_THR_NOBODY = WM_USER + 93 };

// Has no lock: the probe's handlers run on the main thread, and the worker function does not write
// here.
std::vector<std::string> thrLog;

// A user-interface thread that logs what reaches it, where it runs and as
// which thread.
class ThrProbe : public CWinThread {
    DECLARE_DYNCREATE(ThrProbe)
public:
    // Static because AfxBeginThread creates the object from its runtime class and calls
    // InitInstance before the test gets a pointer to it. SetUp puts it back to false.
    static inline bool refuse = false;
    BOOL InitInstance() override
    {
        thrLog.push_back("init");
        return !refuse;
    }
    // Reached by a quit message or after a refused InitInstance. A thread that ends through
    // AfxEndThread skips it, so "exit" in the log tells the two endings apart.
    int ExitInstance() override
    {
        thrLog.push_back("exit");
        return 7;
    }
    // Asks for another call after count 0 and stops after count 1, so one round of idle work logs
    // exactly "idle 0" and "idle 1".
    BOOL OnIdle(int32_t count) override
    {
        thrLog.push_back("idle " + std::to_string(count));
        return count < 1;
    }
    // Makes automatic deletion visible in the log.
    ~ThrProbe() override { thrLog.push_back("deleted"); }
    void OnWork(WPARAM w, LPARAM l)
    {
        // The handler runs on the main thread, yet for its duration AfxGetThread and
        // GetCurrentThreadId must both name this thread object. "main self" is the expected
        // outcome.
        bool main = QThread::currentThread() == QCoreApplication::instance()->thread();
        bool self = AfxGetThread() == this && GetCurrentThreadId() == m_nThreadID;
        thrLog.push_back("work " + std::to_string(w) + "," + std::to_string(l) + (main ? " main" : " other") +
                         (self ? " self" : " stranger"));
    }
    // Ends the thread from inside its own handler, while later messages may still be queued.
    void OnEnd(WPARAM, LPARAM)
    {
        thrLog.push_back("end");
        AfxEndThread(0);
    }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(ThrProbe, CWinThread)
BEGIN_MESSAGE_MAP(ThrProbe, CWinThread)
    ON_THREAD_MESSAGE(WM_THR_WORK, OnWork)
    ON_THREAD_MESSAGE(WM_THR_END, OnEnd)
END_MESSAGE_MAP()

void thrRunLoop(int ms)
{
    // Runs a real event loop for a while. Unlike a bare sendPostedEvents, it also reaches the
    // point of waiting, where idle work is done.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class AfxThread : public ::testing::Test {
protected:
    void SetUp() override
    {
        thrLog.clear();
        ThrProbe::refuse = false;
    }
};

TEST_F(AfxThread, PostedMessagesRunOnTheMainThreadInOrderAfterThePosterReturns)
{
    CWinThread *thread = AfxBeginThread(RUNTIME_CLASS(ThrProbe), THREAD_PRIORITY_ABOVE_NORMAL);
    ASSERT_NE(thread, nullptr);
    // InitInstance has already run when AfxBeginThread returns; no loop is needed for it.
    EXPECT_EQ(thrLog, std::vector<std::string>{"init"});
    EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_ABOVE_NORMAL);
    EXPECT_NE(thread->m_nThreadID, 0u);

    thrLog.clear();
    // One message is addressed by id and the next through the object. Both must land in the same
    // queue and keep their order.
    EXPECT_TRUE(PostThreadMessage(thread->m_nThreadID, WM_THR_WORK, 1, 10));
    EXPECT_TRUE(thread->PostThreadMessage(WM_THR_WORK, 2, 20));
    EXPECT_TRUE(thread->PostThreadMessage(WM_THR_NOBODY, 0, 0));  // no entry: dropped quietly
    EXPECT_TRUE(thrLog.empty());  // queued, not called
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(thrLog, (std::vector<std::string>{"work 1,10 main self", "work 2,20 main self"}));

    // Idle work follows once the loop is about to wait, until it answers 0.
    thrLog.clear();
    thrRunLoop(50);
    EXPECT_EQ(thrLog, (std::vector<std::string>{"idle 0", "idle 1"}));
    thrLog.clear();
    thrRunLoop(30);
    EXPECT_TRUE(thrLog.empty());  // not again without a message

    // Outside the thread's handlers the running thread is another one.
    EXPECT_NE(AfxGetThread(), thread);
    // Ends the probe so that it does not outlive the test.
    thread->PostThreadMessage(WM_THR_END, 0, 0);
    QCoreApplication::sendPostedEvents();
}

TEST_F(AfxThread, AMessageToAnEndedThreadIsDropped)
{
    struct CASE {
        const char *name;
        // How the thread ends after a work message was queued.
        void (*end)(CWinThread *);
        bool kept;  // the object outlives its run
        std::vector<std::string> expected;
    } cases[] = {
        {"its own handler ends it",
         [](CWinThread *t) { t->PostThreadMessage(WM_THR_END, 0, 0); }, false,
         {"work 1,0 main self", "end", "deleted"}},
        {"a quit message ends it through ExitInstance",
         [](CWinThread *t) { t->PostThreadMessage(WM_QUIT, 0, 0); }, false,
         {"work 1,0 main self", "exit", "deleted"}},
        {"an object kept after its run",
         [](CWinThread *t) { t->PostThreadMessage(WM_THR_END, 0, 0); }, true,
         {"work 1,0 main self", "end"}},
    };
    // In each case the queue holds work 1, the end message and work 2, in that order. Work 1 is
    // delivered, the end takes effect, and work 2 must leave no trace although its post was
    // accepted.
    for (const CASE &c : cases) {
        thrLog.clear();
        CWinThread *thread = AfxBeginThread(RUNTIME_CLASS(ThrProbe));
        ASSERT_NE(thread, nullptr);
        // Must be set before the end message is delivered, since that is when an object with
        // automatic deletion goes away.
        thread->m_bAutoDelete = !c.kept;
        // Copied because the object may be deleted by the time the last post needs the id.
        DWORD id = thread->m_nThreadID;
        thrLog.clear();
        thread->PostThreadMessage(WM_THR_WORK, 1, 0);
        c.end(thread);
        // Queued behind the end: dropped with the queue.
        EXPECT_TRUE(PostThreadMessage(id, WM_THR_WORK, 2, 0)) << c.name;
        QCoreApplication::sendPostedEvents();
        // Gives an ended thread the chance to log idle work, which it must not do.
        thrRunLoop(20);
        EXPECT_EQ(thrLog, c.expected) << c.name;

        // Posted after the end: refused.
        thrLog.clear();
        EXPECT_FALSE(PostThreadMessage(id, WM_THR_WORK, 3, 0)) << c.name;
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(thrLog.empty()) << c.name;
        if (c.kept) {
            EXPECT_FALSE(thread->IsRunning());
            // With automatic deletion off, the object belongs to the test.
            delete thread;
        }
    }
    EXPECT_FALSE(PostThreadMessage(0xFFFFFFF0u, WM_THR_WORK, 0, 0));  // never was
}

TEST_F(AfxThread, AThreadWhoseInitInstanceRefusesEndsAndIsNotReturned)
{
    ThrProbe::refuse = true;
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(ThrProbe)), nullptr);
    // A refused start still passes through ExitInstance and deletes the object, so the caller gets
    // null and has nothing to release.
    EXPECT_EQ(thrLog, (std::vector<std::string>{"init", "exit", "deleted"}));
    EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWnd)), nullptr);  // not a thread class
}

TEST_F(AfxThread, ASuspendedThreadStartsOnResume)
{
    CWinThread *thread = AfxBeginThread(RUNTIME_CLASS(ThrProbe), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(thrLog.empty());
    // The return value is the suspend count before the call: 1 for the thread created suspended,
    // which starts it, and 0 once it is running.
    EXPECT_EQ(thread->ResumeThread(), 1u);
    EXPECT_EQ(thrLog, std::vector<std::string>{"init"});
    EXPECT_EQ(thread->ResumeThread(), 0u);
    thread->PostThreadMessage(WM_THR_END, 0, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(thrLog.back(), "deleted");
}

// A window that counts what a worker posts to it.
class ThrTarget : public CWnd {
public:
    // The value 0 is the worker's last tick and ends the waiting loop. onMain stays false once a
    // single tick has arrived on another thread.
    LRESULT OnTick(WPARAM w, LPARAM)
    {
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        ticks.push_back(int(w));
        if (w == 0 && done != nullptr)
            done->quit();
        return 0;
    }
    std::vector<int> ticks;
    bool onMain = true;
    QEventLoop *done = nullptr;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ThrTarget, CWnd)
    ON_MESSAGE(WM_USER + 1, OnTick)
END_MESSAGE_MAP()

struct ThrWorkerBlock {
    // The worker gets only pointers to the window and this block, so the test must keep both alive
    // until the last post. The flag is atomic because the worker writes it and the test reads it.
    ThrTarget *target;
    std::atomic<bool> sawItself{false};
};

// Posts 3, 2, 1 and then 0 as the end mark. AfxEndThread does not return, so a 99 among the ticks
// would show that the function had carried on.
UINT thrWorkerProc(LPVOID param)
{
    auto *block = static_cast<ThrWorkerBlock *>(param);
    block->sawItself = AfxGetThread() != nullptr && AfxGetThread() != AfxGetApp();
    for (int i = 3; i >= 1; --i)
        block->target->PostMessage(WM_USER + 1, WPARAM(i));
    block->target->PostMessage(WM_USER + 1, 0);
    AfxEndThread(5);
    block->target->PostMessage(WM_USER + 1, 99);  // never reached
    return 0;
}

TEST_F(AfxThread, AWorkerPostsToAWindowWhoseHandlersRunOnTheMainThread)
{
    ThrTarget target;
    ASSERT_TRUE(target.Create(nullptr, CRect{0, 0, 10, 10}, 0));
    ThrWorkerBlock block{&target};
    QEventLoop loop;
    target.done = &loop;
    // Ends the wait if the 0 never arrives; the comparison of the ticks then fails instead of the
    // test hanging.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    ASSERT_NE(AfxBeginThread(thrWorkerProc, &block), nullptr);
    loop.exec();
    // Leaves time for a stray 99 to arrive before the ticks are compared.
    thrRunLoop(20);
    EXPECT_EQ(target.ticks, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_TRUE(target.onMain);
    EXPECT_TRUE(block.sawItself);
}

// The main thread's own id wakes the loop: idle work starts over.
class ThrApp : public CWinApp {
public:
    // Returning FALSE asks for no further call, so each round of idle work adds a single 0.
    BOOL OnIdle(int32_t count) override
    {
        counts.push_back(count);
        return FALSE;
    }
    std::vector<int32_t> counts;
};

TEST_F(AfxThread, APostToTheMainThreadStartsIdleWorkOver)
{
    ThrApp app;
    EXPECT_EQ(AfxGetThread(), &app);
    // Uses up the idle work due at the start. The second run must then stay quiet, which shows
    // that the later 0 comes from the post.
    thrRunLoop(30);
    app.counts.clear();
    thrRunLoop(30);
    EXPECT_TRUE(app.counts.empty());
    EXPECT_TRUE(PostThreadMessage(GetCurrentThreadId(), WM_MOUSEMOVE, 0, 0));
    thrRunLoop(30);
    EXPECT_EQ(app.counts, std::vector<int32_t>{0});
}

} // namespace
