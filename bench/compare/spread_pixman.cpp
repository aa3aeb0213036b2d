// Linear and radial colour spreads over an 8192 x 6144 RGBA image: ours
// against pixman's linear and radial gradients with the same two colours
// and geometry, both sides in one process through their C APIs.
//
// Ours: a LINE_SPREAD (baseline from (1000, 500) to (7000, 5000)) and a
// radial SHAPE_SPREAD on a circle of radius 2500 about (4096, 3072), each
// prepared once, then applied (applySpreadOn) to the image in bands of 16
// rows of pixel runs, every band copied into the image.  Pixman: SRC of a
// linear gradient between the same points, and of a radial gradient from a
// point at the centre to the circle, both padded, into an a8r8g8b8 image.
// Start-up (the spreads, the gradients, the images) is not timed; rounds
// interleave the sides and the figure printed is the median of the
// per-round ratios ours / pixman (below 1: we are faster).  The images are
// compared byte by byte: our 256-entry ramp against pixman's continuous
// interpolation differs by a level or two.
//
// Built with -DLW_COMPARE=ON; bench/compare/compare_spread.sh runs it.
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/compare/compare_timing.h"
#include "foundation/error_slots.h"
#include "geometry/ellipse.h"
#include "kernels/otype.h"
#include "picture/spreads/line_spread.h"
#include "picture/spreads/shape_spread.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

constexpr int32_t WIDTH = 8192;
constexpr int32_t HEIGHT = 6144;
constexpr int32_t BAND = 16;
constexpr float FIRST[3] = {0.9f, 0.2f, 0.1f};
constexpr float SECOND[3] = {0.1f, 0.3f, 0.8f};

// The spread over the whole image, band by band, into `out` (alpha first).
void applyOver(SPREAD &spread, PIX_VEC_LIST &list, std::vector<uint8_t> &out)
{
    for (int32_t top = 0; top < HEIGHT && !errorPending(); top += BAND) {
        list.empty();
        PIX_ROW *rows[BAND] = {};
        for (int32_t y = top; y < top + BAND; ++y) {
            Boolean full = FALSE;
            list.addPixRow(0, y, WIDTH, &rows[y - top], full);
        }
        list.initAlpha(255);
        spread.applySpreadOn(&list);
        for (int32_t y = top; y < top + BAND; ++y)
            std::memcpy(out.data() + size_t(y) * WIDTH * 4, rows[y - top]->viewData(), size_t(WIDTH) * 4);
    }
}

pixman_gradient_stop_t stopOf(double at, const float rgb[3])
{
    return {pixman_fixed_t(pixman_double_to_fixed(at)),
            {uint16_t(rgb[0] * 65535), uint16_t(rgb[1] * 65535), uint16_t(rgb[2] * 65535), 0xFFFF}};
}

struct COMPARISON {
    int64_t offByTwo = 0;
    int64_t worse = 0;
};

COMPARISON compare(const std::vector<uint8_t> &ours, const std::vector<uint32_t> &theirs)
{
    COMPARISON c;
    for (size_t i = 0; i < theirs.size(); ++i) {
        const uint32_t w = theirs[i];
        const uint8_t peer[4] = {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
        for (int k = 0; k < 4; ++k) {
            const int d = std::abs(int(ours[i * 4 + size_t(k)]) - int(peer[k]));
            c.offByTwo += d > 0 && d <= 2;
            c.worse += d > 2;
        }
    }
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    RGB_COLOR first(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    RGB_COLOR second(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    first.setRGB(FIRST[0], FIRST[1], FIRST[2]);
    second.setRGB(SECOND[0], SECOND[1], SECOND[2]);

    LINE_SPREAD line(SPREAD_COLOR_SOURCE, LINE_SPREAD::newArgs());
    line.setColor(&first, &second);
    line.setBaseline(FLOAT_POINT(1000, 500), FLOAT_POINT(7000, 5000));
    line.initForSpread(1);
    CIRCLE circle;
    circle.setCenterAndRadius(LONG_POINT(4096, 3072), 2500);
    SHAPE_SPREAD radial(SPREAD_COLOR_SOURCE, SHAPE_SPREAD::newArgs());
    radial.setColor(&first, &second);
    radial.setShape(&circle, FALSE);
    radial.initForSpread(1);
    PIX_VEC_LIST list(uint32_t(WIDTH) * BAND, OTYPE_RGBA);
    if (errorPending()) {
        std::fprintf(stderr, "ours: %s\n", errorMessage[errorLevel]);
        return 1;
    }
    std::vector<uint8_t> ours(size_t(WIDTH) * HEIGHT * 4);

    std::vector<uint32_t> theirs(size_t(WIDTH) * HEIGHT);
    pixman_image_t *dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, theirs.data(), WIDTH * 4);
    const pixman_gradient_stop_t stops[2] = {stopOf(0, FIRST), stopOf(1, SECOND)};
    const pixman_point_fixed_t p1 = {pixman_int_to_fixed(1000), pixman_int_to_fixed(500)};
    const pixman_point_fixed_t p2 = {pixman_int_to_fixed(7000), pixman_int_to_fixed(5000)};
    pixman_image_t *linear = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
    const pixman_point_fixed_t centre = {pixman_int_to_fixed(4096), pixman_int_to_fixed(3072)};
    pixman_image_t *circular =
        pixman_image_create_radial_gradient(&centre, &centre, 0, pixman_int_to_fixed(2500), stops, 2);
    pixman_image_set_repeat(linear, PIXMAN_REPEAT_PAD);
    pixman_image_set_repeat(circular, PIXMAN_REPEAT_PAD);

    const struct {
        const char *name;
        SPREAD *spread;
        pixman_image_t *gradient;
    } cases[] = {{"linear", &line, linear}, {"radial", &radial, circular}};
    int status = 0;
    std::printf("colour spreads over %d x %d RGBA, %d rounds, bands of %d rows\n", WIDTH, HEIGHT, rounds, BAND);
    for (const auto &c : cases) {
        const PEER_ROUNDS r = interleavedRounds(
            rounds, [&] { applyOver(*c.spread, list, ours); }, [] {},
            [&] { pixman_image_composite32(PIXMAN_OP_SRC, c.gradient, nullptr, dest, 0, 0, 0, 0, 0, 0, WIDTH, HEIGHT); });
        if (errorPending()) {
            std::fprintf(stderr, "ours (%s): %s\n", c.name, errorMessage[errorLevel]);
            return 1;
        }
        const COMPARISON diff = compare(ours, theirs);
        std::printf("  %s: ours median %.1f ms, pixman SRC gradient %.1f ms, ratio ours / pixman (median of "
                    "per-round ratios) %.2f\n",
                    c.name, r.ours * 1e3, r.peer * 1e3, r.ratio);
        std::printf("    bytes differing by one or two: %lld, by more: %lld\n", static_cast<long long>(diff.offByTwo),
                    static_cast<long long>(diff.worse));
        if (diff.worse > int64_t(theirs.size()) / 100) status = 2;
    }
    line.releaseSpread();
    radial.releaseSpread();
    pixman_image_unref(linear);
    pixman_image_unref(circular);
    pixman_image_unref(dest);
    return status;
}
