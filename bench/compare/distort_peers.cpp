// The geometric distortions against ImageMagick's MagickWand on an opaque
// 4000 x 3000 RGBA image, in one process through its C API, at the
// machine's threads (MagickWand's default) and at one thread on both
// sides:
// - rotate 30 degrees into a store grown to hold the turned image: ours
//   PIX_STORE::rotate (the nearest exact turn, then three shears with
//   two-tap weights), the routine the rotate effect runs on its copy;
//   MagickRotateImage (also three shears), transparent background;
// - perspective: one projective matrix (the bottom edge 1.3 times further
//   away) into an image of the same size: ours PIX_STORE::perspective
//   (bilinear); MagickDistortImage with PerspectiveDistortion through the
//   four corners that matrix maps, bilinear interpolation, no best fit;
// - swirl of 90 degrees over the ellipse inscribed in the image: ours
//   TWIRL_EFFECT on the store's block road (the mean of the 2 x 2 pixels
//   at the source point); MagickSwirlImage with the average-of-four
//   interpolation;
// - wave: columns moved up and down by 25 x sin(2 pi x / 150): ours
//   RIPPLE_EFFECT at angle 0 on the block road (the nearest pixel, the
//   image keeps its size); MagickWaveImage with nearest-pixel
//   interpolation, whose image grows by twice the amplitude.
// ImageMagick works on a clone of the input made untimed before each of
// its rounds; ours works into a store whose result is committed or
// deleted untimed.  Rounds interleave, the first side alternating; each
// line prints the medians and the median of the per-round ratios ours /
// ImageMagick (below 1: we are faster).  Outputs are not compared: the
// samplers differ as said.
//
// Usage: compare_distort [rounds]
#include <wand/MagickWand.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "bench/compare/peer_image.h"
#include "editor/session.h"
#include "effects/ripple_effect.h"
#include "effects/twirl_effect.h"
#include "foundation/float_bbox.h"
#include "foundation/worker_pool.h"

namespace {

constexpr int DISTORT_W = 4000;
constexpr int DISTORT_H = 3000;

std::vector<uint8_t> distortImage()
{
    std::vector<uint8_t> v(size_t(DISTORT_W) * DISTORT_H * 4);
    for (int y = 0; y < DISTORT_H; ++y)
        for (int x = 0; x < DISTORT_W; ++x) {
            uint8_t *p = &v[(size_t(y) * DISTORT_W + x) * 4];
            p[0] = 255;
            p[1] = uint8_t(x * 7 + y);
            p[2] = uint8_t(x ^ y);
            p[3] = uint8_t(y * 3 + (x >> 4));
        }
    return v;
}

void loadDistortStore(MEMORY_TEST_STORE &store, const std::vector<uint8_t> &pixels)
{
    store.createWithBackground(DISTORT_W, DISTORT_H, OTYPE_RGBA, 72.0f, nullptr, 128, 128, 1, 0);
    stopOnError("store");
    uint32_t down = 0, across = 0;
    store.viewTileCounts(&down, &across);
    for (uint32_t r = 0; r < down; ++r)
        for (uint32_t c = 0; c < across; ++c) {
            TILE *tile = nullptr;
            store.editTile(int32_t(r), int32_t(c), &tile);
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            const int32_t rows = std::min(layout.height, DISTORT_H - layout.origin_y);
            const size_t bytes = size_t(std::min(layout.width, DISTORT_W - layout.origin_x)) * 4;
            for (int32_t row = 0; row < rows; ++row)
                std::memcpy(layout.data + ptrdiff_t(row) * layout.row_bytes,
                            &pixels[(size_t(layout.origin_y + row) * DISTORT_W + size_t(layout.origin_x)) * 4], bytes);
            store.releaseTile(tile);
        }
    store.commit();
    stopOnError("store");
}

// Our store is alpha, red, green, blue; ImageMagick reads the same bytes
// as "ARGB".
MagickWand *distortWand(const std::vector<uint8_t> &pixels)
{
    MagickWand *wand = NewMagickWand();
    PixelWand *none = NewPixelWand();
    PixelSetColor(none, "none");
    if (MagickNewImage(wand, DISTORT_W, DISTORT_H, none) == MagickFalse ||
        MagickImportImagePixels(wand, 0, 0, DISTORT_W, DISTORT_H, "ARGB", CharPixel, pixels.data()) == MagickFalse ||
        MagickSetImageAlphaChannel(wand, ActivateAlphaChannel) == MagickFalse) {
        std::fprintf(stderr, "MagickWand could not take the image\n");
        std::exit(1);
    }
    DestroyPixelWand(none);
    return wand;
}

struct DISTORT_CASE {
    std::string name;
    // Ours: the timed work, then the untimed clean-up.
    std::function<void()> ours;
    std::function<void()> afterOurs;
    std::function<MagickBooleanType(MagickWand *)> magick;
};

} // namespace

int main(int argc, char **argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    useBenchUserFolders();
    MagickWandGenesis();
    SESSION *session = new SESSION();

    const std::vector<uint8_t> pixels = distortImage();
    MEMORY_TEST_STORE store;
    loadDistortStore(store, pixels);
    MagickWand *base = distortWand(pixels);
    const BBOX whole(0, 0, DISTORT_W - 1, DISTORT_H - 1);

    // The perspective: x' = x / w, y' = y / w with w = 1 + 0.1 y / H; the
    // corners it maps are ImageMagick's control points.
    const float p = 0.1f / float(DISTORT_H);
    const float matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, p, 1}};
    std::vector<double> corners;
    for (const auto &c : {std::pair<double, double>{0, 0}, {DISTORT_W, 0}, {DISTORT_W, DISTORT_H}, {0, DISTORT_H}}) {
        const double w = 1.0 + double(p) * c.second;
        corners.insert(corners.end(), {c.first, c.second, c.first / w, c.second / w});
    }

    std::unique_ptr<MEMORY_TEST_STORE> made;
    auto freshStore = [&made] { made = std::make_unique<MEMORY_TEST_STORE>(); };
    auto dropStore = [&made] { made.reset(); };
    auto commitStore = [&store] {
        store.commit();
        stopOnError("commit");
    };
    TWIRL_EFFECT twirl(TWIRL_EFFECT::newArgs());
    twirl.setAngleRadians(float(90.0 * 0.017453292519943295));
    RIPPLE_EFFECT ripple(RIPPLE_EFFECT::newArgs());
    ripple.setParameters(25.0f, 0.0f, 149.5f, FALSE);

    std::vector<DISTORT_CASE> cases = {
        {"rotate 30",
         [&] {
             freshStore();
             LONG_POINT centre(DISTORT_W / 2, DISTORT_H / 2);
             store.rotate(float(30.0 * 0.017453292519943295), made.get(), &centre, FALSE);
             stopOnError("rotate");
         },
         dropStore,
         [](MagickWand *w) {
             PixelWand *none = NewPixelWand();
             PixelSetColor(none, "none");
             const MagickBooleanType ok = MagickRotateImage(w, none, -30.0);
             DestroyPixelWand(none);
             return ok;
         }},
        {"perspective",
         [&] {
             freshStore();
             LONG_POINT mapped;
             store.perspective(matrix, made.get(), LONG_POINT(0, 0), &mapped,
                               FLOAT_BBOX(0.0f, 0.0f, float(DISTORT_W - 1), float(DISTORT_H - 1)), FALSE);
             stopOnError("perspective");
         },
         dropStore,
         [&corners](MagickWand *w) {
             MagickSetImageInterpolateMethod(w, BilinearInterpolatePixel);
             return MagickDistortImage(w, PerspectiveDistortion, corners.size(), corners.data(), MagickFalse);
         }},
        {"swirl 90",
         [&] {
             store.effect(whole, &twirl, 255);
             stopOnError("swirl");
         },
         commitStore,
         [](MagickWand *w) {
             MagickSetImageInterpolateMethod(w, AverageInterpolatePixel);
             return MagickSwirlImage(w, 90.0);
         }},
        {"wave 25 / 150",
         [&] {
             store.effect(whole, &ripple, 255);
             stopOnError("wave");
         },
         commitStore,
         [](MagickWand *w) {
             MagickSetImageInterpolateMethod(w, NearestNeighborInterpolatePixel);
             return MagickWaveImage(w, 25.0, 150.0);
         }},
    };

    const MagickSizeType magick_threads = GetMagickResourceLimit(ThreadResource);
    std::printf("%d x %d RGBA, %d rounds; threads: ours %d, MagickWand %llu\n", DISTORT_W, DISTORT_H, rounds,
                workerCount(), static_cast<unsigned long long>(magick_threads));
    std::printf("| operation | threads | ours s | MagickWand s | ours / MagickWand |\n|---|---|---:|---:|---:|\n");
    for (const DISTORT_CASE &c : cases) {
        for (int one = 0; one < 2; ++one) {
            setWorkerCount(one ? 1 : 0);
            MagickSetResourceLimit(ThreadResource, one ? 1 : magick_threads);
            std::vector<double> mine, theirs, ratios;
            for (int r = 0; r < rounds; ++r) {
                double t_ours = 0.0, t_peer = 0.0;
                for (int side = 0; side < 2; ++side) {
                    if ((side == 0) == (r % 2 == 0)) {
                        t_ours = seconds(c.ours);
                        c.afterOurs();
                    } else {
                        MagickWand *w = CloneMagickWand(base);
                        t_peer = seconds([&] {
                            if (c.magick(w) == MagickFalse) {
                                std::fprintf(stderr, "%s: MagickWand failed\n", c.name.c_str());
                                std::exit(1);
                            }
                        });
                        DestroyMagickWand(w);
                    }
                }
                mine.push_back(t_ours);
                theirs.push_back(t_peer);
                ratios.push_back(t_ours / t_peer);
            }
            std::printf("| %s | %s | %.3f | %.3f | %.2f |\n", c.name.c_str(), one ? "one" : "default", median(mine),
                        median(theirs), median(ratios));
            std::fflush(stdout);
        }
    }
    setWorkerCount(0);
    DestroyMagickWand(base);
    delete session;
    MagickWandTerminus();
    return 0;
}
