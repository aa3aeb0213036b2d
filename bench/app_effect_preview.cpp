// The effect dialogs' After preview per keystroke against one frame at
// 60 Hz (16.7 ms), in one process, rounds taken in turn over the three
// dialogs: a value typed into the real edit of Gaussian Blur (radius 250
// and 249.9 in turn), Median (radius 31 and 30) and Crystallize (size 64
// and 63); each keystroke writes the operation, rolls the preview store
// back, runs the effect over it and repaints the After control.  The
// previews have the standard size (59 x 60 dialog units) over a
// 1000 x 1000 photograph-like picture.  Start-up (the session, the
// picture, the dialogs with their first previews) is outside the timing.
// Reported: the median refresh of each dialog and its ratio to the frame,
// with the load.
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/effect_dialogs/effect_dialog_host.h"
#include "app/effect_dialogs/parameter_dialogs.h"
#include "app/effect_dialogs/radius_mode_dialogs.h"
#include "bench/bench_measure.h"
#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "effects/gaussian_blur.h"
#include "effects/library_start_up.h"
#include "effects/rank_effects.h"
#include "effects/stylise_crystallise.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"

#include <QApplication>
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
constexpr int kRounds = 21;
constexpr double kFrame = 1.0 / 60.0;

// The dialogs work on this picture; nothing is performed.
class BENCH_PICTURE_HOST : public EFFECT_DIALOG_HOST {
public:
    explicit BENCH_PICTURE_HOST(PICTURE *picture) : picture(picture) {}
    PICTURE *currentPicture() override { return picture; }

private:
    PICTURE *picture;
};

struct CASE {
    const char *name;
    CEffectDialogBase *dialog;
    const char *values[2];
    std::vector<double> times;
};

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BENCH_FOLDER folder("effect-preview");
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
        TY_PATH path((folder.path + "preview.tsy").c_str());
        auto picture = std::make_unique<PICTURE>(&path);
        picture->create(&source, OTYPE_RGBA);
        failIfPending("make the picture");
        BENCH_PICTURE_HOST host(picture.get());
        installEffectDialogHost(&host);

        {
        GAUSSIAN_BLUR_OP gaussian;
        gaussian.setRadius(250.0f);
        MEDIAN_OP median3;
        median3.setWindowSize(31);
        CRYSTALIZE_OP crystal;
        crystal.setCrystalSize(64);
        CGaussianBlurDialog gaussianDialog(&gaussian, frame, TRUE, nullptr);
        CMedianDialog medianDialog(&median3, frame, TRUE, nullptr);
        CCrystallizeDialog crystalDialog(&crystal, frame, TRUE, nullptr);
        std::vector<CASE> cases = {
            {"Gaussian Blur 250", &gaussianDialog, {"249.9", "250"}, {}},
            {"Median 31", &medianDialog, {"30", "31"}, {}},
            {"Crystallize 64", &crystalDialog, {"63", "64"}, {}},
        };
        for (CASE &c : cases) {
            if (!c.dialog->Create(c.dialog->GetTemplate()->id, frame)) {
                std::fprintf(stderr, "%s did not open\n", c.name);
                return 2;
            }
            c.dialog->ShowWindow(SW_SHOW);
            QApplication::processEvents();
            failIfPending("open the dialog");
            if (!c.dialog->GetPreview().HasStore()) {
                std::fprintf(stderr, "%s has no preview\n", c.name);
                return 2;
            }
        }
        uint32_t width = 0, height = 0;
        cases[0].dialog->GetPreview().GetStore()->viewSize(&width, &height);
        for (int round = 0; round < kRounds; ++round)
            for (CASE &c : cases) {
                QWidget *after = c.dialog->GetPreview().GetAfter().Peer()->widget;
                const char *value = c.values[round % 2];
                c.times.push_back(secondsOf([&] {
                    c.dialog->SetDlgItemText(IDC_EFFECT_PARAMETER, value);
                    after->repaint();
                }));
                failIfPending(c.name);
            }
        std::printf("After preview per keystroke, %u x %u preview store of a %u x %u picture; load %s\n", width,
                    height, kSide, kSide, load().c_str());
        for (CASE &c : cases) {
            const double m = median(c.times);
            std::printf("  %-18s median %7.2f ms over %d rounds = %.2f frames at 60 Hz\n", c.name, m * 1e3, kRounds,
                        m / kFrame);
            if (m > kFrame)
                status = 1;
        }
        for (CASE &c : cases)
            c.dialog->DestroyWindow();
        }
        // The dialogs (and their preview stores) went before the session.
        installEffectDialogHost(nullptr);
        picture->forceClose();
        picture.reset();
        session.reset();
        frame->DestroyWindow();
    }
    return status;
}
