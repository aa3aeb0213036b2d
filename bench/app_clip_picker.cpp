// The image clip picker's strip for a pattern library of 200 clips against
// loading the same clips alone, in one process, rounds taken in turn:
//   strip  a fresh picker opens the library into the thumbnail strip of
//          a dialog (acquiring the library, emptying the strip, a thumbnail
//          per clip's display store, the first selected, painted);
//   alone  a fresh picker opens the library without a strip and loads
//          each clip's display store and reads its pixels.
// Each clip is a 96 x 96 pattern with a 48 x 48 display store.  Making
// the library, the session and the dialog is outside the timing.
// Reported: the median of each and the median of the per-round ratios
// (strip / alone), with the load.
#include "app/afx/afx_dlg.h"
#include "app/afx/afx_wnd.h"
#include "app/controls/thumbnail_strip.h"
#include "app/effect_dialogs/image_clip_picker.h"
#include "app/res/dialog_templates.h"
#include "bench/bench_measure.h"
#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "effects/library_start_up.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/libraries/library_directories.h"
#include "picture/libraries/library_files.h"
#include "pixels/raster_file.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kClips = 200;
constexpr int kRounds = 11;

const DLG_ITEM_TEMPLATE stripItems[] = {
    {WC_STATIC, 1247, "", SS_BLACKFRAME, 4, 4, 182, 70},
};
const DLG_TEMPLATE stripTemplate = {0, "Strip", WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 190, 80, "Tahoma", 8,
                                    stripItems, 1};

// A library of kClips clips from one source with varied pixels.
void makeLibrary(PATTERN_LIB_DIRECTORY *folder)
{
    RASTER_FILE source(Boolean(FALSE), nullptr, RASTER_FILE::newArgs());
    source.createDefault(96, 96, OTYPE_RGBA, 0, 0);
    std::vector<uint8_t> argb(96 * 96 * 4);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = uint8_t(i % 4 == 0 ? 255 : (i * 37) % 251);
    source.setPixelBuffer(reinterpret_cast<char *>(argb.data()), BBOX(0, 0, 95, 95), PIX_STORE_REPLACE_PIXELS);
    failIfPending("make the source");
    PATTERN_LIBRARY *library = nullptr;
    folder->createPatternLib("Bench", &library);
    failIfPending("create the library");
    library->acquire(FALSE);
    for (int i = 0; i < kClips; ++i) {
        std::string name = "Clip " + std::to_string(i);
        library->addPatternFrom(&source, BBOX(0, 0, 95, 95), name.data(), &source, BBOX(0, 0, 47, 47));
    }
    library->commit();
    library->release(FALSE);
    failIfPending("fill the library");
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BENCH_FOLDER folder("clip-picker");
    {
        QApplication qt(argc, argv);
        LIBRARY_START_UP startUp;
        startUp.install();
        CWinApp app;
        auto session = std::make_unique<SESSION>();
        failIfPending("start the session");
        PATTERN_LIB_DIRECTORY *patterns = nullptr;
        session->viewCurrentPatternLibDir(&patterns);
        failIfPending("the pattern folder");
        makeLibrary(patterns);

        CDialog dialog;
        if (!dialog.CreateIndirect(&stripTemplate, nullptr))
            return 2;
        // One strip for every round: opening a library empties it first.
        CThumbnailStrip shown;
        if (!shown.SubclassItem(1247, &dialog, 3, FALSE, FALSE, FALSE, TRUE, FALSE, FALSE, 0, 0, TRUE, FALSE))
            return 2;
        std::vector<double> strips, alones, ratios;
        for (int round = 0; round < kRounds; ++round) {
            const double strip = secondsOf([&] {
                CImageClipPicker picker;
                picker.m_strip = &shown;
                if (picker.OpenLibrary("Bench", 0) != kClips)
                    std::exit(3);
                QApplication::processEvents();
            });
            const double alone = secondsOf([&] {
                CImageClipPicker picker;
                if (picker.OpenLibrary("Bench", 0) != kClips)
                    std::exit(3);
                for (int i = 0; i < kClips; ++i) {
                    PIX_STORE *store = nullptr;
                    char name[64];
                    picker.LoadClip(i, &store, name, CLIP_DISPLAY, nullptr);
                    if (store == nullptr)
                        std::exit(4);
                    store->open(TRUE);
                    BBOX box;
                    store->viewBBox(box);
                    char *pixels = nullptr;
                    store->viewPixelBuffer(OTYPE_RGBA, box, &pixels, TRUE, FALSE);
                    PIX_STORE::deletePixelBuffer(pixels);
                    store->close(TRUE);
                }
            });
            failIfPending("a round");
            strips.push_back(strip);
            alones.push_back(alone);
            ratios.push_back(strip / alone);
        }
        shown.DestroyWindow();
        dialog.DestroyWindow();
        std::printf("clip picker, %d clips, %d rounds\n", kClips, kRounds);
        std::printf("  strip  median %.2f ms\n", median(strips) * 1e3);
        std::printf("  alone  median %.2f ms\n", median(alones) * 1e3);
        std::printf("  strip / alone, median of per-round ratios: %.2f\n", median(ratios));
        std::printf("load: %s\n", load().c_str());
    }
    return 0;
}
