// The Lens Library page's strip for a folder of 500 lens libraries against
// reading the same thumbnails alone, in one process, rounds taken in turn:
//   screenful  the page refills its strip (forced) and paints it: the time
//              until the first screenful of thumbnails shows;
//   strip      the same refill up to the last thumbnail in the strip,
//              without the paint;
//   alone      each library opened, acquired for reading, its thumbnail's
//              pixels read, released: what the strip cannot do without.
// The page fills its strip in one go, so the first screenful shows only
// once the whole strip is filled: the screenful figure is the strip's plus
// one paint.  Each library is the export of a 400 x 300 picture with one
// lens over 96 x 64 pixels (a 96 x 64 thumbnail).  Making the libraries,
// the session and the page is outside the timing.  Reported: the medians
// and the median of the per-round ratios against alone, with the load.
#include "app/afx/afx_wnd.h"
#include "app/controls/arts_sheet.h"
#include "app/libraries/lens_library_page.h"
#include "bench/bench_measure.h"
#include "bench/bench_user_folders.h"
#include "editor/session.h"
#include "foundation/ty_path.h"
#include "geometry/rectangle.h"
#include "kernels/otype.h"
#include "picture/objects/lens.h"
#include "picture/objects/op_list_file.h"
#include "picture/objects/region.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "platform/file_system.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLibraries = 500;
constexpr int kRounds = 9;

std::string libraryName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "lens%03d.opl", i);
    return name;
}

// One library exported from a picture, copied kLibraries times.
void makeLibraries(const std::string &folder, const std::string &scratch)
{
    TY_PATH picturePath((scratch + "source.tsy").c_str());
    PICTURE picture(&picturePath);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(0.2f, 0.6f, 0.9f);
    picture.create(400, 300, OTYPE_RGBA, 72.0f, &white);
    auto *outline = new RECTANGLE(RECTANGLE::newArgs());
    outline->setCorners(FLOAT_POINT(10, 20), FLOAT_POINT(105, 83));
    LENS *lens = nullptr;
    picture.PICTURE::addLens(new REGION(outline, REGION::newArgs()), &lens);
    const std::string first = folder + libraryName(0);
    TY_PATH firstPath(first.c_str());
    picture.exportOpListFile(&firstPath);
    failIfPending("export the library");
    picture.flush();
    picture.forceClose();
    for (int i = 1; i < kLibraries; ++i)
        if (!copyFileExclusive(first.c_str(), (folder + libraryName(i)).c_str()))
            std::exit(2);
}

void readThumbnailsAlone(const std::string &folder)
{
    for (int i = 0; i < kLibraries; ++i) {
        TY_PATH path((folder + libraryName(i)).c_str());
        OP_LIST_FILE file(&path);
        file.acquire(TRUE);
        PIX_STORE *thumbnail = nullptr;
        file.viewThumbNail(&thumbnail);
        if (thumbnail == nullptr)
            std::exit(3);
        thumbnail->open(TRUE);
        BBOX box;
        thumbnail->viewBBox(box);
        char *pixels = nullptr;
        thumbnail->viewPixelBuffer(OTYPE_RGBA, box, &pixels, TRUE, FALSE);
        PIX_STORE::deletePixelBuffer(pixels);
        thumbnail->close(TRUE);
        file.release(TRUE);
        failIfPending("read a thumbnail");
    }
}

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BENCH_FOLDER folder("lens-library");
    {
        QApplication qt(argc, argv);
        CWinApp app;
        auto session = std::make_unique<SESSION>();
        failIfPending("start the session");
        const std::string libraries = folder.path + "lenses/";
        createFolder(libraries.c_str());
        makeLibraries(libraries, folder.path);
        session->setFolder(SESSION::LENS_LIB_DIR, libraries);

        CLensLibraryPage page;
        CArtsSheet sheet;
        sheet.AddPage(&page);
        if (!sheet.Create(nullptr) || !sheet.SetActivePage(&page) || page.GetStrip().GetCount() != kLibraries)
            return 2;
        QApplication::processEvents();
        std::vector<double> screenfuls, strips, alones, screenfulRatios, stripRatios;
        for (int round = 0; round < kRounds; ++round) {
            const double screenful = secondsOf([&] {
                page.FillLibraryList(TRUE);
                page.GetStrip().UpdateWindow();
                QApplication::processEvents();
            });
            const double strip = secondsOf([&] { page.FillLibraryList(TRUE); });
            if (page.GetStrip().GetCount() != kLibraries)
                return 3;
            const double alone = secondsOf([&] { readThumbnailsAlone(libraries); });
            failIfPending("a round");
            screenfuls.push_back(screenful);
            strips.push_back(strip);
            alones.push_back(alone);
            screenfulRatios.push_back(screenful / alone);
            stripRatios.push_back(strip / alone);
        }
        sheet.DestroyWindow();
        std::printf("lens library page, %d libraries, %d rounds\n", kLibraries, kRounds);
        std::printf("  first screenful  median %.1f ms\n", median(screenfuls) * 1e3);
        std::printf("  whole strip      median %.1f ms\n", median(strips) * 1e3);
        std::printf("  thumbnails alone median %.1f ms\n", median(alones) * 1e3);
        std::printf("  screenful / alone, median of per-round ratios: %.2f\n", median(screenfulRatios));
        std::printf("  strip / alone, median of per-round ratios: %.2f\n", median(stripRatios));
        std::printf("load: %s\n", load().c_str());
    }
    return 0;
}
