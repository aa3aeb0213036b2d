// Redrawing and scrolling a 1920 x 1080 window onto a 16000 x 12000 picture
// at every zoom level from -3 (1:4) to 3 (4:1), against memcpy moving the
// same window of pixels.
//
// Three pictures.  First a real picture (PICTURE, its pages in its file
// and the page cache, made white at creation): the canvas asks it for the
// window's box and it hands over its display store's tiles, or zoomed out
// the reduced copies of them it keeps for the canvas (made by the first
// redraw of a level, which is not timed).  Then two render layers whose
// 128 x 128 RGBA tiles are in memory, every tile with memory of its own
// (made on its first use, before the timing), so a redraw reads as many
// distinct bytes as a picture of that size would: zoomed out, one hands
// over tiles of a reduced copy of the level's factor, the other its
// full-resolution tiles, which the canvas samples.
// A redraw asks the layer for the window's box and converts every tile
// into the display buffer; a scroll by one row moves the kept rows and
// redraws the one row uncovered.  The memcpy side does the least any
// display must: a redraw copies the window's bytes from a window-sized
// buffer into another; a scroll moves the kept rows and copies one row.
// Each round times both sides, in an order that turns from round to round;
// the result is the median over the rounds of each round's ratio, ours over
// memcpy (above 1: we are slower).  Building the canvas and the picture is
// not timed.
//
// Then the same real picture as a window opens it with its reduced copies
// deferred (DEFERRED, a fresh picture for each zoomed-out level): the first
// frame (the zoom and the first redraw, which makes no copy) is timed, then
// the idle time's building of the copies, a few cells a call (the total and
// the longest call), then the redraws once every copy is kept, against
// memcpy as above.
//
// Usage: display_redraw [rounds] [repeats per round] [only this level]
//        [only this picture: real, reduced, sampled, deferred]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_user_folders.h"
#include "editor/display/canvas.h"
#include "editor/session.h"
#include "foundation/error_slots.h"
#include "foundation/ty_path.h"
#include "kernels/otype.h"
#include "picture/picture/picture.h"
#include "picture/render_layers/rend_layer.h"
#include "pixels/color.h"
#include "pixels/tile.h"
#include "platform/display_surface.h"

namespace {

constexpr int32_t WINDOW_W = 1920, WINDOW_H = 1080;
constexpr int32_t PICTURE_W = 16000, PICTURE_H = 12000;
constexpr int32_t SIDE = 128;

using CLOCK = std::chrono::steady_clock;

// A picture of cached tiles, each with memory of its own, and reduced
// copies (one stored pixel per q x q picture pixels) for the zoomed-out
// levels when asked to keep them.
class CachedPicture : public REND_LAYER {
public:
    explicit CachedPicture(bool keeps_reduced_copies) : reduced(keeps_reduced_copies) { pixelType = OTYPE_RGBA; }
    void viewRefSize(int32_t *w, int32_t *h) override
    {
        *w = PICTURE_W;
        *h = PICTURE_H;
    }
    void noteZoomChanged(int32_t level, const BBOX &) override { scale = reduced && level < 0 ? 1 - level : 1; }
    void supplyPixels(REND_LAYER_CLIENT *layer, const BBOX &box) override
    {
        const BBOX clipped(std::max(box.top, 0), std::max(box.left, 0), std::min(box.right, PICTURE_W - 1),
                           std::min(box.bottom, PICTURE_H - 1));
        if (clipped.isEmpty())
            return;
        const int32_t side = SIDE * scale;
        for (int32_t ty = clipped.top / side; ty <= clipped.bottom / side; ++ty)
            for (int32_t tx = clipped.left / side; tx <= clipped.right / side; ++tx) {
                TILE tile(tileData(ty, tx),
                          BBOX(ty * side, tx * side, std::min(tx * side + side - 1, PICTURE_W - 1),
                               std::min(ty * side + side - 1, PICTURE_H - 1)),
                          OTYPE_RGBA, ty, tx, scale);
                layer->updateFromTile(&tile, nullptr);
            }
    }
    // Forgets every tile (between the levels, so memory stays small).
    void dropTiles() { tiles.clear(); }

private:
    char *tileData(int32_t ty, int32_t tx)
    {
        std::unique_ptr<char[]> &data = tiles[{scale, (int64_t(ty) << 32) | uint32_t(tx)}];
        if (!data) {
            data.reset(new char[std::size_t(SIDE) * SIDE * 4]);
            for (std::size_t i = 0; i < std::size_t(SIDE) * SIDE * 4; ++i) {
                random = random * 1103515245u + 12345u;
                data[i] = (i & 3) == 0 ? char(255) : char(random >> 16);
            }
        }
        return data.get();
    }
    bool reduced;
    int32_t scale = 1;
    uint32_t random = 7;
    std::map<std::pair<int32_t, int64_t>, std::unique_ptr<char[]>> tiles;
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

// A real picture of the bench's size in a folder of this process.
struct RealPicture {
    RealPicture()
    {
        session = new SESSION();
        TY_PATH path((folder.path + "display.tsy").c_str());
        picture = new PICTURE(&path);
        RGB_COLOR white(newPersArgs(RGB_COLOR_TYPE, RGB_COLOR_BODY_BYTES, COLOR_REF_BYTES));
        white.setRGB(1.0f, 1.0f, 1.0f);
        picture->create(PICTURE_W, PICTURE_H, OTYPE_RGBA, 72.0f, &white);
    }
    ~RealPicture()
    {
        resetErrorState();
        picture->forceClose();
        delete picture;
        delete session;
    }
    BENCH_FOLDER folder{"display"};
    SESSION *session = nullptr;
    PICTURE *picture = nullptr;
};

struct BUFFERS {
    std::vector<uint8_t> source, target;
    std::size_t row_bytes;
};

// Redraw and one-row scroll at each level, against memcpy; false after an
// error.  `prepare` runs before each level's canvas is made.
template <typename Prepare>
bool measureLevels(REND_LAYER *picture, int32_t first, int32_t last, bool one_level, int32_t only, int rounds,
                   int repeats, BUFFERS &b, Prepare prepare)
{
    for (int32_t level = first; level <= last; ++level) {
        if (one_level && level != only)
            continue;
        prepare();
        OFFSCREEN_SURFACE surface(WINDOW_W, WINDOW_H);
        V787_CANVAS canvas(&surface, picture, nullptr, FALSE);
        // The zoom and the first redraw of a level make what the later
        // redraws read (the reduced copies of a real picture zoomed out):
        // timed once, apart.
        const CLOCK::time_point first_start = CLOCK::now();
        canvas.zoomToAt(level, LONG_POINT(PICTURE_W / 2, PICTURE_H / 2));
        canvas.redrawArea(canvas.viewWindowBox());
        std::printf("first    level %3d: ours %8.3f ms (zoom and first redraw)\n", level,
                    secondsSince(first_start) * 1e3);
        if (errorPending()) {
            std::fprintf(stderr, "canvas failed: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
            return false;
        }
        SIDES redraw;
        runRounds(
            redraw, rounds, repeats,
            [&](int) {
                canvas.redrawArea(canvas.viewWindowBox());
                surface.clearInvalidated();
            },
            [&](int) { std::memcpy(b.target.data(), b.source.data(), b.source.size()); });
        report("redraw", level, redraw);
        SIDES scroll;
        runRounds(
            scroll, rounds, repeats * 20,
            [&](int r) {
                canvas.scrollBy(0, (r & 1) ? -1 : 1);
                surface.clearInvalidated();
            },
            [&](int r) {
                // The kept rows move down or up by one, then one row
                // arrives.
                if (r & 1) {
                    std::memmove(b.target.data() + b.row_bytes, b.target.data(), b.target.size() - b.row_bytes);
                    std::memcpy(b.target.data(), b.source.data(), b.row_bytes);
                } else {
                    std::memmove(b.target.data(), b.target.data() + b.row_bytes, b.target.size() - b.row_bytes);
                    std::memcpy(b.target.data() + b.target.size() - b.row_bytes, b.source.data(), b.row_bytes);
                }
            });
        report("scroll 1", level, scroll);
        if (errorPending()) {
            std::fprintf(stderr, "canvas failed: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
            return false;
        }
    }
    return true;
}

// Cells a call of the idle time's building makes: as many as one idle
// slice of the program makes (IDLE_REDUCED_COPY_CELLS).
constexpr int32_t BUILD_CELLS = 2;

// A fresh real picture per zoomed-out level, its reduced copies deferred:
// the first frame, the building, then the redraw against memcpy.
bool measureDeferred(bool one_level, int32_t only, int rounds, int repeats, BUFFERS &b)
{
    for (int32_t level = -3; level <= -1; ++level) {
        if (one_level && level != only)
            continue;
        RealPicture real;
        if (errorPending()) {
            std::fprintf(stderr, "create: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
            return false;
        }
        OFFSCREEN_SURFACE surface(WINDOW_W, WINDOW_H);
        V787_CANVAS canvas(&surface, real.picture, nullptr, FALSE);
        canvas.setReducedCopiesDeferred(TRUE);
        const CLOCK::time_point first_start = CLOCK::now();
        canvas.zoomToAt(level, LONG_POINT(PICTURE_W / 2, PICTURE_H / 2));
        canvas.redrawArea(canvas.viewWindowBox());
        const double first = secondsSince(first_start);
        double total = 0, longest = 0;
        int calls = 0;
        for (int32_t left = 1; left > 0 && !errorPending(); ++calls) {
            const CLOCK::time_point start = CLOCK::now();
            left = canvas.buildReducedCopies(BUILD_CELLS);
            const double took = secondsSince(start);
            total += took;
            longest = std::max(longest, took);
        }
        std::printf("first    level %3d: ours %8.3f ms (zoom and first redraw, copies deferred)\n", level,
                    first * 1e3);
        std::printf("build    level %3d: ours %8.3f ms in %d calls of %d cells, longest %.3f ms\n", level,
                    total * 1e3, calls, BUILD_CELLS, longest * 1e3);
        if (errorPending()) {
            std::fprintf(stderr, "canvas failed: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
            return false;
        }
        SIDES redraw;
        runRounds(
            redraw, rounds, repeats,
            [&](int) {
                canvas.redrawArea(canvas.viewWindowBox());
                surface.clearInvalidated();
            },
            [&](int) { std::memcpy(b.target.data(), b.source.data(), b.source.size()); });
        report("redraw", level, redraw);
        if (errorPending()) {
            std::fprintf(stderr, "canvas failed: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Many short rounds: on a shared machine a round that loses the
    // processor gives one outlying ratio, which the median leaves out.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 61;
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const bool one_level = argc > 3 && std::string(argv[3]) != "all";
    const int32_t only = one_level ? std::atoi(argv[3]) : 0;
    const std::string which = argc > 4 ? argv[4] : "";
    // The memcpy side's pixel memory: a window's worth of rows with the
    // picture's row stride would not fit; a buffer of the window's size is
    // the friendliest source there is.
    BUFFERS b;
    b.source.assign(std::size_t(WINDOW_W) * WINDOW_H * 4, 0x5a);
    b.target.assign(b.source.size(), 0);
    b.row_bytes = std::size_t(WINDOW_W) * 4;
    std::printf("window %d x %d on a %d x %d picture, %d rounds of %d\n", WINDOW_W, WINDOW_H, PICTURE_W, PICTURE_H,
                rounds, repeats);
    if (which.empty() || which == "real") {
        std::printf("a real picture (zoomed out: the reduced copies it keeps for the canvas)\n");
        RealPicture real;
        if (errorPending()) {
            std::fprintf(stderr, "create: %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
            return 1;
        }
        if (!measureLevels(real.picture, -3, 3, one_level, only, rounds, repeats, b, [] {}))
            return 1;
    }
    if (which.empty() || which == "deferred") {
        std::printf("a real picture, fresh at each level, its reduced copies made in the idle time\n");
        if (!measureDeferred(one_level, only, rounds, repeats, b))
            return 1;
    }
    for (bool reduced : {true, false}) {
        if (!which.empty() && which != (reduced ? "reduced" : "sampled"))
            continue;
        std::printf(reduced ? "tiles in memory, zoomed out: reduced copies of them\n"
                            : "tiles in memory, zoomed out: full-resolution tiles sampled\n");
        CachedPicture picture(reduced);
        if (!measureLevels(&picture, -3, reduced ? 3 : -1, one_level, only, rounds, repeats, b, [&] {
                picture.dropTiles();
                picture.noteZoomChanged(0, BBOX());
            }))
            return 1;
    }
    return 0;
}
