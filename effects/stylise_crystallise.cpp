/*
 * Lays rows of lattice points across a rectangle and paints each triangle between two neighbouring
 * rows with its mean colour. initEffect derives the spacing and jitter from the settings and the
 * scale, and must come before setAttributes, which sizes the rows and lays the first one. _perform
 * then calls _nextRow for each strip, reads the strip's pixels, takes triangles from _nextTriangle
 * until none is left and writes the strip back. The two rows, their indices and the mask are state
 * shared by these steps. The operation's methods at the end forward settings to the effect it
 * carries.
 */
#include "effects/stylise_crystallise.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "effects/effect_random.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "geometry/float_point.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR crystalizeEffectRegistrar(CRYSTALIZE_EFFECT_TYPE, buildPersObject<CRYSTALIZE_EFFECT>);
PERS_TYPE_REGISTRAR crystalizeOpRegistrar(CRYSTALIZE_OP_TYPE, buildPersObject<CRYSTALIZE_OP>);

const char W_CRYSTAL_LOAD[] = "CRYSTALIZE_EFFECT::CRYSTALIZE_EFFECT( )";
const char W_CRYSTAL_ATTRIBUTES[] = "CRYSTALIZE_EFFECT::setAttributes( const BBOX& bbox, \t\t\t\tBoolean use_alpha, "
                                    "Boolean invert_alpha )";

// Randomness in use: beyond 100 the corners could leave the strip.
int32_t usedRandomness(int32_t r) { return std::clamp(r, 0, 100); }

} // namespace

CRYSTALIZE_EFFECT::CRYSTALIZE_EFFECT(const ImplConstr &args) : STYLISE_EFFECT(args, CRYSTALIZE_EFFECT_BODY_END)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(CRYSTALIZE_EFFECT_TYPE, CRYSTALIZE_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    if (file == nullptr) {
        setCrystalSize(10);
        setRandomness(5);
    } else if (viewCrystalSize() > CRYSTALIZE_SIZE_LIMIT) {
        // Only the upper limit is checked; a size of zero or less loads, and initEffect raises the
        // resulting spacing to 3.
        reportError(ERR_DAMAGED_OBJECT, "A crystallise effect's crystal size is beyond 64", W_CRYSTAL_LOAD);
    }
}

void CRYSTALIZE_EFFECT::setCrystalSize(int32_t size) { putSetting(CRYSTALIZE_SIZE, std::min(size, CRYSTALIZE_SIZE_LIMIT)); }

void CRYSTALIZE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<CRYSTALIZE_EFFECT>(this, dup_effect_ptr_ptr, "CRYSTALIZE_EFFECT::duplicate( )");
}

void CRYSTALIZE_EFFECT::viewMargin(int16_t *margin_ptr)
{
    // The margin is in full-resolution pixels: size 10 with randomness 5 gives 10.5, returned as
    // 10.
    const float m = (float(usedRandomness(viewRandomness())) * 0.01f + 1.0f) * float(viewCrystalSize());
    *margin_ptr = int16_t(std::clamp(int32_t(m), -32768, 32767));
}

Boolean CRYSTALIZE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    return interpolateSettings(from, to, fraction, {CRYSTALIZE_SIZE, CRYSTALIZE_RANDOMNESS});
}

void CRYSTALIZE_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    STYLISE_EFFECT::initEffect(bound, type);
    if (errorPending())
        return;
    // Size 10 at scale 4 gives 2.5 + 0.5, so a spacing of 3, which is also the floor.
    spacing = int32_t(double(viewCrystalSize()) / double(std::max(scaleFactor, 1)) + 0.5);
    spacing = std::max(spacing, 3);
    rowHeight = float(spacing) * 0.866f;
    const int32_t r = usedRandomness(viewRandomness());
    // The reach of a point is kept in hundredths: spacing 25 with randomness 10 gives 250, that is
    // a jitter of 2 and a remainder of 50. The remainder becomes a percent chance in jittered.
    const int32_t j = r * spacing;
    xJitter = j / 100;
    xRemainder = j % 100;
    // The vertical reach shrinks by the same 0.866 as the row height, in integers: 250 becomes
    // 216, so jitter 2 and remainder 16.
    const int32_t v = r * spacing * 866 / 1000;
    yJitter = v / 100;
    yRemainder = v % 100;
}

void CRYSTALIZE_EFFECT::endEffect()
{
    // Swapping with an empty vector releases the memory, where clear would keep the capacity.
    std::vector<LONG_POINT>().swap(previousRow);
    std::vector<LONG_POINT>().swap(currentRow);
    std::vector<unsigned char>().swap(mask);
    STYLISE_EFFECT::endEffect();
}

void CRYSTALIZE_EFFECT::setAttributes(const BBOX &region, const BBOX &, Boolean, Boolean)
{
    CALL_GUARD guard;
    workBox = storedBoxOf(region);
    const int32_t width = workBox.isEmpty() ? 0 : workBox.right - workBox.left + 1;
    try {
        // The three extra places cover the shifted start, the end point and the division's lost
        // fraction.
        const size_t capacity = size_t(width / spacing) + 3;
        previousRow.clear();
        currentRow.clear();
        previousRow.reserve(capacity);
        currentRow.reserve(capacity);
        mask.assign(size_t(4) * size_t(spacing) * size_t(spacing), 0);
    } catch (const std::bad_alloc &) {
        endEffect();
        reportOutOfMemory(W_CRYSTAL_ATTRIBUTES);
        return;
    }
    rowCounter = 0;
    // With top 0 and a row height of 8.66 the first row is at -4.33 and the second at 4.33, so the
    // first strip straddles the top edge.
    nextRowY = float(workBox.top) - rowHeight * 0.5f;
    previousIndex = currentIndex = 0;
    // Every run draws the same sequence, as a loaded effect does.
    randomState = 0;
    // This row becomes the previous one at the first _nextRow in _perform, so that the first strip
    // already has two rows.
    _nextRow();
}

int32_t CRYSTALIZE_EFFECT::jittered(int32_t v, int32_t jitter, int32_t remainder)
{
    const uint32_t r = nextEffectRandom(randomState);
    // The remainder chooses the wider range that often, which gives a fractional reach on average.
    // With jitter 2 and remainder 50, half the draws move the point by -1 to 1 and the others by
    // -1 or 0. The number of draws depends on the outcome, so any change here shifts the whole
    // later sequence.
    if (r % 100u < uint32_t(remainder))
        return v + int32_t(nextEffectRandom(randomState) % uint32_t(jitter + 1)) - jitter / 2;
    // This also keeps the modulus below from being zero.
    if (jitter == 0)
        return v;
    return v + int32_t(nextEffectRandom(randomState) % uint32_t(jitter)) - jitter / 2;
}

bool CRYSTALIZE_EFFECT::_nextRow()
{
    // Rows continue up to one row height past the bottom, so the last undisturbed row lies below
    // the rectangle and the final strip reaches its lower edge.
    if (double(nextRowY) > double(workBox.bottom) + double(rowHeight))
        return false;
    // The old current row becomes the upper edge of the next strip with its disturbed points
    // intact, so neighbouring strips meet along the same corners.
    std::swap(previousRow, currentRow);
    currentRow.clear();
    previousIndex = currentIndex = 0;
    ++rowCounter;
    // For left 0, right 25 and spacing 10, an odd row has points at -5, 5, 15 and 25, an even one
    // at 0, 10, 20 and 30.
    const int32_t start = rowCounter % 2 == 0 ? workBox.left : workBox.left - spacing / 2;
    const int32_t y = int32_t(nextRowY + 0.5f);
    currentRow.emplace_back(start, y);
    int32_t x = start + spacing;
    for (; x < workBox.right; x += spacing) {
        // Separate statements fix the order of the draws, x before y; as arguments of one call
        // their order would be unspecified.
        const int32_t px = jittered(x, xJitter, xRemainder);
        const int32_t py = jittered(y, yJitter, yRemainder);
        currentRow.emplace_back(px, py);
    }
    // The end points stay undisturbed and lie at or beyond the sides, so jitter cannot pull the
    // lattice away from the left or right edge.
    currentRow.emplace_back(x, y);
    nextRowY = nextRowY + rowHeight;
    return true;
}

BBOX CRYSTALIZE_EFFECT::_viewStripBBox() const
{
    // Jitter moves points up and down, so the strip runs from the highest point of the upper row
    // to the lowest of the lower row, cut to the rectangle.
    int32_t top = workBox.bottom;
    for (const LONG_POINT &p : previousRow)
        top = std::min(top, p.y);
    int32_t bottom = workBox.top;
    for (const LONG_POINT &p : currentRow)
        bottom = std::max(bottom, p.y);
    return BBOX(std::max(top, workBox.top), workBox.left, workBox.right, std::min(bottom, workBox.bottom));
}

bool CRYSTALIZE_EFFECT::_nextTriangle(BBOX &tri)
{
    const bool previous_more = previousIndex + 1 < previousRow.size();
    const bool current_more = currentIndex + 1 < currentRow.size();
    if (!previous_more && !current_more)
        return false;
    LONG_POINT p = previousRow[previousIndex];
    LONG_POINT q = currentRow[currentIndex];
    // The row that lags supplies the third corner. On a tie it is the shifted row, which starts
    // further left: upper -5, 5 and lower 0, 10 give the triangle -5, 0, 5 and then 5, 0, 10.
    bool advance_previous = previousIndex < currentIndex ||
                            (previousIndex == currentIndex && rowCounter % 2 == 0);
    // The row that has no point left cannot lead.
    if (advance_previous && !previous_more)
        advance_previous = false;
    else if (!advance_previous && !current_more)
        advance_previous = true;
    LONG_POINT r = advance_previous ? previousRow[++previousIndex] : currentRow[++currentIndex];
    // Three exchanges sort the corners by height, so that p is the top, q the middle and r the
    // bottom.
    if (p.y > r.y)
        std::swap(p, r);
    if (p.y > q.y)
        std::swap(p, q);
    if (q.y > r.y)
        std::swap(q, r);
    tri = BBOX(p.y, p.x, p.x, r.y);
    // A flat triangle covers no rows. True with a zero mask width lets the caller skip it and go
    // on, where false would end the strip.
    if (r.y == p.y) {
        maskWidth = 0;
        return true;
    }
    tri.left = std::min({p.x, q.x, r.x});
    tri.right = std::max({p.x, q.x, r.x});
    maskWidth = tri.right - tri.left + 1;
    // The row of the bottom corner is left out, just as span leaves out its right end.
    const int32_t rows = r.y - p.y;
    mask.assign(size_t(maskWidth) * size_t(rows), 0);
    const float slope_pr = float(r.x - p.x) / float(r.y - p.y);
    const float slope_pq = q.y != p.y ? float(q.x - p.x) / float(q.y - p.y) : 0.0f;
    // The long edge runs from p to r. Its x at the height of q tells whether it bounds the left or
    // the right side, and so which side changes slope at q.
    const bool long_left = float(p.x) + slope_pr * float(q.y - p.y) <= float(q.x);
    auto span = [&](int32_t row, float from, float to) {
        const int32_t a = std::clamp(int32_t(from), 0, maskWidth);
        const int32_t b = std::clamp(int32_t(to), 0, maskWidth);
        unsigned char *m = mask.data() + size_t(row - p.y) * size_t(maskWidth);
        for (int32_t c = a; c < b; ++c)
            m[c] = 1;
    };
    float left = 0.0f, right = 0.0f;
    int32_t row = p.y;
    if (p.y < q.y) {
        left = right = float(p.x - tri.left);
        for (; row < q.y; ++row) {
            span(row, left, right);
            left += long_left ? slope_pr : slope_pq;
            right += long_left ? slope_pq : slope_pr;
        }
    } else {
        // With a flat top there is no upper part, and the sides start apart at p and q.
        left = float(std::min(p.x, q.x) - tri.left);
        right = float(std::max(p.x, q.x) - tri.left);
    }
    // Row and both sides carry on from the upper part; only the short side takes the slope from q
    // to r.
    if (r.y > q.y) {
        const float slope_qr = float(r.x - q.x) / float(r.y - q.y);
        for (; row < r.y; ++row) {
            span(row, left, right);
            left += long_left ? slope_pr : slope_qr;
            right += long_left ? slope_qr : slope_pr;
        }
    }
    // Pixels outside the rectangle are never averaged nor changed.
    for (int32_t y = p.y; y < r.y; ++y) {
        unsigned char *m = mask.data() + size_t(y - p.y) * size_t(maskWidth);
        for (int32_t c = 0; c < maskWidth; ++c)
            if (y < workBox.top || y > workBox.bottom || tri.left + c < workBox.left || tri.left + c > workBox.right)
                m[c] = 0;
    }
    return true;
}

void CRYSTALIZE_EFFECT::_perform()
{
    CALL_GUARD guard;
    // A row counter of zero means setAttributes has not laid the first row.
    if (workBox.isEmpty() || rowCounter == 0)
        return;
    STYLISE_PROGRESS progress;
    const int32_t total = workBox.bottom - workBox.top + 1;
    int32_t done = 0;
    const int32_t bpp = bytesPerPixel;
    std::vector<unsigned char> strip;
    while (_nextRow()) {
        done = int32_t(float(done) + rowHeight);
        if (!progress.report(done, total))
            return;
        const BBOX box = _viewStripBBox();
        if (box.isEmpty())
            continue;
        // Reading the current level picks up what the previous strip wrote into the rows both
        // share.
        if (!readStored(box, strip, TRUE))
            return;
        const int32_t strip_width = box.right - box.left + 1;
        BBOX tri;
        while (_nextTriangle(tri)) {
            if (maskWidth == 0)
                continue;
            int64_t sums[8] = {};
            int64_t count = 0;
            auto each = [&](auto visit) {
                // Rows are limited to the strip here; columns need no such test, because the mask
                // is already zero outside the work box and the strip has its full width.
                for (int32_t y = std::max(tri.top, box.top); y < tri.bottom && y <= box.bottom; ++y) {
                    const unsigned char *m = mask.data() + size_t(y - tri.top) * size_t(maskWidth);
                    for (int32_t x = tri.left; x < tri.right; ++x)
                        if (m[x - tri.left] != 0)
                            visit(strip.data() + (size_t(y - box.top) * size_t(strip_width) + size_t(x - box.left)) *
                                                     size_t(bpp));
                }
            };
            // The sums must be complete before the second pass overwrites the same pixels in
            // place. The arrays allow at most 8 bytes per pixel.
            each([&](const unsigned char *px) {
                for (int32_t k = 0; k < bpp; ++k)
                    sums[k] += px[k];
                ++count;
            });
            if (count == 0)
                continue;
            unsigned char mean[8] = {};
            // Each byte is averaged by itself and truncated: 10, 11 and 11 give 32 / 3, so 10.
            for (int32_t k = 0; k < bpp; ++k)
                mean[k] = uint8_t((sums[k] / count) & 255);
            each([&](unsigned char *px) {
                for (int32_t k = 0; k < bpp; ++k)
                    px[k] = mean[k];
            });
        }
        // The whole box is replaced; pixels in no triangle go back as they were read.
        writeStored(strip, box);
        if (errorPending())
            return;
    }
}

void CRYSTALIZE_OP::setCrystalSize(int32_t size)
{
    // Without an effect of its own the operation ignores the call.
    if (CRYSTALIZE_EFFECT *effect = viewOwnEffect())
        effect->setCrystalSize(size);
}

void CRYSTALIZE_OP::setRandomness(int32_t randomness)
{
    if (CRYSTALIZE_EFFECT *effect = viewOwnEffect())
        effect->setRandomness(randomness);
}

void CRYSTALIZE_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *size_ptr, int32_t *randomness_ptr) const
{
    *interp_ptr = viewInterp();
    CRYSTALIZE_EFFECT *effect = viewOwnEffect();
    *size_ptr = effect != nullptr ? effect->viewCrystalSize() : 0;
    *randomness_ptr = effect != nullptr ? effect->viewRandomness() : 0;
}

void CRYSTALIZE_OP::scale(float x_factor, float y_factor, const FLOAT_POINT &anchor)
{
    CALL_GUARD guard;
    EFFECT_OP_OF::scale(x_factor, y_factor, anchor);
    CRYSTALIZE_EFFECT *effect = viewOwnEffect();
    if (errorPending() || effect == nullptr || !std::isfinite(x_factor))
        return;
    // The fraction is dropped at every rescale: 5 halved gives 2, and doubling that gives 4. The
    // clamp keeps the conversion to 32 bits defined before setCrystalSize applies its limit, so 40
    // doubled ends as 64.
    const double size = std::trunc(double(effect->viewCrystalSize()) * double(x_factor));
    effect->setCrystalSize(int32_t(std::clamp(size, -1.0e9, 1.0e9)));
}
