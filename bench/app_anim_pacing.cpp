// The animation player's pacing: 300 prerendered 640 x 480 frames played
// at 30 and 10 frames a second into the player's large view, idle and with
// every core of the process's set busy, against a peer that shows the same
// frames the same way from a precise Qt timer re-armed for each frame's
// due time on the main thread.  For each run: how far each frame reached
// the screen from its place in the schedule (the first frame's arrival
// plus k periods): mean, 99th percentile and maximum in milliseconds, and
// how often the worker gave up a frame per second; "posted" is the
// worker's own pacing (when it asked for each frame, before the main
// thread's delivery and copy).  Runs of the player and
// the peer take turns; LW_PACING_ROUNDS (default 1) repeats them and the
// figures are the medians over the rounds.  Where the worker lowered its
// pace for a late frame, the schedule starts again at the new pace there,
// as the worker's own does.  Start-up (the frames, the
// windows) is outside the timed part.
#include "app/afx/afx_wnd.h"
#include "app/animation/anim_preview_dialog.h"
#include "app/controls/pix_store_bitmap.h"
#include "editor/session.h"
#include "kernels/otype.h"
#include "pixels/simple_raster.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kFrames = 300;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

double nowMs()
{
    static const auto origin = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin).count();
}

struct FIGURES {
    double mean = 0, p99 = 0, max = 0;
    int drops = 0;
};

// Each frame's distance from its schedule: k periods after the frame that
// started it, a new schedule starting wherever the pace changed.
FIGURES figuresOf(const std::vector<double> &arrivals, const std::vector<int> &paces, int drops)
{
    FIGURES f;
    f.drops = drops;
    if (arrivals.empty())
        return f;
    // The worker lowers its pace right after posting the late frame and
    // restarts its schedule at the frame after it, which it posts at once;
    // the main thread may read the new pace at either of the two, so the
    // schedule restarts at whichever came second.
    std::vector<double> late;
    size_t start = 0;
    double period = 1000.0 / paces[0];
    size_t pendingStart = SIZE_MAX;
    double pendingPeriod = period;
    for (size_t k = 0; k < arrivals.size(); ++k) {
        if (k > 0 && paces[k] != paces[k - 1]) {
            const bool nextCloser =
                k + 1 < arrivals.size() && arrivals[k + 1] - arrivals[k] < arrivals[k] - arrivals[k - 1];
            pendingStart = nextCloser ? k + 1 : k;
            pendingPeriod = 1000.0 / paces[k];
        }
        if (k == pendingStart) {
            start = k;
            period = pendingPeriod;
        }
        late.push_back(std::fabs(arrivals[k] - (arrivals[start] + double(k - start) * period)));
    }
    double sum = 0;
    for (double d : late)
        sum += d;
    f.mean = sum / double(late.size());
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    f.p99 = sorted[std::min(sorted.size() - 1, size_t(std::ceil(0.99 * double(sorted.size()))) - 1)];
    f.max = sorted.back();
    return f;
}

// The player timing each frame once it is on the screen.
class TIMED_PLAYER : public CAnimPreviewDialog {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = CAnimPreviewDialog::WindowProc(message, wParam, lParam);
        if (message == WM_PLAYBACK_FRAME) {
            if (CWnd *large = GetLargeView())
                large->UpdateWindow();
            arrivals.push_back(nowMs());
            paces.push_back(timerPace > 0 ? timerPace : GetPlaybackControl().speed.load());
        }
        if (message == WM_PLAYBACK_FINISHED || message == WM_PLAYBACK_STOPPED)
            loop.quit();
        return result;
    }
    // On the worker's thread: when it asked for each frame, and at what
    // pace (read before any drop the frame causes).
    void post(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PLAYBACK_FRAME) {
            posts.push_back(nowMs());
            postPaces.push_back(GetPlaybackControl().speed.load());
        }
        PostMessage(message, wParam, lParam);
    }
    std::vector<double> posts;
    std::vector<int> postPaces;
    std::vector<double> arrivals;
    // The pace each frame was shown at (the block's speed, which drops for
    // late frames; the timer's fixed one).
    std::vector<int> paces;
    int timerPace = 0;
    QEventLoop loop;
};

FIGURES playWorker(TIMED_PLAYER &player, int speed, FIGURES *posted)
{
    player.posts.clear();
    player.postPaces.clear();
    player.arrivals.clear();
    player.paces.clear();
    player.timerPace = 0;
    player.GetPlaybackControl().speedDrops.store(0);
    player.StartPlayback(1, kFrames + 1, 1, speed, 1);
    player.loop.exec();
    player.StopPlayback();
    *posted = figuresOf(player.posts, player.postPaces, player.GetPlaybackControl().speedDrops.load());
    return figuresOf(player.arrivals, player.paces, player.GetPlaybackControl().speedDrops.load());
}

// The peer: the same frames through the same handler from the main
// thread's precise timer, each shot aimed at the frame's due time.
FIGURES playTimer(TIMED_PLAYER &player, int speed)
{
    player.arrivals.clear();
    player.paces.clear();
    player.timerPace = speed;
    const double period = 1000.0 / speed;
    int frame = 0;
    double start = 0;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++frame;
        if (frame == 1)
            start = nowMs();
        player.SendMessage(WM_PLAYBACK_FRAME, WPARAM(frame), 1);
        if (frame == kFrames) {
            player.loop.quit();
            return;
        }
        const double due = start + double(frame) * period;
        timer.start(int(std::max(0.0, std::ceil(due - nowMs()))));
    });
    timer.start(0);
    player.loop.exec();
    return figuresOf(player.arrivals, player.paces, 0);
}

// Every core of the process's set spinning until told to stop.
class BUSY_CORES {
public:
    explicit BUSY_CORES(bool on)
    {
        if (!on)
            return;
        const unsigned n = std::max(1u, std::thread::hardware_concurrency());
        cpu_set_t set;
        const unsigned usable = sched_getaffinity(0, sizeof set, &set) == 0 ? unsigned(CPU_COUNT(&set)) : n;
        for (unsigned i = 0; i < usable; ++i)
            threads.emplace_back([this] {
                volatile uint64_t spin = 0;
                while (!stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BUSY_CORES()
    {
        stop.store(true);
        for (std::thread &t : threads)
            t.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    CWinApp app;
    SESSION session(0, nullptr);
    const int rounds = std::max(1, std::getenv("LW_PACING_ROUNDS") ? std::atoi(std::getenv("LW_PACING_ROUNDS")) : 1);

    // The prerendered frames: one store, 300 thumbnails of it.
    auto store = std::make_unique<SIMPLE_RASTER>(nullptr);
    store->createDefault(kWidth, kHeight, OTYPE_RGBA, 32, 32);
    std::vector<char> pixels(size_t(kWidth) * kHeight * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = char(0xFF);
        pixels[i + 1] = char(i / 4 % kWidth);
        pixels[i + 2] = char(i / 4 / kWidth);
        pixels[i + 3] = char(0x80);
    }
    store->setPixelBuffer(pixels.data(), BBOX(0, 0, kWidth - 1, kHeight - 1), PIX_STORE_REPLACE_PIXELS);
    while (store->isAcquired())
        store->close(FALSE);
    std::vector<std::unique_ptr<CPixStoreBitmap>> bitmaps;
    ANIM_FRAME_LIST frames;
    for (int i = 0; i < kFrames; ++i) {
        bitmaps.push_back(std::make_unique<CPixStoreBitmap>(store.get(), nullptr, kWidth, kHeight, RGB(0, 0, 0),
                                                            FALSE, FALSE, "frame"));
        frames.push_back(bitmaps.back().get());
    }

    TIMED_PLAYER player;
    player.SetFrames(&frames, 1);
    player.SetPlaybackSettings(kFrames, 1, kFrames, 30, 0, 1, nullptr);
    player.SetDisplayMode(1);
    player.SetLargeViewRect(kWidth, kHeight);
    if (!player.Create(IDD_ANIM_PREVIEW, nullptr))
        return 1;
    player.ShowWindow(SW_SHOW);
    QCoreApplication::processEvents();

    std::printf("%-6s %-5s %-7s %9s %9s %9s %6s\n", "load", "f.p.s", "who", "mean ms", "p99 ms", "max ms", "drops");
    for (bool busy : {false, true})
        for (int speed : {30, 10}) {
            std::vector<double> mean[3], p99[3], max[3], drops[3];
            for (int round = 0; round < rounds; ++round) {
                BUSY_CORES load(busy);
                FIGURES posted;
                const FIGURES ours = playWorker(player, speed, &posted);
                const FIGURES peer = playTimer(player, speed);
                for (int who = 0; who < 3; ++who) {
                    const FIGURES &f = who == 0 ? ours : who == 1 ? peer : posted;
                    mean[who].push_back(f.mean);
                    p99[who].push_back(f.p99);
                    max[who].push_back(f.max);
                    drops[who].push_back(f.drops);
                }
            }
            for (int who = 0; who < 3; ++who)
                std::printf("%-6s %-5d %-7s %9.3f %9.3f %9.3f %6.0f\n", busy ? "busy" : "idle", speed,
                            who == 0 ? "worker" : who == 1 ? "qtimer" : "posted", medianOf(mean[who]), medianOf(p99[who]),
                            medianOf(max[who]), medianOf(drops[who]));
            std::fflush(stdout);
        }
    player.DestroyWindow();
    QCoreApplication::processEvents();
    return 0;
}
