// A clone stroke on an 8192 x 6144 RGBA picture: 200 plops of a soft
// size-54 elliptical brush along a straight line, painting the picture's
// own pixels found 1500 rows higher and 100 columns to the left (the clone
// source point against the stroke's first point), ours against pixman
// compositing the same source through the same A8 tip at the same places,
// both sides in one process through their C APIs.
//
// Ours: a CLONE_OP whose stroke has begun (source store, offset and limit
// box taken from the session's clone source) paints the whole stroke, as
// it does while the stroke is drawn: the brush walks its plops into runs
// of coverage and the source store's pixels at the offset (the picture's
// previous level, since the stroke paints the picture it reads), weighted
// by that coverage, are composited from the store's tiles onto the render
// store's tiles.  The tip's coverage is computed as
// it goes; the walk alone (the coverage of every plop into a run list,
// nothing painted) is timed beside it so that the compositing share can be
// read off.
//
// Pixman: the coverage of each of the 200 plops, taken once from the same
// brush walk, as an A8 image of the plop's box; an a8r8g8b8 copy of the
// picture's pixels as the source, composited OVER through each mask at
// the plop's place, read at the same offset, into an a8r8g8b8 image of the
// same pixels.  Pixman is given the coverage ready made and reads a source
// that never changes, so the figures favour it.
//
// Start-up (session, pictures, brush, images) is not timed; the sides run
// in interleaved rounds and the figures printed are the medians over the
// rounds of the per-round ratios ours / pixman (above 1: we are slower).
//
// Built with -DLW_COMPARE=ON; bench/compare/compare_clone.sh runs it.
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
#include "paint/clone_op.h"
#include "picture/picture/picture.h"
#include "pixels/color.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"

namespace {

constexpr int32_t WIDTH = 8192;
constexpr int32_t HEIGHT = 6144;
constexpr uint32_t BUCKET = 1u << 22;
// The clone source point, and the stroke's first point (where the shared
// stroke begins).
const LONG_POINT SOURCE_POINT(200, 1500);
const LONG_POINT FIRST_POINT(300, 3000);

// The op with the brush and the stroke put in its slots by hand, and its
// data gathered without the brush box.
class BENCH_CLONE_OP : public CLONE_OP {
public:
    using CLONE_OP::_acqData;
    using CLONE_OP::_releaseData;
    using CLONE_OP::putInterp;
    using CLONE_OP::putShape;
};

// The picture the op paints, as the editor would name it.
class BENCH_PICTURE_HOST : public BRED_OP_HOST {
public:
    PICTURE *picture = nullptr;
    const char *viewOpName(int32_t) override { return ""; }
    PICTURE *viewCurrentPicture() override { return picture; }
    void updateRegionAlpha(PICTURE *) override {}
    void resetAllCursors() override {}
};

// Every pixel opaque, its colours changing along both axes.
uint32_t clonePatternPixel(int32_t x, int32_t y)
{
    return 0xFF000000u | (uint32_t((x * 3) & 0xFF) << 16) | (uint32_t((y * 5) & 0xFF) << 8) |
           uint32_t((x + y) & 0xFF);
}

// The picture's pixels: the pattern, laid a band of rows at a time.
void fillPicture(PICTURE *picture)
{
    PIX_STORE *store = nullptr;
    picture->viewRenderPixStore(&store);
    if (store == nullptr)
        return;
    constexpr int32_t BAND = 256;
    std::vector<uint8_t> band(size_t(WIDTH) * BAND * 4);
    for (int32_t top = 0; top < HEIGHT && !errorPending(); top += BAND) {
        for (int32_t y = 0; y < BAND; ++y)
            for (int32_t x = 0; x < WIDTH; ++x) {
                const uint32_t v = clonePatternPixel(x, top + y);
                uint8_t *p = &band[(size_t(y) * WIDTH + size_t(x)) * 4];
                p[0] = uint8_t(v >> 24);
                p[1] = uint8_t(v >> 16);
                p[2] = uint8_t(v >> 8);
                p[3] = uint8_t(v);
            }
        store->setPixelBuffer(reinterpret_cast<char *>(band.data()), BBOX(top, 0, WIDTH - 1, top + BAND - 1), -2);
    }
    picture->softCommit();
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    BENCH_FOLDER folder("clone");
    LIBRARY_START_UP startUp;
    startUp.install();
    auto *session = new SESSION();

    TY_PATH path((folder.path + "clone.tsy").c_str());
    auto *picture = new PICTURE(&path);
    RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
    white.setRGB(1.0f, 1.0f, 1.0f);
    picture->create(WIDTH, HEIGHT, OTYPE_RGBA, 72.0f, &white);
    if (!errorPending())
        fillPicture(picture);
    if (errorPending()) {
        std::fprintf(stderr, "create: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
        return 1;
    }

    auto brush = softStrokeBrush();
    auto stroke = plopStrokeFor(*brush);
    std::vector<PLOP_MASK> masks;
    PIX_VEC_LIST walkList(BUCKET, OTYPE_MASK);
    walkPlops(*brush, *stroke, walkList, &masks);
    if (errorPending() || masks.empty()) {
        std::fprintf(stderr, "walk: %s\n", errorPending() ? errorMessage[errorLevel] : "no plops");
        return 1;
    }

    // The clone source is set in the picture itself; the stroke begins at
    // its first point and the op takes its source, offset and limit.
    session->setCloneDefined(TRUE);
    session->setCloneSource(SOURCE_POINT, picture, nullptr);
    BENCH_CLONE_OP op;
    op.setOpacity(1.0f);
    op.setSCPixelType(OTYPE_RGBA);
    auto opBrush = softStrokeBrush();
    auto opStroke = plopStrokeFor(*opBrush);
    op.putInterp(opBrush.get(), false);
    BENCH_PICTURE_HOST opHost;
    opHost.picture = picture;
    BRED_OP_HOST::install(&opHost);
    // What the stroke's start gathers: the session's clone source.
    op._acqData();
    GEOM_COMP *constructed = nullptr;
    if (!errorPending())
        op.noteConstructionBegin(FIRST_POINT, &constructed);
    op.putShape(opStroke.get(), false);
    LONG_POINT offset;
    op.getOffset(FIRST_POINT, offset);
    if (errorPending() || !op.isDataAcquired()) {
        std::fprintf(stderr, "begin: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
        return 1;
    }

    std::vector<uint32_t> sourceBits(size_t(WIDTH) * HEIGHT), destBits(size_t(WIDTH) * HEIGHT);
    for (int32_t y = 0; y < HEIGHT; ++y)
        for (int32_t x = 0; x < WIDTH; ++x)
            sourceBits[size_t(y) * WIDTH + size_t(x)] = clonePatternPixel(x, y);
    destBits = sourceBits;
    pixman_image_t *source = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, sourceBits.data(), WIDTH * 4);
    pixman_image_t *dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, WIDTH, HEIGHT, destBits.data(), WIDTH * 4);

    auto ours = [&] { op._perform(); };
    auto peer = [&] {
        for (const PLOP_MASK &m : masks)
            pixman_image_composite32(PIXMAN_OP_OVER, source, m.image, dest, m.left - offset.x, m.top - offset.y, 0, 0,
                                     m.left, m.top, m.width, m.height);
    };
    auto walk = [&] { walkPlops(*brush, *stroke, walkList, nullptr); };
    auto nothing = [] {};

    std::printf("200-plop soft size-54 clone stroke on %d x %d RGBA, offset (%d, %d), %zu plops, %d rounds\n", WIDTH,
                HEIGHT, offset.x, offset.y, masks.size(), rounds);
    const PEER_ROUNDS c = interleavedRounds(rounds, ours, nothing, peer);
    const PEER_ROUNDS w = interleavedRounds(rounds, walk, nothing, peer);
    if (errorPending()) {
        std::fprintf(stderr, "error: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
        return 1;
    }
    // Both sides cloned the same pixels: the middle of a plop near the
    // middle of the stroke, ours (alpha, red, green, blue) and pixman's,
    // and the source pixel they came from.
    const PLOP_MASK &mid = masks[masks.size() / 2];
    const int32_t mx = mid.left + mid.width / 2, my = mid.top + mid.height / 2;
    PIX_STORE *store = nullptr;
    picture->viewRenderPixStore(&store);
    char *pixel = nullptr;
    if (store != nullptr)
        store->viewPixelBuffer(OTYPE_RGBA, BBOX(my, mx, mx, my), &pixel, TRUE, FALSE);
    const uint32_t theirs = destBits[size_t(my) * WIDTH + size_t(mx)];
    const uint32_t from = clonePatternPixel(mx - offset.x, my - offset.y);
    if (pixel != nullptr)
        std::printf("pixel (%d, %d): ours %u %u %u, pixman %u %u %u, source %u %u %u\n", mx, my, uint8_t(pixel[1]),
                    uint8_t(pixel[2]), uint8_t(pixel[3]), (theirs >> 16) & 0xFF, (theirs >> 8) & 0xFF, theirs & 0xFF,
                    (from >> 16) & 0xFF, (from >> 8) & 0xFF, from & 0xFF);
    PIX_STORE::deletePixelBuffer(pixel);
    std::printf("%-28s %10s %10s %12s\n", "", "ours ms", "pixman ms", "ours/pixman");
    std::printf("%-28s %10.2f %10.2f %12.2f\n", "clone stroke (as drawn)", c.ours * 1e3, c.peer * 1e3, c.ratio);
    std::printf("%-28s %10.2f %10.2f %12.2f\n", "walk alone (no painting)", w.ours * 1e3, w.peer * 1e3, w.ratio);

    op.noteConstructionAbort();
    op._releaseData();
    op.putInterp(nullptr, false);
    op.putShape(nullptr, false);
    resetErrorState();
    for (PLOP_MASK &m : masks)
        pixman_image_unref(m.image);
    pixman_image_unref(source);
    pixman_image_unref(dest);
    BRED_OP_HOST::install(nullptr);
    picture->close(FALSE);
    delete session;
    resetErrorState();
    return 0;
}
