// Redrawing and scrolling a 1920 x 1080 window onto a 16384 x 12288 picture
// at zoom levels -3 (1:4), 0 and 3 (4:1), against memcpy moving the same
// window of pixels.
//
// Our side is the canvas (editor/display) over a render layer whose 128 x
// 128 RGBA tiles are in memory, as a picture's are once its pages are
// cached: a redraw asks the layer for the window's box and converts every
// tile into the display buffer; a scroll by one row moves the kept rows
// and redraws the one row uncovered.  The memcpy side does the least any
// display must: a redraw copies the window's bytes from pixel memory into
// the display buffer; a scroll moves the kept rows and copies one row.
// Each round times both sides, in an order that turns from round to round;
// the result is the median over the rounds of each round's ratio, ours over
// memcpy (above 1: we are slower).  Building the canvas and the picture is
// not timed.
//
// Usage: display_redraw [rounds] [repeats per round]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editor/display/canvas.h"
#include "foundation/error_slots.h"
#include "kernels/otype.h"
#include "picture/render_layers/rend_layer.h"
#include "pixels/tile.h"
#include "platform/display_surface.h"

namespace {

constexpr int32_t WINDOW_W = 1920, WINDOW_H = 1080;
constexpr int32_t PICTURE_W = 16384, PICTURE_H = 12288;
constexpr int32_t SIDE = 128;
constexpr int32_t POOL = 16;

using CLOCK = std::chrono::steady_clock;

// A picture of cached tiles: sixteen distinct tiles laid out over the
// whole picture, handed to the canvas layer as the picture hands them.
class CachedPicture : public REND_LAYER {
public:
    CachedPicture() : pool(std::size_t(POOL) * SIDE * SIDE * 4)
    {
        pixelType = OTYPE_RGBA;
        uint32_t random = 7;
        for (char &c : pool) {
            random = random * 1103515245u + 12345u;
            c = char(random >> 16);
        }
        for (std::size_t i = 0; i < pool.size(); i += 4)
            pool[i] = char(255);
    }
    void viewRefSize(int32_t *w, int32_t *h) override
    {
        *w = PICTURE_W;
        *h = PICTURE_H;
    }
    void supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box) override
    {
        const BBOX clipped(std::max(box.top, 0), std::max(box.left, 0), std::min(box.right, PICTURE_W - 1),
                           std::min(box.bottom, PICTURE_H - 1));
        if (clipped.isEmpty())
            return;
        for (int32_t ty = clipped.top / SIDE; ty <= clipped.bottom / SIDE; ++ty)
            for (int32_t tx = clipped.left / SIDE; tx <= clipped.right / SIDE; ++tx) {
                TILE tile(pool.data() + std::size_t((ty * 5 + tx) % POOL) * SIDE * SIDE * 4,
                          BBOX(ty * SIDE, tx * SIDE, tx * SIDE + SIDE - 1, ty * SIDE + SIDE - 1), OTYPE_RGBA, ty, tx,
                          1);
                layer->updateFromTile(&tile, nullptr);
            }
    }

private:
    std::vector<char> pool;
};

double secondsSince(CLOCK::time_point start) { return std::chrono::duration<double>(CLOCK::now() - start).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct SIDES {
    std::vector<double> ours, theirs, ratios;
};

template <typename Ours, typename Theirs>
void runRounds(SIDES &sides, int rounds, int repeats, Ours ours, Theirs theirs)
{
    for (int round = 0; round < rounds; ++round) {
        double t_ours = 0, t_theirs = 0;
        for (int side = 0; side < 2; ++side) {
            const bool ours_now = (side == 0) == (round % 2 == 0);
            const CLOCK::time_point start = CLOCK::now();
            for (int r = 0; r < repeats; ++r)
                ours_now ? ours(r) : theirs(r);
            (ours_now ? t_ours : t_theirs) = secondsSince(start) / repeats;
        }
        sides.ours.push_back(t_ours);
        sides.theirs.push_back(t_theirs);
        sides.ratios.push_back(t_ours / t_theirs);
    }
}

void report(const char *what, int32_t level, const SIDES &sides)
{
    std::printf("%-8s level %3d: ours %8.3f ms  memcpy %7.3f ms  ratio %6.2f\n", what, level,
                median(sides.ours) * 1e3, median(sides.theirs) * 1e3, median(sides.ratios));
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    CachedPicture picture;
    // The memcpy side's pixel memory: a window's worth of rows with the
    // picture's row stride would not fit; a buffer of the window's size is
    // the friendliest source there is.
    std::vector<uint8_t> source(std::size_t(WINDOW_W) * WINDOW_H * 4, 0x5a);
    std::vector<uint8_t> target(source.size());
    const std::size_t row_bytes = std::size_t(WINDOW_W) * 4;
    std::printf("window %d x %d on a %d x %d picture, %d rounds of %d\n", WINDOW_W, WINDOW_H, PICTURE_W, PICTURE_H,
                rounds, repeats);
    for (int32_t level : {-3, 0, 3}) {
        OFFSCREEN_SURFACE surface(WINDOW_W, WINDOW_H);
        V787_CANVAS canvas(&surface, &picture, nullptr, FALSE);
        canvas.zoomToAt(level, LONG_POINT(PICTURE_W / 2, PICTURE_H / 2));
        if (errorPending()) {
            std::fprintf(stderr, "canvas failed: %s\n", errorMessage[errorLevel]);
            return 1;
        }
        SIDES redraw;
        runRounds(
            redraw, rounds, repeats,
            [&](int) {
                canvas.redrawArea(canvas.viewWindowBox());
                surface.clearInvalidated();
            },
            [&](int) { std::memcpy(target.data(), source.data(), source.size()); });
        report("redraw", level, redraw);
        SIDES scroll;
        runRounds(
            scroll, rounds, repeats * 20,
            [&](int r) {
                canvas.scrollBy(0, (r & 1) ? -1 : 1);
                surface.clearInvalidated();
            },
            [&](int r) {
                // The kept rows move down or up by one, then one row arrives.
                if (r & 1) {
                    std::memmove(target.data() + row_bytes, target.data(), target.size() - row_bytes);
                    std::memcpy(target.data(), source.data(), row_bytes);
                } else {
                    std::memmove(target.data(), target.data() + row_bytes, target.size() - row_bytes);
                    std::memcpy(target.data() + target.size() - row_bytes, source.data(), row_bytes);
                }
            });
        report("scroll 1", level, scroll);
    }
    return 0;
}
