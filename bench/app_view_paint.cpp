// Painting a 1920 x 1080 picture view from its display buffer (the canvas's
// pixels: an unused byte, red, green, blue), against the floor: a plain
// widget of the same size drawing the same pixels already in Qt's own
// format.  Both are repainted through Qt (QWidget::repaint on the offscreen
// platform), so both pay the same widget and backing-store costs; the
// difference is what the view adds: the stand-in's paint image, the
// per-pixel reordering and the copy back to the widget.
//
// Start-up (the application object, the frames, the buffers) is outside
// the timed part.  Rounds alternate between the two, and the figure is the
// median of the per-round ratios (view / floor).
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/docview/child_frame.h"
#include "app/docview/tessaly_view.h"
#include "app/res/resource_ids.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kRounds = 15;
constexpr int kPaintsPerRound = 20;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class FloorWidget : public QWidget {
public:
    explicit FloorWidget(const QImage &pixels) : image(pixels)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kWidth, kHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, image);
    }

private:
    QImage image;
};

double timePaints(QWidget *widget)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPaintsPerRound; ++i)
        widget->repaint();
    return secondsSince(start) / kPaintsPerRound;
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication qt(argc, argv);
    auto app = std::make_unique<CWinApp>();
    auto *frame = new CMDIFrameWnd;
    if (!frame->LoadFrame(IDR_MAINFRAME)) {
        std::fprintf(stderr, "no main frame\n");
        return 1;
    }
    app->m_pMainWnd = frame;
    frame->SetWindowSize(kWidth + 200, kHeight + 200);
    frame->ShowWindow(SW_SHOW);
    auto *child = new CChildFrame;
    child->CreateChild(frame);
    auto *view = static_cast<CTessalyView *>(child->CreateView(RUNTIME_CLASS(CTessalyView), nullptr));
    if (view == nullptr) {
        std::fprintf(stderr, "no view\n");
        return 1;
    }
    child->ShowWindow(SW_SHOW);
    QWidget *client = view->Peer()->client();
    {
        CRect frameRect;
        child->GetWindowRect(&frameRect);
        child->SetWindowSize(frameRect.Width() + kWidth - client->width(),
                             frameRect.Height() + kHeight - client->height());
        QApplication::processEvents();
    }
    if (client->width() != kWidth || client->height() != kHeight) {
        std::fprintf(stderr, "the view is %d x %d, not %d x %d\n", client->width(), client->height(), kWidth,
                     kHeight);
        return 1;
    }

    // The same picture in both forms.
    uint8_t *buffer = view->PrepareDisplayBuffer(kWidth, kHeight);
    view->SwapDisplayBuffer();
    buffer = view->pixels();
    QImage floorImage(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t r = uint8_t(x * 7 + y), g = uint8_t(y * 3), b = uint8_t(x ^ y);
            uint8_t *p = buffer + (std::size_t(y) * kWidth + std::size_t(x)) * 4;
            p[0] = 0;
            p[1] = r;
            p[2] = g;
            p[3] = b;
            floorImage.setPixel(x, y, qRgb(r, g, b));
        }
    FloorWidget floor(floorImage);
    floor.show();
    QApplication::processEvents();

    // Both show the same pixels.
    const QImage shownView = client->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage shownFloor = floor.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shownView != shownFloor) {
        std::fprintf(stderr, "the view and the floor do not show the same pixels\n");
        return 1;
    }

    std::vector<double> ratios, viewTimes, floorTimes;
    timePaints(client);
    timePaints(&floor);
    for (int round = 0; round < kRounds; ++round) {
        const bool viewFirst = round % 2 == 0;
        const double first = timePaints(viewFirst ? client : static_cast<QWidget *>(&floor));
        const double second = timePaints(viewFirst ? static_cast<QWidget *>(&floor) : client);
        const double v = viewFirst ? first : second, f = viewFirst ? second : first;
        viewTimes.push_back(v);
        floorTimes.push_back(f);
        ratios.push_back(v / f);
    }
    std::printf("paint %d x %d: view from the display buffer %.3f ms, floor (Qt's format) %.3f ms, "
                "median ratio view/floor %.2f over %d rounds\n",
                kWidth, kHeight, median(viewTimes) * 1e3, median(floorTimes) * 1e3, median(ratios), kRounds);

    floor.hide();
    app->m_pMainWnd = nullptr;
    frame->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    app.reset();
    return 0;
}
