// The perspective resampling a lens transform makes of its source: a
// 4000 x 3000 RGBA image through a projective matrix, bilinear, ours
// against pixman's projective transform, both in one process through their
// C APIs.
//
// Ours: PIX_STORE::perspective of an in-memory store into a new in-memory
// store over the whole destination box (the store's bilinear sampling, its
// edge fade on).  Pixman: SRC of an a8r8g8b8 image carrying the inverse of
// the same matrix as its transform (pixman maps destination to source) with
// the BILINEAR filter into an a8r8g8b8 image of the same size.  Both read
// the same pixels and write the same box.  Making the images and stores is
// not timed; deleting our result is done between rounds, untimed.  The
// sides run in interleaved rounds (the first side alternating) and the
// figure printed is the median over the rounds of the per-round ratio ours
// / pixman (below 1: we are faster), once with our worker pool at one
// thread (pixman uses one) and once at the pool's default.  A sample of
// the two results is compared where both read inside the source; a byte
// may differ by the rounding of each side.
//
// Built with -DLW_COMPARE=ON; bench/compare/compare_perspective.sh runs it.
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/compare_timing.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/worker_pool.h"
#include "geometry/projective_matrix.h"
#include "kernels/otype.h"
#include "pixels/simple_raster.h"

namespace {

constexpr int32_t WIDTH = 4000;
constexpr int32_t HEIGHT = 3000;

// A lens put into perspective, destination to source: a slight turn and
// scale with a perspective row, every element a multiple of 1 / 65536 so
// that pixman's 16.16 fixed-point transform holds it exactly.  Ours is
// handed the other direction, its adjugate.
const float INVERSE[9] = {1.0625f, -0.125f, -50.0f, 0.09375f, 1.03125f, -80.0f, -2.0f / 65536, -1.0f / 65536, 1.0f};

// Smooth ramps, so that the two sides' conventions for pixel centres (half
// a pixel apart at most) change a sample by a byte or so, not more.
uint8_t sampleByte(int32_t x, int32_t y, int32_t k)
{
    switch (k) {
    case 1: return uint8_t(x * 255 / (WIDTH - 1));
    case 2: return uint8_t(y * 255 / (HEIGHT - 1));
    default: return uint8_t((x + y) * 255 / (WIDTH + HEIGHT - 2));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    useBenchUserFolders();
    SESSION session;
    if (errorPending()) {
        std::fprintf(stderr, "session: %s\n", errorMessage[errorLevel]);
        return 1;
    }
    // The source pixels: alpha first in ours, opaque.
    std::vector<uint8_t> ours_pixels(size_t(WIDTH) * HEIGHT * 4);
    std::vector<uint32_t> peer_pixels(size_t(WIDTH) * HEIGHT);
    for (int32_t y = 0; y < HEIGHT; ++y)
        for (int32_t x = 0; x < WIDTH; ++x) {
            uint8_t *p = &ours_pixels[(size_t(y) * WIDTH + size_t(x)) * 4];
            p[0] = 255;
            for (int32_t k = 1; k < 4; ++k) p[k] = sampleByte(x, y, k);
            peer_pixels[size_t(y) * WIDTH + size_t(x)] =
                0xFF000000u | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
        }
    SIMPLE_RASTER source(nullptr);
    source.createWithBackground(WIDTH, HEIGHT, OTYPE_RGBA, 72.0f, nullptr, 0, 0, 1, 0);
    const BBOX whole(0, 0, WIDTH - 1, HEIGHT - 1);
    source.setPixelBuffer(reinterpret_cast<char *>(ours_pixels.data()), whole, -2);
    if (errorPending()) {
        std::fprintf(stderr, "source: %s\n", errorMessage[errorLevel]);
        return 1;
    }
    float matrix[9];
    cofactors3x3(INVERSE, matrix);
    float square[3][3];
    for (int i = 0; i < 9; ++i) square[i / 3][i % 3] = matrix[i];
    FLOAT_BBOX area;
    area.top = 0.0f;
    area.left = 0.0f;
    area.right = float(WIDTH - 1);
    area.bottom = float(HEIGHT - 1);
    SIMPLE_RASTER *result = nullptr;
    auto ours = [&] {
        result = new SIMPLE_RASTER(nullptr);
        LONG_POINT mapped;
        source.perspective(square, result, LONG_POINT(0, 0), &mapped, area, TRUE);
    };
    auto dropOurs = [&] {
        delete result;
        result = nullptr;
    };

    // Pixman: the inverse (destination to source) as its transform.
    std::vector<uint32_t> peer_out(size_t(WIDTH) * HEIGHT);
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, peer_pixels.data(), WIDTH * 4);
    pixman_image_t *dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, peer_out.data(), WIDTH * 4);
    const float *inverse = INVERSE;
    pixman_transform_t transform;
    for (int i = 0; i < 9; ++i) transform.matrix[i / 3][i % 3] = pixman_double_to_fixed(double(inverse[i]));
    pixman_image_set_transform(src, &transform);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    auto peer = [&] { pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dest, 0, 0, 0, 0, 0, 0, WIDTH, HEIGHT); };

    const int32_t default_workers = workerCount();
    for (int32_t workers : {1, default_workers}) {
        setWorkerCount(workers);
        ours();
        dropOurs();
        peer();
        const PEER_ROUNDS r = interleavedRounds(rounds, ours, dropOurs, peer);
        if (errorPending()) {
            std::fprintf(stderr, "ours: %s\n", errorMessage[errorLevel]);
            return 1;
        }
        std::printf("perspective 4000x3000 RGBA bilinear, %d worker(s): ours %.3f s, pixman %.3f s, "
                    "median ratio ours/pixman %.2f\n",
                    workers, r.ours, r.peer, r.ratio);
    }

    // A sample of the results side by side, away from the edges.
    ours();
    std::vector<uint8_t> back(size_t(WIDTH) * HEIGHT * 4);
    result->fillPixelBuffer(OTYPE_RGBA, whole, reinterpret_cast<char *>(back.data()), TRUE);
    int32_t far = 0, compared = 0;
    int largest = 0;
    for (int32_t y = 400; y < HEIGHT - 400; y += 97)
        for (int32_t x = 400; x < WIDTH - 400; x += 89) {
            // Only where both sides read inside the source.
            FLOAT_POINT from;
            matrixMapPoint(from, inverse, FLOAT_POINT(float(x) + 0.5f, float(y) + 0.5f));
            if (from.x < 2.0f || from.y < 2.0f || from.x > float(WIDTH - 3) || from.y > float(HEIGHT - 3)) continue;
            const uint32_t p = peer_out[size_t(y) * WIDTH + size_t(x)];
            const uint8_t *o = &back[(size_t(y) * WIDTH + size_t(x)) * 4];
            const int d = std::max({std::abs(int(o[1]) - int((p >> 16) & 0xFF)),
                                    std::abs(int(o[2]) - int((p >> 8) & 0xFF)), std::abs(int(o[3]) - int(p & 0xFF))});
            ++compared;
            largest = std::max(largest, d);
            if (d > 2) ++far;
        }
    dropOurs();
    std::printf("sampled colour bytes inside the source: %d of %d pixels differ by more than 2, largest %d\n", far,
                compared, largest);
    pixman_image_unref(src);
    pixman_image_unref(dest);
    return 0;
}
