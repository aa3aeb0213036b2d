/*
 * Scatters square blocks of pixels within a rectangle by overwriting them with copies from other
 * places in a window around them. setBlockSize and interpolate work through a distance counted in
 * blocks, which keeps window and block in step. initEffect turns the settings into the pixel
 * matrix; _perform then goes through the area in bands, asks _collectSources where a block may
 * copy from, and lets a generator seeded by the block's position choose. The operation class
 * passes its settings to the effect it holds.
 */
#include "effects/stylise_diffuse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "effects/effect_random.h"
#include "effects/stylise_base.h"
#include "foundation/byte_fields.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "pixels/pix_store.h"

namespace {

PERS_TYPE_REGISTRAR diffuseEffectRegistrar(DIFFUSE_EFFECT_TYPE, buildPersObject<DIFFUSE_EFFECT>);
PERS_TYPE_REGISTRAR diffuseOpRegistrar(DIFFUSE_OP_TYPE, buildPersObject<DIFFUSE_OP>);

const char W_DIFFUSE_LOAD[] = "DIFFUSE_EFFECT::DIFFUSE_EFFECT( )";
const char W_DIFFUSE_PERFORM[] = "DIFFUSE_EFFECT::_perform()";

// Rows of blocks read and written at a time.
constexpr int32_t DIFFUSE_BAND_ROWS = 64;

// The distance a window and block stand for: (window / block - 1) >> 1,
// never below 0.
int32_t diffuseDistance(int32_t window, int32_t block)
{
    // Window 15 with block 5 gives (3 - 1) >> 1 = 1. A window smaller than its block gives -1,
    // raised to 0, and the inner max keeps a block of 0 from dividing by zero.
    return std::max((window / std::max(block, 1) - 1) >> 1, 0);
}

// One draw of a block's own generator, its upper bits.
uint32_t blockDraw(uint32_t &state) { return nextEffectRandom(state) >> 8; }

} // namespace

DIFFUSE_EFFECT::DIFFUSE_EFFECT(const ImplConstr &args) : NEIGHBOR_EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(DIFFUSE_EFFECT_TYPE, DIFFUSE_EFFECT_BODY_END, 0);
    if (errorPending())
        return;
    // With no file the effect is new rather than loaded, so it takes its defaults here: window 3
    // over block 1, which is distance 1.
    if (file == nullptr) {
        setWindowSize(3);
        setMode(0);
        putBlockSize(1);
        setPixelMatrix(LONG_POINT(1, 1), 3, 3);
        return;
    }
    if (!checkNeighborRecord(W_DIFFUSE_LOAD))
        return;
    if (viewBlockSize() > NEIGHBOR_WINDOW_LIMIT) {
        reportError(ERR_DAMAGED_OBJECT, "A diffuse effect's block size is beyond 1023", W_DIFFUSE_LOAD);
        return;
    }
    if (viewBlockSize() <= 0)
        putBlockSize(1);
}

int32_t DIFFUSE_EFFECT::viewMode() const { return getInt32(body, DIFFUSE_MODE); }
void DIFFUSE_EFFECT::setMode(int32_t mode) { putInt32(body, DIFFUSE_MODE, mode); }
int32_t DIFFUSE_EFFECT::viewBlockSize() const { return getInt32(body, DIFFUSE_BLOCK_SIZE); }
void DIFFUSE_EFFECT::putBlockSize(int32_t size) { putInt32(body, DIFFUSE_BLOCK_SIZE, size); }

void DIFFUSE_EFFECT::setBlockSize(int32_t size)
{
    size = std::clamp(size, 1, NEIGHBOR_WINDOW_LIMIT);
    const int32_t distance = diffuseDistance(viewWindowSize(), viewBlockSize());
    // The distance is measured with the old block, so it has to be taken before putBlockSize.
    // Window 9 with block 3 is distance 1, and a new block of 5 makes the window 3 x 5 = 15. At
    // the cap, a large block can end up with a shorter distance.
    setWindowSize(int32_t(std::min<int64_t>((2 * int64_t(distance) + 1) * size, NEIGHBOR_WINDOW_LIMIT)));
    putBlockSize(size);
}

void DIFFUSE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<DIFFUSE_EFFECT>(this, dup_effect_ptr_ptr, "DIFFUSE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

Boolean DIFFUSE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<const DIFFUSE_EFFECT *>(other_effect_ptr);
    return other != nullptr && other->viewType() == DIFFUSE_EFFECT_TYPE && other->viewMode() == viewMode() &&
                   other->viewBlockSize() == viewBlockSize() && other->viewWindowSize() == viewWindowSize()
               ? TRUE
               : FALSE;
}

void DIFFUSE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    auto *other = dynamic_cast<DIFFUSE_EFFECT *>(other_effect_ptr);
    if (other == nullptr || other->viewType() != DIFFUSE_EFFECT_TYPE)
        return;
    other->setMode(viewMode());
    other->putBlockSize(viewBlockSize());
    NEIGHBOR_EFFECT::_copyTo(other);
}

Boolean DIFFUSE_EFFECT::interpolate(PERS_OBJECT_FILE *from, PERS_OBJECT_FILE *to, float fraction)
{
    EFFECT *a = nullptr;
    EFFECT *b = nullptr;
    if (!viewKeyframeCopies(from, to, fraction, &a, &b))
        return FALSE;
    auto *da = static_cast<DIFFUSE_EFFECT *>(a);
    auto *db = static_cast<DIFFUSE_EFFECT *>(b);
    const int32_t block = std::clamp(blendedSetting(da->viewBlockSize(), db->viewBlockSize(), fraction), 1,
                                     NEIGHBOR_WINDOW_LIMIT);
    const int32_t window = blendedSetting(da->viewWindowSize(), db->viewWindowSize(), fraction);
    // Blending window and block separately can give a window that is no odd multiple of the block.
    // Block 2 with window 8 has distance (4 - 1) >> 1 = 1, so the window set below is 3 x 2 = 6.
    const int32_t distance = diffuseDistance(window, block);
    setBlockSize(block);
    // This must follow setBlockSize, which sets a window from the distance this object had before
    // the blend.
    setWindowSize(int32_t(std::min<int64_t>((2 * int64_t(distance) + 1) * block, NEIGHBOR_WINDOW_LIMIT)));
    return TRUE;
}

void DIFFUSE_EFFECT::initEffect(PIX_STORE *bound, Otype type)
{
    CALL_GUARD guard;
    const int32_t block = std::clamp(viewBlockSize(), 1, NEIGHBOR_WINDOW_LIMIT);
    // Raising the window to at least the block keeps h from going negative. Window 15 and block 5
    // give h = 5, the reach above and to the left of a block.
    const int32_t window = std::clamp(viewWindowSize(), block, NEIGHBOR_WINDOW_LIMIT);
    const int32_t h = (window - block) >> 1;
    setPixelMatrix(LONG_POINT(h, h), window, window);
    AREA_EFFECT::initEffect(bound, type);
}

// Strides through the window block by block and records each usable place as one number, row
// offset x window width + column offset, which _perform splits again by division and remainder.
// Block 5 in window 15 has strides at 0, 5 and 10, so a block well inside the store gets eight
// sources; the one at row 5, column 10 becomes 5 x 15 + 10 = 85.
void DIFFUSE_EFFECT::_collectSources(int32_t block_x, int32_t block_y, const BBOX &store_box,
                                     std::vector<int32_t> &sources) const
{
    sources.clear();
    const int32_t block = std::max(viewBlockSize(), 1);
    const int32_t width = windowWidth;
    const int32_t h = (width - block) >> 1;
    const int32_t top = block_y - h, left = block_x - h;
    for (int32_t r = top; r < top + width; r += block) {
        if (r < store_box.top)
            continue;
        if (r > store_box.bottom)
            break;
        for (int32_t c = left; c < left + width; c += block) {
            // Only the top-left corner of a place is tested, so a source may hang over the store's
            // right or bottom edge; _perform checks its pixels one by one.
            if (c < store_box.left || c > store_box.right)
                continue;
            // A range test is needed because strides can miss the block's own corner: block 2 in
            // window 8 has h = 3, giving places at -3, -1, 1 and 3, and 1 lies inside the block.
            if (c >= block_x && c < block_x + block && r >= block_y && r < block_y + block)
                continue;
            sources.push_back((r - top) * width + (c - left));
        }
    }
}

void DIFFUSE_EFFECT::_perform()
{
    CALL_GUARD guard;
    const int32_t block = std::clamp(viewBlockSize(), 1, NEIGHBOR_WINDOW_LIMIT);
    const int32_t width = windowWidth;
    // Distance 0: no block has anywhere to go.
    if (width <= block || areaBox.isEmpty() || store == nullptr)
        return;
    const BBOX store_box = storedStoreBox();
    if (store_box.isEmpty())
        return;
    const int32_t h = (width - block) >> 1;
    const uint32_t scale = uint32_t(std::max(scaleFactor, 1));
    const uint32_t scale_squared = scale * scale;
    const int32_t mode = viewMode();
    const size_t bpp = size_t(bytesPerPixel);
    // A band holds whole blocks, so none is split between two bands: block 5 gives 12 x 5 = 60
    // rows, and block 100 gives one row of blocks, 100 high.
    const int32_t band_rows = std::max(DIFFUSE_BAND_ROWS / block, 1) * block;
    const int32_t out_w = areaBox.right - areaBox.left + 1;
    std::vector<unsigned char> ext, out;
    std::vector<int32_t> sources;
    STYLISE_PROGRESS progress;
    const int64_t bands = (int64_t(areaBox.bottom) - areaBox.top) / band_rows + 1;
    int64_t band = 0;
    for (int32_t band_top = areaBox.top; band_top <= areaBox.bottom; band_top += band_rows) {
        if (!progress.report(++band, bands))
            return;
        const BBOX out_box(band_top, areaBox.left, areaBox.right, std::min(areaBox.bottom, band_top + band_rows - 1));
        // The farthest source starts width - 1 - h beyond a block's corner and runs on for block -
        // 1 pixels. With block 5 and width 15 that makes 13 extra pixels on the right and bottom,
        // against h = 5 on the left and top.
        const BBOX ext_box(out_box.top - h, out_box.left - h, out_box.right - h + width + block - 2,
                           out_box.bottom - h + width + block - 2);
        const size_t ext_w = size_t(ext_box.right - ext_box.left + 1);
        const size_t out_rows = size_t(out_box.bottom - out_box.top + 1);
        try {
            ext.assign(ext_w * size_t(ext_box.bottom - ext_box.top + 1) * bpp, 0);
            out.assign(size_t(out_w) * out_rows * bpp, 0);
        } catch (const std::bad_alloc &) {
            reportOutOfMemory(W_DIFFUSE_PERFORM);
            return;
        }
        if (!fillExtended(ext_box, ext.data()) || errorPending())
            return;
        if (overlayMode)
            straightenPixels(ext.data(), ext.size() / bpp, int32_t(bpp));
        auto ext_at = [&](int32_t y, int32_t x) {
            return ext.data() + (size_t(y - ext_box.top) * ext_w + size_t(x - ext_box.left)) * bpp;
        };
        auto out_at = [&](int32_t y, int32_t x) {
            return out.data() + (size_t(y - out_box.top) * size_t(out_w) + size_t(x - out_box.left)) * bpp;
        };
        // The output starts as a plain copy, so blocks that stay put and pixels refused below keep
        // their values. Sources come from ext, which the loops don't change, so a block already
        // moved isn't picked up by another.
        for (int32_t y = out_box.top; y <= out_box.bottom; ++y)
            std::memcpy(out_at(y, out_box.left), ext_at(y, out_box.left), size_t(out_w) * bpp);
        for (int32_t by = out_box.top; by <= out_box.bottom; by += block)
            for (int32_t bx = out_box.left; bx <= out_box.right; bx += block) {
                _collectSources(bx, by, store_box, sources);
                // This also keeps the remainder by sources.size() below from a zero divisor.
                if (sources.empty())
                    continue;
                uint32_t state = effectRandomSeed(bx, by);
                // At scale 1 the remainder is 0 for any draw, so each block with a source goes on;
                // at scale 2 about one in four does.
                if (blockDraw(state) % scale_squared != 0)
                    continue;
                const int32_t offset = sources[blockDraw(state) % uint32_t(sources.size())];
                const int32_t sy = by - h + offset / width, sx = bx - h + offset % width;
                for (int32_t i = 0; i < block && by + i <= out_box.bottom; ++i) {
                    if (sy + i < store_box.top || sy + i > store_box.bottom)
                        continue;
                    for (int32_t j = 0; j < block && bx + j <= out_box.right; ++j) {
                        if (sx + j < store_box.left || sx + j > store_box.right)
                            continue;
                        const unsigned char *src = ext_at(sy + i, sx + j);
                        unsigned char *dst = out_at(by + i, bx + j);
                        bool copy = true;
                        // Every byte has to pass, and equal bytes do. With mode -1, a target of
                        // 200, 100 refuses a source of 150, 120 because the second byte would get
                        // lighter; mode 1 refuses it because of the first.
                        for (size_t k = 0; k < bpp && copy; ++k)
                            copy = mode == 0 || (mode < 0 ? dst[k] >= src[k] : src[k] >= dst[k]);
                        if (copy)
                            std::memcpy(dst, src, bpp);
                    }
                }
            }
        premultiplyPixels(out.data(), out.size() / bpp, int32_t(bpp));
        _writePixels(reinterpret_cast<char *>(out.data()), fullResolutionBox(out_box), PIX_STORE_REPLACE_PIXELS);
        if (errorPending())
            return;
    }
}

void DIFFUSE_OP::setWindowSize(int32_t size)
{
    // The window is passed on without being fitted to the block; initEffect raises one that is
    // below the block size.
    if (DIFFUSE_EFFECT *effect = viewOwnEffect())
        effect->setWindowSize(std::clamp(size, 0, NEIGHBOR_WINDOW_LIMIT));
}

void DIFFUSE_OP::setMode(int32_t mode)
{
    if (DIFFUSE_EFFECT *effect = viewOwnEffect())
        effect->setMode(mode);
}

void DIFFUSE_OP::setBlockSize(int32_t size)
{
    if (DIFFUSE_EFFECT *effect = viewOwnEffect())
        effect->setBlockSize(size);
}

void DIFFUSE_OP::viewAttributes(GEOM_INTERP **interp_ptr, int32_t *mode_ptr, int32_t *window_ptr,
                                int32_t *block_ptr) const
{
    *interp_ptr = viewInterp();
    DIFFUSE_EFFECT *effect = viewOwnEffect();
    *mode_ptr = effect != nullptr ? effect->viewMode() : 0;
    *window_ptr = effect != nullptr ? effect->viewWindowSize() : 0;
    *block_ptr = effect != nullptr ? effect->viewBlockSize() : 0;
}
