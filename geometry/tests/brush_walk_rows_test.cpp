// The rows a walk hands out, read from the tip as the stroke holds it (the
// tip's own tile, or one block copied from the tiles of a larger tip) and
// laid into runs of any pixel width, against the tip itself: every plop is
// the tip moved to its place, and walking tile by tile, in small buckets,
// plop by plop, or into wider pixels hands out the same coverage with the
// other bytes of every pixel cleared.
#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "foundation/tests/sanitized_share.h"
#include "geometry/tests/brush_fixtures.h"
#include "geometry/tests/polycur_fixtures.h"

namespace {

using BrushWalkRows = BrushTest;

// A covered pixel with every byte of it.
struct WIDE_PIXEL {
    int32_t x, y;
    std::vector<unsigned char> bytes;
};

// Walks the stroke over the region of interest `roi` with a bucket of
// `bucket` pixels of `type`, the bucket's bytes dirtied first; appends
// every pixel with its bytes.  With `plops`, each call's pixels (one plop
// a call) are kept apart too.
void walkInto(BRUSH *brush, GEOM_COMP *shape, const BBOX &roi, uint32_t bucket, Otype type, Boolean one_plop,
              std::vector<WIDE_PIXEL> &out, std::vector<std::vector<WIDE_PIXEL>> *plops = nullptr)
{
    PIX_VEC_LIST list(bucket, type);
    const int32_t bpp = list.viewBytesPerPixel();
    {
        // Bytes left from an earlier use of the bucket must not show.
        PIX_ROW *row = nullptr;
        Boolean full = FALSE;
        list.addPixRow(0, 0, int32_t(bucket), &row, full);
        if (row != nullptr)
            std::fill_n(row->viewData(), size_t(row->viewCount()) * size_t(bpp), 0xA5);
        list.empty();
    }
    brush->setROI(roi);
    Boolean complete = FALSE;
    int32_t calls = 0;
    while (!complete && !errorPending() && ++calls < 200000) {
        brush->interpretGeom(&list, &complete, one_plop);
        std::vector<WIDE_PIXEL> got;
        PIX_VEC *vec = nullptr;
        Boolean found = FALSE;
        for (list.viewFirstVec(&vec, &found); found; list.viewNextVec(&vec, &found))
            for (int32_t i = 0; i < vec->viewCount(); ++i) {
                const unsigned char *p = vec->viewData() + size_t(i) * size_t(bpp);
                got.push_back({vec->viewX() + i, vec->viewY(), std::vector<unsigned char>(p, p + bpp)});
            }
        out.insert(out.end(), got.begin(), got.end());
        if (plops != nullptr && !got.empty())
            plops->push_back(std::move(got));
    }
}

// (x, y, coverage) of every pixel, sorted: the same pixels whatever order
// the walk handed them out in.
std::vector<std::tuple<int32_t, int32_t, int32_t>> sortedCoverage(const std::vector<WIDE_PIXEL> &pixels)
{
    std::vector<std::tuple<int32_t, int32_t, int32_t>> s;
    for (const WIDE_PIXEL &p : pixels)
        s.emplace_back(p.x, p.y, p.bytes[0]);
    std::sort(s.begin(), s.end());
    return s;
}

TEST_F(BrushWalkRows, EveryPlopIsTheTipWhateverTheRoadAndTheRunWidth)
{
    const struct {
        const char *name;
        float size, softness;
        int32_t fade;
        std::vector<FLOAT_POINT> points;
    } cases[] = {
        {"small hard tip", 9, 0.0f, 0, {{300.5f, 260}, {420, 300}}},
        {"soft 54 across tile edges", 54, 0.5f, 0, {{230, 250}, {530, 262}}},
        {"soft 117, one tile", 117, 0.5f, 0, {{250, 240}, {600, 390}}},
        {"soft 117 fading", 117, 0.5f, 30, {{250, 240}, {600, 390}}},
        {"two tiles wide", 150, 0.3f, 0, {{400, 400}, {700, 380}}},
        {"three tiles wide, fading", 300, 0.7f, 20, {{500, 500}, {760, 640}}},
    };
    const Otype types[] = {OTYPE_MASK, OTYPE_RGBA, OTYPE_GRAYA, OTYPE_CMYKA};
    // Each tiled road of each case is one entry of the table.
    int64_t road = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto brush = ellipse(c.size, c.softness);
        brush->setFrequencyPercent(60);
        brush->setFade(c.fade);
        auto line = stroke(c.points);
        const TIP tip = tipOf(brush.get());
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_GT(tip.width, 0);

        // The whole stroke, one plop a call, into one-byte runs.
        brush->setShape(line.get());
        brush->initForInterpreting(1);
        BBOX op;
        brush->viewOpBBox(op);
        std::vector<WIDE_PIXEL> whole;
        std::vector<std::vector<WIDE_PIXEL>> plops;
        walkInto(brush.get(), line.get(), op, 1u << 22, OTYPE_MASK, TRUE, whole, &plops);
        brush->endInterpreting();
        ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        ASSERT_GT(plops.size(), 2u);
        // Each plop: the tip at its box's corner, every pixel of the box, in
        // rows top to bottom; weakened alike by the fade.
        for (size_t k = 0; k < plops.size(); ++k) {
            const std::vector<WIDE_PIXEL> &plop = plops[k];
            ASSERT_EQ(plop.size(), size_t(tip.width) * size_t(tip.height)) << "plop " << k;
            const int32_t left = plop.front().x, top = plop.front().y;
            // The fade's opacity: the one (of those the strongest tip pixel
            // allows) that weakens every pixel alike; 255 without a fade.
            const WIDE_PIXEL *strongest = &plop.front();
            for (const WIDE_PIXEL &p : plop)
                if (tip.at(p.x - left, p.y - top) > tip.at(strongest->x - left, strongest->y - top))
                    strongest = &p;
            const int32_t peak = tip.at(strongest->x - left, strongest->y - top);
            bool matched = false;
            for (int32_t opacity = c.fade == 0 ? 255 : 0; opacity <= 255 && !matched; ++opacity) {
                if (c.fade != 0 && peak * opacity / 255 != strongest->bytes[0])
                    continue;
                matched = std::all_of(plop.begin(), plop.end(), [&](const WIDE_PIXEL &p) {
                    const int32_t want = c.fade == 0 ? tip.at(p.x - left, p.y - top)
                                                     : tip.at(p.x - left, p.y - top) * opacity / 255;
                    return p.bytes[0] == want;
                });
            }
            ASSERT_TRUE(matched) << "plop " << k << " at " << left << "," << top;
        }
        const auto expected = sortedCoverage(whole);

        // Tile by tile as a picture renders it, each run type, in buckets
        // that end mid-row and plop by plop.
        for (const Otype type : types)
            for (const uint32_t bucket : {1u << 20, 37u})
                for (const Boolean one_plop : {FALSE, TRUE}) {
                    if (sanitizedSkips(uint64_t(road++)))
                        continue;
                    SCOPED_TRACE(testing::Message() << "type " << int(type) << " bucket " << bucket << " one plop "
                                                    << int(one_plop));
                    brush->setShape(line.get());
                    brush->initForInterpreting(1);
                    std::vector<WIDE_PIXEL> tiled;
                    for (int32_t ty = op.top / 128 * 128; ty <= op.bottom; ty += 128)
                        for (int32_t tx = op.left / 128 * 128; tx <= op.right; tx += 128) {
                            const BBOX roi(std::max(ty, op.top), std::max(tx, op.left),
                                           std::min(tx + 127, op.right), std::min(ty + 127, op.bottom));
                            walkInto(brush.get(), line.get(), roi, bucket, type, one_plop, tiled);
                        }
                    brush->endInterpreting();
                    ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
                    for (const WIDE_PIXEL &p : tiled)
                        for (size_t b = 1; b < p.bytes.size(); ++b)
                            ASSERT_EQ(p.bytes[b], 0) << p.x << "," << p.y << " byte " << b;
                    // A fading stroke fades alike in every tile: each point
                    // carries its number along the whole stroke.
                    ASSERT_TRUE(sortedCoverage(tiled) == expected);
                }
    }
}

// A curved stroke fades and scatters by its points' places along the whole
// curve: walked again, or tile by tile as a picture renders it, it hands
// out the same coverage.  Smooth, closed, mixed and explicit Bezier curves,
// a fading tip held in one tile and a wide scattering one.
TEST_F(BrushWalkRows, ACurveFadesAndScattersAlikeOnEveryWalkAndInEveryTile)
{
    enum KIND { SMOOTH, CLOSED, MIXED, BEZIER };
    const struct {
        const char *name;
        KIND kind;
    } curves[] = {{"smooth", SMOOTH}, {"closed", CLOSED}, {"straight and Bezier segments", MIXED}, {"Bezier", BEZIER}};
    const struct {
        const char *name;
        float size, softness;
        int32_t fade, scatter;
    } tips[] = {{"soft 40, fading", 40, 0.5f, 30, 0}, {"soft 140, fading and scattering", 140, 0.4f, 20, 30}};
    // Far enough from the origin that every tile of the walk lies at
    // positive coordinates.
    const std::vector<FLOAT_POINT> knots = {{250, 250}, {400, 310}, {520, 260}, {600, 380}, {450, 430}};
    int64_t index = 0;
    for (const auto &c : curves)
        for (const auto &t : tips) {
            if (sanitizedSkips(uint64_t(index++)))
                continue;
            SCOPED_TRACE(testing::Message() << c.name << ", " << t.name);
            TEST_POLYCUR curve(c.kind == CLOSED ? TRUE : FALSE, knots);
            if (c.kind == MIXED) {
                curve._setStrlineFlag(1);
                curve._setBezlineFlag(2);
            } else if (c.kind == BEZIER) {
                curve.changeToBezierCurve();
            }
            auto brush = ellipse(t.size, t.softness);
            brush->setFrequencyPercent(50);
            brush->setFade(t.fade);
            brush->setScatter(t.scatter);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            auto walkOver = [&](bool tiled) {
                brush->setShape(&curve);
                brush->initForInterpreting(1);
                BBOX op;
                brush->viewOpBBox(op);
                std::vector<WIDE_PIXEL> out;
                if (!tiled) {
                    walkInto(brush.get(), &curve, op, 1u << 22, OTYPE_MASK, FALSE, out);
                } else {
                    for (int32_t ty = op.top / 128 * 128; ty <= op.bottom; ty += 128)
                        for (int32_t tx = op.left / 128 * 128; tx <= op.right; tx += 128)
                            walkInto(brush.get(), &curve,
                                     BBOX(std::max(ty, op.top), std::max(tx, op.left), std::min(tx + 127, op.right),
                                          std::min(ty + 127, op.bottom)),
                                     1u << 22, OTYPE_MASK, FALSE, out);
                }
                brush->endInterpreting();
                return sortedCoverage(out);
            };
            const auto first = walkOver(false);
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
            ASSERT_GT(first.size(), 1000u);
            EXPECT_TRUE(walkOver(false) == first) << "walked again";
            EXPECT_TRUE(walkOver(true) == first) << "tile by tile";
            ASSERT_FALSE(errorPending()) << errorMessage[errorLevel];
        }
}

} // namespace
