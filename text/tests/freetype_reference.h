// The reference for a text's outlines: FreeType's own outlines of DejaVu
// Sans at an em height in pixels, read straight from the font file (not
// through the library's glyph source), laid out from a start point along
// the baseline with the font's advances, y turned to grow downward, and
// flattened finely.  With it, a shape's PostScript path parsed back into
// polygons, the distance between two sets of polygons, and the nonzero
// inside test of a point.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/glyph_source.h"

struct REF_POINT {
    double x = 0;
    double y = 0;
};
using REF_POLYGON = std::vector<REF_POINT>;

namespace freetype_reference {

struct WALK {
    std::vector<REF_POLYGON> *polygons;
    double x0, baseline;
    REF_POINT last;
    REF_POINT place(const FT_Vector *v) const { return {x0 + double(v->x) / 64.0, baseline - double(v->y) / 64.0}; }
};

constexpr int STEPS = 24;

inline int moveTo(const FT_Vector *to, void *user)
{
    auto *w = static_cast<WALK *>(user);
    w->polygons->emplace_back();
    w->last = w->place(to);
    w->polygons->back().push_back(w->last);
    return 0;
}
inline int lineTo(const FT_Vector *to, void *user)
{
    auto *w = static_cast<WALK *>(user);
    w->last = w->place(to);
    w->polygons->back().push_back(w->last);
    return 0;
}
inline int conicTo(const FT_Vector *control, const FT_Vector *to, void *user)
{
    auto *w = static_cast<WALK *>(user);
    const REF_POINT a = w->last, c = w->place(control), b = w->place(to);
    for (int i = 1; i <= STEPS; ++i) {
        const double t = double(i) / STEPS, u = 1 - t;
        w->polygons->back().push_back({u * u * a.x + 2 * u * t * c.x + t * t * b.x, u * u * a.y + 2 * u * t * c.y + t * t * b.y});
    }
    w->last = b;
    return 0;
}
inline int cubicTo(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user)
{
    auto *w = static_cast<WALK *>(user);
    const REF_POINT a = w->last, p = w->place(c1), q = w->place(c2), b = w->place(to);
    for (int i = 1; i <= STEPS; ++i) {
        const double t = double(i) / STEPS, u = 1 - t;
        w->polygons->back().push_back({u * u * u * a.x + 3 * u * u * t * p.x + 3 * u * t * t * q.x + t * t * t * b.x,
                                       u * u * u * a.y + 3 * u * u * t * p.y + 3 * u * t * t * q.y + t * t * t * b.y});
    }
    w->last = b;
    return 0;
}

} // namespace freetype_reference

// The contours of every character of `chars` (plain ASCII) at `size`
// pixels to the em, the first pen position at (x0, baseline).  Empty when
// the font cannot be read.
inline std::vector<REF_POLYGON> freeTypeTextOutlines(const std::string &chars, int32_t size, double x0, double baseline)
{
    std::vector<REF_POLYGON> polygons;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return polygons;
    FT_Face face = nullptr;
    const std::string file = GLYPH_SOURCE::matchFile("DejaVu Sans", "Book");
    if (!file.empty() && FT_New_Face(library, file.c_str(), 0, &face) == 0 &&
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) == 0) {
        FT_Outline_Funcs funcs{};
        funcs.move_to = freetype_reference::moveTo;
        funcs.line_to = freetype_reference::lineTo;
        funcs.conic_to = freetype_reference::conicTo;
        funcs.cubic_to = freetype_reference::cubicTo;
        double pen = x0;
        for (unsigned char c : chars) {
            if (FT_Load_Char(face, c, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
                break;
            freetype_reference::WALK walk{&polygons, pen, baseline, {}};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &walk);
            // The pen moves by whole pixels, as the text's layout does.
            pen += double((face->glyph->advance.x + 32) >> 6);
        }
    }
    if (face != nullptr)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return polygons;
}

// A PostScript path as the EPS writer hands it on (one or more lines of
// "x y moveto", "x y lineto", "x1 y1 x2 y2 x3 y3 curveto", "closepath",
// "%" comments) parsed back into polygons, curves flattened.  `bad` counts
// the lines it could not read.
inline std::vector<REF_POLYGON> polygonsOfPath(const std::vector<std::string> &lines, int *bad)
{
    std::vector<REF_POLYGON> polygons;
    *bad = 0;
    for (const std::string &text : lines) {
        std::istringstream all(text);
        std::string line;
        while (std::getline(all, line)) {
            if (line.empty() || line[0] == '%')
                continue;
            std::istringstream in(line);
            std::vector<double> numbers;
            std::string word;
            while (in >> word) {
                char *end = nullptr;
                const double v = std::strtod(word.c_str(), &end);
                if (end != word.c_str() && *end == '\0') {
                    numbers.push_back(v);
                    continue;
                }
                if (word == "moveto" && numbers.size() == 2) {
                    polygons.push_back({{numbers[0], numbers[1]}});
                } else if (word == "lineto" && numbers.size() == 2 && !polygons.empty()) {
                    polygons.back().push_back({numbers[0], numbers[1]});
                } else if (word == "curveto" && numbers.size() == 6 && !polygons.empty()) {
                    const REF_POINT a = polygons.back().back();
                    for (int i = 1; i <= freetype_reference::STEPS; ++i) {
                        const double t = double(i) / freetype_reference::STEPS, u = 1 - t;
                        polygons.back().push_back(
                            {u * u * u * a.x + 3 * u * u * t * numbers[0] + 3 * u * t * t * numbers[2] + t * t * t * numbers[4],
                             u * u * u * a.y + 3 * u * u * t * numbers[1] + 3 * u * t * t * numbers[3] + t * t * t * numbers[5]});
                    }
                } else if (word != "closepath") {
                    ++*bad;
                }
                numbers.clear();
            }
        }
    }
    return polygons;
}

// The farthest any point of `from` lies from the closed polygons of `to`.
inline double farthestFrom(const std::vector<REF_POLYGON> &from, const std::vector<REF_POLYGON> &to)
{
    double worst = 0;
    for (const REF_POLYGON &polygon : from)
        for (const REF_POINT &p : polygon) {
            double best = 1e300;
            for (const REF_POLYGON &other : to)
                for (size_t i = 0; i < other.size(); ++i) {
                    const REF_POINT a = other[i], b = other[(i + 1) % other.size()];
                    const double dx = b.x - a.x, dy = b.y - a.y, len = dx * dx + dy * dy;
                    const double t = len > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len, 0.0, 1.0) : 0.0;
                    best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
                }
            worst = std::max(worst, best);
        }
    return worst;
}

// Whether a point lies inside the closed polygons by the nonzero rule.
inline bool insideNonzero(const std::vector<REF_POLYGON> &polygons, double x, double y)
{
    int winding = 0;
    for (const REF_POLYGON &polygon : polygons)
        for (size_t i = 0; i < polygon.size(); ++i) {
            const REF_POINT a = polygon[i], b = polygon[(i + 1) % polygon.size()];
            if ((a.y <= y) != (b.y <= y)) {
                const double cross = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (cross > x)
                    winding += b.y > a.y ? 1 : -1;
            }
        }
    return winding != 0;
}
