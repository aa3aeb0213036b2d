// Histograms: counting pixels into the four channel tables, and the
// queries the histogram and threshold panels draw from.
//
// Counting under a shape walks the tiles the shape's box covers; for each
// the interpreter lays out the shape's runs over that tile only, and the
// runs are counted from the tile in batches as the interpreter fills them.
#include "effects/histogram.h"

#include <algorithm>
#include <vector>

#include "paint/effect.h"
#include "paint/tile_runs.h"
#include "foundation/bbox.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "geometry/geom_interp.h"
#include "kernels/otype.h"
#include "paint/graphist_gi_op.h"
#include "picture/picture/picture.h"
#include "pixels/pix_store.h"
#include "pixels/pix_vec.h"
#include "pixels/pix_vec_list.h"
#include "pixels/tile.h"

namespace {

const char W_HISTOGRAM_LIST[] = "HISTOGRAM_ARRAY::updateHistogramArrForPixVecList( )";
const char W_HISTOGRAM_BUILD[] = "HISTOGRAM_ARRAY::buildHistogramArr( )";

// The single-precision value nearest 1/255.
constexpr float HISTOGRAM_RECIPROCAL_255 = 0.003921569f;

// Runs the interpreter until the list holds runs or the region is done.
void interpretSome(GEOM_INTERP *interpreter, PIX_VEC_LIST *list, Boolean *complete)
{
    // A pass of the interpreter may yield no runs without being finished, so an empty list alone
    // does not mean the end. On return the list is empty only if the region is done or an error is
    // pending.
    while (list->viewCount() == 0 && !*complete && !errorPending())
        interpreter->interpretGeom(list, complete, FALSE);
}

} // namespace

// ---- One channel

CHANNEL_HISTOGRAM &CHANNEL_HISTOGRAM::operator=(const CHANNEL_HISTOGRAM &other)
{
    if (this != &other)
        std::copy(std::begin(other.counts), std::end(other.counts), counts);
    return *this;
}

bool CHANNEL_HISTOGRAM::operator==(const CHANNEL_HISTOGRAM &other) const
{
    return std::equal(std::begin(counts), std::end(counts), other.counts);
}

void CHANNEL_HISTOGRAM::reset() { std::fill(std::begin(counts), std::end(counts), 0); }

// Turns the counts into a running share of the total, scaled to 0 to 255 and truncated. With 10
// pixels at level 0 and 30 at level 100, levels 0 to 99 map to 63 (10 x 255 / 40) and the rest to
// 254.
void CHANNEL_HISTOGRAM::computeCumulativeMap(uint8_t target[HISTOGRAM_LEVELS]) const
{
    int64_t total = 0;
    for (int32_t count : counts)
        total += count;
    // With nothing counted the map is the identity, which also avoids a division by zero.
    if (total <= 0) {
        for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v)
            target[v] = uint8_t(v);
        return;
    }
    // The single-precision constant lies slightly above 1/255, so the full total divides to just
    // under 255 and truncates to 254.
    const double divisor = double(total) * double(HISTOGRAM_RECIPROCAL_255);
    int64_t cumulative = 0;
    for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v) {
        cumulative += counts[v];
        const double mapped = double(cumulative) / divisor;
        target[v] = uint8_t(std::clamp(int32_t(mapped), 0, 255));
    }
}

int32_t CHANNEL_HISTOGRAM::viewMaxCount() const
{
    int32_t most = -1;
    for (int32_t count : counts)
        most = std::max(most, count);
    return most;
}

void CHANNEL_HISTOGRAM::storeRecord(unsigned char *record) const
{
    // Level v is stored at byte 4 + 4v; the first four bytes of the record are not written here.
    for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v)
        putInt32(record, size_t(4 + 4 * v), counts[v]);
}

bool CHANNEL_HISTOGRAM::readRecord(const unsigned char *record)
{
    // Checks every count before storing one, so a record with a negative count leaves the table as
    // it was.
    for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v)
        if (getInt32(record, size_t(4 + 4 * v)) < 0)
            return false;
    for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v)
        counts[v] = getInt32(record, size_t(4 + 4 * v));
    return true;
}

// ---- Four channels

HISTOGRAM_ARRAY &HISTOGRAM_ARRAY::operator=(const HISTOGRAM_ARRAY &other)
{
    if (this != &other)
        for (int32_t t = 0; t < HISTOGRAM_TABLES; ++t)
            tables[t] = other.tables[t];
    return *this;
}

bool HISTOGRAM_ARRAY::operator==(const HISTOGRAM_ARRAY &other) const
{
    return std::equal(std::begin(tables), std::end(tables), other.tables);
}

void HISTOGRAM_ARRAY::reset()
{
    for (CHANNEL_HISTOGRAM &table : tables)
        table.reset();
}

// Counts the straight colour, with the alpha multiplication undone: a channel value of 40 at alpha
// 100 counts at level 102. Channel k goes to table k - 1, as channel 0 is alpha. A pixel with
// alpha 0 has no colour to recover and is left out.
void HISTOGRAM_ARRAY::countPixel(const unsigned char *pixel, int32_t channels)
{
    const int32_t a = pixel[0];
    if (a == 0)
        return;
    for (int32_t k = 1; k < channels && k <= HISTOGRAM_TABLES; ++k)
        tables[k - 1].addCount(straightLevel(pixel[k], a), 1);
}

void HISTOGRAM_ARRAY::updateHistogramArrForPixVec(PIX_VEC *pix_vec)
{
    const Otype type = pix_vec->viewPixelType();
    if (type <= OTYPE_NONE || type >= OTYPE_COUNT)
        return;
    const int32_t channels = pixChannelCount[type];
    // A type with a single channel has no colour to count.
    if (channels <= 1)
        return;
    const unsigned char *data = pix_vec->viewData();
    const int32_t step = pix_vec->viewPixelStep();
    for (int32_t i = 0; i < pix_vec->viewCount(); ++i)
        countPixel(data + ptrdiff_t(i) * step, channels);
}

void HISTOGRAM_ARRAY::updateHistogramArrForPixVecList(PIX_VEC_LIST *list, TILE *tile)
{
    CALL_GUARD guard;
    walkRunsOnTile(list, tile, tile->viewPixelType(), W_HISTOGRAM_LIST,
                   [this](PIX_VEC *scan, PIX_VEC *, int32_t) { updateHistogramArrForPixVec(scan); });
}

// Adds to the counts already held; a caller wanting a fresh histogram must reset first, as
// buildHistogramArr does. Once interpreting has begun, control always reaches endInterpreting at
// the bottom, even after an error.
void HISTOGRAM_ARRAY::updateHistogramArrForGeom(GEOM_INTERP *interpreter, Otype type, PIX_STORE *store,
                                                Boolean current_level)
{
    CALL_GUARD guard;
    if (interpreter == nullptr || store == nullptr) {
        reportInvalidInvocation(W_HISTOGRAM_BUILD);
        return;
    }
    PIX_VEC_LIST list(4096, OTYPE_MASK);
    const int32_t scale = std::max(store->scaleFactor(), 1);
    list.setXStep(scale);
    uint32_t w = 0, h = 0;
    store->viewSize(&w, &h);
    BBOX box;
    if (!errorPending())
        interpreter->viewOpBBox(box);
    if (errorPending())
        return;
    // The shape may reach beyond the picture, so its box is cut to the store's pixels. The edges
    // are inclusive, hence the - 1.
    const BBOX clipped(std::max(box.top, 0), std::max(box.left, 0), std::min(box.right, int32_t(w) - 1),
                       std::min(box.bottom, int32_t(h) - 1));
    if (clipped.isEmpty())
        return;
    list.setPixelType(type);
    int32_t first_row = 0, first_col = 0, last_row = -1, last_col = -1;
    store->viewTileRange(clipped, &first_row, &first_col, &last_row, &last_col);
    if (!errorPending())
        interpreter->initForInterpreting(scale);
    if (errorPending())
        return;
    TILE *tile = nullptr;
    for (int32_t r = first_row; r <= last_row && !errorPending(); ++r) {
        for (int32_t c = first_col; c <= last_col && !errorPending(); ++c) {
            BBOX tile_box;
            store->viewTileBBox(r, c, tile_box);
            const BBOX roi(std::max(tile_box.top, clipped.top), std::max(tile_box.left, clipped.left),
                           std::min(tile_box.right, clipped.right), std::min(tile_box.bottom, clipped.bottom));
            // Limits the interpreter to the part of this tile inside the clipped box, so that
            // every run it yields can be read from this one tile.
            interpreter->setROI(roi);
            list.empty();
            Boolean complete = FALSE;
            interpretSome(interpreter, &list, &complete);
            // Runs are sought before the tile is fetched, so a tile that the shape's box covers
            // but the shape misses is never loaded.
            if (errorPending() || list.viewCount() == 0)
                continue;
            if (current_level)
                store->viewTile(r, c, &tile);
            else
                store->viewPreviousTile(r, c, &tile);
            // Each batch is counted and emptied before the next is asked for, so a shape with many
            // runs needs no larger list. The loop ends when the interpreter completes without
            // further runs.
            while (!errorPending() && list.viewCount() > 0) {
                updateHistogramArrForPixVecList(&list, tile);
                list.empty();
                if (!errorPending())
                    interpretSome(interpreter, &list, &complete);
            }
            if (tile != nullptr) {
                // The tile must be given back even when counting failed; the nested level lets the
                // release run with that error still pending.
                const bool failed = errorPending();
                if (failed)
                    openNestedLevel();
                store->releaseTile(tile);
                if (failed)
                    closeNestedLevel();
                // Cleared so that a failed fetch of the next tile cannot release this one a second
                // time.
                tile = nullptr;
            }
        }
    }
    // Pairs with initForInterpreting, and likewise has to run when an error is pending.
    NESTED_LEVEL finishing;
    interpreter->endInterpreting();
}

// The last two pointers work in two directions. With use_current_picture they receive the current
// picture's pixel type and store; without it the caller must have filled them in, as they are read
// below.
void HISTOGRAM_ARRAY::buildHistogramArr(GEOM_INTERP *interpreter, Boolean use_current_picture,
                                        Boolean current_level, Otype *type_ptr, PIX_STORE **store_ptr)
{
    CALL_GUARD guard;
    if (use_current_picture) {
        GRAPHIST_GI_OP_HOST *host = GRAPHIST_GI_OP_HOST::current();
        PICTURE *picture = host != nullptr ? host->viewCurrentPicture() : nullptr;
        PIX_STORE *store = nullptr;
        if (picture != nullptr)
            picture->viewCurrPixStore(&store);
        if (errorPending())
            return;
        if (store == nullptr) {
            reportInvalidInvocation(W_HISTOGRAM_BUILD);
            return;
        }
        *store_ptr = store;
        store->viewPixelType(type_ptr);
        if (errorPending())
            return;
    }
    // The old counts are dropped only once the store and type are known, so a missing picture
    // leaves them intact.
    reset();
    updateHistogramArrForGeom(interpreter, *type_ptr, *store_ptr, current_level);
}

int32_t HISTOGRAM_ARRAY::viewPeakLevel(int32_t *level_ptr) const
{
    int32_t most = -1;
    int32_t at = 0;
    for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v) {
        int32_t total = 0;
        viewCountAt(v, &total);
        // Equal totals move the peak on, so the highest of the tied levels wins; an empty
        // histogram gives a count of 0 at the last level.
        if (total >= most) {
            most = total;
            at = v;
        }
    }
    if (level_ptr != nullptr)
        *level_ptr = at;
    return most;
}

int32_t HISTOGRAM_ARRAY::viewMaxCount() const
{
    int32_t most = -1;
    for (const CHANNEL_HISTOGRAM &table : tables)
        most = std::max(most, table.viewMaxCount());
    return most;
}

void HISTOGRAM_ARRAY::viewCountAt(int32_t level, int32_t *count_ptr) const
{
    int32_t total = 0;
    for (const CHANNEL_HISTOGRAM &table : tables)
        total += table.viewCount(level);
    *count_ptr = total;
}

// Sums the other tables into table 0 and leaves it changed, so the object no longer holds the
// first channel's own counts, and a second call would add the others again. EQUALIZE_EFFECT
// therefore copies the region's counts afresh before each call.
void HISTOGRAM_ARRAY::computeEqualization(uint8_t target[HISTOGRAM_LEVELS])
{
    for (int32_t t = 1; t < HISTOGRAM_TABLES; ++t)
        for (int32_t v = 0; v < HISTOGRAM_LEVELS; ++v)
            tables[0].addCount(v, tables[t].viewCount(v));
    tables[0].computeCumulativeMap(target);
}

void HISTOGRAM_ARRAY::storeRecord(unsigned char *record) const
{
    // The channel records follow one another after four leading bytes, which are not written here.
    for (int32_t t = 0; t < HISTOGRAM_TABLES; ++t)
        tables[t].storeRecord(record + 4 + CHANNEL_HISTOGRAM_RECORD_BYTES * t);
}

bool HISTOGRAM_ARRAY::readRecord(const unsigned char *record)
{
    // Reads into a temporary first, so a bad record in a later channel cannot leave this object
    // with a mix of old and new tables.
    HISTOGRAM_ARRAY read;
    for (int32_t t = 0; t < HISTOGRAM_TABLES; ++t)
        if (!read.tables[t].readRecord(record + 4 + CHANNEL_HISTOGRAM_RECORD_BYTES * t))
            return false;
    *this = read;
    return true;
}
