// The playback worker on a fake clock: what it asks to show and when, the
// speed it gives up for late frames, the pause between passes, and how a
// stop ends it; one run on the machine's clock.
#include "app/animation/playback_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// Time moves only when the worker waits (to the wait's deadline) or when a
// test's sink spends it.
class FAKE_PLAYBACK_CLOCK : public PLAYBACK_CLOCK {
public:
    double nowMs() override { return now.load(); }
    bool waitUntil(std::unique_lock<std::mutex> &, std::condition_variable &, double deadlineMs,
                   const std::function<bool()> &done) override
    {
        if (done())
            return true;
        if (deadlineMs > now.load())
            now.store(deadlineMs);
        return done();
    }
    std::atomic<double> now{1000.0};
};

struct POSTED {
    UINT message;
    int32_t frame;
    int32_t pass;
    double at;
    int32_t speed;
};

class RECORDING_SINK : public PLAYBACK_SINK {
public:
    explicit RECORDING_SINK(PLAYBACK_CLOCK *clock) : clock(clock) {}
    void post(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        std::lock_guard<std::mutex> hold(lock);
        posted.push_back({message, int32_t(wParam), int32_t(lParam), clock->nowMs(), control->speed.load()});
        if (onPost)
            onPost(posted.back());
    }
    std::vector<POSTED> frames() const
    {
        std::vector<POSTED> out;
        for (const POSTED &p : posted)
            if (p.message == WM_PLAYBACK_FRAME)
                out.push_back(p);
        return out;
    }
    PLAYBACK_CLOCK *clock;
    PlaybackControl *control = nullptr;
    std::mutex lock;
    std::vector<POSTED> posted;
    // Runs on the worker thread after each post.
    std::function<void(const POSTED &)> onPost;
};

class PlaybackWorker : public ::testing::Test {
protected:
    void SetUp() override
    {
        control.frameCount = 10;
        sink.control = &control;
    }
    FAKE_PLAYBACK_CLOCK clock;
    PlaybackControl control;
    RECORDING_SINK sink{&clock};
    PLAYBACK_WORKER worker{&control, &sink, &clock};
};

TEST_F(PlaybackWorker, LoopingPlaysEveryFrameOnScheduleAndPausesBetweenPasses)
{
    // Ten frames at 10 f.p.s., 2 s between passes, until stopped in the
    // third pass.
    sink.onPost = [this](const POSTED &p) {
        if (p.message == WM_PLAYBACK_FRAME && p.pass == 3 && p.frame == 1)
            worker.RequestStop();
    };
    worker.StartPlayback(1, 11, PLAYBACK_LOOP_PASSES, 10, 1, 2);
    worker.WaitForEnd();
    const std::vector<POSTED> frames = sink.frames();
    ASSERT_EQ(frames.size(), 21u);
    for (size_t n = 0; n < 20; ++n) {
        EXPECT_EQ(frames[n].frame, int32_t(n % 10) + 1) << n;
        EXPECT_EQ(frames[n].pass, int32_t(n / 10) + 1) << n;
    }
    // Each pass: frame k at 100 (k - 1) ms from its start; the next pass
    // starts 2 s after the last frame's period ran out.
    EXPECT_DOUBLE_EQ(frames[9].at - frames[0].at, 900.0);
    EXPECT_DOUBLE_EQ(frames[10].at - frames[9].at, 100.0 + 2000.0);
    EXPECT_DOUBLE_EQ(frames[20].at - frames[10].at, 1000.0 + 2000.0);
    EXPECT_EQ(sink.posted.back().message, UINT(WM_PLAYBACK_STOPPED));
    EXPECT_EQ(control.speedDrops.load(), 0);
    EXPECT_FALSE(worker.IsPlaybackRunning());
}

TEST_F(PlaybackWorker, LateFramesLowerTheSpeedUntilFramesAreOnTime)
{
    // Showing a frame costs 45 ms: only 22 f.p.s. or less keeps time.
    control.frameCount = 100;
    sink.onPost = [this](const POSTED &p) {
        if (p.message == WM_PLAYBACK_FRAME)
            clock.now.store(clock.now.load() + 45.0);
    };
    worker.StartPlayback(1, 41, 1, 30, 1, 0);
    worker.WaitForEnd();
    EXPECT_EQ(control.speed.load(), 22);
    EXPECT_EQ(control.speedDrops.load(), 30 - 22);
    const std::vector<POSTED> frames = sink.frames();
    ASSERT_EQ(frames.size(), 40u);
    // Once settled every frame starts a period after the one before.
    for (size_t n = 20; n + 1 < frames.size(); ++n)
        EXPECT_NEAR(frames[n + 1].at - frames[n].at, 1000.0 / 22, 1e-6) << n;
    EXPECT_EQ(sink.posted.back().message, UINT(WM_PLAYBACK_FINISHED));
}

TEST_F(PlaybackWorker, TheSpeedNeverFallsBelowOne)
{
    sink.onPost = [this](const POSTED &p) {
        if (p.message == WM_PLAYBACK_FRAME)
            clock.now.store(clock.now.load() + 5000.0);
    };
    worker.StartPlayback(1, 11, 1, 3, 1, 0);
    worker.WaitForEnd();
    EXPECT_EQ(control.speed.load(), 1);
    EXPECT_EQ(control.speedDrops.load(), 2);
}

TEST_F(PlaybackWorker, RangesDirectionsAndEmptyLists)
{
    struct CASE {
        int32_t frames, start, end, passes, direction;
        std::vector<int32_t> shown;
        UINT last;
    };
    const CASE cases[] = {
        {10, 3, 7, 1, 1, {3, 4, 5, 6}, WM_PLAYBACK_FINISHED},
        {10, 5, 1, 1, 0, {5, 4, 3, 2}, WM_PLAYBACK_FINISHED},
        // One frame, as the frame slider and the step buttons show it.
        {10, 4, 5, 1, 1, {4}, WM_PLAYBACK_FINISHED},
        {10, 2, 4, 2, 1, {2, 3, 2, 3}, WM_PLAYBACK_FINISHED},
        {0, 1, 11, 1, 1, {}, WM_PLAYBACK_FINISHED},
    };
    for (const CASE &c : cases) {
        sink.posted.clear();
        control.frameCount = c.frames;
        worker.StartPlayback(c.start, c.end, c.passes, 100, c.direction, 1);
        worker.WaitForEnd();
        std::vector<int32_t> shown;
        for (const POSTED &p : sink.frames())
            shown.push_back(p.frame);
        EXPECT_EQ(shown, c.shown) << c.start << ".." << c.end;
        ASSERT_FALSE(sink.posted.empty());
        EXPECT_EQ(sink.posted.back().message, c.last);
        EXPECT_EQ(sink.posted.size(), c.shown.size() + 1);
    }
}

TEST_F(PlaybackWorker, ChangesDuringPlaybackTakeEffectAtTheNextFrameOrPass)
{
    // At frame 3 of pass 1: the speed goes to 5 and the end to frame 6;
    // at frame 2 of pass 2 the loop is switched off.
    sink.onPost = [this](const POSTED &p) {
        if (p.message != WM_PLAYBACK_FRAME)
            return;
        if (p.pass == 1 && p.frame == 3) {
            control.speed.store(5);
            control.endFrame.store(6);
        }
        if (p.pass == 2 && p.frame == 2)
            control.passCount.store(1);
    };
    worker.StartPlayback(1, 11, PLAYBACK_LOOP_PASSES, 10, 1, 0);
    worker.WaitForEnd();
    std::vector<int32_t> shown;
    for (const POSTED &p : sink.frames())
        shown.push_back(p.frame);
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}));
    const std::vector<POSTED> frames = sink.frames();
    // Frame 3 waits out its 10 f.p.s. period; frame 4 restarts the
    // schedule at 5 f.p.s.
    EXPECT_DOUBLE_EQ(frames[3].at - frames[2].at, 100.0);
    EXPECT_DOUBLE_EQ(frames[4].at - frames[3].at, 200.0);
    EXPECT_EQ(sink.posted.back().message, UINT(WM_PLAYBACK_FINISHED));
}

TEST_F(PlaybackWorker, StartingAgainStopsTheRunningPlaybackFirst)
{
    sink.onPost = [this](const POSTED &p) {
        if (p.message == WM_PLAYBACK_FRAME && p.pass == 1 && p.frame == 2 && control.startFrame.load() == 1)
            worker.RequestStop();
    };
    worker.StartPlayback(1, 11, PLAYBACK_LOOP_PASSES, 10, 1, 1);
    worker.WaitForEnd();
    worker.StartPlayback(7, 9, 1, 10, 1, 1);
    worker.WaitForEnd();
    std::vector<UINT> messages;
    for (const POSTED &p : sink.posted)
        messages.push_back(p.message);
    EXPECT_EQ(messages, (std::vector<UINT>{WM_PLAYBACK_FRAME, WM_PLAYBACK_FRAME, WM_PLAYBACK_STOPPED,
                                           WM_PLAYBACK_FRAME, WM_PLAYBACK_FRAME, WM_PLAYBACK_FINISHED}));
}

// The machine's clock: a looping playback at 1 f.p.s. waits a second
// between frames; a stop wakes it and returns once it has ended.
TEST(PlaybackWorkerSteadyClock, AStopWakesTheWaitingWorkerAndReturnsOnceItEnded)
{
    PlaybackControl control;
    control.frameCount = 5;
    RECORDING_SINK sink(steadyPlaybackClock());
    sink.control = &control;
    std::atomic<int> shown{0};
    sink.onPost = [&shown](const POSTED &p) {
        if (p.message == WM_PLAYBACK_FRAME)
            shown.fetch_add(1);
    };
    PLAYBACK_WORKER worker(&control, &sink);
    worker.StartPlayback(1, 6, PLAYBACK_LOOP_PASSES, 1, 1, 999);
    while (shown.load() == 0)
        std::this_thread::yield();
    EXPECT_TRUE(worker.IsPlaybackRunning());
    worker.StopPlayback();
    EXPECT_FALSE(worker.IsPlaybackRunning());
    std::lock_guard<std::mutex> hold(sink.lock);
    ASSERT_FALSE(sink.posted.empty());
    EXPECT_EQ(sink.posted.back().message, UINT(WM_PLAYBACK_STOPPED));
}

} // namespace
