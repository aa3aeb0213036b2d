/*
 * Drives the player's worker thread in lockstep with the test and supplies the windows, pixel
 * stores and input events the tests work on. The worker blocks in the clock's wait, and the test
 * thread moves the time and spins until the worker blocks again or ends. Clock and worker state is
 * exchanged under the playback control's lock. Posted messages reach the windows only when the
 * test pumps the event queue, so waiting for the worker and delivering its messages are separate
 * steps.
 */
#include "app/animation/tests/animation_fixture.h"

#include "app/controls/pix_store_bitmap.h"
#include "app/res/resource_ids.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QThread>

#include <thread>

namespace animation_test {

// The caller holds `lock`; the condition releases it only while blocked, so a test thread that
// sees `waiting` under that lock knows the worker is really asleep. With a charge per read nothing
// blocks and `waiting` stays false, so waitForWorker then returns only once the worker has ended.
bool STEPPING_CLOCK::waitUntil(std::unique_lock<std::mutex> &lock, std::condition_variable &condition,
                               double deadlineMs, const std::function<bool()> &done)
{
    if (chargePerRead > 0.0)
        return done();
    ++waits;
    deadline = deadlineMs;
    waiting = true;
    condition.wait(lock, [&] { return done() || now.load() >= deadlineMs; });
    waiting = false;
    return done();
}

void STEPPING_CLOCK::waitForWorker(PlaybackControl &control)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(control.lock);
            if (waiting || control.workerEnded)
                return;
        }
        std::this_thread::yield();
    }
}

void STEPPING_CLOCK::advance(PlaybackControl &control, double ms)
{
    waitForWorker(control);
    int64_t before = 0;
    {
        std::lock_guard<std::mutex> hold(control.lock);
        now.store(now.load() + ms);
        // A deadline not yet reached leaves the worker asleep: at deadline 100, going from 60 to
        // 90 returns here, and 10 more wakes it.
        if (!waiting || now.load() < deadline)
            return;
        before = waits;
    }
    control.wake.notify_all();
    // The worker runs on to its next wait, or ends.
    for (;;) {
        {
            std::lock_guard<std::mutex> hold(control.lock);
            // `waiting` can still be true from the old wait before the worker is scheduled, so
            // only a changed count proves that a new wait began.
            if (control.workerEnded || (waiting && waits != before))
                return;
        }
        std::this_thread::yield();
    }
}

LRESULT ANIM_TEST_FRAME::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= 1140 && message <= 1156) {
        // Recorded before the callbacks run, so `render` and `heard` already find the message in
        // the list.
        messages.push_back({message, wParam, lParam});
        if (message == 1154 && render)
            render(int(wParam), int(lParam));
        if (heard)
            heard(message);
        return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

std::vector<ANIM_TEST_FRAME::MESSAGE> ANIM_TEST_FRAME::of(UINT message) const
{
    std::vector<MESSAGE> found;
    for (const MESSAGE &m : messages)
        if (m.message == message)
            found.push_back(m);
    return found;
}

void AnimationFixture::SetUp()
{
    resetErrorState();
    AfxScriptEnable(true);
    AfxScriptReset();
    app = std::make_unique<CWinApp>();
    mainFrame = new ANIM_TEST_FRAME;
    ASSERT_TRUE(mainFrame->LoadFrame(IDR_MAINFRAME));
    app->m_pMainWnd = mainFrame;
    session = std::make_unique<SESSION>(0, nullptr);
    ASSERT_FALSE(errorPending());
}

void AnimationFixture::TearDown()
{
    if (player != nullptr) {
        // Stop first, then deliver what is queued while the player still exists to receive it.
        player->StopPlayback();
        process();
        player.reset();
    }
    process();
    bitmaps.clear();
    frames.clear();
    stores.clear();
    app->m_pMainWnd = nullptr;
    mainFrame->DestroyWindow();
    // Deferred deletes need asking for by type here, since Qt does not deliver them in an ordinary
    // pump outside a running event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    session.reset();
    app.reset();
    QCoreApplication::sendPostedEvents(nullptr, 0);
    AfxScriptReset();
    AfxScriptEnable(false);
    resetErrorState();
}

uint32_t AnimationFixture::frameColour(int frame)
{
    // Red, green and blue from the high byte down, each wrapped to 8 bits: frame 1 gives 0x255BC7,
    // frame 7 gives 0x037DC1 (259 wraps to 3).
    return uint32_t((frame * 37) & 0xFF) << 16 | uint32_t((frame * 91) & 0xFF) << 8 | uint32_t((200 - frame) & 0xFF);
}

std::unique_ptr<SIMPLE_RASTER> AnimationFixture::plainStore(int32_t w, int32_t h, uint32_t rgb)
{
    auto store = std::make_unique<SIMPLE_RASTER>(nullptr);
    store->createDefault(uint32_t(w), uint32_t(h), OTYPE_RGBA, 32, 32);
    std::vector<char> buffer(size_t(w) * size_t(h) * 4);
    // Four bytes a pixel, with the opaque alpha first and then red, green, blue.
    for (size_t i = 0; i < buffer.size(); i += 4) {
        buffer[i] = char(0xFF);
        buffer[i + 1] = char(rgb >> 16 & 0xFF);
        buffer[i + 2] = char(rgb >> 8 & 0xFF);
        buffer[i + 3] = char(rgb & 0xFF);
    }
    store->setPixelBuffer(buffer.data(), BBOX(0, 0, w - 1, h - 1), PIX_STORE_REPLACE_PIXELS);
    EXPECT_FALSE(errorPending()) << errorWhere[errorLevel] << ": " << errorMessage[errorLevel];
    // The bound keeps a store that stays acquired from hanging the test.
    for (int tries = 0; store->isAcquired() && tries < 4; ++tries)
        store->close(FALSE);
    return store;
}

void AnimationFixture::makeFrames(int n, int w, int h)
{
    for (int i = 1; i <= n; ++i) {
        // Bitmaps are built on raw store pointers and `frames` borrows the bitmaps, so the stores
        // must outlive both. A second call appends, with colours and names starting again at 1.
        stores.push_back(plainStore(w, h, frameColour(i)));
        bitmaps.push_back(std::make_unique<CPixStoreBitmap>(stores.back().get(), nullptr, w, h, RGB(0, 0, 0),
                                                            FALSE, FALSE, ("F" + std::to_string(i)).c_str()));
        frames.push_back(bitmaps.back().get());
    }
}

void AnimationFixture::openPlayer(int32_t speed, int32_t pause, int32_t playCount)
{
    player = std::make_unique<CAnimPreviewDialog>();
    player->SetPlaybackClock(&clock);
    // The player gets the address of `frames`, so the list has to stay alive while the player uses
    // it.
    player->SetFrames(&frames, 1);
    player->SetPlaybackSettings(int32_t(frames.size()), 1, int32_t(frames.size()), speed, pause, playCount, nullptr);
    ASSERT_TRUE(player->Create(IDD_ANIM_PREVIEW, nullptr));
    player->ShowWindow(SW_SHOW);
    process();
}

void AnimationFixture::process()
{
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QApplication::processEvents();
}

void AnimationFixture::settle()
{
    // Time is not moved here, so a worker blocked on a later deadline would keep this from
    // returning.
    while (player->IsPlaybackRunning())
        std::this_thread::yield();
    {
        std::unique_lock<std::mutex> hold(player->GetPlaybackControl().lock);
        player->GetPlaybackControl().wake.wait(hold, [this] { return player->GetPlaybackControl().workerEnded; });
    }
    process();
}

void AnimationFixture::mouse(CWnd *window, QEvent::Type type, QPoint at)
{
    QWidget *widget = widgetOf(window);
    // A move changes no button but still reports the left one as held, which makes it a drag; a
    // release names the left button and holds none.
    const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), which, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void AnimationFixture::click(CWnd *window, QPoint at)
{
    mouse(window, QEvent::MouseButtonPress, at);
    mouse(window, QEvent::MouseButtonRelease, at);
}

void AnimationFixture::dragTo(CWnd *window, QPoint from, QPoint to)
{
    mouse(window, QEvent::MouseButtonPress, from);
    mouse(window, QEvent::MouseMove, to);
    mouse(window, QEvent::MouseButtonRelease, to);
}

void AnimationFixture::type(UINT id, const char *text)
{
    CWnd *item = dialogOf()->GetDlgItem(int(id));
    ASSERT_NE(item, nullptr);
    QWidget *widget = widgetOf(item);
    widget->setFocus();
    auto *line = qobject_cast<QLineEdit *>(widget);
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // Empty text produces no key clicks, so the selected text has to be deleted explicitly.
    if (*text == '\0')
        QTest::keyClick(widget, Qt::Key_Delete);
    QTest::keyClicks(widget, QString::fromUtf8(text));
    process();
}

QImage AnimationFixture::shown(CWnd *window)
{
    return widgetOf(window)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace animation_test
