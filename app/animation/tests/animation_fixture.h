// The animation player and keyframe editor under test: an application
// with a main frame that records what the editor tells it (and renders
// "frames" for a preview when asked), a session for the stores, frames
// as thumbnails of plain coloured stores, and a clock the test moves.
#pragma once

#include "app/afx/afx_script.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/animation/anim_preview_dialog.h"
#include "app/animation/playback_worker.h"
#include "app/controls/pix_store_bitmap.h"
#include "editor/session.h"
#include "pixels/simple_raster.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace animation_test {

// The worker's waits block until the test moves the time past their
// deadline (or a stop wakes them); the test knows when the worker waits
// again.
class STEPPING_CLOCK : public PLAYBACK_CLOCK {
public:
    double nowMs() override { return now.load() + (charge += chargePerRead, charge - chargePerRead); }
    bool waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &condition, double deadlineMs,
                   const std::function<bool()> &done) override;
    // Moves the time on and lets the worker run until it waits again or
    // has ended.
    void advance(PlaybackControl &control, double ms);
    // Returns once the worker waits or has ended.
    void waitForWorker(PlaybackControl &control);
    std::atomic<double> now{0.0};
    // Under the block's lock: whether the worker waits, for how long, and
    // how many waits it began.
    bool waiting = false;
    double deadline = 0.0;
    int64_t waits = 0;
    // Every reading of the clock costs this much (a machine too slow for
    // the speed); waits then return at once.
    double chargePerRead = 0.0;
    double charge = 0.0;
};

// The main window: records the editor's messages; 1154 calls `render`.
class ANIM_TEST_FRAME : public CFrameWnd {
public:
    struct MESSAGE {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::vector<MESSAGE> of(UINT message) const;
    std::vector<MESSAGE> messages;
    std::function<void(int, int)> render;
    // Called for every editor message, after it is recorded.
    std::function<void(UINT)> heard;
};

class AnimationFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // n frames of w x h, frame i a plain colour of its own.
    void makeFrames(int n, int w = 20, int h = 16);
    static uint32_t frameColour(int frame);
    std::unique_ptr<SIMPLE_RASTER> plainStore(int32_t w, int32_t h, uint32_t rgb);

    // The player opened modeless and shown, on the stepping clock.
    void openPlayer(int32_t speed = 10, int32_t pause = 1, int32_t playCount = 1);
    QWidget *widgetOf(CWnd *window) { return window->Peer()->widget; }
    void process();
    void mouse(CWnd *window, QEvent::Type type, QPoint at);
    void click(CWnd *window, QPoint at);
    void dragTo(CWnd *window, QPoint from, QPoint to);
    // Types the text over an edit's whole text, as the user does.
    void type(UINT id, const char *text);
    // The dialog `type` types into (the player unless a test says).
    virtual CWnd *dialogOf() { return player.get(); }
    QImage shown(CWnd *window);
    // Waits (without a clock) until the worker is idle, then delivers its
    // messages.
    void settle();

    std::unique_ptr<CWinApp> app;
    ANIM_TEST_FRAME *mainFrame = nullptr;
    std::unique_ptr<SESSION> session;
    std::vector<std::unique_ptr<SIMPLE_RASTER>> stores;
    std::vector<std::unique_ptr<CPixStoreBitmap>> bitmaps;
    ANIM_FRAME_LIST frames;
    STEPPING_CLOCK clock;
    std::unique_ptr<CAnimPreviewDialog> player;
};

inline uint32_t rgbAt(const QImage &image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

} // namespace animation_test
