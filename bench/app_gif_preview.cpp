// The "Save As GIF" preview's redraw against the quantiser's own work, in
// one process, rounds taken in turn:
//  - redraw: the colour count typed into the real window of a 1000 x 1000
//    picture (255 and 256 in turn, so that every round reduces again):
//    the dialog model reduces its preview, the window draws both panes
//    and the panes repaint;
//  - quantiser: the same picture reduced to 256 colours as the GIF writer
//    does it (counting every pixel, the palette, every pixel mapped).
// Start-up (the picture, the session, the window with its first preview)
// is outside the timing.  Reported: the median redraw against one frame
// at 60 Hz (16 ms), the median quantiser time and the median of the
// per-round ratios redraw / quantiser.
#include "app/afx/qt/peer.h"
#include "app/panels/format_dialogs/save_gif_window.h"
#include "bench/bench_measure.h"
#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "formats/color_quantizer.h"
#include "formats/dialogs/save_gif_dialog.h"
#include "formats/gif_raster_file.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/simple_raster.h"
#include "platform/file_system.h"
#include "platform/temp_folder.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSide = 1000;
constexpr int kRounds = 21;

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    useBenchUserFolders();
    const std::string scratch = systemTempFolder() + "lw-gif-preview-bench-" + std::to_string(currentProcessId()) + "/";
    createFolder(scratch.c_str());
    // Qt's runtime folder goes there too, not into the system's.
    const std::string runtime = scratch + "runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    int status = 0;
    {
        QApplication qt(argc, argv);
        SESSION::setScratchFolder(scratch.c_str());
        auto session = std::make_unique<SESSION>();
        std::vector<uint8_t> argb = photographLike(kSide);
        SIMPLE_RASTER store(nullptr);
        store.createWithBackground(kSide, kSide, OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 0);
        store.setPixelBuffer(reinterpret_cast<char *>(argb.data()),
                             BBOX(0, 0, int32_t(kSide) - 1, int32_t(kSide) - 1), PIX_STORE_REPLACE_PIXELS);
        failIfPending("make the picture");

        CSaveGifDialog dialog(FALSE, 256, FALSE, FALSE, nullptr);
        dialog.setSource(&store, nullptr);
        dialog.initDialog();
        CSaveGifWindow window(&dialog);
        if (!window.Create(IDD_SAVE_GIF)) {
            std::fprintf(stderr, "the window did not open\n");
            return 2;
        }
        window.Peer()->widget->show();
        QApplication::processEvents();
        failIfPending("open the window");
        if (dialog.viewMaxColors() < 256)
            std::printf("note: the picture reduces to %d colours at most\n", dialog.viewMaxColors());
        QWidget *reduced = window.GetDlgItem(IDC_GIF_REDUCED)->Peer()->widget;
        QWidget *original = window.GetDlgItem(IDC_GIF_ORIGINAL)->Peer()->widget;

        std::vector<double> redraws, quantisers, ratios;
        COLOR_QUANTIZER own(FALSE);
        std::vector<uint8_t> mapped(std::size_t(kSide) * kSide);
        for (int round = 0; round < kRounds; ++round) {
            const int most = dialog.viewMaxColors();
            const std::string count = std::to_string(round % 2 == 0 ? most - 1 : most);
            const double redraw = secondsOf([&] {
                window.SetDlgItemText(IDC_GIF_COLORS, count.c_str());
                reduced->repaint();
                original->repaint();
            });
            failIfPending("redraw");
            const double quantiser = secondsOf([&] {
                own.reset();
                own.color_count = 256;
                own.addPixels(argb.data(), 4, std::size_t(kSide) * kSide);
                own.build(nullptr, 256, 3, nullptr);
                for (std::size_t i = 0; i < mapped.size(); ++i)
                    mapped[i] = own.indexOf(argb[4 * i + 1], argb[4 * i + 2], argb[4 * i + 3], FALSE);
            });
            failIfPending("quantise");
            redraws.push_back(redraw);
            quantisers.push_back(quantiser);
            ratios.push_back(redraw / quantiser);
        }
        std::printf("GIF preview redraw, 1000 x 1000 at 256 colours: median %.2f ms (one frame: 16 ms)\n",
                    median(redraws) * 1e3);
        std::printf("quantiser over the same picture at 256 colours: median %.2f ms\n", median(quantisers) * 1e3);
        std::printf("redraw / quantiser: median of %d per-round ratios %.4f\n", kRounds, median(ratios));
        status = median(redraws) <= 0.016 ? 0 : 1;
        window.DestroyWindow();
        GIF_RASTER_FILE::setSharedQuantizer(nullptr);
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return status;
}
