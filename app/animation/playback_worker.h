// The animation player's playback worker: a thread that paces prerendered
// frames and tells the player which one is due, never drawing itself.
//
// The player and the worker share one PlaybackControl: its settings are
// atomics that the player may change while a playback runs (speed and end
// frame take effect at the next frame, start frame and pass count at the
// next pass, the pause at the next wait between passes).  Starting,
// stopping and every wait of the worker (between frames and between
// passes) go through the block's one condition variable, so a stop wakes
// the worker at once and StopPlayback returns only once the worker has
// ended.
//
// Pacing keeps the schedule against the start of the pass: frame k of a
// pass is due k periods after the pass started, so a late frame does not
// push the frames after it.  A frame found late lowers the block's speed
// by 1 (never below 1) and the next frame restarts the schedule at the new
// speed, so a machine too slow for the chosen speed settles on one it can
// keep.
//
// What the worker posts to its sink (the player's window):
//   WM_PLAYBACK_FINISHED (1025)  0, 0: every pass was played
//   WM_PLAYBACK_FRAME (1026)     frame, pass number from 1: show the frame
//   WM_PLAYBACK_STOPPED (1027)   0, 0: a stop request ended the playback
#pragma once

#include "app/afx/afx_core.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

enum : UINT {
    WM_PLAYBACK_FINISHED = WM_USER + 1,
    WM_PLAYBACK_FRAME = WM_USER + 2,
    WM_PLAYBACK_STOPPED = WM_USER + 3,
    WM_PLAYBACK_LOOP = WM_USER + 4,
};

// Passes of a looping playback.
constexpr int32_t PLAYBACK_LOOP_PASSES = 999;

// The monotonic clock the worker paces by, in milliseconds from an origin
// of the clock's choosing.  Tests install a fake whose waits move its time
// forward at once, so pacing is checked without waiting.
class PLAYBACK_CLOCK {
public:
    virtual ~PLAYBACK_CLOCK() = default;
    virtual double nowMs() = 0;
    // Waits on the condition variable (the lock held) until the clock
    // reaches `deadlineMs` or `done` answers true; answers `done`.
    virtual bool waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &condition,
                           double deadlineMs, const std::function<bool()> &done) = 0;
};

// The steady clock of the machine.
PLAYBACK_CLOCK *steadyPlaybackClock();

// Where the worker's messages go: called on the worker thread, so it may
// only queue them (CWnd::PostMessage).
class PLAYBACK_SINK {
public:
    virtual ~PLAYBACK_SINK() = default;
    virtual void post(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

struct PlaybackControl {
    // Frames per second, 1 to 30 from the player (100 to show one frame
    // from the slider); the worker lowers it for late frames.
    std::atomic<int32_t> speed{30};
    // 1, or PLAYBACK_LOOP_PASSES when looping.
    std::atomic<int32_t> passCount{1};
    std::atomic<int32_t> startFrame{1};
    // Forwards one past the last frame shown, backwards one before it.
    std::atomic<int32_t> endFrame{1};
    // 1 forwards, 0 backwards.
    std::atomic<int32_t> direction{1};
    // Seconds between passes.
    std::atomic<int32_t> pause{1};
    // Frames the player holds; none ends a playback at once.
    std::atomic<int32_t> frameCount{0};
    // The frame the worker last asked for.
    std::atomic<int32_t> shownFrame{1};
    // Set while a worker plays.
    std::atomic<bool> running{false};
    // How often the worker lowered the speed (for the owner and tests).
    std::atomic<int32_t> speedDrops{0};

    // Guards the requests below; the one condition variable carries
    // start, stop, the worker's end and every wait of the worker.
    std::mutex lock;
    std::condition_variable wake;
    bool startRequested = false;
    bool stopRequested = false;
    bool workerEnded = true;
};

class PLAYBACK_WORKER {
public:
    PLAYBACK_WORKER(PlaybackControl *control, PLAYBACK_SINK *sink, PLAYBACK_CLOCK *clock = nullptr);
    ~PLAYBACK_WORKER();
    PLAYBACK_WORKER(const PLAYBACK_WORKER &) = delete;
    PLAYBACK_WORKER &operator=(const PLAYBACK_WORKER &) = delete;

    void setClock(PLAYBACK_CLOCK *clock) { m_clock = clock != nullptr ? clock : steadyPlaybackClock(); }
    // Stops a running playback first, stores the settings and starts a
    // worker on them.
    void StartPlayback(int32_t startFrame, int32_t endFrame, int32_t passCount, int32_t speed, int32_t direction,
                       int32_t pause);
    // Asks the worker to stop and returns once it has ended.
    void StopPlayback();
    // Asks the worker to stop without waiting (a press that must not block).
    void RequestStop();
    bool IsPlaybackRunning() const { return m_control->running.load(); }
    // Waits until the worker has ended on its own (tests, and the owner
    // before it lets go of the frames).
    void WaitForEnd();

    // The worker's body, on its own thread.
    static void PlaybackThreadProc(PlaybackControl *control, PLAYBACK_SINK *sink, PLAYBACK_CLOCK *clock);

private:
    void Join();
    PlaybackControl *m_control;
    PLAYBACK_SINK *m_sink;
    PLAYBACK_CLOCK *m_clock;
    std::thread m_thread;
};
