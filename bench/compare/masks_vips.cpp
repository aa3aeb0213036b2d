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
//   seed with `equal` set, drawing into a copy of the image.
// Each round times one operation on each side on a fresh copy of the
// input (the copy is not timed), sides alternating which goes first; the
// result is the median over the rounds of our time over theirs.  libvips
// runs with one thread (`vips_concurrency_set(1)`), as ours does, and the
// result image is computed into memory (`vips_image_write` to a memory
// image) so that its lazy pipeline does all the work inside the timing.
//
// Usage: compare_masks_vips [rounds [morph|flood]]
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    for (bool dilate : {true, false}) {
        for (int n : {1, 10, 100}) {
            if (only == "flood") break;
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
    if (only == "morph") return 0;
    const std::vector<uint8_t> flood_pixels = floodImage();
    MEMORY_TEST_STORE store;
    store.createWithBackground(SIDE, SIDE, OTYPE_MASK, 72.0f, nullptr, 128, 128, 1, 0);
    {
        uint32_t down = 0, across = 0;
        store.viewTileCounts(&down, &across);
        for (uint32_t tr = 0; tr < down; ++tr)
            for (uint32_t tc = 0; tc < across; ++tc) {
                TILE *tile = nullptr;
                store.editTile(int32_t(tr), int32_t(tc), &tile);
                TILE_LAYOUT layout;
                tile->viewLayout(&layout);
                for (int32_t y = 0; y < layout.height; ++y)
                    std::memcpy(layout.data + size_t(y) * layout.row_bytes,
                                flood_pixels.data() + size_t(layout.origin_y + y) * SIDE + layout.origin_x,
                                size_t(layout.width));
                store.releaseTile(tile);
            }
    }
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
    delete session;
    vips_shutdown();
    return 0;
}
