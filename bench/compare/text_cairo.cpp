// Times laying out and filling a page of text: this engine's font manager
// (outlines from FreeType, laid out into a text shape) filled into an
// 8-bit coverage raster, against cairo with its FreeType back end on an A8
// surface, twice: drawing the same lines with cairo_show_text (glyph masks
// kept in its glyph cache and placed at quarter-pixel phases, as ours
// are: the like-for-like peer), and laying out their outlines with
// cairo_text_path and filling them (every outline scan converted on every
// call).  Same font file, unhinted on both sides, both in this process.
//
// The page: A4 at 300 dpi (2480 x 3508), 3000 characters in 50 lines of
// 60 at 10 pt (42 pixels).  Each round lays out and fills once on each
// side (the order alternating); start-up (opening the font, making the
// surfaces) is outside the rounds.  Printed: the median over the rounds of
// our time over cairo's (above 1: slower), with and without edge
// smoothing, and the coverage each side laid down.  Our glyph coverage
// masks are kept across fills (as cairo keeps its glyph masks and paths
// across calls), so the rounds after the first find them; a second line
// per mode times ours with the kept masks dropped before every fill
// (cairo's stay kept: it has no call to drop them).  The rounds are timed
// again by the processor time of this thread, which a busy shared machine
// disturbs less than the wall clock.
// Built by bench/CMakeLists.txt (LW_COMPARE_TEXT) and run by
// compare_text.sh.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/compare/compare_timing.h"
#include "foundation/error_slots.h"
#include "geometry/ty_text.h"
#include "kernels/otype.h"
#include "platform/glyph_source.h"
#include "shapesets/glyph_mask_cache.h"
#include "shapesets/poly_gc.h"
#include "text/atm_font_mgr.h"

namespace {

constexpr int PAGE_W = 2480, PAGE_H = 3508;
constexpr int SIZE = 42; // 10 pt at 300 dpi
constexpr int LINE_SPACING = 8;
constexpr int X0 = 150, Y0 = 200;

std::vector<std::string> pageLines()
{
    const char *words[] = {"lens", "picture", "glyph", "outline", "shape", "text", "effect", "layer", "brush",
                           "canvas", "filter", "render", "quill", "fern", "wave", "zinc", "jolt", "mix"};
    std::vector<std::string> lines;
    uint32_t seed = 7;
    for (int l = 0; l < 50; ++l) {
        std::string line;
        while (line.size() < 60) {
            seed = seed * 1103515245u + 12345u;
            if (!line.empty()) line += ' ';
            line += words[(seed >> 8) % (sizeof words / sizeof words[0])];
        }
        line.resize(60);
        lines.push_back(line);
    }
    return lines;
}

double coverage(const unsigned char *p, int stride)
{
    double sum = 0;
    for (int y = 0; y < PAGE_H; ++y)
        for (int x = 0; x < PAGE_W; ++x) sum += p[size_t(y) * stride + x];
    return sum;
}

// The seconds of processor time this thread spends on a piece of work: on
// a machine shared with other busy processes the wall clock also counts the
// time the work waited for a processor, which weighs on a long fill more
// than on a short one.
double threadSeconds(const std::function<void()> &work)
{
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    return double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
}

// As interleavedRounds, timed by processor time.
PEER_ROUNDS interleavedCpuRounds(int rounds, const std::function<void()> &ours, const std::function<void()> &peer)
{
    std::vector<double> mine, theirs, ratios;
    for (int r = 0; r < rounds; ++r) {
        double t_ours = 0.0, t_peer = 0.0;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (r % 2 == 0))
                t_ours = threadSeconds(ours);
            else
                t_peer = threadSeconds(peer);
        }
        mine.push_back(t_ours);
        theirs.push_back(t_peer);
        ratios.push_back(t_ours / t_peer);
    }
    return {median(mine), median(theirs), median(ratios)};
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
    // The heap keeps what it is given back.  Otherwise our side's fill,
    // which frees thousands of glyph objects at its end, leaves the heap's
    // top to be returned to the system, and cairo's next fill pays the page
    // faults of taking it back: its hard-edged fill then timed about five
    // times its own cost, and the ratio flattered us.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    // "hard" or "smoothed" times only our side in that mode, kept masks
    // found, for a profiler.
    const std::string alone = argc > 2 ? argv[2] : "";
    const std::string file = GLYPH_SOURCE::matchFile("DejaVu Sans");
    if (file.empty()) {
        std::fprintf(stderr, "DejaVu Sans is not installed\n");
        return 1;
    }
    const std::vector<std::string> lines = pageLines();
    std::string all;
    for (const std::string &l : lines) {
        if (!all.empty()) all += '\n';
        all += l;
    }

    TY_FONT font = TY_FONT::zeroed();
    font.setFaceName("DejaVu Sans");
    font.setStyleName("Book");
    font.setSize(SIZE);
    TY_TEXT text(all.c_str(), &font, LONG_POINT(X0, Y0), 0, 0, 0, LINE_SPACING, FALSE);
    const BBOX page(0, 0, PAGE_W - 1, PAGE_H - 1);
    std::vector<char> ours(size_t(PAGE_W) * PAGE_H);

    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "FreeType cannot open %s\n", file.c_str());
        return 1;
    }
    cairo_font_face_t *cairo_face = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, PAGE_W, PAGE_H);
    cairo_t *cr = cairo_create(surface);
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_set_font_face(cr, cairo_face);
    cairo_set_font_size(cr, SIZE);
    unsigned char *theirs = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);

    std::printf("page %d x %d, %zu characters at %d px, font %s\n", PAGE_W, PAGE_H, all.size() - lines.size() + 1,
                SIZE, file.c_str());
    for (bool smooth : {false, true}) {
        cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        // Glyphs drawn by cairo_show_text take the font options' smoothing.
        cairo_font_options_set_antialias(options, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
        cairo_set_font_options(cr, options);
        auto fillOurs = [&] {
            ATM_FONT_MGR manager;
            GEOM_COMP *shape = nullptr;
            manager.createTextShape(&text, &shape, nullptr);
            if (shape == nullptr) return;
            shape->setAntiAlias(smooth ? TRUE : FALSE);
            shape->setInteriorBBox(page);
            shape->initForLoadInterior(1);
            shape->loadInterior(OTYPE_MASK, ours.data(), page, 1);
            shape->endLoadInterior();
            delete shape;
        };
        auto fillTheirs = [&] {
            cairo_surface_flush(surface);
            std::memset(theirs, 0, size_t(stride) * PAGE_H);
            cairo_surface_mark_dirty(surface);
            cairo_new_path(cr);
            for (size_t l = 0; l < lines.size(); ++l) {
                cairo_move_to(cr, X0, Y0 + LINE_SPACING + double(l) * (SIZE + LINE_SPACING));
                cairo_text_path(cr, lines[l].c_str());
            }
            cairo_fill(cr);
            cairo_surface_flush(surface);
        };
        auto showTheirs = [&] {
            cairo_surface_flush(surface);
            std::memset(theirs, 0, size_t(stride) * PAGE_H);
            cairo_surface_mark_dirty(surface);
            cairo_new_path(cr);
            for (size_t l = 0; l < lines.size(); ++l) {
                cairo_move_to(cr, X0, Y0 + LINE_SPACING + double(l) * (SIZE + LINE_SPACING));
                cairo_show_text(cr, lines[l].c_str());
            }
            cairo_surface_flush(surface);
        };
        auto fillOursCold = [&] {
            sharedGlyphMasks().clear();
            fillOurs();
        };
        if (!alone.empty()) {
            if (alone != (smooth ? "smoothed" : "hard")) continue;
            for (int i = 0; i <= rounds; ++i) fillOurs();
            continue;
        }
        fillOurs();
        showTheirs();
        const double shown = coverage(theirs, stride);
        const PEER_ROUNDS s = interleavedRounds(rounds, fillOurs, [] {}, showTheirs);
        const PEER_ROUNDS sCold = interleavedRounds(rounds, fillOursCold, [] {}, showTheirs);
        const PEER_ROUNDS sCpu = interleavedCpuRounds(rounds, fillOurs, showTheirs);
        fillTheirs();
        const PEER_ROUNDS r = interleavedRounds(rounds, fillOurs, [] {}, fillTheirs);
        const PEER_ROUNDS cold = interleavedRounds(rounds, fillOursCold, [] {}, fillTheirs);
        const PEER_ROUNDS cpu = interleavedCpuRounds(rounds, fillOurs, fillTheirs);
        const PEER_ROUNDS cpuCold = interleavedCpuRounds(rounds, fillOursCold, fillTheirs);
        if (errorPending()) {
            std::fprintf(stderr, "error: %s\n", errorMessage[errorLevel]);
            return 1;
        }
        std::printf("%-12s ours %.2f ms  cairo %.2f ms  ours/cairo %.2f  (cairo_show_text) coverage ours %.0f cairo %.0f\n",
                    smooth ? "smoothed" : "hard-edged", s.ours * 1e3, s.peer * 1e3, s.ratio,
                    coverage(reinterpret_cast<unsigned char *>(ours.data()), PAGE_W), shown);
        std::printf("%-12s ours %.2f ms  cairo %.2f ms  ours/cairo %.2f  (cairo_show_text, our glyph masks dropped)\n",
                    "", sCold.ours * 1e3, sCold.peer * 1e3, sCold.ratio);
        std::printf("%-12s ours %.2f ms  cairo %.2f ms  ours/cairo %.2f  (cairo_show_text, processor time)\n", "",
                    sCpu.ours * 1e3, sCpu.peer * 1e3, sCpu.ratio);
        std::printf("%-12s ours %.2f ms  cairo %.2f ms  ours/cairo %.2f  (cairo_text_path + fill) coverage ours %.0f cairo %.0f\n",
                    "", r.ours * 1e3, r.peer * 1e3, r.ratio,
                    coverage(reinterpret_cast<unsigned char *>(ours.data()), PAGE_W), coverage(theirs, stride));
        std::printf("%-12s ours %.2f ms  cairo %.2f ms  ours/cairo %.2f  (path + fill, our glyph masks dropped)\n",
                    "", cold.ours * 1e3, cold.peer * 1e3, cold.ratio);
        std::printf("%-12s ours %.2f ms  cairo %.2f ms  ours/cairo %.2f  (path + fill, processor time)\n", "", cpu.ours * 1e3,
                    cpu.peer * 1e3, cpu.ratio);
        std::printf("%-12s ours %.2f ms  cairo %.2f ms  ours/cairo %.2f  (path + fill, processor time, masks dropped)\n", "",
                    cpuCold.ours * 1e3, cpuCold.peer * 1e3, cpuCold.ratio);
    }
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(cairo_face);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
}
