// The playback worker: one pass after another over the frame range, each
// frame due at a fixed offset from the pass's start, the waits on the
// block's condition variable so that a stop request ends them at once.
#include "app/animation/playback_worker.h"

#include <algorithm>
#include <chrono>

namespace {

// Counts milliseconds from its own construction on the steady clock, so changes to the system time
// do not move deadlines.
class STEADY_PLAYBACK_CLOCK : public PLAYBACK_CLOCK {
public:
    double nowMs() override
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_origin).count();
    }
    bool waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &condition, double deadlineMs,
                   const std::function<bool()> &done) override
    {
        const auto deadline =
            m_origin + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double, std::milli>(deadlineMs));
        // Returns the value of done, not whether time ran out: true means a stop request. The lock
        // is released while waiting, which lets RequestStop set the flag.
        return condition.wait_until(lock, deadline, done);
    }

private:
    const std::chrono::steady_clock::time_point m_origin = std::chrono::steady_clock::now();
};

// What ends the worker: every pass played, or a stop request.
enum class PLAYBACK_END { FINISHED, STOPPED };

class PLAYBACK_RUN {
public:
    PLAYBACK_RUN(PlaybackControl *control, PLAYBACK_SINK *sink, PLAYBACK_CLOCK *clock)
        : c(*control), sink(*sink), clock(*clock)
    {
    }

    PLAYBACK_END run()
    {
        // The pass count is read again before every pass: the Loop button
        // changes it while the playback runs.
        for (int32_t pass = 0; pass < c.passCount.load(); ++pass) {
            if (playPass(pass) == PLAYBACK_END::STOPPED)
                return PLAYBACK_END::STOPPED;
            // The pause falls only between passes, so none follows the last one.
            if (pass + 1 < c.passCount.load() && c.pause.load() > 0 && waitBetweenPasses() == PLAYBACK_END::STOPPED)
                return PLAYBACK_END::STOPPED;
        }
        return PLAYBACK_END::FINISHED;
    }

private:
    bool stopRequested()
    {
        std::lock_guard<std::mutex> hold(c.lock);
        return c.stopRequested;
    }

    // Waits until the clock reaches the deadline; STOPPED when a stop
    // request came first.
    PLAYBACK_END waitUntil(double deadlineMs)
    {
        std::unique_lock<std::mutex> hold(c.lock);
        const bool stopped = clock.waitUntil(hold, c.wake, deadlineMs, [this] { return c.stopRequested; });
        return stopped ? PLAYBACK_END::STOPPED : PLAYBACK_END::FINISHED;
    }

    // Deadlines are counted from t0 rather than from the previous frame, so small delays do not
    // add up: at speed 20 the frames end 50, 100 and 150 ms after t0.
    PLAYBACK_END playPass(int32_t pass)
    {
        double t0 = clock.nowMs();
        int32_t k = 1;
        int32_t paced = std::max(c.speed.load(), 1);
        int32_t i = c.startFrame.load();
        for (;;) {
            if (stopRequested())
                return PLAYBACK_END::STOPPED;
            const int32_t speed = std::max(c.speed.load(), 1);
            // A new speed restarts the count. Otherwise, going from 20 to 10 after ten frames
            // would put the next deadline at 1100 ms instead of about 600.
            if (speed != paced) {
                t0 = clock.nowMs();
                k = 1;
                paced = speed;
            }
            c.shownFrame.store(i);
            sink.post(WM_PLAYBACK_FRAME, WPARAM(i), LPARAM(pass + 1));
            const double due = t0 + double(k) * (1000.0 / double(speed));
            if (due > clock.nowMs()) {
                if (waitUntil(due) == PLAYBACK_END::STOPPED)
                    return PLAYBACK_END::STOPPED;
            } else {
                // Only the worker lowers the speed, so a change the player
                // made meanwhile is kept rather than overwritten.
                int32_t expected = speed;
                // A frame already past its deadline costs one step of speed, down to 1 at the
                // lowest. The loop's next turn sees the difference from paced and restarts the
                // count.
                if (speed > 1 && c.speed.compare_exchange_strong(expected, speed - 1))
                    c.speedDrops.fetch_add(1);
            }
            ++k;
            // The end frame is exclusive both ways: 0 to 3 shows 0, 1, 2, and backwards 2 to -1
            // shows 2, 1, 0. As the test comes after the post, even an empty range shows its start
            // frame.
            if (c.direction.load() != 0) {
                if (!(++i < c.endFrame.load()))
                    return PLAYBACK_END::FINISHED;
            } else {
                if (!(--i > c.endFrame.load()))
                    return PLAYBACK_END::FINISHED;
            }
        }
    }

    PLAYBACK_END waitBetweenPasses()
    {
        const double passEnd = clock.nowMs();
        // The pause is in seconds, the clock in milliseconds.
        return waitUntil(passEnd + double(c.pause.load()) * 1000.0);
    }

    PlaybackControl &c;
    PLAYBACK_SINK &sink;
    PLAYBACK_CLOCK &clock;
};

} // namespace

PLAYBACK_CLOCK *steadyPlaybackClock()
{
    static STEADY_PLAYBACK_CLOCK clock;
    return &clock;
}

// The control block and sink are kept as plain pointers and must outlive the worker; a null clock
// selects the shared steady one.
PLAYBACK_WORKER::PLAYBACK_WORKER(PlaybackControl *control, PLAYBACK_SINK *sink, PLAYBACK_CLOCK *clock)
    : m_control(control), m_sink(sink), m_clock(clock != nullptr ? clock : steadyPlaybackClock())
{
}

// Blocks until the thread has ended, since destroying a joinable std::thread terminates the
// program.
PLAYBACK_WORKER::~PLAYBACK_WORKER() { StopPlayback(); }

// Waits for the start flag, plays, marks the end under the lock, then posts one closing message.
// With no frames it skips the wait and reports finished at once.
void PLAYBACK_WORKER::PlaybackThreadProc(PlaybackControl *control, PLAYBACK_SINK *sink, PLAYBACK_CLOCK *clock)
{
    PlaybackControl &c = *control;
    PLAYBACK_END end = PLAYBACK_END::FINISHED;
    bool played = false;
    if (c.frameCount.load() > 0) {
        std::unique_lock<std::mutex> hold(c.lock);
        // The flags are tested before sleeping, so a start set before the thread got here is not
        // lost.
        c.wake.wait(hold, [&c] { return c.startRequested || c.stopRequested; });
        c.startRequested = false;
        // A stop wins over a start when both are set, and then no frame is posted.
        if (c.stopRequested) {
            end = PLAYBACK_END::STOPPED;
        } else {
            c.running.store(true);
            played = true;
        }
    }
    if (played)
        end = PLAYBACK_RUN(control, sink, clock).run();
    {
        std::lock_guard<std::mutex> hold(c.lock);
        c.running.store(false);
        // Set under the lock, so that Join cannot miss it between its test and its sleep.
        c.workerEnded = true;
    }
    c.wake.notify_all();
    sink->post(end == PLAYBACK_END::STOPPED ? WM_PLAYBACK_STOPPED : WM_PLAYBACK_FINISHED, 0, 0);
}

void PLAYBACK_WORKER::StartPlayback(int32_t startFrame, int32_t endFrame, int32_t passCount, int32_t speed,
                                    int32_t direction, int32_t pause)
{
    // The previous thread must be gone before the block is refilled and m_thread assigned;
    // assigning over a joinable thread terminates the program.
    StopPlayback();
    m_control->passCount.store(passCount);
    m_control->startFrame.store(startFrame);
    m_control->endFrame.store(endFrame);
    // At least 1, as the frame interval divides by it.
    m_control->speed.store(std::max(speed, 1));
    m_control->direction.store(direction);
    m_control->pause.store(pause);
    {
        std::lock_guard<std::mutex> hold(m_control->lock);
        m_control->stopRequested = false;
        m_control->startRequested = false;
        // Cleared before the thread exists; clearing it later could wipe out the end mark of a
        // worker that finished at once.
        m_control->workerEnded = false;
    }
    m_thread = std::thread(&PLAYBACK_WORKER::PlaybackThreadProc, m_control, m_sink, m_clock);
    {
        std::lock_guard<std::mutex> hold(m_control->lock);
        m_control->startRequested = true;
    }
    m_control->wake.notify_all();
}

void PLAYBACK_WORKER::RequestStop()
{
    {
        std::lock_guard<std::mutex> hold(m_control->lock);
        // After the end there is nothing to stop, and the request flag stays unset.
        if (m_control->workerEnded)
            return;
        m_control->stopRequested = true;
    }
    m_control->wake.notify_all();
}

void PLAYBACK_WORKER::StopPlayback()
{
    // Must not be called on the worker thread, which would wait for its own end.
    RequestStop();
    Join();
}

void PLAYBACK_WORKER::WaitForEnd() { Join(); }

void PLAYBACK_WORKER::Join()
{
    {
        std::unique_lock<std::mutex> hold(m_control->lock);
        // A repeated call passes straight through: workerEnded stays true until the next start,
        // and the thread is no longer joinable.
        m_control->wake.wait(hold, [this] { return m_control->workerEnded; });
    }
    if (m_thread.joinable())
        m_thread.join();
}
