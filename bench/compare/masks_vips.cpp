// Bit-mask map dilation, erosion and flood fill against libvips, in one
// process through both C APIs.
//
// The same work on both sides:
// - expand n: every pixel within Chebyshev distance n of a set pixel is
//   set; ours `PIX_MAP::expandBy` (n steps of the 3 x 3 square), libvips n
//   chained `vips_morph` dilations with a 3 x 3 mask of 255 on a one-band
//   uchar image (0 / 255);
// - shrink n: n erosions by the 4-neighbour cross; ours `shrinkBy`,
//   libvips n chained `vips_morph` erosions with the cross (corners 128,
//   "don't care");
// - flood: every pixel 4-connected to a seed through pixels of the seed's
//   value; ours `growContig` from a one-pixel map over a one-byte store
//   with a filter accepting that value, libvips `vips_draw_flood` from the
//   seed with `equal` set, drawing into a copy of the image;
// - magic wand: the selection tool's grow (`GROW_OP::growMask`: seeding
//   the colour criterion from the gesture's pixels, the grow, condensing;
//   no smoothing) over a 4000 x 3000 RGB picture, from a gesture of one
//   colour and from a gesture over 64 colours, with zero tolerance;
//   libvips `vips_draw_flood` over the same 3-band picture.  One colour:
//   the field is flat, the flood fills from the seed with `equal` set.  64
//   colours: the field is a random mix of 64 colours and the walls are
//   the ink colour, so the flood (without `equal`: every pixel that is not
//   ink) covers the same region as the wand.
// Each round times one operation on each side on a fresh copy of the
// input (the copy is not timed), sides alternating which goes first; the
// result is the median over the rounds of our time over theirs.  libvips
// runs with one thread (`vips_concurrency_set(1)`), as ours does, and the
// result image is computed into memory (`vips_image_write` to a memory
// image) so that its lazy pipeline does all the work inside the timing.
//
// Usage: compare_masks_vips [rounds [morph|flood|wand]]
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "editor/session.h"
#include "foundation/error_slots.h"
#include "geometry/geom_interp.h"
#include "geometry/tests/shape_fixtures.h"
#include "masks/filter.h"
#include "masks/pix_map.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tests/memory_test_store.h"
#include "pixels/tile.h"
#include "tools/grow_op.h"

namespace {

constexpr int SIDE = 4096;

// Hands the set pixels of a byte image over as runs, a bucket at a time.
class IMAGE_INTERP : public GEOM_INTERP {
public:
    IMAGE_INTERP(const std::vector<uint8_t> &pixels, int w, int h) : GEOM_INTERP(newPersArgs(31, 4, 4))
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w;) {
                if (pixels[size_t(y) * w + x] == 0) {
                    ++x;
                    continue;
                }
                int e = x;
                while (e < w && pixels[size_t(y) * w + e] != 0) ++e;
                runs.push_back({x, y, e - x});
                x = e;
            }
    }
    void initForInterpreting(int32_t) override { next = 0; }
    void setROI(const BBOX &) override {}
    void interpretGeom(PIX_VEC_LIST *list, Boolean *complete, Boolean) override
    {
        *complete = TRUE;
        for (; next < runs.size(); ++next) {
            if (list->viewPixelsLeft() < runs[next].n) {
                *complete = FALSE;
                return;
            }
            PIX_ROW *row = nullptr;
            Boolean full = FALSE;
            list->addPixRow(runs[next].x, runs[next].y, runs[next].n, &row, full);
        }
    }

private:
    struct RUN {
        int x, y, n;
    };
    std::vector<RUN> runs;
    size_t next = 0;
};

// Accepts the pixels of one value, through the test of single pixels
// (`passes`, one call a pixel) or judging a word of stored bytes at once.
class EQUAL_FILTER : public FILTER {
public:
    EQUAL_FILTER(uint8_t v, bool words_) : FILTER(OTYPE_MASK), value(v), words(words_) {}
    Boolean passes(const int32_t *colour) override { return colour[0] == value ? TRUE : FALSE; }

protected:
    void _initForFiltering() override {}
    uint32_t _passWord(const unsigned char *first, int32_t bytes, uint32_t bits) override
    {
        if (!words) return FILTER::_passWord(first, bytes, bits);
        uint32_t same = 0;
        if (bits == ~0u) {
            for (int32_t k = 0; k < 32; ++k) same |= uint32_t(first[k * bytes] == value) << (31 - k);
            return same;
        }
        for (uint32_t rest = bits; rest != 0; rest &= rest - 1) {
            const int32_t k = __builtin_ctz(rest);
            same |= uint32_t(first[(31 - k) * bytes] == value) << k;
        }
        return same;
    }

private:
    uint8_t value;
    bool words;
};

double seconds(const std::chrono::steady_clock::time_point &a, const std::chrono::steady_clock::time_point &b)
{
    return std::chrono::duration<double>(b - a).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Random discs on a clear field: a selection with edges everywhere.
std::vector<uint8_t> maskImage()
{
    std::vector<uint8_t> v(size_t(SIDE) * SIDE, 0);
    std::mt19937 rng(7);
    for (int k = 0; k < 400; ++k) {
        const int cx = int(rng() % SIDE), cy = int(rng() % SIDE), r = 5 + int(rng() % 60);
        for (int y = std::max(0, cy - r); y <= std::min(SIDE - 1, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(SIDE - 1, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) v[size_t(y) * SIDE + x] = 255;
    }
    return v;
}

// A field of value 10 crossed by walls of 200 with gaps: the flood snakes
// through most of the image.
std::vector<uint8_t> floodImage()
{
    std::vector<uint8_t> v(size_t(SIDE) * SIDE, 10);
    std::mt19937 rng(11);
    for (int k = 0; k < 300; ++k) {
        const int x = int(rng() % SIDE), y = int(rng() % SIDE), len = 50 + int(rng() % 800);
        const bool across = rng() % 2;
        for (int i = 0; i < len; ++i) {
            const int xx = across ? x + i : x, yy = across ? y : y + i;
            if (xx < SIDE && yy < SIDE) v[size_t(yy) * SIDE + xx] = 200;
        }
    }
    return v;
}

VipsImage *vipsFrom(const std::vector<uint8_t> &v)
{
    return vips_image_new_from_memory_copy(v.data(), v.size(), SIDE, SIDE, 1, VIPS_FORMAT_UCHAR);
}

// n chained morphs, computed into a memory image.
void vipsMorph(VipsImage *in, int n, bool dilate)
{
    static const double square[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    static const double cross[9] = {128, 255, 128, 255, 255, 255, 128, 255, 128};
    VipsImage *mask = vips_image_new_matrix_from_array(3, 3, dilate ? square : cross, 9);
    VipsImage *current = in;
    g_object_ref(current);
    for (int i = 0; i < n; ++i) {
        VipsImage *next = nullptr;
        if (vips_morph(current, &next, mask, dilate ? VIPS_OPERATION_MORPHOLOGY_DILATE : VIPS_OPERATION_MORPHOLOGY_ERODE,
                       nullptr))
            vips_error_exit("morph");
        g_object_unref(current);
        current = next;
    }
    VipsImage *out = vips_image_new_memory();
    if (vips_image_write(current, out)) vips_error_exit("write");
    g_object_unref(out);
    g_object_unref(current);
    g_object_unref(mask);
}

// Hands every row of every tile of the store, editable, to `row`.
void eachTileRow(PIX_STORE &store, const std::function<void(const TILE_LAYOUT &, int32_t)> &row)
{
    uint32_t down = 0, across = 0;
    store.viewTileCounts(&down, &across);
    for (uint32_t tr = 0; tr < down; ++tr)
        for (uint32_t tc = 0; tc < across; ++tc) {
            TILE *tile = nullptr;
            store.editTile(int32_t(tr), int32_t(tc), &tile);
            TILE_LAYOUT layout;
            tile->viewLayout(&layout);
            for (int32_t y = 0; y < layout.height; ++y) row(layout, y);
            store.releaseTile(tile);
        }
}

// The wand picture: a field crossed by walls with gaps (the wall colour is
// the flood's ink); a flat field of one colour, or a random mix of 64
// colours of which the 8 x 8 gesture at (100, 100) holds every one.
constexpr int WAND_W = 4000, WAND_H = 3000;
const uint8_t WAND_WALL[3] = {250, 20, 20};

std::vector<uint8_t> wandImage(int colours)
{
    std::vector<uint8_t> v(size_t(WAND_W) * WAND_H * 3);
    std::mt19937 rng(13);
    auto colour = [&](int k, uint8_t *p) {
        p[0] = uint8_t(40 + (k & 3) * 20), p[1] = uint8_t(60 + ((k >> 2) & 3) * 30), p[2] = uint8_t(30 + (k >> 4) * 40);
    };
    for (int y = 0; y < WAND_H; ++y)
        for (int x = 0; x < WAND_W; ++x) {
            int k = colours == 1 ? 0 : int(rng() % uint32_t(colours));
            if (colours > 1 && x >= 100 && x < 108 && y >= 100 && y < 108) k = (y - 100) * 8 + (x - 100);
            colour(k, &v[(size_t(y) * WAND_W + x) * 3]);
        }
    for (int k = 0; k < 300; ++k) {
        const int x = int(rng() % WAND_W), y = int(rng() % WAND_H), len = 50 + int(rng() % 800);
        const bool across = rng() % 2;
        for (int i = 0; i < len; ++i) {
            const int xx = across ? x + i : x, yy = across ? y : y + i;
            if (xx < WAND_W && yy < WAND_H && !(xx < 120 && yy < 120))
                std::memcpy(&v[(size_t(yy) * WAND_W + xx) * 3], WAND_WALL, 3);
        }
    }
    return v;
}

int runWand(int rounds)
{
    for (int colours : {1, 64}) {
        const std::vector<uint8_t> rgb = wandImage(colours);
        MEMORY_TEST_STORE store;
        store.createWithBackground(WAND_W, WAND_H, OTYPE_RGBA, 72.0f, nullptr, 128, 128, 1, 0);
        eachTileRow(store, [&](const TILE_LAYOUT &layout, int32_t y) {
            for (int32_t x = 0; x < layout.width; ++x) {
                unsigned char *p = layout.data + size_t(y) * layout.row_bytes + size_t(x) * 4;
                const int sx = layout.origin_x + x, sy = layout.origin_y + y;
                if (sx >= WAND_W || sy >= WAND_H) {
                    std::memset(p, 0, 4);
                    continue;
                }
                p[0] = 255;
                std::memcpy(p + 1, &rgb[(size_t(sy) * WAND_W + sx) * 3], 3);
            }
        });
        VipsImage *picture =
            vips_image_new_from_memory_copy(rgb.data(), rgb.size(), WAND_W, WAND_H, 3, VIPS_FORMAT_UCHAR);
        // One pixel, or the 8 x 8 square of the 64 colours.
        const int side = colours == 1 ? 1 : 8;
        std::vector<uint8_t> gesture(size_t(WAND_W) * WAND_H, 0);
        for (int y = 100; y < 100 + side; ++y)
            for (int x = 100; x < 100 + side; ++x) gesture[size_t(y) * WAND_W + x] = 255;
        std::vector<double> ours, theirs, ratios;
        int64_t filled_ours = 0, filled_vips = 0;
        for (int r = 0; r < rounds; ++r) {
            GROW_OP wand;
            wand.setCriteria(901, 0, 0, 0);
            wand.setSmoothing(0);
            PIX_MAP mask(nullptr);
            IMAGE_INTERP interp(gesture, WAND_W, WAND_H);
            TEST_SHAPE shape;
            shape.setBox(FLOAT_BBOX(100, 100, float(100 + side), float(100 + side)));
            mask.add(&interp, &shape);
            VipsImage *canvas = nullptr;
            vips_copy(picture, &canvas, nullptr);
            VipsImage *drawn = vips_image_new_memory();
            vips_image_write(canvas, drawn);
            g_object_unref(canvas);
            double t_ours = 0, t_vips = 0;
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn == 0) == (r % 2 == 0)) {
                    const auto a = std::chrono::steady_clock::now();
                    wand.growMask(&store, &interp, &mask);
                    t_ours = seconds(a, std::chrono::steady_clock::now());
                } else {
                    double ink[3] = {double(WAND_WALL[0]), double(WAND_WALL[1]), double(WAND_WALL[2])};
                    const auto a = std::chrono::steady_clock::now();
                    if (vips_draw_flood(drawn, ink, 3, 100, 100, "equal", colours == 1 ? TRUE : FALSE, nullptr))
                        vips_error_exit("flood");
                    t_vips = seconds(a, std::chrono::steady_clock::now());
                }
            }
            if (errorPending()) {
                std::fprintf(stderr, "error %s: %s\n", errorWhere[errorLevel], errorMessage[errorLevel]);
                return 1;
            }
            if (r == 0) {
                // The flood paints its region with the ink; in the
                // one-colour picture nothing else has that colour but walls.
                const unsigned char *p = static_cast<const unsigned char *>(vips_image_get_data(drawn));
                for (size_t i = 0; i < size_t(WAND_W) * WAND_H; ++i)
                    filled_vips += std::memcmp(p + 3 * i, WAND_WALL, 3) == 0 && std::memcmp(&rgb[3 * i], WAND_WALL, 3) != 0;
                for (int y = 0; y < WAND_H; ++y)
                    for (int x = 0; x < WAND_W; ++x) filled_ours += mask.isSet(x, y) ? 1 : 0;
            }
            g_object_unref(drawn);
            ours.push_back(t_ours);
            theirs.push_back(t_vips);
            ratios.push_back(t_ours / t_vips);
        }
        std::printf("| magic wand, %d seed colour%s / draw_flood (%lld / %lld pixels) | %.4f | %.4f | %.2f |\n", colours,
                    colours == 1 ? "" : "s", (long long)filled_ours, (long long)filled_vips, median(ours),
                    median(theirs), median(ratios));
        std::fflush(stdout);
        g_object_unref(picture);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (VIPS_INIT(argv[0])) vips_error_exit("init");
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
    const std::string only = argc > 2 ? argv[2] : "";
    SESSION *session = new SESSION();

    const std::vector<uint8_t> mask_pixels = maskImage();
    PIX_MAP base(nullptr);
    {
        IMAGE_INTERP interp(mask_pixels, SIDE, SIDE);
        TEST_SHAPE shape;
        shape.setBox(FLOAT_BBOX(0, 0, SIDE - 1, SIDE - 1));
        base.add(&interp, &shape);
    }
    VipsImage *vips_mask = vipsFrom(mask_pixels);

    std::printf("| operation | ours s (median) | libvips s (median) | median of ours / libvips |\n|---|---:|---:|---:|\n");
    if (only == "wand") {
        const int failed = runWand(rounds);
        delete session;
        vips_shutdown();
        return failed;
    }
    for (bool dilate : {true, false}) {
        for (int n : {1, 10, 100}) {
            if (!only.empty() && only != "morph") break;
            std::vector<double> ours, theirs, ratios;
            for (int r = 0; r < rounds; ++r) {
                GEOM_COMP *copy = nullptr;
                base.duplicate(&copy);
                std::unique_ptr<PIX_MAP> map(static_cast<PIX_MAP *>(copy));
                double t_ours = 0, t_vips = 0;
                for (int side = 0; side < 2; ++side) {
                    if ((side == 0) == (r % 2 == 0)) {
                        const auto a = std::chrono::steady_clock::now();
                        if (dilate)
                            map->expandBy(n);
                        else
                            map->shrinkBy(n);
                        t_ours = seconds(a, std::chrono::steady_clock::now());
                    } else {
                        const auto a = std::chrono::steady_clock::now();
                        vipsMorph(vips_mask, n, dilate);
                        t_vips = seconds(a, std::chrono::steady_clock::now());
                    }
                }
                if (errorPending()) {
                    std::fprintf(stderr, "error %s\n", errorMessage[errorLevel]);
                    return 1;
                }
                ours.push_back(t_ours);
                theirs.push_back(t_vips);
                ratios.push_back(t_ours / t_vips);
            }
            std::printf("| %s %d | %.4f | %.4f | %.2f |\n", dilate ? "expandBy" : "shrinkBy", n, median(ours),
                        median(theirs), median(ratios));
            std::fflush(stdout);
        }
    }

    // Flood fill over a whole image.
    if (only == "morph") {
        delete session;
        vips_shutdown();
        return 0;
    }
    const std::vector<uint8_t> flood_pixels = floodImage();
    MEMORY_TEST_STORE store;
    store.createWithBackground(SIDE, SIDE, OTYPE_MASK, 72.0f, nullptr, 128, 128, 1, 0);
    eachTileRow(store, [&](const TILE_LAYOUT &layout, int32_t y) {
        std::memcpy(layout.data + size_t(y) * layout.row_bytes,
                    flood_pixels.data() + size_t(layout.origin_y + y) * SIDE + layout.origin_x, size_t(layout.width));
    });
    VipsImage *vips_flood = vipsFrom(flood_pixels);
    const int sx = 2000, sy = 2000;
    // Ours twice a round: the filter judging words of stored bytes, and the
    // same filter through its one-pixel test (`passes`, one call a pixel).
    std::vector<double> ours[2], theirs, ratios[2];
    int64_t filled_ours = 0, filled_vips = 0;
    for (int r = 0; r < rounds; ++r) {
        std::unique_ptr<PIX_MAP> seeds[2];
        for (auto &seed : seeds) {
            seed = std::make_unique<PIX_MAP>(nullptr);
            std::vector<uint8_t> one(size_t(SIDE) * SIDE, 0);
            one[size_t(sy) * SIDE + sx] = 255;
            IMAGE_INTERP interp(one, SIDE, SIDE);
            TEST_SHAPE shape;
            shape.setBox(FLOAT_BBOX(sy, sx, sx, sy));
            seed->add(&interp, &shape);
        }
        VipsImage *canvas = nullptr;
        vips_copy(vips_flood, &canvas, nullptr);
        VipsImage *drawn = vips_image_new_memory();
        vips_image_write(canvas, drawn);
        g_object_unref(canvas);
        double t_ours[2] = {0, 0}, t_vips = 0;
        for (int k = 0; k < 3; ++k) {
            const int side = (k + r) % 3;
            if (side < 2) {
                EQUAL_FILTER filter(flood_pixels[size_t(sy) * SIDE + sx], side == 0);
                Boolean valid = FALSE;
                const auto a = std::chrono::steady_clock::now();
                seeds[side]->growContig(&store, &filter, nullptr, &valid);
                t_ours[side] = seconds(a, std::chrono::steady_clock::now());
            } else {
                double ink[1] = {255};
                int left = 0, top = 0, width = 0, height = 0;
                const auto a = std::chrono::steady_clock::now();
                if (vips_draw_flood(drawn, ink, 1, sx, sy, "equal", TRUE, "left", &left, "top", &top, "width", &width,
                                    "height", &height, nullptr))
                    vips_error_exit("flood");
                t_vips = seconds(a, std::chrono::steady_clock::now());
            }
        }
        if (r == 0) {
            BBOX box;
            seeds[0]->viewBBox(box);
            const unsigned char *p = static_cast<const unsigned char *>(vips_image_get_data(drawn));
            for (size_t i = 0; i < flood_pixels.size(); ++i) filled_vips += p[i] == 255;
            for (int y = box.top; y < box.bottom; ++y)
                for (int x = box.left; x < box.right; ++x)
                    filled_ours += seeds[0]->isSet(x, y) && seeds[1]->isSet(x, y) ? 1 : 0;
        }
        g_object_unref(drawn);
        theirs.push_back(t_vips);
        for (int i = 0; i < 2; ++i) {
            ours[i].push_back(t_ours[i]);
            ratios[i].push_back(t_ours[i] / t_vips);
        }
    }
    const char *names[2] = {"words of bytes", "one pixel a call"};
    for (int i = 0; i < 2; ++i)
        std::printf("| growContig (%s) / draw_flood (%lld / %lld pixels) | %.4f | %.4f | %.2f |\n", names[i],
                    (long long)filled_ours, (long long)filled_vips, median(ours[i]), median(theirs),
                    median(ratios[i]));
    g_object_unref(vips_flood);
    g_object_unref(vips_mask);
    if (only.empty() && runWand(rounds) != 0) return 1;
    delete session;
    vips_shutdown();
    return 0;
}
