// Filling a thumbnail strip with 200 thumbnails of 4000 x 3000 pictures
// against libvips's thumbnail, and one scroll repaint of the strip against
// a 16 ms frame, in one process through libvips's C API.
//
// The same work on both sides, start-up excluded:
// - ours: `CThumbnailStrip::AddPicture` of each store into 64 x 64 cells
//   (slots 72 x 72, no captions): the store is measured, resampled to fit
//   (64 x 48) in one pass into memory, turned into screen pixels, placed
//   in its cell's bitmap and inserted (the strip scrolls and repaints);
//   the strip is emptied untimed between rounds.  A second line times the
//   thumbnails alone (`CPixStoreBitmap`), without the strip;
// - libvips: `vips_thumbnail_image` to fit 64 x 64 of the red, green and
//   blue bands of an image over the same bytes (alpha, red, green, blue),
//   written out to memory (`vips_image_write_to_memory`), once for each of
//   the 200 pictures.  The pictures are opaque; libvips is given the three
//   colour bands only, as with the alpha band it would premultiply in
//   floats, work our stores (premultiplied already) never do.  So the
//   peer resamples three bands to our four.
// The 200 pictures are 4 different stores (and 4 libvips images over the
// same bytes) taken in turn: 200 distinct pictures would take 9.6 GB.
// Rounds interleave the sides (the first side alternates); each line
// prints the medians and the median of the per-round ratios ours / peer
// (below 1: we are faster).  Threads: the machine's on both sides, or the
// count given (LW_THREADS and vips_concurrency_set).
//
// The repaint: a strip of 10 visible slots holding 200 thumbnails is
// scrolled a line right and left, each scroll repainting the strip's
// window at once (offscreen); the median repaint is printed against the
// 16.7 ms of a 60 Hz frame.
//
// Usage: compare_thumbnails [rounds] [threads]
#include <vips/vips.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/afx/afx_ctrl.h"
#include "app/afx/afx_wnd.h"
#include "app/afx/qt/peer.h"
#include "app/controls/pix_store_bitmap.h"
#include "app/controls/thumbnail_strip.h"
#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "pixels/simple_raster.h"

namespace {

constexpr int WIDTH = 4000, HEIGHT = 3000, PICTURES = 200, DISTINCT = 4, CELL = 64;
constexpr UINT STRIP_ID = 1247;

void stopOnError(const char *what)
{
    if (errorPending()) {
        std::printf("%s: %s: %s\n", what, errorWhere[errorLevel], errorMessage[errorLevel]);
        std::exit(1);
    }
}

std::vector<uint8_t> pictureBytes(int seed)
{
    std::vector<uint8_t> v(size_t(WIDTH) * HEIGHT * 4);
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t *p = &v[(size_t(y) * WIDTH + x) * 4];
            p[0] = 255;
            p[1] = uint8_t(x * 7 + y + seed * 40);
            p[2] = uint8_t((x ^ y) + seed);
            p[3] = uint8_t(y * 3 + (x >> 4) - seed * 17);
        }
    return v;
}

// A plain window holding the strip's placeholder.
struct HOST {
    CWnd window;
    CThumbnailStrip strip;
    HOST(int visible, int slotWidth, int slotHeight)
    {
        const int width = 2 + visible * slotWidth, height = 2 + slotHeight + CWnd::GetSystemMetrics(SM_CYHSCROLL);
        window.Create(nullptr, CRect{0, 0, width + 20, height + 20}, 0);
        auto *place = new CStatic;
        place->Create("", WS_CHILD | WS_VISIBLE, CRect{10, 10, 10 + width, 10 + height}, &window, STRIP_ID);
        if (!strip.SubclassItem(STRIP_ID, &window, visible, FALSE, FALSE, FALSE, TRUE, TRUE, FALSE, 0, 0, FALSE,
                                FALSE)) {
            std::printf("the strip could not be made\n");
            std::exit(1);
        }
        window.ShowWindow(SW_SHOW);
    }
};

void run(int rounds)
{
    useBenchUserFolders();
    auto session = std::make_unique<SESSION>();
    stopOnError("session");

    std::vector<std::vector<uint8_t>> bytes;
    std::vector<std::unique_ptr<SIMPLE_RASTER>> stores;
    std::vector<VipsImage *> images;
    for (int i = 0; i < DISTINCT; ++i) {
        bytes.push_back(pictureBytes(i));
        auto store = std::make_unique<SIMPLE_RASTER>(nullptr);
        store->createDefault(WIDTH, HEIGHT, OTYPE_RGBA, 128, 128);
        store->setPixelBuffer(reinterpret_cast<char *>(bytes.back().data()), BBOX(0, 0, WIDTH - 1, HEIGHT - 1),
                              PIX_STORE_REPLACE_PIXELS);
        stopOnError("store");
        while (store->isAcquired())
            store->close(FALSE);
        stores.push_back(std::move(store));
        VipsImage *argb = vips_image_new_from_memory(bytes.back().data(), bytes.back().size(), WIDTH, HEIGHT, 4,
                                                     VIPS_FORMAT_UCHAR);
        VipsImage *rgb = nullptr;
        if (argb == nullptr || vips_extract_band(argb, &rgb, 1, "n", 3, nullptr))
            vips_error_exit("image");
        g_object_unref(argb);
        images.push_back(rgb);
    }

    HOST host(8, CELL + 8, CELL + 8);
    const auto fillStrip = [&] {
        for (int i = 0; i < PICTURES; ++i)
            host.strip.AddPicture(stores[size_t(i % DISTINCT)].get(), "", i, -1, FALSE);
        stopOnError("strip");
    };
    const auto emptyStrip = [&] { host.strip.RemoveAll(); };
    const auto thumbnailsAlone = [&] {
        for (int i = 0; i < PICTURES; ++i)
            CPixStoreBitmap thumb(stores[size_t(i % DISTINCT)].get(), nullptr, CELL, CELL, RGB(255, 255, 255),
                                  FALSE, TRUE, "");
        stopOnError("thumbnails");
    };
    const auto vipsThumbnails = [&] {
        for (int i = 0; i < PICTURES; ++i) {
            VipsImage *out = nullptr;
            if (vips_thumbnail_image(images[size_t(i % DISTINCT)], &out, CELL, "height", CELL, nullptr))
                vips_error_exit("thumbnail");
            size_t size = 0;
            void *memory = vips_image_write_to_memory(out, &size);
            if (memory == nullptr)
                vips_error_exit("write");
            g_free(memory);
            g_object_unref(out);
        }
    };
    // Warm both sides once (pools, caches), untimed.
    fillStrip();
    emptyStrip();
    vipsThumbnails();

    const PEER_ROUNDS strip = interleavedRounds(rounds, fillStrip, emptyStrip, vipsThumbnails);
    std::printf("strip of %d thumbnails of %d x %d into %d x %d cells: ours %.1f ms, libvips thumbnail %.1f ms, "
                "median ratio %.3f\n",
                PICTURES, WIDTH, HEIGHT, CELL, CELL, strip.ours * 1e3, strip.peer * 1e3, strip.ratio);
    const PEER_ROUNDS alone = interleavedRounds(rounds, thumbnailsAlone, [] {}, vipsThumbnails);
    std::printf("the thumbnails alone (CPixStoreBitmap): ours %.1f ms, libvips thumbnail %.1f ms, median ratio %.3f\n",
                alone.ours * 1e3, alone.peer * 1e3, alone.ratio);

    // Scroll repaints of a strip of 10 visible slots.
    HOST wide(10, CELL + 8, CELL + 8);
    for (int i = 0; i < PICTURES; ++i)
        wide.strip.AddPicture(stores[size_t(i % DISTINCT)].get(), "", i, -1, FALSE);
    wide.strip.SetScrollIndex(50);
    // The scroll and the repaint it asks for, rendered into an image.
    QWidget *stripWidget = wide.strip.Peer()->widget;
    std::vector<double> repaints;
    for (int i = 0; i < 200; ++i)
        repaints.push_back(seconds([&] {
            wide.strip.SendMessage(WM_HSCROLL, (i % 2) == 0 ? SB_LINEDOWN : SB_LINEUP);
            stripWidget->grab();
        }));
    const double frame = 1.0 / 60.0;
    std::printf("scroll repaint of a 10-slot strip: median %.3f ms, %.3f of a 16.7 ms frame\n",
                median(repaints) * 1e3, median(repaints) / frame);

    for (VipsImage *image : images)
        g_object_unref(image);
    stores.clear();
    session.reset();
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
    if (threads > 0)
        ::setenv("LW_THREADS", std::to_string(threads).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (VIPS_INIT(argv[0]))
        vips_error_exit("init");
    vips_cache_set_max(0);
    if (threads > 0)
        vips_concurrency_set(threads);
    QApplication qt(argc, argv);
    std::printf("threads: %s\n", threads > 0 ? std::to_string(threads).c_str() : "the machine's");
    run(rounds);
    vips_shutdown();
    return 0;
}
