/*
 * Turns sampled seed colours into boxes, then judges pixels against them. addSeed and addSeeds
 * read colours through CDF_PIXEL_READER, addBoxesFor widens each one, and finishSeeds sorts the
 * boxes and has buildTables derive the lookup sets that passes and _passWord consult. Model and
 * tolerances must therefore be set before the seeds: a change of model drops the boxes, while a
 * change of tolerances leaves existing boxes as they are. `setWords` tells which form is in use,
 * bit sets when above zero and a scan of the sorted boxes when zero.
 */
#include "tools/color_dist_filt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>

#include "foundation/checked_new.h"
#include "foundation/error_slots.h"
#include "geometry/geom_comp.h"
#include "geometry/geom_interp.h"
#include "kernels/hsb.h"
#include "kernels/otype.h"
#include "pixels/pix_store.h"
#include "pixels/pix_store_helpers.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

const char W_CDF_MODEL[] = "COLOR_DIST_FILT::_setColorModel( int filter_model_type )";
const char W_CDF_SEED[] = "COLOR_DIST_FILT::addSeed( PIX_STORE *pix_store_ptr, const LONG_POINT& )";
const char W_CDF_SEEDS[] = "COLOR_DIST_FILT::addSeeds( PIX_STORE *pix_store_ptr, GEOM_INTERP *gi_ptr, GEOM_COMP *gc_ptr )";

// Above this many boxes the per-value box sets cost more than a scan.
constexpr size_t CDF_TABLE_BOXES = 2048;
// Used twice in addSeeds: as the size given to the pixel list and, times four, as the count of
// gathered colours (65536) above which duplicates are squeezed out.
constexpr uint32_t CDF_BUCKET_PIXELS = 16384;

// A channel range times a tolerance.  The option panes set tolerances as
// a whole number of channel steps divided by the range, which a float
// holds only nearly: a product within a thousandth of a whole number is
// taken as that number, so that the bound is the one entered.
double spanOf(double range, float tolerance)
{
    const double v = range * double(tolerance);
    const double r = std::nearbyint(v);
    // Bounds are truncated later, so a tiny excess matters: 100 - 10.0000002 would truncate to 89
    // instead of 90. A real fraction is kept: 255 * 0.25 gives 63.75, too far from 64 to be
    // snapped.
    return std::fabs(v - r) < 1e-3 ? r : v;
}

// Clamps before the cast, because converting a double outside the integer's range is undefined in
// C++ and a large tolerance could produce one. Truncation is toward zero, so -0.5 becomes 0.
int16_t toInt16(double v)
{
    const double t = std::trunc(v);
    return int16_t(std::clamp(t, -32768.0, 32767.0));
}

// Where the colour bytes of a pixel of the type are: colour channels follow
// alpha except on the mask type; a one-channel type gives its value three
// times.
void colourOffsets(Otype type, int32_t bytes, int32_t *at)
{
    // A type outside the table is treated as a mask before it is used as an index.
    const Otype t = type >= 0 && type < OTYPE_COUNT ? type : OTYPE_MASK;
    const int32_t lead = t == OTYPE_MASK || t == OTYPE_NONE ? 0 : 1;
    const int32_t colours = std::max(pixColorChannelCount[t], 1);
    // Three colour channels in four bytes give offsets 1, 2, 3; one colour channel in two bytes
    // gives 1, 1, 1. The outer limits keep an offset inside the pixel when it has fewer bytes than
    // the type suggests.
    for (int32_t c = 0; c < 3; ++c) at[c] = std::max(0, std::min(lead + std::min(c, colours - 1), bytes - 1));
}

// Reads single pixels of a store, keeping the last tile.
class CDF_PIXEL_READER {
public:
    explicit CDF_PIXEL_READER(PIX_STORE *store_) : store(store_)
    {
        store->viewBBox(box);
        scale = std::max(store->scaleFactor(), 1);
    }
    ~CDF_PIXEL_READER() { drop(); }
    CDF_PIXEL_READER(const CDF_PIXEL_READER &) = delete;
    CDF_PIXEL_READER &operator=(const CDF_PIXEL_READER &) = delete;

    // False (and nothing read) for a point outside the store.
    bool read(int32_t x, int32_t y, int32_t *colour)
    {
        if (x < box.left || x > box.right || y < box.top || y > box.bottom) return false;
        if (tile == nullptr || x < tileBox.left || x > tileBox.right || y < tileBox.top || y > tileBox.bottom) {
            drop();
            int32_t r0 = 0, c0 = 0, r1 = -1, c1 = -1;
            store->viewTileRange(BBOX(y, x, x, y), &r0, &c0, &r1, &c1);
            // The range starts out empty (last before first), so a call that fills in nothing is
            // taken as no tile.
            if (errorPending() || r1 < r0 || c1 < c0) return false;
            store->viewTile(r0, c0, &tile);
            if (errorPending() || tile == nullptr) {
                tile = nullptr;
                return false;
            }
            store->viewTileBBox(r0, c0, tileBox);
            // Layout and byte offsets are fetched once per tile and reused by later reads that
            // fall in tileBox.
            tile->viewLayout(&layout);
            colourOffsets(layout.pixel_type, layout.bytes_per_pixel, at);
        }
        // Store coordinates step by the scale factor per stored pixel: with scale 2 and origin
        // 100, x = 105 is column 2. The 64-bit arithmetic keeps the difference from overflowing.
        const int64_t col = (int64_t(x) - layout.origin_x) / scale, row = (int64_t(y) - layout.origin_y) / scale;
        if (col < 0 || row < 0 || col >= layout.width || row >= layout.height) return false;
        const unsigned char *p = layout.data + row * layout.row_bytes + col * layout.bytes_per_pixel;
        for (int32_t c = 0; c < 3; ++c) colour[c] = p[at[c]];
        return true;
    }

private:
    void drop()
    {
        if (tile != nullptr) {
            NESTED_LEVEL level;
            store->releaseTile(tile);
        }
        tile = nullptr;
    }

    PIX_STORE *store;
    BBOX box, tileBox;
    int32_t scale = 1;
    TILE *tile = nullptr;
    TILE_LAYOUT layout;
    int32_t at[3] = {1, 2, 3};
};

} // namespace

COLOR_DIST_FILT::COLOR_DIST_FILT(Otype pixel_type) : FILTER(pixel_type) {}

COLOR_DIST_FILT::~COLOR_DIST_FILT() = default;

void COLOR_DIST_FILT::_setColorModel(int32_t filter_model_type)
{
    if (filter_model_type < COLOR_DIST_MODEL_RGB || filter_model_type > COLOR_DIST_MODEL_HSB) {
        reportError(ERR_COLOR_DIST_MODEL, "Unknown color model", W_CDF_MODEL);
        return;
    }
    if (filter_model_type != model) {
        // Boxes made in another model mean other channels.
        model = filter_model_type;
        clearSeeds();
    }
}

void COLOR_DIST_FILT::setCriteria(int32_t filter_model, float t1, float t2, float t3)
{
    CALL_GUARD guard;
    _setColorModel(filter_model);
    if (errorPending()) return;
    const float t[3] = {t1, t2, t3};
    setTolerances(t, t);
}

// Affects seeds added from now on. Boxes already made keep the widths they were given, so the
// seeds have to be added again for new tolerances to show.
void COLOR_DIST_FILT::setTolerances(const float below_t[3], const float above_t[3])
{
    for (int32_t c = 0; c < 3; ++c) {
        below[c] = below_t[c];
        above[c] = above_t[c];
    }
}

void COLOR_DIST_FILT::viewCriteria(int32_t *filter_model, float *t1, float *t2, float *t3) const
{
    *filter_model = model;
    *t1 = below[0];
    *t2 = below[1];
    *t3 = below[2];
}

void COLOR_DIST_FILT::toModel(const int32_t *colour, int32_t *c) const
{
    switch (model) {
    case COLOR_DIST_MODEL_RGB:
        c[0] = colour[0], c[1] = colour[1], c[2] = colour[2];
        break;
    case COLOR_DIST_MODEL_CMY:
        c[0] = 255 - colour[0], c[1] = 255 - colour[1], c[2] = 255 - colour[2];
        break;
    // Stands for HSB, since _setColorModel lets no value outside the three models into `model`.
    default:
        rgbToHsbPercent(colour[0], colour[1], colour[2], &c[0], &c[1], &c[2]);
        break;
    }
}

void COLOR_DIST_FILT::addBoxesFor(const int32_t *colour, std::vector<SEED_BOX> &into) const
{
    int32_t x[3];
    toModel(colour, x);
    if (model != COLOR_DIST_MODEL_HSB) {
        int16_t b[6];
        for (int32_t k = 0; k < 3; ++k) {
            const double low = std::trunc(double(x[k]) - spanOf(255.0, below[k]));
            const double high = std::trunc(spanOf(255.0, above[k]) + double(x[k]));
            // Seed 200 with tolerance 0.25 gives 136.25 and 263.75, hence the box 136 to 255. A
            // high bound below zero, possible with a negative tolerance, becomes -1, so that the
            // box admits no value.
            b[2 * k] = int16_t(low <= 0 ? 0 : std::min(low, 255.0));
            b[2 * k + 1] = int16_t(high > 255 ? 255 : std::max(high, -1.0));
        }
        into.push_back({b[0], b[1], b[2], b[3], b[4], b[5]});
        return;
    }
    const double low1 = std::trunc(double(x[0]) - spanOf(180.0, below[0]));
    const double high1 = std::trunc(spanOf(180.0, above[0]) + double(x[0]));
    // Saturation and brightness bounds may run past 0 or 100 here. buildTables clips them to the
    // table, and the scan compares them as they are.
    const int16_t l2 = toInt16(double(x[1]) - spanOf(100.0, below[1]));
    const int16_t h2 = toInt16(spanOf(100.0, above[1]) + double(x[1]));
    const int16_t l3 = toInt16(double(x[2]) - spanOf(100.0, below[2]));
    const int16_t h3 = toInt16(spanOf(100.0, above[2]) + double(x[2]));
    auto hue = [](double v) { return int16_t(std::clamp(v, 0.0, 359.0)); };
    // Hue is a circle, so a range that crosses 0 becomes two boxes with the same other bounds.
    // Seed hue 10 with tolerance 0.25 spans -35 to 55 and gives 325 to 359 and 0 to 55; hue 350
    // spans 305 to 395 and gives 305 to 359 and 0 to 35.
    if (low1 < 0) {
        into.push_back({hue(low1 + 360), 359, l2, h2, l3, h3});
        into.push_back({0, hue(high1), l2, h2, l3, h3});
    } else if (high1 > 359) {
        into.push_back({hue(low1), 359, l2, h2, l3, h3});
        into.push_back({0, hue(high1 - 360), l2, h2, l3, h3});
    } else {
        into.push_back({hue(low1), hue(high1), l2, h2, l3, h3});
    }
}

void COLOR_DIST_FILT::finishSeeds(std::vector<SEED_BOX> &gathered)
{
    // Ascending by the first channel's low bound (which orders the seed
    // values of the clamped models the same way), then the others; only
    // boxes equal in all six bounds are one box, so that a second wrapped
    // hue keeps its own range.
    auto key = [](const SEED_BOX &b) {
        return std::make_tuple(b.low1, b.low2, b.low3, b.high1, b.high2, b.high3);
    };
    std::sort(gathered.begin(), gathered.end(), [&](const SEED_BOX &a, const SEED_BOX &b) { return key(a) < key(b); });
    gathered.erase(std::unique(gathered.begin(), gathered.end()), gathered.end());
    boxes.swap(gathered);
    // Has to follow the sort and the swap, because bit k of the sets stands for boxes[k].
    buildTables();
}

// Inverts the boxes into one bit set per channel value. Value v's set starts at word v * setWords,
// and box 70 is bit 6 of its second word. Leaving setWords at zero makes inBoxes scan instead,
// which gives the same answer.
void COLOR_DIST_FILT::buildTables()
{
    for (auto &t : table) t.clear();
    setWords = 0;
    rawWord = false;
    if (boxes.empty() || boxes.size() > CDF_TABLE_BOXES) return;
    // Rounded up: 64 boxes need one word, 65 need two.
    setWords = int32_t((boxes.size() + 63) / 64);
    const bool hsb = model == COLOR_DIST_MODEL_HSB;
    tableSpan[0] = hsb ? 360 : 256;
    tableSpan[1] = hsb ? 101 : 256;
    tableSpan[2] = hsb ? 101 : 256;
    try {
        for (int32_t c = 0; c < 3; ++c) table[c].assign(size_t(tableSpan[c]) * size_t(setWords), 0);
    } catch (const std::bad_alloc &) {
        // Running out of memory here costs speed, not correctness: partly built tables are dropped
        // and the scan takes over.
        for (auto &t : table) t.clear();
        setWords = 0;
        return;
    }
    rawWord = setWords == 1 && !hsb;
    for (size_t k = 0; k < boxes.size(); ++k) {
        const SEED_BOX &b = boxes[k];
        const int32_t lows[3] = {b.low1, b.low2, b.low3}, highs[3] = {b.high1, b.high2, b.high3};
        for (int32_t c = 0; c < 3; ++c) {
            const int32_t from = std::max(lows[c], 0), to = std::min(highs[c], tableSpan[c] - 1);
            for (int32_t v = from; v <= to; ++v)
                table[c][size_t(v) * size_t(setWords) + k / 64] |= uint64_t(1) << (k % 64);
        }
    }
    // Folds the CMY complement into the table so that _passWord can index by stored byte without
    // calling toModel: stored byte 200 takes the set of channel value 55.
    if (rawWord)
        for (int32_t c = 0; c < 3; ++c)
            for (int32_t raw = 0; raw < 256; ++raw)
                rawTable[c][raw] = table[c][size_t(model == COLOR_DIST_MODEL_CMY ? 255 - raw : raw)];
}

void COLOR_DIST_FILT::clearSeeds()
{
    boxes.clear();
    boxes.shrink_to_fit();
    for (auto &t : table) {
        t.clear();
        t.shrink_to_fit();
    }
    setWords = 0;
    rawWord = false;
}

bool COLOR_DIST_FILT::inBoxes(const int32_t *c) const
{
    if (setWords > 0) {
        // The bounds test must come before the table pointers are formed, as the channel values
        // index directly into them.
        for (int32_t k = 0; k < 3; ++k)
            if (c[k] < 0 || c[k] >= tableSpan[k]) return false;
        const uint64_t *a = table[0].data() + size_t(c[0]) * size_t(setWords);
        const uint64_t *b = table[1].data() + size_t(c[1]) * size_t(setWords);
        const uint64_t *d = table[2].data() + size_t(c[2]) * size_t(setWords);
        // The three sets are combined box by box. A colour whose first channel fits only box 0 and
        // whose second fits only box 1 leaves no common bit and fails.
        for (int32_t w = 0; w < setWords; ++w)
            if ((a[w] & b[w] & d[w]) != 0) return true;
        return false;
    }
    for (const SEED_BOX &b : boxes) {
        // Holds only because finishSeeds sorted by low1: no later box can start lower.
        if (b.low1 > c[0]) break;
        if (c[0] <= b.high1 && c[1] >= b.low2 && c[1] <= b.high2 && c[2] >= b.low3 && c[2] <= b.high3) return true;
    }
    return false;
}

Boolean COLOR_DIST_FILT::passes(const int32_t *colour)
{
    int32_t c[3];
    toModel(colour, c);
    return inBoxes(c) ? TRUE : FALSE;
}

// Nothing to prepare: the tables are built with the seeds, and _passWord refreshes the byte
// offsets itself.
void COLOR_DIST_FILT::_initForFiltering() {}

// Judges up to 32 neighbouring pixels, the highest bit standing for the pixel at `first`. The
// result is a subset of `bits`; pixels whose bit is clear are not read and stay clear.
uint32_t COLOR_DIST_FILT::_passWord(const unsigned char *first, int32_t bytes, uint32_t bits)
{
    if (rowType != tablesFor) {
        colourOffsets(rowType, bytes, colourAt);
        tablesFor = rowType;
    }
    if (boxes.empty()) return 0;
    const int32_t a0 = colourAt[0], a1 = colourAt[1], a2 = colourAt[2];
    uint32_t kept = bits;
    // The common case, at most 64 boxes over the stored bytes of RGB or
    // CMY: three loads and two ands a pixel, and a full word without a
    // branch per pixel.
    if (rawWord) {
        const uint64_t *t0 = rawTable[0], *t1 = rawTable[1], *t2 = rawTable[2];
        if (bits == ~0u) {
            // A word of one colour (a flat area, where a bucket fill mostly
            // spreads) is judged once.  The test reads every pixel's four
            // bytes without a branch, so that varied pixels lose little.
            if (bytes == 4) {
                uint32_t firstPixel = 0, differ = 0;
                std::memcpy(&firstPixel, first, 4);
                for (int32_t k = 1; k < 32; ++k) {
                    uint32_t pixel = 0;
                    std::memcpy(&pixel, first + ptrdiff_t(k) * 4, 4);
                    differ |= pixel ^ firstPixel;
                }
                // All four bytes are compared, so pixels that differ only in the first byte or
                // another unused one take the loop below, with the same result.
                if (differ == 0)
                    return (t0[first[a0]] & t1[first[a1]] & t2[first[a2]]) != 0 ? ~0u : 0u;
            }
            uint32_t out = 0;
            for (int32_t k = 0; k < 32; ++k) {
                const unsigned char *p = first + ptrdiff_t(k) * bytes;
                out |= uint32_t((t0[p[a0]] & t1[p[a1]] & t2[p[a2]]) != 0) << (31 - k);
            }
            return out;
        }
        while (bits != 0) {
            // Finds the leftmost pixel still to be judged: 0x20000000 gives k = 2, the third
            // pixel. The count is undefined for zero, which the loop condition rules out.
            const int32_t k = __builtin_clz(bits);
            const uint32_t b = 0x80000000u >> k;
            bits &= ~b;
            const unsigned char *p = first + ptrdiff_t(k) * bytes;
            if ((t0[p[a0]] & t1[p[a1]] & t2[p[a2]]) == 0) kept &= ~b;
        }
        return kept;
    }
    while (bits != 0) {
        const int32_t k = __builtin_clz(bits);
        const uint32_t b = 0x80000000u >> k;
        bits &= ~b;
        const unsigned char *p = first + ptrdiff_t(k) * bytes;
        const int32_t colour[3] = {p[a0], p[a1], p[a2]};
        int32_t c[3];
        toModel(colour, c);
        if (!inBoxes(c)) kept &= ~b;
    }
    return kept;
}

// The old seeds go before the pixel is read, so a point outside the store leaves a filter that
// passes nothing.
void COLOR_DIST_FILT::addSeed(PIX_STORE *pix_store, const LONG_POINT &point)
{
    CALL_GUARD guard;
    clearSeeds();
    CDF_PIXEL_READER reader(pix_store);
    int32_t colour[3];
    if (!reader.read(point.x, point.y, colour)) return;
    std::vector<SEED_BOX> gathered;
    try {
        addBoxesFor(colour, gathered);
        finishSeeds(gathered);
    } catch (const std::bad_alloc &) {
        clearSeeds();
        reportOutOfMemory(W_CDF_SEED);
    }
}

void COLOR_DIST_FILT::addSeeds(PIX_STORE *pix_store, GEOM_INTERP *interp, GEOM_COMP *shape)
{
    CALL_GUARD guard;
    interp->setShape(shape);
    if (errorPending()) return;
    // The shape's own box, whose right and bottom may lie one beyond what
    // the interpreter produces: never too small.
    BBOX op;
    shape->viewBBox(op);
    if (errorPending()) return;
    // Failures up to this point leave the previous seeds in place; from here on a failure leaves
    // none.
    clearSeeds();
    BBOX store_box;
    pix_store->viewBBox(store_box);
    const BBOX box = intersectBoxes(op, store_box);
    std::vector<SEED_BOX> gathered;
    Otype type = OTYPE_RGBA;
    pix_store->viewPixelType(&type);
    if (!box.isEmpty()) {
        std::unique_ptr<PIX_VEC_LIST> list(checkedNew<PIX_VEC_LIST>(W_CDF_SEEDS, CDF_BUCKET_PIXELS, type));
        if (list == nullptr) return;
        CDF_PIXEL_READER reader(pix_store);
        // Distinct colours only: a gesture over a flat area gives one box.
        std::vector<uint32_t> seen;
        auto take = [&](int32_t x, int32_t y) {
            int32_t colour[3];
            if (!reader.read(x, y, colour)) return;
            seen.push_back(uint32_t(colour[0]) << 16 | uint32_t(colour[1]) << 8 | uint32_t(colour[2]));
        };
        interp->initForInterpreting(1);
        if (!errorPending()) interp->setROI(box);
        // An error in the set-up counts as complete, so the loop is skipped and control still
        // reaches endInterpreting.
        Boolean complete = errorPending() ? TRUE : FALSE;
        try {
            while (!complete && !errorPending()) {
                list->empty();
                interp->interpretGeom(list.get(), &complete, FALSE);
                if (errorPending()) break;
                PIX_VEC *vec = nullptr;
                Boolean found = FALSE;
                for (list->viewFirstVec(&vec, &found); found && !errorPending(); list->viewNextVec(&vec, &found)) {
                    switch (vec->viewKind()) {
                    case PIX_VEC::SINGLE_PIXEL:
                    case PIX_VEC::OWNED_PIXEL:
                        take(vec->viewX(), vec->viewY());
                        break;
                    case PIX_VEC::ROW:
                    case PIX_VEC::OWNED_ROW:
                        for (int32_t i = 0; i < vec->viewCount(); ++i) take(vec->viewX() + i, vec->viewY());
                        break;
                    case PIX_VEC::COLUMN:
                    case PIX_VEC::OWNED_COLUMN:
                        // The error ends both the walk over the list and the outer loop through
                        // errorPending().
                        reportError(ERR_COLOR_DIST_COLUMNS, "No implementation for pixel columns", W_CDF_SEEDS);
                        break;
                    default:
                        reportError(ERR_COLOR_DIST_VEC, "Unknown Pix_Vec type", W_CDF_SEEDS);
                        break;
                    }
                }
                // Keeps memory in check on large shapes: repeated colours are squeezed out between
                // buckets instead of piling up until the end.
                if (seen.size() > 4 * CDF_BUCKET_PIXELS) {
                    std::sort(seen.begin(), seen.end());
                    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
                }
            }
            std::sort(seen.begin(), seen.end());
            seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
            for (uint32_t s : seen) {
                const int32_t colour[3] = {int32_t(s >> 16), int32_t((s >> 8) & 255), int32_t(s & 255)};
                // Different colours can still yield equal boxes, for instance 0 to 255 throughout
                // at tolerance 1; finishSeeds merges those.
                addBoxesFor(colour, gathered);
            }
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_CDF_SEEDS);
        }
        NESTED_LEVEL end;
        interp->endInterpreting();
    }
    if (errorPending()) return;
    if (gathered.empty()) {
        reportError(ERR_COLOR_DIST_NO_SEED, "No seed were selected", W_CDF_SEEDS);
        return;
    }
    try {
        finishSeeds(gathered);
    } catch (const std::bad_alloc &) {
        clearSeeds();
        reportOutOfMemory(W_CDF_SEEDS);
    }
}
