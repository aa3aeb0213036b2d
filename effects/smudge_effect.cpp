/*
 * Mixes the picture under each dab with the colour carried from the dabs before it. initForStroke
 * builds the two lookup tables, setAttributes places the dab and sizes the carried buffer, and
 * _perform reads the dab, mixes it through the tables and writes it back, so they must run in that
 * order; termForStroke ends the stroke. The state of the tables, noted in pickUp, decides whether
 * a dab takes colour up or mixes. The buffer is what links one dab to the next.
 */
#include "effects/smudge_effect.h"

#include <algorithm>
#include <new>

#include "effects/stored_box.h"
#include "foundation/error_slots.h"
#include "foundation/pers_types.h"
#include "pixels/pix_store.h"
#include "transforms/area_effect.h"

namespace {

PERS_TYPE_REGISTRAR smudgeEffectRegistrar(SMUDGE_EFFECT_TYPE, buildPersObject<SMUDGE_EFFECT>);
PERS_TYPE_REGISTRAR smudgeOpRegistrar(SMUDGE_OP_TYPE, buildPersObject<SMUDGE_OP>);

const char W_SMUDGE_INIT[] = "SMUDGE_EFFECT::initForStroke(  )";
const char W_SMUDGE_ATTRIBUTES[] = "SMUDGE_EFFECT::setAttributes( const BBOX&, const BBOX&, Boolean, Boolean )";
const char W_SMUDGE_PERFORM[] = "SMUDGE_EFFECT::_perform( )";

// The weights sum to 1, so a colour carried over itself stays the same: 255 under 255 gives
// 5013504 + 11698176 = 255 × 65536, which is again 255.
constexpr float SMUDGE_CARRIED_WEIGHT = 0.7f;
constexpr float SMUDGE_PICTURE_WEIGHT = 0.3f;

// Box edges are inclusive, hence the added 1: columns 3 to 5 are three wide, and the box (0, 0,
// -1, -1) has width and height 0.
int32_t boxWidth(const BBOX &b) { return b.right - b.left + 1; }
int32_t boxHeight(const BBOX &b) { return b.bottom - b.top + 1; }

} // namespace

SMUDGE_EFFECT::SMUDGE_EFFECT(const ImplConstr &args) : EFFECT(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    upgradeLevel(SMUDGE_EFFECT_TYPE, SMUDGE_EFFECT_BODY_BYTES, 0);
}

// Both tables must already hold 256 entries, since they are indexed without a check. When picking
// up, mixByte returns the picture byte itself; when mixing, picture 100 under carried 200 gives
// 1966080 + 9175040, and the shift by 16 leaves 170.
void SMUDGE_EFFECT::fillTables(bool pick_up)
{
    for (uint32_t i = 0; i < 256; ++i) {
        if (pick_up) {
            bufferTable[i] = 0;
            pictureTable[i] = i * 65536u;
        } else {
            bufferTable[i] = uint32_t(double(i) * bufferWeight * 65536.0 + 0.5);
            pictureTable[i] = uint32_t(double(i) * pictureWeight * 65536.0 + 0.5);
        }
    }
    pickUp = pick_up;
}

void SMUDGE_EFFECT::initForStroke()
{
    CALL_GUARD guard;
    bufferWeight = SMUDGE_CARRIED_WEIGHT;
    pictureWeight = SMUDGE_PICTURE_WEIGHT;
    // Zero capacity makes the next non-empty dab assign a fresh, zeroed buffer, whatever
    // smudgeBuffer still holds.
    capacity = 0;
    try {
        bufferTable.assign(256, 0);
        pictureTable.assign(256, 0);
    } catch (const std::bad_alloc &) {
        termForStroke();
        reportOutOfMemory(W_SMUDGE_INIT);
        return;
    }
    fillTables(true);
}

void SMUDGE_EFFECT::termForStroke()
{
    // Swapping with a temporary frees the memory, which clear() need not do. The empty tables also
    // make hasTables() false, so _perform does nothing until the next initForStroke.
    std::vector<uint32_t>().swap(bufferTable);
    std::vector<uint32_t>().swap(pictureTable);
    std::vector<unsigned char>().swap(smudgeBuffer);
    capacity = 0;
}

void SMUDGE_EFFECT::setAttributes(const BBOX &region, const BBOX &dab, Boolean, Boolean)
{
    CALL_GUARD guard;
    // A store applying the effect by itself names only the region.
    dabBox = storedPixelBox(dab.isEmpty() ? region : dab, scaleFactor);
    const BBOX full = fullPixelBox(dabBox, scaleFactor);
    dabPixels = dabBox.isEmpty() ? 0 : size_t(boxWidth(full)) * size_t(boxHeight(full));
    // Capacity counts pixels, not bytes. A dab that fits keeps the carried bytes and uses the
    // front of the buffer, row after row at its own width.
    if (dabPixels <= capacity || bytesPerPixel <= 0)
        return;
    try {
        smudgeBuffer.assign(dabPixels * size_t(bytesPerPixel), 0);
    } catch (const std::bad_alloc &) {
        std::vector<unsigned char>().swap(smudgeBuffer);
        capacity = 0;
        reportOutOfMemory(W_SMUDGE_ATTRIBUTES);
        return;
    }
    capacity = dabPixels;
    // A new, empty buffer first picks colour up.
    if (!pickUp && hasTables())
        fillTables(true);
}

Boolean SMUDGE_EFFECT::isEquivalent(const EFFECT *other_effect_ptr)
{
    return other_effect_ptr != nullptr && other_effect_ptr->viewType() == SMUDGE_EFFECT_TYPE ? TRUE : FALSE;
}

void SMUDGE_EFFECT::_copyTo(EFFECT *other_effect_ptr)
{
    if (other_effect_ptr != nullptr && other_effect_ptr->viewType() == SMUDGE_EFFECT_TYPE)
        EFFECT::_copyTo(other_effect_ptr);
}

void SMUDGE_EFFECT::duplicate(EFFECT **dup_effect_ptr_ptr)
{
    duplicateInto<SMUDGE_EFFECT>(this, dup_effect_ptr_ptr, "SMUDGE_EFFECT::duplicate( EFFECT **dup_effect_ptr_ptr )");
}

void SMUDGE_EFFECT::_perform()
{
    CALL_GUARD guard;
    // Outside a stroke there is no carried colour to mix with.
    if (!hasTables() || store == nullptr || dabPixels == 0 || bytesPerPixel <= 0 || smudgeBuffer.size() <
                                                                                        dabPixels * size_t(bytesPerPixel))
        return;
    const BBOX full = fullPixelBox(dabBox, scaleFactor);
    BBOX store_box;
    store->viewBBox(store_box);
    const BBOX inside(std::max(full.top, store_box.top), std::max(full.left, store_box.left),
                      std::min(full.right, store_box.right), std::min(full.bottom, store_box.bottom));
    if (inside.isEmpty())
        return;
    const size_t bpp = size_t(bytesPerPixel);
    const int32_t w = boxWidth(full), h = boxHeight(full);
    const int32_t iw = boxWidth(inside), ih = boxHeight(inside);
    std::vector<unsigned char> picked, pixels;
    try {
        picked.resize(size_t(iw) * size_t(ih) * bpp);
        pixels.resize(size_t(w) * size_t(h) * bpp);
    } catch (const std::bad_alloc &) {
        reportOutOfMemory(W_SMUDGE_PERFORM);
        return;
    }
    store->fillPixelBuffer(effectType, inside, reinterpret_cast<char *>(picked.data()), TRUE);
    if (errorPending())
        return;
    // The dab as the store shows it, the edge repeated outside.
    for (int32_t y = 0; y < h; ++y) {
        // Clamping picks the nearest row or column inside: with the dab starting at column -2 and
        // the store at 0, the dab's columns 0, 1 and 2 all read store column 0.
        const int32_t sy = std::clamp(full.top + y, inside.top, inside.bottom) - inside.top;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = std::clamp(full.left + x, inside.left, inside.right) - inside.left;
            std::copy_n(&picked[(size_t(sy) * size_t(iw) + size_t(sx)) * bpp], bpp,
                        &pixels[(size_t(y) * size_t(w) + size_t(x)) * bpp]);
        }
    }
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint8_t v = mixByte(pixels[i], smudgeBuffer[i]);
        pixels[i] = v;
        smudgeBuffer[i] = v;
    }
    // Only the inside of the store is written.
    for (int32_t y = 0; y < ih; ++y)
        std::copy_n(&pixels[(size_t(y + inside.top - full.top) * size_t(w) + size_t(inside.left - full.left)) * bpp],
                    size_t(iw) * bpp, &picked[size_t(y) * size_t(iw) * bpp]);
    _writePixels(reinterpret_cast<char *>(picked.data()), inside, PIX_STORE_REPLACE_PIXELS);
    // The tables switch to mixing only after a pick-up dab was written without error; otherwise
    // the next dab picks up again.
    if (!errorPending() && pickUp)
        fillTables(false);
}

SMUDGE_OP::SMUDGE_OP(const ImplConstr &args) : EFFECT_OP_OF(args)
{
    CALL_GUARD guard;
    if (errorPending() || body == nullptr)
        return;
    setDefaultBrush(4, 0, 3);
    setUserBrush(4, 0, 3);
    setDefaultSpacing(10);
    setUserSpacing(10);
}
