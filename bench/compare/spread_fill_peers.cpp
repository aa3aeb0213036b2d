// The bucket fill and the gradient fill over a whole 8192 x 6144 RGBA
// picture, against libvips and pixman, in one process through their C APIs.
//
// - bucket: a click on a uniform picture (`BUCKET_OP::Grow` then `Fill`:
//   the colour criterion's grow over every pixel from the seed, the mask
//   condensed, the fill colour rendered through the mask into the picture's
//   tiles) against libvips `vips_draw_flood` from the same seed on the same
//   uniform 4-band image, drawing the same ink in place (libvips on one
//   thread, as our grow runs).  Floor: `memset` of the image's bytes.  Each
//   round paints the other of two colours, on both sides, so that every
//   round fills the whole uniform picture again.  The first click on the
//   new picture is timed once, before the rounds, and printed on its own
//   line (with the peer's first flood).
// - linear, circular: the gradient fill from its dialog with nothing
//   selected (`COLOR_SPREAD_OP::performOn`: the line along the centre row
//   from the left to the right edge, or the circle of radius 3072 about
//   the centre; the colour spread rendered through a fill interpreter into
//   the picture's tiles) against pixman SRC of a linear gradient between
//   the same two points, and of a radial gradient from the centre to the
//   same circle, padded, into an a8r8g8b8 image.
// Start-up (the session, the picture, the images, the gradients) is not
// timed.  Rounds interleave the sides (the first alternates) and the figure
// printed is the median of the per-round ratios ours / peer (above 1: we
// are slower).  Our worker count follows LW_THREADS (default: all cores).
//
// Usage: compare_spread_fill [rounds [bucket|linear|circular|bucket-alone]]
// (bucket-alone: our clicks only, each timed, for a profile)
#include <pixman.h>
#include <vips/vips.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "editor/bred.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "paint/bucket_op.h"
#include "paint/color_spread_op.h"
#include "paint/session_gi_op_host.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"

namespace {

constexpr int32_t WIDTH = 8192;
constexpr int32_t HEIGHT = 6144;
constexpr float FIRST[3] = {0.9f, 0.2f, 0.1f};
constexpr float SECOND[3] = {0.1f, 0.3f, 0.8f};

std::unique_ptr<RGB_COLOR> rgbOf(const float c[3])
{
    auto color = std::make_unique<RGB_COLOR>(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    color->setRGB(c[0], c[1], c[2]);
    return color;
}

uint8_t byteOf(float v) { return uint8_t(v * 255.0f + 0.5f); }

void check(const char *what)
{
    if (!errorPending()) return;
    std::fprintf(stderr, "%s: %d %s (%s)\n", what, errorCode[errorLevel], errorMessage[errorLevel],
                 errorWhere[errorLevel]);
    std::exit(1);
}

void printRow(const char *name, const PEER_ROUNDS &r, const char *peer)
{
    std::printf("| %s | %.3f | %.3f (%s) | %.2f |\n", name, r.ours, r.peer, peer, r.ratio);
    std::fflush(stdout);
}

void runBucket(int rounds, PICTURE *picture)
{
    BUCKET_OP op(BUCKET_OP::newArgs());
    std::unique_ptr<RGB_COLOR> inks[2] = {rgbOf(FIRST), rgbOf(SECOND)};
    const int32_t sx = WIDTH / 3, sy = HEIGHT / 3;
    std::vector<uint8_t> canvas(size_t(WIDTH) * HEIGHT * 4, 102);
    VipsImage *image = vips_image_new_from_memory(canvas.data(), canvas.size(), WIDTH, HEIGHT, 4, VIPS_FORMAT_UCHAR);
    int ours_round = 0, vips_round = 0;
    // A click at the seed painting the other ink.
    const auto click = [&] {
        op.setColor(inks[ours_round++ % 2].get());
        op.setSeedPoint(LONG_POINT(sx, sy));
        op.Grow(FALSE);
        op.Fill(FALSE);
        check("bucket");
    };
    const auto flood = [&] {
        const float *c = vips_round++ % 2 == 0 ? FIRST : SECOND;
        double ink[4] = {255, double(byteOf(c[0])), double(byteOf(c[1])), double(byteOf(c[2]))};
        if (vips_draw_flood(image, ink, 4, sx, sy, nullptr)) vips_error_exit("flood");
    };
    // The first click on the picture just made reads every tile from the
    // picture's file and takes fresh memory for the first undo level; the
    // peer's first flood finds its image in memory.  It is timed once and
    // shown on a line of its own, so that the rounds' median is the same
    // clicks however many rounds run.
    const double first_ours = seconds(click), first_peer = seconds(flood);
    std::printf("| bucket fill, first click on the new picture (once) | %.3f | %.3f (vips_draw_flood) | %.2f |\n",
                first_ours, first_peer, first_ours / first_peer);
    const PEER_ROUNDS bucket = interleavedRounds(rounds, click, [] {}, flood);
    printRow("bucket fill, uniform 8192 x 6144", bucket, "vips_draw_flood");
    int fill = 0;
    const PEER_ROUNDS floor = interleavedRounds(
        rounds, click, [] {}, [&] { std::memset(canvas.data(), 100 + fill++ % 2, canvas.size()); });
    printRow("bucket fill, uniform 8192 x 6144", floor, "memset");
    g_object_unref(image);
}

// Our clicks alone, each timed, for a profiler to see our side only.
void runBucketAlone(int rounds)
{
    BUCKET_OP op(BUCKET_OP::newArgs());
    std::unique_ptr<RGB_COLOR> inks[2] = {rgbOf(FIRST), rgbOf(SECOND)};
    for (int r = 0; r < rounds; ++r) {
        const double t = seconds([&] {
            op.setColor(inks[r % 2].get());
            op.setSeedPoint(LONG_POINT(WIDTH / 3, HEIGHT / 3));
            op.Grow(FALSE);
            op.Fill(FALSE);
            check("bucket");
        });
        std::printf("bucket click %d: %.3f s\n", r, t);
        std::fflush(stdout);
    }
}

void runGradient(int rounds, PICTURE *picture, BRED *editor, bool circular)
{
    COLOR_SPREAD_OP op(COLOR_SPREAD_OP::newArgs());
    auto first = rgbOf(FIRST), second = rgbOf(SECOND);
    op.setFirstColor(first.get());
    op.setSecondColor(second.get());
    op.setType(circular ? 702 : 701);
    const int32_t cx = (WIDTH - 1) / 2, cy = (HEIGHT - 1) / 2;
    pixman_image_t *target = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, nullptr, 0);
    pixman_gradient_stop_t stops[2];
    for (int k = 0; k < 2; ++k) {
        const float *c = k == 0 ? FIRST : SECOND;
        stops[k].x = pixman_int_to_fixed(k);
        stops[k].color = {uint16_t(byteOf(c[0]) * 257), uint16_t(byteOf(c[1]) * 257), uint16_t(byteOf(c[2]) * 257),
                          0xFFFF};
    }
    pixman_image_t *gradient = nullptr;
    if (circular) {
        const pixman_point_fixed_t centre = {pixman_int_to_fixed(cx), pixman_int_to_fixed(cy)};
        gradient = pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_int_to_fixed(HEIGHT / 2), stops, 2);
    } else {
        const pixman_point_fixed_t p1 = {pixman_int_to_fixed(0), pixman_int_to_fixed(cy)};
        const pixman_point_fixed_t p2 = {pixman_int_to_fixed(WIDTH - 1), pixman_int_to_fixed(cy)};
        gradient = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
    }
    pixman_image_set_repeat(gradient, PIXMAN_REPEAT_PAD);
    const PEER_ROUNDS r = interleavedRounds(
        rounds,
        [&] {
            op.performOn(editor);
            check(circular ? "circular fill" : "linear fill");
        },
        [] {},
        [&] { pixman_image_composite32(PIXMAN_OP_SRC, gradient, nullptr, target, 0, 0, 0, 0, 0, 0, WIDTH, HEIGHT); });
    printRow(circular ? "circular fill, 8192 x 6144" : "linear fill, 8192 x 6144", r,
             circular ? "pixman radial" : "pixman linear");
    pixman_image_unref(gradient);
    pixman_image_unref(target);
    (void)picture;
}

}  // namespace

int main(int argc, char **argv)
{
    if (VIPS_INIT(argv[0])) vips_error_exit("init");
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const std::string only = argc > 2 ? argv[2] : "";
    int failed = 0;
    {
        BENCH_FOLDER folder("spread-fill");
        SESSION *session = new SESSION();
        check("session");
        SESSION_GI_OP_HOST host(session);
        host.install();
        TY_PATH path((folder.path + "fill.tsy").c_str());
        auto *picture = new PICTURE(&path);
        auto grey = rgbOf(FIRST);
        grey->setRGB(0.4f, 0.4f, 0.4f);
        picture->create(WIDTH, HEIGHT, OTYPE_RGBA, 72.0f, grey.get());
        check("picture");
        session->setCurrentPicture(picture);
        BRED editor(picture);
        std::printf("| work | ours s (median) | peer s (median) | median of ours / peer |\n|---|---:|---:|---:|\n");
        if (only.empty() || only == "bucket") runBucket(rounds, picture);
        if (only == "bucket-alone") runBucketAlone(rounds);
        if (only.empty() || only == "linear") runGradient(rounds, picture, &editor, false);
        if (only.empty() || only == "circular") runGradient(rounds, picture, &editor, true);
        failed = errorPending() ? 1 : 0;
        session->setCurrentPicture(nullptr);
        GRAPHIST_GI_OP_HOST::install(nullptr);
        picture->close(FALSE);
        delete picture;
        delete session;
    }
    vips_shutdown();
    return failed;
}
