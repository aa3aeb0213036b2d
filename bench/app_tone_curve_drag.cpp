// A Tone Cast curve drag against one frame at 60 Hz (16.7 ms), in one
// process: a point of the curve held with the mouse and moved between
// two places, each move a real mouse event on the curve area that writes
// the operation, redraws the curve and refreshes the After preview (the
// preview store rolled back and the tone cast run over it), both painted
// at once.  The preview has the standard size (59 x 60 dialog units) over
// a 1000 x 1000 photograph-like picture.  Start-up (the session, the
// picture, the dialog with its first preview, the press that starts the
// drag) is outside the timing.  Reported: the median move and its ratio
// to the frame, with the load.
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/effect_dialogs/tone_cast_dialog.h"
#include "bench/bench_measure.h"
#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "effects/library_start_up.h"
#include "effects/tone_cast_op.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSide = 1000;
constexpr int kRounds = 41;
constexpr double kFrame = 1.0 / 60.0;

// The dialogs work on this picture; nothing is performed.
class BENCH_PICTURE_HOST : public EFFECT_DIALOG_HOST {
public:
    explicit BENCH_PICTURE_HOST(PICTURE *picture) : picture(picture) {}
    PICTURE *currentPicture() override { return picture; }

private:
    PICTURE *picture;
};

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BENCH_FOLDER folder("tone-curve-drag");
    int status = 0;
    {
        QApplication qt(argc, argv);
        LIBRARY_START_UP startUp;
        startUp.install();
        CWinApp app;
        auto *frame = new CFrameWnd;
        auto session = std::make_unique<SESSION>();
        failIfPending("start the session");

        std::vector<uint8_t> argb = photographLike(kSide);
        SIMPLE_RASTER source(nullptr);
        source.createWithBackground(kSide, kSide, OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 0);
        source.setPixelBuffer(reinterpret_cast<char *>(argb.data()),
                              BBOX(0, 0, int32_t(kSide) - 1, int32_t(kSide) - 1), PIX_STORE_REPLACE_PIXELS);
        TY_PATH path((folder.path + "curve.tsy").c_str());
        auto picture = std::make_unique<PICTURE>(&path);
        picture->create(&source, OTYPE_RGBA);
        failIfPending("make the picture");
        BENCH_PICTURE_HOST host(picture.get());
        installEffectDialogHost(&host);

        {
            TONE_CAST_OP op;
            TONE_CAST_CURVES curves;
            for (ToneCastChannelSpec &channelCurve : curves.channel) {
                channelCurve.curveType = 1;
                channelCurve.numPts = 3;
                channelCurve.x[0] = 0.0f, channelCurve.y[0] = 0.0f;
                channelCurve.x[1] = 0.5f, channelCurve.y[1] = 0.5f;
                channelCurve.x[2] = 1.0f, channelCurve.y[2] = 1.0f;
            }
            op.setChannelSpecs(curves);
            CToneCastDialog dialog(&op, frame, TRUE, nullptr);
            if (!dialog.Create(dialog.GetTemplate()->id, frame)) {
                std::fprintf(stderr, "the dialog did not open\n");
                return 2;
            }
            dialog.ShowWindow(SW_SHOW);
            QApplication::processEvents();
            failIfPending("open the dialog");
            if (!dialog.GetPreview().HasStore()) {
                std::fprintf(stderr, "the dialog has no preview\n");
                return 2;
            }
            QWidget *area = dialog.GetCurveControl().Peer()->widget;
            QWidget *after = dialog.GetPreview().GetAfter().Peer()->widget;
            const int side = dialog.GetCurveRect().Width();
            const int grow = CToneCurveControl::GROW;
            const QPoint held(side / 2 + grow, side / 2 + grow);
            const QPoint places[2] = {QPoint(side / 2 + grow - 8, side / 3 + grow),
                                      QPoint(side / 2 + grow + 8, 2 * side / 3 + grow)};
            QMouseEvent press(QEvent::MouseButtonPress, held, area->mapToGlobal(held), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(area, &press);
            QApplication::processEvents();
            if (!dialog.GetCurveControl().IsDragging()) {
                std::fprintf(stderr, "the press did not hold the point\n");
                return 2;
            }
            std::vector<double> times;
            for (int round = 0; round < kRounds; ++round) {
                const QPoint at = places[round % 2];
                times.push_back(secondsOf([&] {
                    QMouseEvent move(QEvent::MouseMove, at, area->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                     Qt::NoModifier);
                    QApplication::sendEvent(area, &move);
                    area->repaint();
                    after->repaint();
                }));
                failIfPending("move the point");
            }
            uint32_t width = 0, height = 0;
            dialog.GetPreview().GetStore()->viewSize(&width, &height);
            const double m = median(times);
            std::printf("Tone Cast curve drag, %u x %u preview store of a %u x %u picture, %d x %d curve area; "
                        "load %s\n",
                        width, height, kSide, kSide, side, side, load().c_str());
            std::printf("  per mouse move: median %7.2f ms over %d moves = %.2f frames at 60 Hz\n", m * 1e3, kRounds,
                        m / kFrame);
            if (m > kFrame)
                status = 1;
            dialog.DestroyWindow();
        }
        installEffectDialogHost(nullptr);
        picture->forceClose();
        picture.reset();
        session.reset();
        frame->DestroyWindow();
    }
    return status;
}
