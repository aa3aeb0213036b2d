// A brush stroke on an 8192 x 6144 RGBA picture: 200 plops of a soft
// size-54 elliptical brush along a straight line, ours against pixman
// compositing the same coverage at the same places, both sides in one
// process through their C APIs.
//
// Ours, two ways: "live", the stroke painted in stroke order into the
// picture's render store as it is drawn (PICTURE::_renderInOrder, the
// brush walking its plops as it goes), and "replayed", a recorded PAINT_OP
// holding the brush and the stroke replayed onto the picture
// (PAINT_OP::replayOn, which renders tile by tile).  Both compute the tip's
// coverage as they go; the walk alone (the coverage of every plop into a
// run list, nothing painted) is timed beside them so that the compositing
// share can be read off.
//
// Pixman: the coverage of each of the 200 plops, taken once from the same
// brush walk, as an A8 image of the plop's box, composited OVER with a
// solid colour at the plop's place into an a8r8g8b8 image of the same size.
// Pixman is given the coverage ready made, so the figures favour it by the
// walk's share.
//
// Start-up (session, picture, brush, images) is not timed; the sides run in
// interleaved rounds and the figures printed are the medians over the
// rounds of the per-round ratios ours / pixman (above 1: we are slower).
//
// Built with -DLW_COMPARE=ON; bench/compare/compare_stroke.sh runs it.
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_user_folders.h"
#include "bench/compare/brush_plops.h"
#include "bench/compare/compare_timing.h"
#include "editor/session.h"
#include "effects/library_start_up.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "geometry/brushes/ellipse_brush.h"
#include "geometry/freehand_str.h"
#include "kernels/otype.h"
#include "paint/paint_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec_list.h"

namespace {

constexpr int32_t WIDTH = 8192;
constexpr int32_t HEIGHT = 6144;
constexpr uint32_t BUCKET = 1u << 22;
constexpr float RED = 0.8f, GREEN = 0.2f, BLUE = 0.1f;

// The recorded operation: the brush and the stroke in its slots.
class STROKE_PAINT_OP : public PAINT_OP {
public:
    STROKE_PAINT_OP() : PAINT_OP(PAINT_OP::newArgs()) {}
    using PAINT_OP::putInterp;
    using PAINT_OP::putShape;
};

}  // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    BENCH_FOLDER folder("stroke");
    LIBRARY_START_UP startUp;
    startUp.install();
    auto *session = new SESSION();

    TY_PATH path((folder.path + "stroke.tsy").c_str());
    auto *picture = new PICTURE(&path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    picture->create(WIDTH, HEIGHT, OTYPE_RGBA, 72.0f, &white);
    if (errorPending()) {
        std::fprintf(stderr, "create: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
        return 1;
    }
    RGB_COLOR colour(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    colour.setRGB(RED, GREEN, BLUE);

    auto brush = softStrokeBrush();
    auto stroke = plopStrokeFor(*brush);
    PIX_VEC_LIST list(BUCKET, OTYPE_MASK);
    std::vector<PLOP_MASK> masks;
    walkPlops(*brush, *stroke, list, &masks);
    if (errorPending() || masks.empty()) {
        std::fprintf(stderr, "walk: %s\n", errorPending() ? errorMessage[errorLevel] : "no plops");
        return 1;
    }

    // The recorded operation replays with its own brush and stroke.
    auto replayBrush = softStrokeBrush();
    auto replayStroke = plopStrokeFor(*replayBrush);
    STROKE_PAINT_OP op;
    op.setColor(&colour);
    op.setOpacity(1.0f);
    op.setSCPixelType(OTYPE_RGBA);
    replayBrush->setShape(replayStroke.get());
    op.putShape(replayStroke.get(), false);
    op.putInterp(replayBrush.get(), false);

    std::vector<uint32_t> peerBits(size_t(WIDTH) * HEIGHT, 0xFFFFFFFFu);
    pixman_image_t *dest =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, peerBits.data(), WIDTH * 4);
    const pixman_color_t solid = {uint16_t(RED * 65535), uint16_t(GREEN * 65535), uint16_t(BLUE * 65535), 0xFFFF};
    pixman_image_t *source = pixman_image_create_solid_fill(&solid);

    auto live = [&] {
        brush->setShape(stroke.get());
        picture->_renderInOrder(1, brush.get(), 1.0f, &colour, 0, 0, 0xFF, 0, nullptr, TRUE, FALSE, FALSE, nullptr,
                                nullptr);
    };
    auto replay = [&] { op.replayOn(picture); };
    auto walkOnly = [&] { walkPlops(*brush, *stroke, list, nullptr); };
    auto peer = [&] {
        for (const PLOP_MASK &m : masks)
            pixman_image_composite32(PIXMAN_OP_OVER, source, m.image, dest, 0, 0, 0, 0, m.left, m.top, m.width,
                                     m.height);
    };
    auto nothing = [] {};

    std::printf("200-plop soft size-54 stroke on %d x %d RGBA, %zu plops, %d rounds\n", WIDTH, HEIGHT, masks.size(),
                rounds);
    const PEER_ROUNDS l = interleavedRounds(rounds, live, nothing, peer);
    const PEER_ROUNDS r = interleavedRounds(rounds, replay, nothing, peer);
    const PEER_ROUNDS w = interleavedRounds(rounds, walkOnly, nothing, peer);
    if (errorPending()) {
        std::fprintf(stderr, "error: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
        return 1;
    }
    // Both sides painted the stroke: the middle of a plop near the middle
    // of the stroke, ours (alpha, red, green, blue) and pixman's.
    const PLOP_MASK &mid = masks[masks.size() / 2];
    const int32_t mx = mid.left + mid.width / 2, my = mid.top + mid.height / 2;
    PIX_STORE *store = nullptr;
    picture->viewWorkPixStore(&store);
    char *pixel = nullptr;
    if (store != nullptr)
        store->viewPixelBuffer(OTYPE_RGBA, BBOX(my, mx, mx, my), &pixel, TRUE, FALSE);
    const uint32_t theirs = peerBits[size_t(my) * WIDTH + size_t(mx)];
    if (pixel != nullptr)
        std::printf("pixel (%d, %d): ours %u %u %u, pixman %u %u %u\n", mx, my, uint8_t(pixel[1]), uint8_t(pixel[2]),
                    uint8_t(pixel[3]), (theirs >> 16) & 0xFF, (theirs >> 8) & 0xFF, theirs & 0xFF);
    PIX_STORE::deletePixelBuffer(pixel);
    std::printf("%-28s %10s %10s %12s\n", "ours", "ours ms", "pixman ms", "ours/pixman");
    std::printf("%-28s %10.2f %10.2f %12.2f\n", "live (paint as drawn)", l.ours * 1e3, l.peer * 1e3, l.ratio);
    std::printf("%-28s %10.2f %10.2f %12.2f\n", "replayed (recorded op)", r.ours * 1e3, r.peer * 1e3, r.ratio);
    std::printf("%-28s %10.2f %10.2f %12.2f\n", "walk alone (no painting)", w.ours * 1e3, w.peer * 1e3, w.ratio);

    op.putInterp(nullptr, false);
    op.putShape(nullptr, false);
    for (PLOP_MASK &m : masks)
        pixman_image_unref(m.image);
    pixman_image_unref(source);
    pixman_image_unref(dest);
    picture->close(FALSE);
    delete session;
    resetErrorState();
    return 0;
}
